// Players added to an existing search file: its entries first, then the players it lacks in
// staff order, each identity once; its kind and fixed parts kept; a file of the other kind, one
// that holds every player already, and a declined question leave it as it was.
#include "searchfile/bkwSearchFileAppend.h"

#include "SaveGameBuilder.h"
#include "TwoPlayers.h"
#include "files/bkwFileError.h"
#include "searchfile/bkwSearchFileReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bkw::TAppendOutcome;
using bkw::TSearchFileKind;

constexpr std::size_t CountOffset = 367;

// Ten staff records with identities of their own, except that 8 has the identity of 3.
bkw::TcmStaffs TenStaffs() {
    bkw::TcmStaffs staffs;
    for (std::uint8_t p = 0; p < 10; ++p)
        staffs.StaffItems.push_back(bkwtest::StaffWithIdentity(static_cast<std::uint8_t>(p * 24)));
    staffs.StaffItems[8] = bkwtest::StaffWithIdentity(3 * 24);
    staffs.StaffCount = 10;
    return staffs;
}

// A game-style file: other title, author, fixed bytes, entry bytes and closing block.
std::vector<std::uint8_t> Foreign(std::vector<std::uint8_t> bytes) {
    for (std::size_t i = 6; i < CountOffset; ++i)
        bytes[i] = static_cast<std::uint8_t>(0x30 + i % 40);
    for (std::size_t i = 371 + 24; i < bytes.size() - 186; ++i)
        if ((i - 371) % 44 >= 24)
            bytes[i] = 0x5C;
    const std::size_t closing = bytes.size() - 186;
    for (std::size_t i = 0; i < 186; ++i)
        bytes[closing + i] = static_cast<std::uint8_t>(i * 3);
    return bytes;
}

struct TAppendCase {
    const char* Label;
    std::optional<bkw::TFoundStaff> Existing; // the file's entries, by staff position; unset: none
    TSearchFileKind ExistingKind;
    bkw::TFoundStaff Found;
    TAppendOutcome Outcome;
    bkw::TFoundStaff Result; // the file's entries afterwards
    std::size_t Added;
    std::string Message; // unset outcome: none
    bool ForeignParts = false;
};

void PrintTo(const TAppendCase& c, std::ostream* out) {
    *out << c.Label;
}

class AppendSearchFile : public ::testing::TestWithParam<TAppendCase> {
protected:
    bkwtest::TTempDir Dir;
    bkwtest::TCurrentDir InDir{Dir.Path()};
    const bkw::TcmStaffs Staffs = TenStaffs();
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
    bool Answer = true;

    void SetUp() override { fs::create_directory("search"); }

    bkw::TAppendResult Append(TSearchFileKind kind, const bkw::TFoundStaff& found) {
        const bkw::TSearchFilePrompts prompts{
            [this](const std::string& question) {
                Questions.push_back(question);
                return Answer;
            },
            [this](const std::string& message) { Messages.push_back(message); }};
        return bkw::AppendToSearchFile(kind, "scouts", found, Staffs, prompts);
    }

    std::vector<std::uint8_t> FileOf(TSearchFileKind kind, const bkw::TFoundStaff& entries,
                                     bool foreign) const {
        const std::vector<std::uint8_t> own = bkw::BuildSearchFile(kind, entries, Staffs);
        return foreign ? Foreign(own) : own;
    }
};

