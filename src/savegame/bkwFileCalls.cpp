#include "savegame/bkwFileCalls.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bkw::filecalls {
namespace {

// Bytes go to the file in blocks of this size.
constexpr std::size_t WriteBlock = std::size_t{1} << 20;

// How often a name that keeps changing hands is looked at again before giving up.
constexpr int NameAttempts = 100;

#ifdef _WIN32

[[noreturn]] void ThrowSystemError(DWORD error) {
    throw std::system_error(static_cast<int>(error), std::system_category());
}

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

#else

[[noreturn]] void ThrowErrno(int error) {
    throw std::system_error(error, std::generic_category());
}

// A descriptor closed on every path.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : FFd(fd) {}
    ~TDescriptor() { close(FFd); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

private:
    int FFd;
};

// File systems without flock() (some network ones) answer with these; there the lock is skipped.
bool NoLocks(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// Waits for the exclusive lock on `fd`; 0, or the error when there are no locks.
int LockExclusive(int fd) {
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR)
            continue;
        if (NoLocks(errno))
            return errno;
        ThrowErrno(errno);
    }
    return 0;
}

// True when `path` is still the directory entry of the file open as `fd`.
bool IsEntryOf(int fd, const std::filesystem::path& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes the temporary file `path` left by a run that ended before it placed it. A run still
// writing holds the lock on its file, so the lock is waited for; when it comes free the file
// was placed (the name is gone) or abandoned (it is removed).
void RemoveStaleTemporary(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        struct stat entry {};
        if (lstat(path.c_str(), &entry) != 0) {
            if (errno == ENOENT)
                return;
            ThrowErrno(errno);
        }
        if (S_ISREG(entry.st_mode)) {
            const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT || errno == ELOOP)
                    continue;
                ThrowErrno(errno);
            }
            const TDescriptor held(fd);
            LockExclusive(fd);
            if (!IsEntryOf(fd, path))
                continue;
        }
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            ThrowErrno(errno);
        return;
    }
    ThrowErrno(EBUSY);
}

// Creates `path` exclusively and holds its lock.
int CreateTemporary(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        RemoveStaleTemporary(path);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            ThrowErrno(errno);
        }
        // Another run may have taken it for stale before the lock was held.
        bool ours = false;
        try {
            ours = LockExclusive(fd) != 0 || IsEntryOf(fd, path);
        } catch (...) {
            close(fd);
            throw;
        }
        if (ours)
            return fd;
        close(fd);
    }
    ThrowErrno(EBUSY);
}

#ifdef O_TMPFILE
// An unnamed file gets its name through /proc, which needs no privilege.
const char ProcFds[] = "/proc/self/fd";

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
#endif

// Renames `from` to `to` unless an entry exists at `to`; false then.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        ThrowErrno(errno);
#endif
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != EOPNOTSUPP)
        ThrowErrno(errno);
    // A file system without hard links: here the test and the rename are two steps.
    struct stat entry {};
    if (lstat(to.c_str(), &entry) == 0)
        return false;
    if (errno != ENOENT)
        ThrowErrno(errno);
    if (rename(from.c_str(), to.c_str()) != 0)
        ThrowErrno(errno);
    return true;
}

#endif

} // namespace

#ifdef _WIN32

TReadOpen OpenRegularFileForReading(const std::filesystem::path& path) {
    TReadOpen opened;
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        opened.NotAFile = "a folder";
        return opened;
    }
    errno = 0;
    // The C runtime shares reading and writing, so the game may hold the file meanwhile.
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        opened.Error = errno;
        return opened;
    }
    switch (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))))) {
    case FILE_TYPE_DISK:
        opened.File = file;
        return opened;
    case FILE_TYPE_CHAR:
        opened.NotAFile = "a character device";
        break;
    case FILE_TYPE_PIPE:
        opened.NotAFile = "a pipe";
        break;
    default:
        opened.NotAFile = "a special file";
        break;
    }
    std::fclose(file);
    return opened;
}

