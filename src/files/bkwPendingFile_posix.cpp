// A search file's write on POSIX systems: flock() on the folder, and a new file that is unnamed
// while it is written where Linux has O_TMPFILE.
#include "files/bkwPendingFile.h"

#include "files/bkwPosix.h"

#include <cerrno>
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

// Polled, so that the wait has its bound.
constexpr auto LockPause = std::chrono::milliseconds(10);

// File systems without flock() (some network ones) answer with these.
bool NoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// A file opened with O_TMPFILE has no name until linkat gives it one, so a kill leaves nothing.
// Without the privilege to link by descriptor, that goes through /proc, so both must be there.
const char ProcFds[] = "/proc/self/fd";

int OpenUnnamed(const std::filesystem::path& folder) {
#ifdef O_TMPFILE
    if (access(ProcFds, F_OK) == 0)
        return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#endif
    errno = EOPNOTSUPP;
    return -1;
}

// The errors of an O_TMPFILE open where the kernel or the file system has no unnamed files.
bool NoUnnamedFiles(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// TemporaryName in `folder`, rid of the file that a run killed before its rename left there.
std::filesystem::path FreeTemporaryName(const std::filesystem::path& folder) {
    std::filesystem::path temporary = folder / TemporaryName;
    (void)unlink(temporary.c_str()); // nothing there, or a folder that takes nothing: no matter
    return temporary;
}

} // namespace

TFolderLock::TFolderLock(const std::filesystem::path& folder, const std::filesystem::path& file)
    : FHandle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    const int fd = static_cast<int>(FHandle);
    if (fd < 0)
        throw WriteError("write", file, ErrnoCode(errno));
    for (const auto start = std::chrono::steady_clock::now();;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 || NoLocks(errno))
            return;
        const int error = errno;
        const bool held = error == EWOULDBLOCK || error == EINTR;
        if (!held || std::chrono::steady_clock::now() - start >= FolderLockWait) {
            close(fd);
            throw held ? OtherRunWriting(folder, file)
                       : WriteError("write", file, ErrnoCode(error));
        }
        std::this_thread::sleep_for(LockPause);
    }
}

TFolderLock::~TFolderLock() {
    close(static_cast<int>(FHandle));
}

TNewFile CreateNewFile(const std::filesystem::path& folder, bool named) {
    if (!named) {
        const int fd = OpenUnnamed(folder);
        if (fd >= 0)
            return {fd, {}};
        if (!NoUnnamedFiles(errno))
            ThrowErrno(errno);
    }
    // O_EXCL: a link that another program put at the name is not written through.
    std::filesystem::path temporary = FreeTemporaryName(folder);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        ThrowErrno(errno);
    return {fd, std::move(temporary)};
}

bool RefusesNewFiles(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

TNewFile OpenInPlace(const std::filesystem::path& file) {
    // The links are followed already: O_NOFOLLOW, so that one put at the name since is not
    // written through; O_NONBLOCK, so that a FIFO put there does not hold the open. Only a
    // regular file can be emptied: a FIFO or a device put there is refused (EINVAL).
    const int fd = open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        const int error = errno;
        if (fd >= 0)
            close(fd);
        ThrowErrno(error);
    }
    return {fd, {}, true};
}

bool KeepOwnerAndMode(TNativeFile file, const TDestination& old) {
    const int fd = static_cast<int>(file);
    struct stat made {};
    if (fstat(fd, &made) != 0)
        ThrowErrno(errno);
    // EPERM: not the process's to give; EINVAL: a user or group its namespace has not.
    const auto refused = [] { return errno == EPERM || errno == EINVAL; };
    if ((made.st_uid != old.User || made.st_gid != old.Group) &&
        fchown(fd, old.User, old.Group) != 0) {
        if (!refused())
            ThrowErrno(errno);
        if (made.st_gid != old.Group && fchown(fd, static_cast<uid_t>(-1), old.Group) != 0 &&
            !refused())
            ThrowErrno(errno);
        if (fstat(fd, &made) != 0)
            ThrowErrno(errno);
        if (made.st_uid != old.User && made.st_gid != old.Group)
            return false;
    }
    // After the owner, whose change clears the set-user-ID bits.
    if (fchmod(fd, static_cast<mode_t>(old.Permissions & std::filesystem::perms::all)) != 0)
        ThrowErrno(errno);
    return true;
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

void PlaceNewFile(TNewFile& file, const std::filesystem::path& target) {
    if (file.InPlace)
        return;
    if (file.Temporary.empty()) {
        // A link cannot replace: the file gets the temporary name, which is then renamed over
        // the target at once. A kill in between leaves that name for the next write to remove.
        const std::filesystem::path temporary = FreeTemporaryName(FolderOf(target));
        const std::string source = std::string(ProcFds) + "/" + std::to_string(file.File);
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0)
            ThrowErrno(errno);
        file.Temporary = temporary;
    }
    if (rename(file.Temporary.c_str(), target.c_str()) != 0)
        ThrowErrno(errno);
    file.Temporary.clear();
}

void CloseNewFile(TNewFile& file) noexcept {
    if (!file.Temporary.empty())
        (void)unlink(file.Temporary.c_str());
    if (file.File != NoNativeFile)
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

} // namespace bkw::files