// The file is read back and the new entries are checked against what the writer makes of the
// same positions in that order; a foreign file keeps its parts around the entries, and its own
// entries keep their bytes.
TEST_P(AppendSearchFile, GivesTheOldEntriesThenTheNewOnesWithoutRepeats) {
    const TAppendCase& c = GetParam();
    const fs::path file = "search/scouts.pls";
    std::vector<std::uint8_t> before;
    if (c.Existing) {
        before = FileOf(c.ExistingKind, *c.Existing, c.ForeignParts);
        bkwtest::WriteFileBytes(file, before);
    }

    const bkw::TAppendResult result = Append(TSearchFileKind::skShortList, c.Found);

    EXPECT_EQ(result.Outcome, c.Outcome);
    EXPECT_EQ(result.FileKind, c.Existing ? c.ExistingKind : TSearchFileKind::skShortList);
    EXPECT_EQ(result.Count.Added, c.Added);
    const bool changes = c.Outcome == TAppendOutcome::Written;
    const bool asks = changes && c.Existing;
    EXPECT_EQ(Questions,
              asks ? std::vector<std::string>{"Brackwell scouts.pls exists. Add " +
                                              std::to_string(c.Added) + " player(s) to it?"}
                   : std::vector<std::string>{});
    EXPECT_EQ(Messages,
              c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
    if (!changes) {
        if (c.Existing) {
            EXPECT_EQ(bkwtest::ReadFileBytes(file), before);
        } else {
            EXPECT_FALSE(fs::exists(file));
        }
        return;
    }
    std::vector<std::uint8_t> expected = FileOf(TSearchFileKind::skShortList, c.Result, false);
    if (c.ForeignParts) {
        // The foreign head and closing block, the old entries as they were, then the new ones.
        const std::vector<std::uint8_t> ours = expected;
        expected = Foreign(ours);
        const std::size_t newEntries = 371 + 44 * c.Existing->size();
        std::copy(ours.begin() + static_cast<std::ptrdiff_t>(newEntries), ours.end() - 186,
                  expected.begin() + static_cast<std::ptrdiff_t>(newEntries));
    }
    EXPECT_EQ(bkwtest::ReadFileBytes(file), expected);
    EXPECT_EQ(bkwtest::EntryNames("search"), std::set<std::string>{"scouts.pls"});
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppendSearchFile,
    ::testing::Values(
        TAppendCase{"NoFileMakesOne",
                    std::nullopt,
                    TSearchFileKind::skShortList,
                    {1, 4, 6},
                    TAppendOutcome::Written,
                    {1, 4, 6},
                    3,
                    "Brackwell scouts.pls saved. 3 player(s) added, 0 already in it."},
        TAppendCase{"Overlap",
                    bkw::TFoundStaff{6, 2},
                    TSearchFileKind::skShortList,
                    {1, 2, 5, 6, 7},
                    TAppendOutcome::Written,
                    {6, 2, 1, 5, 7},
                    3,
                    "Brackwell scouts.pls saved. 3 player(s) added, 2 already in it."},
        // Staff 8 has the identity of staff 3: the same player, by identity.
        TAppendCase{"IdentityAlreadyInTheFile",
                    bkw::TFoundStaff{3},
                    TSearchFileKind::skShortList,
                    {0, 8},
                    TAppendOutcome::Written,
                    {3, 0},
                    1,
                    "Brackwell scouts.pls saved. 1 player(s) added, 1 already in it."},
        TAppendCase{"IdentityTwiceAmongTheNew",
                    bkw::TFoundStaff{0},
                    TSearchFileKind::skShortList,
                    {3, 4, 8},
                    TAppendOutcome::Written,
                    {0, 3, 4},
                    2,
                    "Brackwell scouts.pls saved. 2 player(s) added, 1 already in it."},
        TAppendCase{"AllAlreadyThere",
                    bkw::TFoundStaff{2, 5, 9},
                    TSearchFileKind::skShortList,
                    {5, 9},
                    TAppendOutcome::NothingToAdd,
                    {},
                    0,
                    "Brackwell scouts.pls unchanged. 0 player(s) added, 2 already in it."},
        TAppendCase{"EmptyFile",
                    bkw::TFoundStaff{},
                    TSearchFileKind::skShortList,
                    {9},
                    TAppendOutcome::Written,
                    {9},
                    1,
                    "Brackwell scouts.pls saved. 1 player(s) added, 0 already in it."},
        TAppendCase{"KindDiffers",
                    bkw::TFoundStaff{2},
                    TSearchFileKind::skPlayerSearch,
                    {4},
                    TAppendOutcome::KindDiffers,
                    {},
                    0,
                    ""},
        TAppendCase{"ForeignFixedPartsStay",
                    bkw::TFoundStaff{7, 1},
                    TSearchFileKind::skShortList,
                    {0, 1},
                    TAppendOutcome::Written,
                    {7, 1, 0},
                    1,
                    "Brackwell scouts.pls saved. 1 player(s) added, 1 already in it.",
                    true}),
    [](const auto& test) { return std::string(test.param.Label); });

class AppendQuestion : public AppendSearchFile {};

TEST_F(AppendQuestion, DeclinedLeavesTheFileAndSaysNothing) {
    const std::vector<std::uint8_t> before = FileOf(TSearchFileKind::skPlayerSearch, {1}, false);
    bkwtest::WriteFileBytes("search/scouts.pls", before);
    Answer = false;

    const bkw::TAppendResult result = Append(TSearchFileKind::skPlayerSearch, {1, 2});

    EXPECT_EQ(result.Outcome, TAppendOutcome::Declined);
    EXPECT_EQ(Questions,
              std::vector<std::string>{"Brackwell scouts.pls exists. Add 1 player(s) to it?"});
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(bkwtest::ReadFileBytes("search/scouts.pls"), before);
}

TEST_F(AppendQuestion, DamagedFileIsTheReadErrorAndStays) {
    std::vector<std::uint8_t> before = FileOf(TSearchFileKind::skShortList, {1}, false);
    before.push_back(0);
    bkwtest::WriteFileBytes("search/scouts.pls", before);

    EXPECT_THROW(Append(TSearchFileKind::skShortList, {2}), bkw::TRangeError);
    EXPECT_TRUE(Questions.empty());
    EXPECT_EQ(bkwtest::ReadFileBytes("search/scouts.pls"), before);
}

TEST_F(AppendQuestion, NameThatIsNotPlainIsRefusedBeforeAnyFileIsRead) {
    fs::create_directory("search/a");
    bkwtest::WriteFileBytes("search/a/b.pls", {'x'});
    EXPECT_THROW(bkw::AppendToSearchFile(TSearchFileKind::skShortList, "a/b", {1}, Staffs, {}),
                 bkw::TWriteError);
    EXPECT_EQ(bkwtest::ReadFileBytes("search/a/b.pls"), std::vector<std::uint8_t>{'x'});
}

// --- The count's limit -----------------------------------------------------------------------

struct TLimitCase {
    std::uint64_t Existing;
    std::uint64_t Added;
    bool Fits;
};

void PrintTo(const TLimitCase& c, std::ostream* out) {
    *out << c.Existing << " + " << c.Added;
}

class EntryCountLimit : public ::testing::TestWithParam<TLimitCase> {};

TEST_P(EntryCountLimit, RefusesToPassTheLargestCount) {
    const TLimitCase& c = GetParam();
    const fs::path file = "search/big.pls";
    if (c.Fits) {
        EXPECT_NO_THROW(bkw::CheckEntryCount(file, c.Existing, c.Added));
        return;
    }
    try {
        bkw::CheckEntryCount(file, c.Existing, c.Added);
        ADD_FAILURE() << "no error";
    } catch (const bkw::TWriteError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot write file " + bkw::Quoted(file) + ": it would hold " +
                      std::to_string(c.Existing) + " + " + std::to_string(c.Added) +
                      " entries, more than the 4294967295 its count can hold.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, EntryCountLimit,
    ::testing::Values(TLimitCase{0, 0, true}, TLimitCase{0, 4294967295, true},
                      TLimitCase{4294967295, 0, true}, TLimitCase{4294967294, 1, true},
                      TLimitCase{4294967295, 1, false}, TLimitCase{1, 4294967295, false},
                      TLimitCase{2147483647, 2147483649, false}, TLimitCase{4294967296, 0, false}));

} // namespace
