// A search file's write, one run at a time per folder (TFolderLock): the new file takes the old
// one's place when complete, as a truncating write would, but atomically. Its bytes go where a
// truncating write puts them (through links, keeping the file's mode, owner and group), a file the
// user may not write is refused, and where the atomic way cannot keep what a truncating write
// keeps, the old file is written over in place. The steps have one source per platform
// (bkwPendingFile_posix.cpp, _win32.cpp); each raises std::system_error when it fails.
#pragma once

#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <system_error>

namespace bkw::files {

// How long a run waits for another run's write, or for the question that run is asking.
inline constexpr std::chrono::seconds FolderLockWait{5};

// Held from before a write looks at its path until its new file is in place, so that no run
// builds on bytes another run is replacing. It leaves no file, needs no right to add one and ends
// with its run, however that ends.
class TFolderLock {
public:
    // Waits up to FolderLockWait while another run holds it, then raises OtherRunWriting; a
    // folder that cannot be opened is the TWriteError of its reason, naming `file`. A file
    // system without locks gives nothing to hold.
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

// Writes `parts` one after another as the file at `target`, replacing whatever file is there; the
// caller holds the lock and the user's consent. Returns once the name holds exactly those bytes,
// durably. A failure or a kill leaves the old file whole (unless written in place) and at most a
// file under TemporaryName, which the next write removes. Raises TWriteError ("replace" for an
// existing file, "create" otherwise).
void SaveFile(const std::filesystem::path& target,
              std::span<const std::span<const std::uint8_t>> parts);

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

inline std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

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
