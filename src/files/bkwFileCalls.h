// The system's file calls, written once per platform: bkwFileCalls_posix.cpp and
// bkwFileCalls_win32.cpp, one of which CMakeLists.txt builds. Paths, error texts and name rules,
// the savegame's open, seek and length, and a search file's write: where it goes, the folder's
// lock and a new file's steps (which raise std::system_error), put together by SaveFile.
#pragma once

#include "files/bkwFileError.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <span>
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

// What a directory entry is. Link only where the links are not followed (EntryAt).
enum class TEntryKind { Missing, File, Folder, Link, Special };

// What a write to a path writes: the file its links lead to, which may not exist yet, and on
// POSIX its mode, user and group, which a truncating write keeps (Windows has access lists).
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

// --- The write: the folder's lock, the steps of a new file, and SaveFile --------------------

// How long a run waits for another run's write, or for the question that run is asking.
inline constexpr std::chrono::seconds FolderLockWait{5};

// Held from before a write looks at its path until its new file is in place, so that no run
// builds on bytes another run is replacing: no file, no right to add one, gone with its run.
class TFolderLock {
public:
    // Waits up to FolderLockWait for another run, then raises OtherRunWriting; a folder that
    // cannot be opened is the TWriteError naming `file`. No locks in the file system: none held.
    TFolderLock(const std::filesystem::path& folder, const std::filesystem::path& file);
    ~TFolderLock();
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    std::intptr_t FHandle; // the folder's descriptor on POSIX, the mutex on Windows
};

inline TWriteError OtherRunWriting(const std::filesystem::path& folder,
                                   const std::filesystem::path& file) {
    return WriteError("write", file, "another run is writing into the folder " + Quoted(folder));
}

// The system's handle of an open file: a descriptor on POSIX, a HANDLE on Windows.
using TNativeFile = std::intptr_t;
inline constexpr TNativeFile NoNativeFile = -1;

// The new file's name until it takes the target's place: under the lock one name serves.
inline constexpr char TemporaryName[] = ".bkw-write.tmp";

// A new file open for writing, or the existing file itself, opened to be written over.
struct TNewFile {
    TNativeFile File = NoNativeFile;
    std::filesystem::path Temporary; // its name; empty while it has none (Linux's O_TMPFILE)
    bool InPlace = false;            // the existing file, which keeps its name
};

// A new file in `folder`, unnamed where the system allows unless `named`; else TemporaryName,
// once what a killed run left there is gone.
TNewFile CreateNewFile(const std::filesystem::path& folder, bool named);
// True for the errors of CreateNewFile that say the folder lets no new file in.
bool RefusesNewFiles(const std::error_code& error);
// The existing regular file, opened and emptied; a link or special file put there is refused.
TNewFile OpenInPlace(const std::filesystem::path& file);
// Gives the new file `old`'s mode, owner and group (or the group alone, where only that is the
// process's to give); false, with nothing changed, where it can have neither. Windows: true.
bool KeepOwnerAndMode(TNativeFile file, const TDestination& old);
// Writes up to `size` bytes and returns how many went, at least one.
std::size_t WriteSome(TNativeFile file, const std::uint8_t* data, std::size_t size);
void FlushFile(TNativeFile file);
// Gives the new file the name `target`, replacing in one step whatever file is there.
void PlaceNewFile(TNewFile& file, const std::filesystem::path& target);
// Closes the file; a new one not placed is removed. Never fails.
void CloseNewFile(TNewFile& file) noexcept;
// Makes the entries of `folder` durable; a file system that cannot sync a folder is no error.
std::error_code SyncFolder(const std::filesystem::path& folder);

// Writes `parts` one after another as the file at `target`, as a truncating write would but
// atomically: through links, keeping mode, owner and group, refusing a file the user may not
// write, written unseen beside it and renamed over it; in place where that cannot keep all this.
// The caller holds the lock and the user's consent. Returns once the name durably holds exactly
// those bytes; a failure or kill leaves the old file whole (unless written in place) and at most
// a file under TemporaryName, which the next write removes. Raises TWriteError.
void SaveFile(const std::filesystem::path& target,
              std::span<const std::span<const std::uint8_t>> parts);

// Test seams of SaveFile. The programs leave them at their defaults.
struct TPendingFileSeams {
    bool NamedOnly = false; // as on a file system without unnamed files
    // Runs just before the new file is created in `folder`; what it raises, the creation does.
    std::function<void(const std::filesystem::path& folder)> BeforeCreate;
    // Runs after each block of bytes has reached the file, with the total written so far.
    std::function<void(std::size_t written)> AfterWrite;
    std::function<void()> BeforePlace; // just before the file gets the target's name
    // Sync the file before it gets its name and the folder after; FlushFile, SyncFolder if unset.
    std::function<void(TNativeFile file)> SyncFile;
    std::function<std::error_code(const std::filesystem::path& folder)> SyncFolder;
};
TPendingFileSeams& PendingFileSeams();

} // namespace bkw::files
