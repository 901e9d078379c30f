// The search-file writer's seams for tests: how the new file is made, and hooks inside a write.
#pragma once

#include "files/bkwPendingFile.h"

#include <filesystem>
#include <ostream>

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

// True when a new file in `dir` is unnamed until placed: not on Windows, nor on a file system
// without O_TMPFILE. Like every new file, the probe first removes the abandoned temporary files
// in `dir`: ask before making any.
inline bool UnnamedFilesIn(const std::filesystem::path& dir) {
    const bkw::files::TPendingFile probe(dir / "probe", false);
    return probe.Unnamed();
}

} // namespace bkwtest
