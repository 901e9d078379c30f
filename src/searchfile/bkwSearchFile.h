// Player-search and shortlist files (.pls) in the game's own format.
#pragma once

#include "matching/bkwSearch.h"
#include "savegame/bkwStaff.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bkw {

enum class TSearchFileKind { skPlayerSearch, skShortList };

inline constexpr std::size_t SearchFileHeaderSize = 371;
inline constexpr std::size_t SearchFileEntrySize = 44;
inline constexpr std::size_t SearchFileTrailerSize = 186;

constexpr std::size_t SearchFileSize(std::size_t entries) {
    return SearchFileHeaderSize + SearchFileEntrySize * entries + SearchFileTrailerSize;
}

// The complete bytes of a search file for the staff positions in `foundStaff`.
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

// Writes the search file named `name` into ./search/, asking before it replaces any directory
// entry at its path (a folder there is an error). The bytes go where a truncating write would put
// them, atomically where the system allows (files::TPendingFile): through a link into the file it
// leads to, which keeps its permission bits, owner and group; an existing file the user may not
// write is refused. The file is written unseen and given its name only when complete; an entry
// that appears at the path meanwhile is not replaced unless the user agrees then. Returns false
// when the user declined to overwrite. Raises TWriteError on any failure. The messages are UTF-8.
bool WriteSearchFile(TSearchFileKind kind, const std::filesystem::path& name,
                     const TFoundStaff& foundStaff, const TcmStaffs& staffs,
                     const TSearchFilePrompts& prompts);

} // namespace bkw
