// The platform's file calls, for the core's own use: wide paths on Windows, 64-bit offsets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace bkw::filecalls {

// std::fopen with a path that keeps its characters on Windows too.
std::FILE* Open(const std::filesystem::path& path, const char* mode);

bool SeekTo(std::FILE* file, std::int64_t offset);

// The file's length, leaving it positioned at its start; -1 when it cannot be positioned.
std::int64_t Length(std::FILE* file);

} // namespace bkw::filecalls
