/*
 * Assembles savegames from records and provides the file and directory helpers the tests use
 * around them. Each Add method fills a record with noise, stores the known fields over it and
 * appends it to a list. Bytes then lays out a header, the gaps and the tables, and enters each
 * table's place in the header's directory; Write saves that result, while Tables hands over the
 * same records without a file. Records refer to each other by position in these lists, so the
 * order of the Add calls decides the indexes.
 */
#include "SaveGameBuilder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace bkwtest {
namespace {

// Each directory entry takes eight bytes, the table's offset and then its size in bytes. The
// header ends with the player entry, at 5104 + 8 = 5112.
constexpr std::size_t NationEntryAt = 3764;
constexpr std::size_t StaffEntryAt = 4300;
constexpr std::size_t PlayerEntryAt = 5104;
constexpr std::size_t HeaderSize = PlayerEntryAt + 8;

void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Stores the lowest byte first. Going through the unsigned type keeps the bit pattern of negative
// values, so -1 becomes four bytes of 0xFF.
void StoreI32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The salt makes neighbouring records differ, so reading the wrong record shows as well as reading
// the wrong offset. Byte 0 is 0xA5 with salt 0 and 0xA2 with salt 1.
template <typename TRecord> void FillNoise(TRecord& record, std::size_t salt) {
    for (std::size_t i = 0; i < record.Bytes.size(); ++i)
        record.Bytes[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 31 + salt * 7));
}

template <typename TRecord>
void AppendTable(std::vector<std::uint8_t>& out, const std::vector<TRecord>& items,
                 std::size_t entryAt, const TEntryOverride& override) {
    // Taken before the records go in, while the end of the output is still the start of this
    // table.
    const auto offset = static_cast<std::int32_t>(out.size());
    const auto size = static_cast<std::int32_t>(items.size() * TRecord::Size);
    for (const TRecord& record : items)
        out.insert(out.end(), record.Bytes.begin(), record.Bytes.end());
    // An override changes only what the directory claims; the records stay where they were laid
    // out.
    StoreI32(&out[entryAt], override.DataOffset.value_or(offset));
    StoreI32(&out[entryAt + 4], override.DataSize.value_or(size));
}

} // namespace

std::int32_t TSaveGameBuilder::AddNation(const std::string& name, bool eu) {
    bkw::TNationRecord record;
    FillNoise(record, Nations.size());
    // Clears the 26-byte name field first, so no noise follows a short name. A longer name is cut
    // at 26 bytes and then has no terminating zero.
    std::fill_n(record.Bytes.begin() + 87, 26, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 26), record.Bytes.begin() + 87);
    // Any EU status but 2 means outside the union; 3 is near enough to catch a loose test.
    record.Bytes[127] = eu ? 2 : 3;
    Nations.push_back(record);
    return static_cast<std::int32_t>(Nations.size() - 1);
}

// The indexes in spec are stored unchecked, so a test can point outside the tables. The default
// PlayerIndex of 0 means the first player; a negative one makes a staff member who is no player.
std::int32_t TSaveGameBuilder::AddStaff(const TStaffSpec& spec) {
    bkw::TStaffRecord record;
    FillNoise(record, Staff.size() + 1000);
    StoreU16(&record.Bytes[24], spec.Age);
    StoreI32(&record.Bytes[26], spec.Nation);
    StoreI32(&record.Bytes[30], spec.SecondNation);
    StoreI32(&record.Bytes[57], spec.FreeTransferMark);
    StoreI32(&record.Bytes[97], spec.PlayerIndex);
    Staff.push_back(record);
    return static_cast<std::int32_t>(Staff.size() - 1);
}

