// Builds small savegames for tests, byte by byte, independently of the reader.
#pragma once

#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace bkwtest {

// Directory entry values; unset values are those of the laid-out table.
struct TEntryOverride {
    std::optional<std::int32_t> DataOffset;
    std::optional<std::int32_t> DataSize;
};

struct TStaffSpec {
    std::uint16_t Age = 25;
    std::int32_t Nation = 0;
    std::int32_t SecondNation = -1;
    std::int32_t FreeTransferMark = 0;
    std::int32_t PlayerIndex = 0;
};

struct TPlayerSpec {
    std::uint16_t Ability = 100;
    std::uint16_t Potential = 100;
    std::uint16_t RolesFitted = 0; // bit k set: role k has the byte 20
};

// The tables a load of a built savegame gives.
struct TTables {
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;
};

enum class TTable { Nations, Staff, Players };

class TSaveGameBuilder {
public:
    std::int32_t FormatWord = 3;
    std::vector<bkw::TNationRecord> Nations;
    std::vector<bkw::TStaffRecord> Staff;
    std::vector<bkw::TPlayerRecord> Players;
    TEntryOverride NationEntry, StaffEntry, PlayerEntry;
    std::optional<std::size_t> TruncateTo; // cut the file to this many bytes
    // Where the tables lie: in this order after the header, each after GapBytes of noise.
    std::vector<TTable> Order = {TTable::Nations, TTable::Staff, TTable::Players};
    std::size_t GapBytes = 0;

    // Unread bytes get a value derived from their position, so offset mistakes show.
    std::int32_t AddNation(const std::string& name, bool eu = false);
    std::int32_t AddStaff(const TStaffSpec& spec);
    std::int32_t AddPlayer(const TPlayerSpec& spec);
    // A staff member with his own player record.
    std::int32_t AddPlayingStaff(TStaffSpec staff, const TPlayerSpec& player);

    std::vector<std::uint8_t> Bytes() const;
    void Write(const std::filesystem::path& path) const;
    // The records as tables, without a file (the directory overrides do not apply).
    TTables Tables() const;
};

// The smallest game folder: `folder`/game.sav with one nation and one player, and an empty
// `folder`/search for the search files.
void WriteOnePlayerGame(const std::filesystem::path& folder);

// A fresh directory below the system's temporary directory, removed with everything in it.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};

// Runs the enclosing scope with the current working directory set to `dir`.
class TCurrentDir {
public:
    explicit TCurrentDir(const std::filesystem::path& dir);
    ~TCurrentDir();

private:
    std::filesystem::path FPrevious;
};

// A path from UTF-8 text: on Windows its characters, elsewhere its bytes as they are.
std::filesystem::path Utf8Path(const std::string& text);

// The names of the entries in `dir` in UTF-8: on Windows converted without loss from the stored
// UTF-16, elsewhere the stored bytes.
std::set<std::string> EntryNames(const std::filesystem::path& dir);

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace bkwtest
