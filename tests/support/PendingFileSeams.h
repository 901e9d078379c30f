// The search-file writer's seams for tests: how the new file is made, and hooks inside a write.
#pragma once

#include "files/bkwFileCalls.h"

#include <filesystem>
#include <ostream>
#include <string>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace bkwtest {

// How a new file is made: unnamed where the system allows it (the default), or under its
// temporary name, as on a file system without unnamed files.
enum class TNewFile { UnnamedWhereAvailable, NamedOnly };

inline void PrintTo(TNewFile mode, std::ostream* out) {
    *out << (mode == TNewFile::NamedOnly ? "NamedOnly" : "UnnamedWhereAvailable");
}

inline constexpr TNewFile BothNewFileModes[] = {TNewFile::UnnamedWhereAvailable,
                                                TNewFile::NamedOnly};

// Sets the seams for the enclosing scope and puts every seam back to its default on exit.
class TPendingFileSeamsScope {
public:
    explicit TPendingFileSeamsScope(TNewFile mode) {
        bkw::files::PendingFileSeams().NamedOnly = mode == TNewFile::NamedOnly;
    }
    ~TPendingFileSeamsScope() { bkw::files::PendingFileSeams() = {}; }
    TPendingFileSeamsScope(const TPendingFileSeamsScope&) = delete;
    TPendingFileSeamsScope& operator=(const TPendingFileSeamsScope&) = delete;

    bkw::files::TPendingFileSeams& Seams() { return bkw::files::PendingFileSeams(); }
};

// True when this system makes unnamed files in `dir` and gives them names later (Linux's
// O_TMPFILE, then a link through /proc): where the writer must use them. Asked of the system
// itself, not of the writer, whose failing to use them is a fault the tests are to see.
#ifdef __linux__
inline bool UnnamedFilesIn(const std::filesystem::path& dir) {
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::filesystem::path named = dir / "unnamed-file-probe";
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    const bool linked =
        linkat(AT_FDCWD, source.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0;
    if (linked)
        unlink(named.c_str());
    close(fd);
    return linked;
}
#else
inline bool UnnamedFilesIn(const std::filesystem::path&) {
    return false;
}
#endif

} // namespace bkwtest
