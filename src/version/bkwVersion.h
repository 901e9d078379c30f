// The program's file version ("2.1.1.19"), "0.0.0.0" when the program carries none.
#pragma once

#include <cstring>
#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

namespace bkw {

inline constexpr const char* NoVersion = "0.0.0.0";

// A version value as the resource lookup yields it. The length counts characters including the
// terminating zero; nullptr or a length of 0 or 1 means no version. Otherwise the text up to its
// terminating zero, never past the length.
inline std::string VersionFromResourceValue(const char* value, unsigned length) {
    if (value == nullptr || length <= 1)
        return NoVersion;
    const auto* terminator = static_cast<const char*>(std::memchr(value, '\0', length));
    return std::string(value, terminator ? terminator : value + length);
}

#ifdef _WIN32
// The same for the UTF-16 value of the wide lookup; the text comes back as UTF-8.
std::string VersionFromResourceValue(const wchar_t* value, unsigned length);

// "FileVersion" of string table "041904E3" in the version resource of the file at path. The
// wide calls take the path, so a folder outside the ANSI code page (C:\users\Иван) works.
std::string FileVersionOf(const std::filesystem::path& path);
#endif

// The version of this program: on Windows from its own file's version resource, elsewhere the
// version built into it.
std::string ProgramFileVersion();

} // namespace bkw
