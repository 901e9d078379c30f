// The file calls on POSIX systems.
#include "files/bkwFileCalls.h"

#include "files/bkwFileError.h"
#include "files/bkwFileNames.h"
#include "files/bkwPosix.h"
#include "files/bkwText.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw::files {

using namespace posix;

namespace {

// The kernel's own limit on the links it follows in one path.
constexpr int MaxLinks = 40;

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

// The path a link at `link` points to, relative to the link's folder where it is relative.
std::filesystem::path LinkTarget(const std::filesystem::path& link) {
    const std::filesystem::path target = std::filesystem::read_symlink(link);
    return target.is_absolute() ? target : link.parent_path() / target;
}

} // namespace

// --- Paths, names and errors ----------------------------------------------------------------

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

// --- The savegame -----------------------------------------------------------------------------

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
    if (fstat(fd, &status) != 0) {
        const int error = errno;
        close(fd);
        throw OpenError(path, ErrnoCode(error));
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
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

// --- Where a write goes -----------------------------------------------------------------------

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
        destination.File = LinkTarget(destination.File);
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

} // namespace bkw::files
