// Search files read back: our own files of both kinds round-trip, another program's fixed parts
// are kept, a damaged file is an error naming the file and the offset, and entries are found in
// the staff table by identity.
#include "searchfile/bkwSearchFileReader.h"

#include "SaveGameBuilder.h"
#include "TwoPlayers.h"
#include "files/bkwFileError.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using bkw::TSearchFileKind;

constexpr std::size_t CountOffset = 367;
constexpr std::size_t EntriesOffset = 371;

bkw::TFoundStaff FirstPositions(std::size_t count) {
    bkw::TFoundStaff found;
    for (std::size_t i = 0; i < count; ++i)
        found.push_back(static_cast<std::int32_t>(i));
    return found;
}

std::vector<bkw::TStaffIdentity> IdentitiesOf(const bkw::TSearchFileContent& content) {
    std::vector<bkw::TStaffIdentity> identities;
    for (const bkw::TSearchFileEntry& entry : content.Entries)
        identities.push_back(bkw::IdentityOf(entry));
    return identities;
}

void SetU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

class SearchFileReader : public ::testing::Test {
protected:
    bkwtest::TTempDir Dir;
    const fs::path File = Dir / "read.pls";

    // Reads `bytes` from a file.
    bkw::TSearchFileContent Read(const std::vector<std::uint8_t>& bytes) const {
        bkwtest::WriteFileBytes(File, bytes);
        return bkw::ReadSearchFile(File);
    }

    // The message of the error reading `bytes` from a file raises.
    std::string ReadError(const std::vector<std::uint8_t>& bytes) const {
        bkwtest::WriteFileBytes(File, bytes);
        return ErrorOf([&] { bkw::ReadSearchFile(File); }).value_or("no error");
    }

