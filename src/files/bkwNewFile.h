// A new file that takes another's place, written once per platform: bkwNewFile_posix.cpp and
// bkwNewFile_win32.cpp, one of which CMakeLists.txt builds; bkwNewFile.cpp is shared.
// bkwPendingFile.h puts the steps together. Each call raises std::system_error with the system's
// error when it fails.
#pragma once

#include "files/bkwFileCalls.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace bkw::files {

// The system's handle of an open file: a descriptor on POSIX, a HANDLE on Windows.
using TNativeFile = std::intptr_t;
inline constexpr TNativeFile NoNativeFile = -1;

// A new file, open for writing, or the existing file itself, opened to be written over. Until it
// is closed it is marked as a live run's (a lock on POSIX, on Windows no sharing but for
// reading), so that RemoveStaleTemporaries never takes it and no other run writes it in place.
struct TNewFile {
    TNativeFile File = NoNativeFile;
    std::filesystem::path Temporary; // its name; empty while it has none (Linux's O_TMPFILE)
    bool InPlace = false;            // the existing file, which keeps its name
};

// Creates a new file in `folder`: unnamed where the system has unnamed files, unless `named`;
// otherwise, and where it has none, under a fresh TemporaryName.
TNewFile CreateNewFile(const std::filesystem::path& folder, bool named);

// True for the errors of CreateNewFile that say the folder lets no new file in (no right to add
// an entry to it), where a file already in it may still be written.
bool RefusesNewFiles(const std::error_code& error);

// Opens the existing file `file` to be written over, as a truncating write does: once it holds
// the mark, emptied. It keeps its owner, group, mode and links. Waits a moment at most for
// another run that writes it so; then that is the error.
TNewFile OpenInPlace(const std::filesystem::path& file);

// Gives the new file the owner and group a truncating write would leave the replaced file:
// both where the process may, the group alone where it may only give that (a user's own groups).
// False when the new file has neither the old owner nor the old group. Windows has no such
// owners to give: always true.
bool KeepOwnership(TNativeFile file, const TOwnership& ownership);

// Writes up to `size` bytes and returns how many went, at least one.
std::size_t WriteSome(TNativeFile file, const std::uint8_t* data, std::size_t size);

// Makes the file's bytes durable.
void FlushFile(TNativeFile file);

// The file's permission bits (POSIX; Windows has none to set).
void SetPermissions(TNativeFile file, std::filesystem::perms permissions);

// Gives the new file the name `target` in the same folder. With `replace`, whatever file is at
// `target` is replaced in one step; without it an entry at `target` is left alone and false is
// returned, even one that appeared a moment ago. A file opened in place has its name: true.
bool PlaceNewFile(TNewFile& file, const std::filesystem::path& target, bool replace);

// Closes the file; a new one not placed is removed first. Never fails.
void CloseNewFile(TNewFile& file) noexcept;

// Makes the entries of `folder` durable (a file system that cannot sync a folder is no error).
std::error_code SyncFolder(const std::filesystem::path& folder);

// The folder a file is in: "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& file);

// A fresh name for a new file that is not yet placed, unique to the run that makes it:
// ".bkw-" and 16 random hex digits, ".tmp". 25 bytes, so it fits wherever a file name fits.
std::filesystem::path TemporaryName();
bool IsTemporaryName(const std::filesystem::path& name);

// Removes the files of TemporaryName in `folder` that no live run holds: those left by runs that
// were killed. A file that a live run holds, or that cannot be shown to be abandoned, stays.
void RemoveStaleTemporaries(const std::filesystem::path& folder) noexcept;

// Removes `file` if it is a temporary file that no live run holds; true when it did.
bool RemoveIfStale(const std::filesystem::path& file) noexcept;

} // namespace bkw::files
