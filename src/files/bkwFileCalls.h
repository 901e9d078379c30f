// The system's file calls, written once per platform: bkwFileCalls_posix.cpp and
// bkwFileCalls_win32.cpp, one of which CMakeLists.txt builds; bkwFileCalls.cpp is shared. Paths
// from text and as text, the system's error texts, the savegame's open, seek and length, and the
// steps of writing a new file that takes another's place (bkwPendingFile.h puts them together).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace bkw::files {

// --- Paths, names and errors ----------------------------------------------------------------

// The path a text names. On Windows the text is UTF-8 and the path UTF-16 (a byte sequence that is
// not UTF-8 becomes U+FFFD); elsewhere the text's bytes are the path's bytes, whatever they are.
std::filesystem::path PathFromUtf8(std::string_view text);

// The path a UTF-16 text names (a window's text): UTF-16 on Windows, its UTF-8 bytes elsewhere.
std::filesystem::path PathFromUtf16(std::u16string_view text);

// A path as message text: UTF-8 on Windows, the path's own bytes elsewhere.
std::string PathText(const std::filesystem::path& path);

// The system's text for an error, as the system words it.
std::string SystemErrorText(const std::error_code& error);

// True for the errors that say nothing is at a path (on Windows also: a folder on the way is
// missing). Every other failure to find a file is a fault with its own reason.
bool IsMissingFile(const std::error_code& error);

// True when `name` names one file in a folder on this platform (bkwFileNames.h), and the rule.
bool IsPlainFileName(const std::filesystem::path& name);
const char* PlainFileNameRule();

// --- The savegame -----------------------------------------------------------------------------

// True when an entry is at `path`, its links followed; false only when nothing is there. Any other
// failure of the look-up (no search permission, a loop of links, a path too long) raises
// TOpenError with the system's reason.
bool FileExists(const std::filesystem::path& path);

// An existing regular file opened for reading, sharing reading and writing with other programs,
// without waiting for a writer or a device. Raises TOpenError with the system's reason, or saying
// what the path names when it is not a regular file ("it is a FIFO, not a savegame").
std::FILE* OpenForReading(const std::filesystem::path& path);

bool SeekTo(std::FILE* file, std::int64_t offset);

// The file's length, leaving it positioned at its start; -1 when it cannot be positioned.
std::int64_t Length(std::FILE* file);

// --- A new file that takes another's place ------------------------------------------------
// Each call raises std::system_error with the system's error when it fails.

// The system's handle of an open file: a descriptor on POSIX, a HANDLE on Windows.
using TNativeFile = std::intptr_t;
inline constexpr TNativeFile NoNativeFile = -1;

enum class TEntryKind { ekMissing, ekFile, ekFolder, ekSpecial };

// What a write to a path writes: the file its links lead to, which may not exist yet.
struct TDestination {
    std::filesystem::path File;
    TEntryKind Kind = TEntryKind::ekMissing;
    const char* What = ""; // for ekSpecial: "a FIFO", ...
    std::filesystem::perms Permissions = std::filesystem::perms::unknown; // of ekFile, on POSIX
};

// Follows the links at `path` to the entry a truncating write would write (a link whose target
// does not exist leads to that target). A loop or more than 40 links is ELOOP.
TDestination FollowLinks(const std::filesystem::path& path);

// Why the user may not write the existing file `file`, or nothing when he may.
std::error_code WriteAccess(const std::filesystem::path& file);

// A new file, open for writing. Until it is closed it is marked as a live run's (a lock on
// POSIX, on Windows no sharing but for reading), so that RemoveStaleTemporaries never takes it.
struct TNewFile {
    TNativeFile File = NoNativeFile;
    std::filesystem::path Temporary; // its name; empty while it has none (Linux's O_TMPFILE)
};

// Creates a new file in `folder`: unnamed where the system has unnamed files, unless `named`;
// otherwise, and where it has none, under a fresh TemporaryName.
TNewFile CreateNewFile(const std::filesystem::path& folder, bool named);

// Writes up to `size` bytes and returns how many went, at least one.
std::size_t WriteSome(TNativeFile file, const std::uint8_t* data, std::size_t size);

// Makes the file's bytes durable.
void FlushFile(TNativeFile file);

// The file's permission bits (POSIX; Windows has none to set).
void SetPermissions(TNativeFile file, std::filesystem::perms permissions);

// Gives the new file the name `target` in the same folder. With `replace`, whatever file is at
// `target` is replaced in one step; without it an entry at `target` is left alone and false is
// returned, even one that appeared a moment ago.
bool PlaceNewFile(TNewFile& file, const std::filesystem::path& target, bool replace);

// Closes the file; one not placed is removed first. Never fails.
void CloseNewFile(TNewFile& file) noexcept;

// Makes the entries of `folder` durable (a file system that cannot sync a folder is no error).
std::error_code SyncFolder(const std::filesystem::path& folder);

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
