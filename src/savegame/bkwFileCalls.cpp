#include "savegame/bkwFileCalls.h"

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace bkw::filecalls {

std::FILE* Open(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    const std::string narrow(mode);
    return _wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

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
    std::FILE* file = Open(path, "rb");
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

} // namespace bkw::filecalls
