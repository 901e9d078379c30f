// The system's file calls, written once per platform: bkwFileCalls_posix.cpp and
// bkwFileCalls_win32.cpp, one of which CMakeLists.txt builds. Paths from text and as text, the
// system's error texts and name rules, the savegame's look-up, open, seek and length, and where a
// write to a path goes and what is there. The write itself is bkwPendingFile.h.
#pragma once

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
// what the path names when it is not a regular file ("it is a FIFO, not a savegame"). `expected`
// names what the file should have been ("a savegame", "a search file").
std::FILE* OpenForReading(const std::filesystem::path& path, std::string_view expected);

bool SeekTo(std::FILE* file, std::int64_t offset);

// Positions the file at its end and returns that offset; -1 when it cannot be positioned.
std::int64_t SeekToEnd(std::FILE* file);

// The file's length, leaving it positioned at its start; -1 when it cannot be positioned.
inline std::int64_t Length(std::FILE* file) {
    const std::int64_t end = SeekToEnd(file);
    return end >= 0 && SeekTo(file, 0) ? end : -1;
}

// --- Where a write goes -----------------------------------------------------------------------
// Each call raises std::system_error with the system's error when it fails.

// What a directory entry is. Link only where the links are not followed (EntryAt).
enum class TEntryKind { Missing, File, Folder, Link, Special };

// What a write to a path writes: the file its links lead to, which may not exist yet. On POSIX
// also the file's mode, user and group, which a truncating write leaves alone and a new file
// would not have (Windows' files have access lists instead).
struct TDestination {
    std::filesystem::path File;
    TEntryKind Kind = TEntryKind::Missing;
    const char* What = ""; // for Special: "a FIFO", ...
    std::filesystem::perms Permissions = std::filesystem::perms::unknown;
    std::uint32_t User = 0;
    std::uint32_t Group = 0;
};

// Follows the links at `path` to the entry a truncating write would write (a link whose target
// does not exist leads to that target). A loop or more than 40 links is ELOOP.
TDestination FollowLinks(const std::filesystem::path& path);

// What the entry at `path` itself is, a link not followed: Missing only when nothing is there.
TEntryKind EntryAt(const std::filesystem::path& path);

// The current folder's path. A folder that has been removed while it was current is an error that
// IsMissingFile takes for a missing file.
inline std::filesystem::path CurrentFolder() {
    return std::filesystem::current_path();
}

// Why the user may not write the existing file `file`, or nothing when he may.
std::error_code WriteAccess(const std::filesystem::path& file);

} // namespace bkw::files