std::int32_t TSaveGameBuilder::AddPlayer(const TPlayerSpec& spec) {
    bkw::TPlayerRecord record;
    FillNoise(record, Players.size() + 2000);
    StoreU16(&record.Bytes[5], spec.Ability);
    StoreU16(&record.Bytes[7], spec.Potential);
    // A fitted role gets 20 and the others a value from 1 to 19 that varies with the role: role 0
    // gets 1, role 6 gets 19 and role 7 gets 3.
    for (std::size_t role = 0; role < bkw::RoleCount; ++role)
        record.Bytes[15 + role] =
            (spec.RolesFitted >> role) & 1 ? 20 : static_cast<std::uint8_t>(1 + (role * 3) % 19);
    Players.push_back(record);
    return static_cast<std::int32_t>(Players.size() - 1);
}

// Replaces whatever PlayerIndex the caller set with that of the new player; staff is a copy, so
// the caller's spec keeps its own.
std::int32_t TSaveGameBuilder::AddPlayingStaff(TStaffSpec staff, const TPlayerSpec& player) {
    staff.PlayerIndex = AddPlayer(player);
    return AddStaff(staff);
}

std::vector<std::uint8_t> TSaveGameBuilder::Bytes() const {
    std::vector<std::uint8_t> out(HeaderSize);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i * 13 + 5);
    // Has to follow the noise loop, which also fills the first four bytes.
    StoreI32(&out[0], FormatWord);
    // A table left out of Order is not written, and its directory entry keeps the header noise.
    for (const TTable table : Order) {
        for (std::size_t i = 0; i < GapBytes; ++i)
            out.push_back(static_cast<std::uint8_t>(0x5C ^ (out.size() * 11)));
        switch (table) {
        case TTable::Nations:
            AppendTable(out, Nations, NationEntryAt, NationEntry);
            break;
        case TTable::Staff:
            AppendTable(out, Staff, StaffEntryAt, StaffEntry);
            break;
        case TTable::Players:
            AppendTable(out, Players, PlayerEntryAt, PlayerEntry);
            break;
        }
    }
    // Cutting comes last, so the directory still describes the full tables and can point past the
    // end of the file. A limit at or above the full size changes nothing.
    if (TruncateTo && *TruncateTo < out.size())
        out.resize(*TruncateTo);
    return out;
}

void TSaveGameBuilder::Write(const std::filesystem::path& path) const {
    WriteFileBytes(path, Bytes());
}

TTables TSaveGameBuilder::Tables() const {
    TTables tables;
    tables.Nations.Items.assign(Nations.begin(), Nations.end());
    tables.Nations.Count = static_cast<std::int32_t>(Nations.size());
    tables.Staffs.StaffItems.assign(Staff.begin(), Staff.end());
    tables.Staffs.StaffCount = static_cast<std::int32_t>(Staff.size());
    tables.Staffs.PlayerItems.assign(Players.begin(), Players.end());
    tables.Staffs.PlayerCount = static_cast<std::int32_t>(Players.size());
    return tables;
}

void WriteOnePlayerGame(const std::filesystem::path& folder) {
    TSaveGameBuilder game;
    game.AddNation("England");
    game.AddPlayingStaff({}, {});
    game.Write(folder / "game.sav");
    std::filesystem::create_directory(folder / "search");
}

TTempDir::TTempDir() {
    std::random_device entropy;
    FPath = std::filesystem::temp_directory_path() /
            ("bkw-test-" + std::to_string(entropy()) + "-" + std::to_string(entropy()));
    std::filesystem::create_directories(FPath);
}

// Gives the owner's rights back first, as a test may have taken them from the directory and
// removal would then fail. The error codes keep the destructor from throwing.
TTempDir::~TTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
}

TCurrentDir::TCurrentDir(const std::filesystem::path& dir)
    : FPrevious(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

TCurrentDir::~TCurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(FPrevious, ignored);
}

// The char8_t string tells the path constructor that the text is UTF-8; a plain string would be
// read in the ANSI code page on Windows.
std::filesystem::path Utf8Path(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::set<std::string> EntryNames(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace(name.begin(), name.end());
    }
    return names;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace bkwtest
