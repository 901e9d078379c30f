// The platform's file calls, for the core's own use: wide paths on Windows, 64-bit offsets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace bkw::filecalls {

// std::fopen with a path that keeps its characters on Windows too.
std::FILE* Open(const std::filesystem::path& path, const char* mode);

// An existing file opened for reading without waiting for a writer or a device: a FIFO, a
// device or a folder is not opened. On failure File is null and either NotAFile says what the
// path names ("a FIFO", "a folder", ...) or Error holds the errno value.
struct TReadOpen {
    std::FILE* File = nullptr;
    const char* NotAFile = nullptr;
    int Error = 0;
};
TReadOpen OpenRegularFileForReading(const std::filesystem::path& path);

bool SeekTo(std::FILE* file, std::int64_t offset);

// The file's length, leaving it positioned at its start; -1 when it cannot be positioned.
std::int64_t Length(std::FILE* file);

} // namespace bkw::filecalls