#else

namespace {

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "a special file";
}

} // namespace

TReadOpen OpenRegularFileForReading(const std::filesystem::path& path) {
    TReadOpen opened;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0) {
        opened.Error = errno;
        // A socket cannot be opened at all; say what it is rather than ENXIO.
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            opened.NotAFile = KindOf(status.st_mode);
        return opened;
    }
    if (fstat(fd, &status) != 0) {
        opened.Error = errno;
        close(fd);
        return opened;
    }
    if (!S_ISREG(status.st_mode)) {
        opened.NotAFile = KindOf(status.st_mode);
        close(fd);
        return opened;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        (opened.File = fdopen(fd, "rb")) == nullptr) {
        opened.Error = errno;
        close(fd);
    }
    return opened;
}

#endif

bool SeekTo(std::FILE* file, std::int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::int64_t Length(std::FILE* file) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    const std::int64_t size = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const std::int64_t size = ftello(file);
#endif
    return SeekTo(file, 0) ? size : -1;
}

std::string ErrorText(const std::error_code& error) {
    if (!error)
        return "unknown error";
    std::string text;
#ifdef _WIN32
    if (error.category() == std::system_category()) {
        wchar_t* buffer = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(error.value()), 0,
                           reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (length > 0) {
            text = Utf8(std::wstring(buffer, length));
            LocalFree(buffer);
        } else {
            text = "error " + std::to_string(error.value());
        }
    }
#endif
    if (text.empty())
        text = error.message();
    while (!text.empty() &&
           (text.back() == '.' || text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
    // FNV-1a over the target's name as the system stores it.
    const std::filesystem::path name = target.filename();
    using TUnit = std::filesystem::path::value_type;
    std::uint64_t hash = 14695981039346656037u;
    for (const TUnit unit : name.native()) {
        auto value = static_cast<std::make_unsigned_t<TUnit>>(unit);
        for (std::size_t byte = 0; byte < sizeof unit; ++byte, value >>= 8) {
            hash ^= static_cast<std::uint8_t>(value);
            hash *= 1099511628211u;
        }
    }
    char temporary[32];
    std::snprintf(temporary, sizeof temporary, ".bkw-%016" PRIx64 ".tmp", hash);
    return target.parent_path() / temporary;
}

TPendingFileSeams& PendingFileSeams() {
    static TPendingFileSeams seams;
    return seams;
}

#ifdef _WIN32

TPendingFile::TPendingFile(const std::filesystem::path& target)
    : FTarget(target), FTemporary(TemporaryPathFor(target)) {
    // A stale file goes; one that a live run holds open (no sharing) cannot, and then the
    // exclusive creation fails with the reason it could not be removed.
    const DWORD removeError = DeleteFileW(FTemporary.c_str()) ? 0 : GetLastError();
    const HANDLE handle = CreateFileW(FTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const bool removeFailed = removeError != 0 && removeError != ERROR_FILE_NOT_FOUND;
        ThrowSystemError(error == ERROR_FILE_EXISTS && removeFailed ? removeError : error);
    }
    FHandle = handle;
}

void TPendingFile::Write(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const DWORD part = static_cast<DWORD>(std::min(WriteBlock, size - done));
        DWORD written = 0;
        if (!WriteFile(FHandle, data + done, part, &written, nullptr))
            ThrowSystemError(GetLastError());
        if (written == 0)
            ThrowSystemError(ERROR_WRITE_FAULT);
        done += written;
        if (PendingFileSeams().AfterWrite)
            PendingFileSeams().AfterWrite(done);
    }
}

void TPendingFile::Flush() {
    if (!FlushFileBuffers(FHandle))
        ThrowSystemError(GetLastError());
}

void TPendingFile::SetPermissions(std::filesystem::perms) {}

bool TPendingFile::Place(bool replace) {
    if (PendingFileSeams().BeforePlace)
        PendingFileSeams().BeforePlace();
    if (FHandle != nullptr) {
        const bool closed = CloseHandle(FHandle);
        FHandle = nullptr;
        if (!closed)
            ThrowSystemError(GetLastError());
    }
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(FTemporary.c_str(), FTarget.c_str(), flags)) {
        const DWORD error = GetLastError();
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return false;
        ThrowSystemError(error);
    }
    Placed();
    return true;
}

