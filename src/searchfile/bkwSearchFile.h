// Player-search and shortlist files (.pls) in the game's own format.
#pragma once

#include "files/bkwFileCalls.h"
#include "matching/bkwSearch.h"
#include "savegame/bkwStaff.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bkw {

enum class TSearchFileKind { skPlayerSearch, skShortList };

inline constexpr std::array<std::uint8_t, 5> SearchFileSignature = {0x9E, 0x4A, 0x02, 0x00, 0x01};
inline constexpr std::size_t SearchFileTypeOffset = 5; // the type byte, after the signature
inline constexpr std::uint8_t PlayerSearchTypeByte = 0x04;
inline constexpr std::uint8_t ShortListTypeByte = 0x01;
inline constexpr std::size_t SearchFileCountOffset = 367;
inline constexpr std::size_t SearchFileHeaderSize = 371;
inline constexpr std::size_t SearchFileEntrySize = 44;
inline constexpr std::size_t SearchFileTrailerSize = 186;
// The count is unsigned 32-bit: no file holds more entries.
inline constexpr std::uint64_t SearchFileMaxEntries = 0xFFFFFFFF;

constexpr std::size_t SearchFileSize(std::size_t entries) {
    return SearchFileHeaderSize + SearchFileEntrySize * entries + SearchFileTrailerSize;
}

// The type byte of each kind.
std::uint8_t SearchFileTypeByte(TSearchFileKind kind);

// A staff member's identity: the first 24 bytes of his staff record, in the record's order.
using TStaffIdentity = std::array<std::uint8_t, TStaffRecord::IdentityLength>;
TStaffIdentity IdentityOf(const TStaffRecord& staff);

// One entry as the file holds it: the identity's slices in the order 4-15, 0-3, 16-23, then 20
// bytes that this program writes as zeros.
using TSearchFileEntry = std::array<std::uint8_t, SearchFileEntrySize>;
TSearchFileEntry EntryFor(const TStaffRecord& staff);
TStaffIdentity IdentityOf(const TSearchFileEntry& entry);

// A search file in its parts. Head (the signature, the type byte, the title, the author and the
// fixed bytes) and Closing are kept as a file holds them: the game's own files may carry other
// bytes there than this program writes.
struct TSearchFileContent {
    std::array<std::uint8_t, SearchFileCountOffset> Head{};
    std::vector<TSearchFileEntry> Entries;
    std::array<std::uint8_t, SearchFileTrailerSize> Closing{};

    // The kind its type byte gives; a shortlist unless the byte is the player search's.
    TSearchFileKind Kind() const;
};

// A file of `kind` without entries, with this program's fixed parts.
TSearchFileContent NewSearchFileContent(TSearchFileKind kind);

// The file of `kind` for the staff positions in `foundStaff`, in their order.
TSearchFileContent SearchFileFor(TSearchFileKind kind, const TFoundStaff& foundStaff,
                                 const TcmStaffs& staffs);

// The bytes of `content`: its head, the count of its entries, the entries, its closing block.
// The caller keeps the entries within SearchFileMaxEntries.
std::vector<std::uint8_t> SearchFileBytes(const TSearchFileContent& content);

// The bytes of the file WriteSearchFile writes: SearchFileBytes of SearchFileFor.
std::vector<std::uint8_t> BuildSearchFile(TSearchFileKind kind, const TFoundStaff& foundStaff,
                                          const TcmStaffs& staffs);

// What the writer says to the user, and the answer it waits for: the overwrite question and the
// success message. The window shows them as message boxes, bkw-search on its terminal.
struct TSearchFilePrompts {
    std::function<bool(const std::string& question)> Confirm;
    std::function<void(const std::string& message)> Inform;
};

// "search/<name>.pls" below the current working directory.
std::filesystem::path SearchFilePath(const std::filesystem::path& name);

// Raises TWriteError when `name` is not a plain file name, before any file is looked at.
void CheckSearchFileName(const std::filesystem::path& name);

// "Brackwell <name>.pls", as the messages name a search file.
std::string SearchFileDisplayName(const std::filesystem::path& name);
// "Brackwell <name>.pls exists. Overwrite?", asked before a search file replaces an entry.
std::string OverwriteQuestion(const std::filesystem::path& name);

// True when the user agreed to `question` (no Confirm: no).
bool Agreed(const TSearchFilePrompts& prompts, const std::string& question);

// A write of the search file `name` into ./search/ under way. Once the name and the folder are
// checked it holds the folder's lock (files::TFolderLock) from before the path is looked at until
// it goes, so that no other run of ours writes into the folder meanwhile, and then looks at the
// path. Raises TWriteError when the name is not a plain file name, the folder is missing or
// another run holds its lock too long, or a folder is at the path.
class TSearchFileWrite {
public:
    explicit TSearchFileWrite(const std::filesystem::path& name);

    const std::filesystem::path& Path() const { return FPath; }
    // True when a directory entry of any kind was at the path, a dangling or looping link too:
    // the user must agree before it is replaced.
    bool EntryThere() const { return FEntryThere; }

    // Writes `content` at the path, as WriteSearchFile below says; the entry there goes. Raises
    // TWriteError on any failure.
    void Place(const TSearchFileContent& content) const;

private:
    std::filesystem::path FPath;
    files::TFolderLock FLock;
    bool FEntryThere;
};

// Writes the search file named `name` into ./search/, asking before it replaces any directory
// entry at its path (a folder there is an error), under the folder's lock (TSearchFileWrite). The
// bytes go where a truncating write would put them, atomically where the system allows
// (files::SaveFile): through a link into the file it leads to, which keeps its permission bits,
// owner and group; an existing file the user may not write is refused. The file is written
// unseen and given its name only when complete. Returns false when the user declined to
// overwrite. Raises TWriteError on any failure. The messages are UTF-8.
bool WriteSearchFile(TSearchFileKind kind, const std::filesystem::path& name,
                     const TFoundStaff& foundStaff, const TcmStaffs& staffs,
                     const TSearchFilePrompts& prompts);

} // namespace bkw
