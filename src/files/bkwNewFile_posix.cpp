// The new file on POSIX systems (Linux in particular: unnamed files, RENAME_NOREPLACE).
#include "files/bkwNewFile.h"

#include "files/bkwPosix.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw::files {

using namespace posix;

namespace {

// How often a fresh temporary name is tried before giving up.
constexpr int NameAttempts = 100;

// A mark another run holds is tried for this often, this far apart, before that is the error:
// 2 s, longer than any write of a search file takes.
constexpr int MarkAttempts = 200;
constexpr auto MarkPause = std::chrono::milliseconds(10);

// True when `path` is still the directory entry of the file open as `fd`.
bool IsEntryOf(int fd, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// File systems without flock() (some network ones) answer with these.
bool NoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Marks `fd` as a live run's file: the exclusive lock, which RemoveIfStale must get before it
// removes anything, and a run writing the file in place before it writes. Waits, a bounded
// while, as long as another such run or a removal holds it. Where there are no locks, there is
// no removal either.
void MarkLive(int fd) {
    for (int attempt = 1; flock(fd, LOCK_EX | LOCK_NB) != 0; ++attempt) {
        if (NoLocks(errno))
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            ThrowErrno(errno);
        if (attempt == MarkAttempts)
            ThrowErrno(EWOULDBLOCK);
        std::this_thread::sleep_for(MarkPause);
    }
}

// --- Unnamed files ---
// A file opened with O_TMPFILE has no name until linkat gives it one. Without the privilege
// to link by descriptor, that goes through /proc, so both must be there.
const char ProcFds[] = "/proc/self/fd";

#ifdef O_TMPFILE
int OpenUnnamed(const std::filesystem::path& folder) {
    return access(ProcFds, F_OK) == 0 ? open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                                      : (errno = EOPNOTSUPP, -1);
}
#else
int OpenUnnamed(const std::filesystem::path&) {
    errno = EOPNOTSUPP;
    return -1;
}
#endif

// The errors of an O_TMPFILE open where the kernel or the file system has no unnamed files.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// Links the unnamed file `fd` as `path`; 0 or the error.
int LinkUnnamed(int fd, const std::filesystem::path& path) {
    const std::string source = std::string(ProcFds) + "/" + std::to_string(fd);
    return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                            : errno;
}

// Gives the unnamed file `fd` a fresh temporary name in `folder`, and returns it.
std::filesystem::path LinkUnderFreshName(int fd, const std::filesystem::path& folder) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        std::filesystem::path temporary = folder / TemporaryName();
        const int error = LinkUnnamed(fd, temporary);
        if (error == 0)
            return temporary;
        if (error != EEXIST)
            ThrowErrno(error);
    }
    ThrowErrno(EEXIST);
}

// --- Named temporary files ---

// Creates a file under a fresh temporary name in `folder` and marks it live. A run clearing
// stale files may take it for stale before the mark is set; then its name is gone by the time
// the mark holds, and another name is tried.
TNewFile CreateNamed(const std::filesystem::path& folder) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::filesystem::path temporary = folder / TemporaryName();
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            ThrowErrno(errno);
        }
        try {
            MarkLive(fd);
        } catch (...) {
            unlink(temporary.c_str());
            close(fd);
            throw;
        }
        if (IsEntryOf(fd, temporary))
            return {fd, temporary};
        close(fd);
    }
    ThrowErrno(EEXIST);
}

#ifdef RENAME_NOREPLACE
int RenameExclusive(const std::filesystem::path& from, const std::filesystem::path& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}
#else
int RenameExclusive(const std::filesystem::path&, const std::filesystem::path&) {
    return ENOSYS;
}
#endif

// Renames `from` to `to` unless an entry exists at `to`; false then.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int error = RenameExclusive(from, to);
    if (error == 0)
        return true;
    if (error == EEXIST)
        return false;
    if (error != EINVAL && error != ENOSYS)
        ThrowErrno(error);
    // A file system without RENAME_NOREPLACE: a new link cannot replace either.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != EOPNOTSUPP)
        ThrowErrno(errno);
    // Nor hard links: here the test and the rename are two steps.
    struct stat entry {};
    if (lstat(to.c_str(), &entry) == 0)
        return false;
    if (errno != ENOENT)
        ThrowErrno(errno);
    if (rename(from.c_str(), to.c_str()) != 0)
        ThrowErrno(errno);
    return true;
}

} // namespace

