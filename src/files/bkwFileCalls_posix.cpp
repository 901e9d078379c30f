// The file calls on POSIX systems; the folder lock is flock() on the folder itself, and a new
// file is unnamed while it is written where Linux has O_TMPFILE.
#include "files/bkwFileCalls.h"

#include "files/bkwFileError.h"
#include "files/bkwFileNames.h"
#include "files/bkwText.h"

#include <cerrno>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw::files {
namespace {

[[noreturn]] void ThrowErrno(int error) {
    throw std::system_error(error, std::generic_category());
}

std::error_code ErrnoCode(int error) {
    return {error, std::generic_category()};
}

// The kernel's own limit on the links it follows in one path.
constexpr int MaxLinks = 40;

const char* KindOf(mode_t mode) {
    return S_ISDIR(mode)    ? "a folder"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISSOCK(mode) ? "a socket"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
                            : "a special file";
}

TEntryKind EntryKind(mode_t mode) {
    return S_ISLNK(mode)   ? TEntryKind::Link
           : S_ISREG(mode) ? TEntryKind::File
           : S_ISDIR(mode) ? TEntryKind::Folder
                           : TEntryKind::Special;
}

// The open error for a path that names something else than the `expected` file.
TOpenError NotARegularFile(const std::filesystem::path& path, mode_t mode,
                           std::string_view expected) {
    return OpenError(path, "it is " + std::string(KindOf(mode)) + ", not " + std::string(expected));
}

// Polled, so that the wait has its bound.
constexpr auto LockPause = std::chrono::milliseconds(10);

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

// TemporaryName in `folder`, rid of the file that a run killed before its rename left there.
std::filesystem::path FreeTemporaryName(const std::filesystem::path& folder) {
    std::filesystem::path temporary = folder / TemporaryName;
    (void)unlink(temporary.c_str()); // nothing there, or a folder that takes nothing: no matter
    return temporary;
}

} // namespace

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::filesystem::path PathFromUtf16(std::u16string_view text) {
    return std::filesystem::path(Utf8FromUtf16(text));
}

std::string PathText(const std::filesystem::path& path) {
    return path.native();
}

std::string SystemErrorText(const std::error_code& error) {
    return error.message();
}

bool IsMissingFile(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory;
}

bool IsPlainFileName(const std::filesystem::path& name) {
    return IsPosixFileName(name.native());
}

const char* PlainFileNameRule() {
    return PosixFileNameRule;
}

bool FileExists(const std::filesystem::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw OpenError(path, ErrnoCode(errno));
}

std::FILE* OpenForReading(const std::filesystem::path& path, std::string_view expected) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all; say what it is rather than ENXIO.
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            throw NotARegularFile(path, status.st_mode, expected);
        throw OpenError(path, ErrnoCode(error));
    }
    if (const int error = fstat(fd, &status) == 0 ? 0 : errno;
        error != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        if (error != 0)
            throw OpenError(path, ErrnoCode(error));
        throw NotARegularFile(path, status.st_mode, expected);
    }
    const int flags = fcntl(fd, F_GETFL);
    std::FILE* file = nullptr;
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (file = fdopen(fd, "rb")) == nullptr) {
        const int error = errno;
        close(fd);
        throw OpenError(path, ErrnoCode(error));
    }
    return file;
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t SeekToEnd(std::FILE* file) {
    return fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
}

TDestination FollowLinks(const std::filesystem::path& path) {
    TDestination destination;
    destination.File = path;
    for (int links = 0;; ++links) {
        struct stat entry {};
        if (lstat(destination.File.c_str(), &entry) != 0) {
            if (errno != ENOENT)
                ThrowErrno(errno);
            return destination;
        }
        destination.Kind = EntryKind(entry.st_mode);
        if (destination.Kind != TEntryKind::Link) {
            destination.What = KindOf(entry.st_mode);
            destination.Permissions =
                static_cast<std::filesystem::perms>(entry.st_mode) & std::filesystem::perms::all;
            destination.User = entry.st_uid;
            destination.Group = entry.st_gid;
            return destination;
        }
        if (links == MaxLinks)
            ThrowErrno(ELOOP);
        // Relative to the link's folder where it is relative.
        const std::filesystem::path target = std::filesystem::read_symlink(destination.File);
        destination.File = target.is_absolute() ? target : destination.File.parent_path() / target;
    }
}

TEntryKind EntryAt(const std::filesystem::path& path) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) == 0)
        return EntryKind(entry.st_mode);
    if (errno != ENOENT)
        ThrowErrno(errno);
    return TEntryKind::Missing;
}

std::error_code WriteAccess(const std::filesystem::path& file) {
    if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0)
        return {};
    return ErrnoCode(errno);
}

TFolderLock::TFolderLock(const std::filesystem::path& folder, const std::filesystem::path& file)
    : FHandle(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    const int fd = static_cast<int>(FHandle);
    if (fd < 0)
        throw WriteError("write", file, ErrnoCode(errno));
    for (const auto start = std::chrono::steady_clock::now();;) {
        // A file system without flock() (some network ones) has no lock to take.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK || errno == EOPNOTSUPP ||
            errno == ENOSYS || errno == EINVAL)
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
        // Where the kernel or the file system has no unnamed files, a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOSYS)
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
        const std::filesystem::path temporary = FreeTemporaryName(target.parent_path());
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
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // EINVAL: this file system cannot sync a folder.
    return error == 0 || error == EINVAL ? std::error_code() : ErrnoCode(error);
}

} // namespace bkw::files