void TPendingFile::Discard() noexcept {
    if (FHandle != nullptr)
        CloseHandle(FHandle);
    FHandle = nullptr;
    if (!FPlaced)
        DeleteFileW(FTemporary.c_str());
}

#else

TPendingFile::TPendingFile(const std::filesystem::path& target) : FTarget(target) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
#ifdef O_TMPFILE
    if (!PendingFileSeams().NamedOnly && access(ProcFds, F_OK) == 0) {
        // A temporary file left by a run killed while it renamed, or by a run on a file system
        // without unnamed files, goes first.
        RemoveStaleTemporary(TemporaryPathFor(target));
        FFd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (FFd >= 0) {
            FUnnamed = true;
            // Held until the file is placed, for when it is linked under the temporary name.
            // Nobody else can open an unnamed file, so the lock is free.
            flock(FFd, LOCK_EX | LOCK_NB);
            return;
        }
        if (!NoUnnamedFiles(errno))
            ThrowErrno(errno);
    }
#endif
    const std::filesystem::path temporary = TemporaryPathFor(target);
    FFd = CreateTemporary(temporary);
    FTemporary = temporary;
}

void TPendingFile::Write(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(FFd, data + done, std::min(WriteBlock, size - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (written == 0)
            ThrowErrno(EIO);
        done += static_cast<std::size_t>(written);
        if (PendingFileSeams().AfterWrite)
            PendingFileSeams().AfterWrite(done);
    }
}

void TPendingFile::Flush() {
    if (fsync(FFd) != 0)
        ThrowErrno(errno);
}

void TPendingFile::SetPermissions(std::filesystem::perms permissions) {
    const auto bits = static_cast<mode_t>(permissions & std::filesystem::perms::all);
    if (fchmod(FFd, bits) != 0)
        ThrowErrno(errno);
}

bool TPendingFile::Place(bool replace) {
    if (PendingFileSeams().BeforePlace)
        PendingFileSeams().BeforePlace();
#ifdef O_TMPFILE
    if (FUnnamed) {
        if (!replace) {
            const int error = LinkUnnamed(FFd, FTarget);
            if (error == EEXIST)
                return false;
            if (error != 0)
                ThrowErrno(error);
            Placed();
            return true;
        }
        // A link cannot replace: link under the temporary name, then rename that over the
        // target. A kill between the two leaves the temporary file for the next run to remove.
        const std::filesystem::path temporary = TemporaryPathFor(FTarget);
        for (int attempt = 0;; ++attempt) {
            RemoveStaleTemporary(temporary);
            const int error = LinkUnnamed(FFd, temporary);
            if (error == 0)
                break;
            if (error != EEXIST || attempt + 1 == NameAttempts)
                ThrowErrno(error);
        }
        FTemporary = temporary;
        FUnnamed = false;
    }
#endif
    if (replace) {
        if (rename(FTemporary.c_str(), FTarget.c_str()) != 0)
            ThrowErrno(errno);
    } else if (!RenameNoReplace(FTemporary, FTarget)) {
        return false;
    }
    Placed();
    return true;
}

void TPendingFile::Discard() noexcept {
    if (FFd < 0)
        return;
    // Removed while the lock is still held, so no other run takes the name for its own meanwhile.
    if (!FPlaced && !FTemporary.empty())
        unlink(FTemporary.c_str());
    close(FFd);
    FFd = -1;
}

#endif

// The lock goes at once: a run waiting for this name need not wait for the caller's message.
void TPendingFile::Placed() noexcept {
    FPlaced = true;
    Discard();
}

TPendingFile::~TPendingFile() {
    Discard();
}

} // namespace bkw::filecalls
