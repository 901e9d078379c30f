// Player-search and shortlist files read back, as strictly as a savegame is read, and their
// entries found in a savegame's staff table by identity.
#pragma once

#include "savegame/bkwStaff.h"
#include "searchfile/bkwSearchFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace bkw {

// The search file at `path`. It must be a regular file that starts with the signature and the
// type byte of either kind, and whose count agrees with its length (557 + 44 x count bytes).
// Every other byte (title, author, fixed bytes, the entries' own bytes, the closing block) is
// taken as it stands. Raises, each naming the file and, for a damaged one, the offset:
// TOpenError when it cannot be opened or is no regular file, TReadError when it is too short or
// cannot be read, TRangeError when its bytes are not a search file's, TMemoryError when its
// entries get no memory.
TSearchFileContent ReadSearchFile(const std::filesystem::path& path);

// The position given for an entry whose identity no staff record has.
inline constexpr std::int32_t NotInTheSaveGame = -1;

// For each entry of `content`, in file order, the position of the first staff record with its
// identity, or NotInTheSaveGame.
std::vector<std::int32_t> StaffPositionsOf(const TSearchFileContent& content,
                                           const TcmStaffs& staffs);

} // namespace bkw