    static std::optional<std::string> ErrorOf(const std::function<void()>& read) {
        try {
            read();
        } catch (const bkw::TFileError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    std::string Range(const std::string& problem) const {
        return "Range check error in " + bkw::Quoted(File) + ": " + problem + ".";
    }
};

// --- Our own files ---------------------------------------------------------------------------

struct TOwnFileCase {
    const char* Label;
    TSearchFileKind Kind;
    std::size_t Entries;
};

void PrintTo(const TOwnFileCase& c, std::ostream* out) {
    *out << c.Label;
}

class OwnSearchFile : public SearchFileReader,
                      public ::testing::WithParamInterface<TOwnFileCase> {};

TEST_P(OwnSearchFile, ReadsBackItsKindAndEntriesAndWritesTheSameBytes) {
    const TOwnFileCase& c = GetParam();
    const bkw::TcmStaffs staffs = bkwtest::NumberedStaffs(c.Entries);
    const std::vector<std::uint8_t> bytes =
        bkw::BuildSearchFile(c.Kind, FirstPositions(c.Entries), staffs);

    const bkw::TSearchFileContent content = Read(bytes);

    EXPECT_EQ(content.Kind(), c.Kind);
    ASSERT_EQ(content.Entries.size(), c.Entries);
    for (std::size_t p = 0; p < c.Entries; ++p)
        ASSERT_EQ(bkw::IdentityOf(content.Entries[p]), bkw::IdentityOf(staffs.StaffItems[p]))
            << "entry " << p;
    EXPECT_EQ(bkw::SearchFileBytes(content), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OwnSearchFile,
    ::testing::Values(TOwnFileCase{"PlayerSearchEmpty", TSearchFileKind::skPlayerSearch, 0},
                      TOwnFileCase{"PlayerSearchOne", TSearchFileKind::skPlayerSearch, 1},
                      TOwnFileCase{"PlayerSearchMany", TSearchFileKind::skPlayerSearch, 700},
                      TOwnFileCase{"ShortListEmpty", TSearchFileKind::skShortList, 0},
                      TOwnFileCase{"ShortListOne", TSearchFileKind::skShortList, 1},
                      TOwnFileCase{"ShortListMany", TSearchFileKind::skShortList, 700}),
    [](const auto& test) { return std::string(test.param.Label); });

// The pinned file, made from the format and not by the writer.
TEST_F(SearchFileReader, ReadsTheHandMadeFileAsItsTwoPlayers) {
    const bkw::TSearchFileContent content = Read(bkwtest::ExpectedTwoPlayers());

    EXPECT_EQ(content.Kind(), TSearchFileKind::skPlayerSearch);
    const bkw::TcmStaffs staffs = bkwtest::TwoPlayerStaffs();
    EXPECT_EQ(IdentitiesOf(content),
              (std::vector<bkw::TStaffIdentity>{bkw::IdentityOf(staffs.StaffItems[0]),
                                                bkw::IdentityOf(staffs.StaffItems[2])}));
}

// The game's own files may hold other bytes in every part but the signature, the type byte and
// the count; they are kept as they stand.
TEST_F(SearchFileReader, KeepsAnotherProgramsFixedPartsAndEntryBytes) {
    std::vector<std::uint8_t> bytes = bkwtest::ExpectedTwoPlayersShortList();
    for (std::size_t i = 6; i < CountOffset; ++i) // title, author, fixed bytes
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (std::size_t i = EntriesOffset + 24; i < EntriesOffset + 44; ++i) // an entry's own bytes
        bytes[i] = 0xEE;
    for (std::size_t i = bytes.size() - 186; i < bytes.size(); ++i) // the closing block
        bytes[i] = static_cast<std::uint8_t>(i * 13);

    const bkw::TSearchFileContent content = Read(bytes);

    EXPECT_EQ(content.Kind(), TSearchFileKind::skShortList);
    EXPECT_EQ(content.Entries.size(), 2u);
    EXPECT_EQ(bkw::SearchFileBytes(content), bytes);
}

// --- Damaged files ---------------------------------------------------------------------------

struct TDamageCase {
    const char* Label;
    std::function<void(std::vector<std::uint8_t>&)> Damage; // on a file of two entries, 645 bytes
    std::string Problem;                                    // after "<kind of error> in "<file>": "
    bool IsReadError = false;
};

void PrintTo(const TDamageCase& c, std::ostream* out) {
    *out << c.Label;
}

class DamagedSearchFile : public SearchFileReader,
                          public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(DamagedSearchFile, IsAnErrorNamingTheFileAndTheOffset) {
    std::vector<std::uint8_t> bytes = bkwtest::ExpectedTwoPlayers();
    ASSERT_EQ(bytes.size(), 645u);
    GetParam().Damage(bytes);

    const std::string kind = GetParam().IsReadError ? "Stream read error" : "Range check error";
    EXPECT_EQ(ReadError(bytes),
              kind + " in " + bkw::Quoted(File) + ": " + GetParam().Problem + ".");
}

const std::string Short = "before the 557 bytes of a search file without entries";

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedSearchFile,
    ::testing::Values(
        TDamageCase{"Empty", [](auto& b) { b.clear(); }, "the file ends at offset 0, " + Short,
                    true},
        TDamageCase{"ShorterThanAnEmptyFile", [](auto& b) { b.resize(556); },
                    "the file ends at offset 556, " + Short, true},
        TDamageCase{"FirstSignatureByte", [](auto& b) { b[0] = 0x9F; },
                    "the bytes at offset 0 are 9F 4A 02 00 01, not the signature 9E 4A 02 00 01 "
                    "of a search file"},
        TDamageCase{"SignatureByte", [](auto& b) { b[2] = 0x03; },
                    "the bytes at offset 0 are 9E 4A 03 00 01, not the signature 9E 4A 02 00 01 "
                    "of a search file"},
        TDamageCase{"LastSignatureByte", [](auto& b) { b[4] = 0x00; },
                    "the bytes at offset 0 are 9E 4A 02 00 00, not the signature 9E 4A 02 00 01 "
                    "of a search file"},
        TDamageCase{"NotASearchFileAtAll", [](auto& b) { b.assign(700, 'x'); },
                    "the bytes at offset 0 are 78 78 78 78 78, not the signature 9E 4A 02 00 01 "
                    "of a search file"},
        TDamageCase{"TypeByte", [](auto& b) { b[5] = 0x02; },
                    "the type byte at offset 5 is 02, neither 04 (player search) nor 01 "
                    "(shortlist)"},
        TDamageCase{"CountOneMore", [](auto& b) { SetU32(b, CountOffset, 3); },
                    "the count at offset 367 says 3 entries, for a file of 689 bytes, but the file "
                    "is 645 bytes long"},
        TDamageCase{"CountOneLess", [](auto& b) { SetU32(b, CountOffset, 1); },
                    "the count at offset 367 says 1 entries, for a file of 601 bytes, but the file "
                    "is 645 bytes long"},
        // Taken at its word, this count would ask for 189 GB.
        TDamageCase{"CountAtItsLargest", [](auto& b) { SetU32(b, CountOffset, 0xFFFFFFFF); },
                    "the count at offset 367 says 4294967295 entries, for a file of 188978561537 "
                    "bytes, but the file is 645 bytes long"},
        TDamageCase{"TrailingByte", [](auto& b) { b.push_back(0); },
                    "the count at offset 367 says 2 entries, for a file of 645 bytes, but the file "
                    "is 646 bytes long"},
        TDamageCase{"LastByteMissing", [](auto& b) { b.pop_back(); },
                    "the count at offset 367 says 2 entries, for a file of 645 bytes, but the file "
                    "is 644 bytes long"}),
    [](const auto& test) { return std::string(test.param.Label); });

TEST_F(SearchFileReader, MissingFileIsTheOpenError) {
    const std::optional<std::string> error = ErrorOf([&] { bkw::ReadSearchFile(File); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot open file " + bkw::Quoted(File) + ": ", 0), 0u) << *error;
}

TEST_F(SearchFileReader, FolderIsNotASearchFile) {
    fs::create_directory(File);
    EXPECT_EQ(ErrorOf([&] { bkw::ReadSearchFile(File); }),
              "Cannot open file " + bkw::Quoted(File) + ": it is a folder, not a search file.");
}

#ifndef _WIN32
// A FIFO of the test's own: reading it would wait for a writer that never comes.
TEST_F(SearchFileReader, FifoIsNotASearchFileAndIsNotWaitedFor) {
    ASSERT_EQ(mkfifo(File.c_str(), 0600), 0);
    EXPECT_EQ(ErrorOf([&] { bkw::ReadSearchFile(File); }),
              "Cannot open file " + bkw::Quoted(File) + ": it is a FIFO, not a search file.");
}
#endif

// --- Entries and staff records ---------------------------------------------------------------

// The file holds the identity's slices in the order 4-15, 0-3, 16-23, then 20 zero bytes.
TEST(SearchFileEntry, HoldsTheIdentitySlicesInTheFilesOrder) {
    bkw::TStaffRecord staff = bkwtest::StaffWithIdentity(0);
    bkw::TSearchFileEntry expected{};
    const std::size_t order[24] = {4, 5, 6, 7, 8,  9,  10, 11, 12, 13, 14, 15,
                                   0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23};
    for (std::size_t i = 0; i < 24; ++i)
        expected[i] = static_cast<std::uint8_t>(order[i]);

    const bkw::TSearchFileEntry entry = bkw::EntryFor(staff);

    EXPECT_EQ(entry, expected);
    EXPECT_EQ(bkw::IdentityOf(entry), bkw::IdentityOf(staff));
}

struct TFindCase {
    const char* Label;
    std::vector<std::size_t> Identities; // of the entries, by the staff record that has them
    std::vector<std::int32_t> Positions;
};

void PrintTo(const TFindCase& c, std::ostream* out) {
    *out << c.Label;
}

class StaffPositions : public ::testing::TestWithParam<TFindCase> {};

// Staff 0-4 have identities 0-4, and staff 5 the identity of staff 1 again; identity 9 is no
// staff member's.
TEST_P(StaffPositions, AreTheFirstStaffRecordWithEachEntrysIdentity) {
    bkw::TcmStaffs staffs = bkwtest::NumberedStaffs(10);
    staffs.StaffItems[5] = staffs.StaffItems[1];
    const bkw::TcmStaffs source = bkwtest::NumberedStaffs(10);
    staffs.StaffItems.resize(6);
    staffs.StaffCount = 6;
    bkw::TSearchFileContent content = bkw::NewSearchFileContent(TSearchFileKind::skShortList);
    for (const std::size_t identity : GetParam().Identities)
        content.Entries.push_back(bkw::EntryFor(source.StaffItems[identity]));

    EXPECT_EQ(bkw::StaffPositionsOf(content, staffs), GetParam().Positions);
}

constexpr std::int32_t NotFound = bkw::NotInTheSaveGame;

INSTANTIATE_TEST_SUITE_P(Entries, StaffPositions,
                         ::testing::Values(TFindCase{"NoEntries", {}, {}},
                                           TFindCase{"InStaffOrder", {0, 2, 4}, {0, 2, 4}},
                                           TFindCase{"InAnotherOrder", {4, 0, 3}, {4, 0, 3}},
                                           TFindCase{
                                               "IdentityTwiceInTheStaffTakesTheFirst", {1}, {1}},
                                           TFindCase{"NotInTheStaff", {2, 9, 3}, {2, NotFound, 3}},
                                           TFindCase{"SameEntryTwice", {3, 3}, {3, 3}}),
                         [](const auto& test) { return std::string(test.param.Label); });

} // namespace