TNewFile CreateNewFile(const std::filesystem::path& folder, bool named) {
    if (!named) {
        const int fd = OpenUnnamed(folder);
        if (fd >= 0) {
            // Marked before it can have a name, so no run ever finds it unmarked.
            MarkLive(fd);
            return {fd, {}};
        }
        if (!NoUnnamedFiles(errno))
            ThrowErrno(errno);
    }
    return CreateNamed(folder);
}

bool RefusesNewFiles(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

TNewFile OpenInPlace(const std::filesystem::path& file) {
    // The links are followed already: one put at the name since is not written through, and a
    // FIFO put there since does not hold the open.
    const int fd = open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        ThrowErrno(errno);
    try {
        struct stat status {};
        if (fstat(fd, &status) != 0)
            ThrowErrno(errno);
        if (!S_ISREG(status.st_mode))
            ThrowErrno(EINVAL);
        MarkLive(fd);
        if (ftruncate(fd, 0) != 0)
            ThrowErrno(errno);
    } catch (...) {
        close(fd);
        throw;
    }
    return {fd, {}, true};
}

bool KeepOwnership(TNativeFile file, const TOwnership& ownership) {
    const int fd = static_cast<int>(file);
    const auto owners = [fd] {
        struct stat status {};
        if (fstat(fd, &status) != 0)
            ThrowErrno(errno);
        return status;
    };
    // EPERM: not the process's to give; EINVAL: a user or group its namespace has not.
    const auto refused = [] { return errno == EPERM || errno == EINVAL; };
    if (!ownership.Known)
        return true;
    const struct stat made = owners();
    if (made.st_uid == ownership.User && made.st_gid == ownership.Group)
        return true;
    if (fchown(fd, ownership.User, ownership.Group) == 0)
        return true;
    if (!refused())
        ThrowErrno(errno);
    if (made.st_gid != ownership.Group &&
        fchown(fd, static_cast<uid_t>(-1), ownership.Group) != 0 && !refused())
        ThrowErrno(errno);
    const struct stat kept = owners();
    return kept.st_uid == ownership.User || kept.st_gid == ownership.Group;
}

std::size_t WriteSome(TNativeFile file, const std::uint8_t* data, std::size_t size) {
    for (;;) {
        const ssize_t written = ::write(static_cast<int>(file), data, size);
        if (written > 0)
            return static_cast<std::size_t>(written);
        if (written == 0)
            ThrowErrno(EIO);
        if (errno != EINTR)
            ThrowErrno(errno);
    }
}

void FlushFile(TNativeFile file) {
    if (fsync(static_cast<int>(file)) != 0)
        ThrowErrno(errno);
}

void SetPermissions(TNativeFile file, std::filesystem::perms permissions) {
    const auto bits = static_cast<mode_t>(permissions & std::filesystem::perms::all);
    if (fchmod(static_cast<int>(file), bits) != 0)
        ThrowErrno(errno);
}

bool PlaceNewFile(TNewFile& file, const std::filesystem::path& target, bool replace) {
    const int fd = static_cast<int>(file.File);
    if (file.InPlace)
        return true;
    if (file.Temporary.empty()) {
        if (!replace) {
            const int error = LinkUnnamed(fd, target);
            if (error == EEXIST)
                return false;
            if (error != 0)
                ThrowErrno(error);
            return true;
        }
        // A link cannot replace: the file gets a name of its own first, then that is renamed
        // over the target. The file is marked live all the while.
        file.Temporary = LinkUnderFreshName(fd, FolderOf(target));
    }
    if (replace) {
        if (rename(file.Temporary.c_str(), target.c_str()) != 0)
            ThrowErrno(errno);
    } else if (!RenameNoReplace(file.Temporary, target)) {
        return false;
    }
    file.Temporary.clear();
    return true;
}

void CloseNewFile(TNewFile& file) noexcept {
    if (file.File == NoNativeFile)
        return;
    // Removed while the mark still holds, so that no other run removes a name meanwhile.
    if (!file.Temporary.empty())
        unlink(file.Temporary.c_str());
    close(static_cast<int>(file.File));
    file = {};
}

std::error_code SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ErrnoCode(errno);
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // EINVAL: this file system cannot sync a folder.
    if (error == EINVAL)
        error = 0;
    return error == 0 ? std::error_code() : ErrnoCode(error);
}

bool RemoveIfStale(const std::filesystem::path& file) noexcept {
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock is free only when the run that made the file has ended, or has just made it and
    // will find its name gone (CreateNamed). It is held through the removal.
    const bool removed =
        flock(fd, LOCK_EX | LOCK_NB) == 0 && IsEntryOf(fd, file) && unlink(file.c_str()) == 0;
    close(fd);
    return removed;
}

} // namespace bkw::files
