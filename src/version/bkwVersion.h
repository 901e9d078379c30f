// The program's file version ("2.1.1.19"), "0.0.0.0" when the program carries none.
#pragma once

#include <string>

namespace bkw {

inline constexpr const char* NoVersion = "0.0.0.0";

// A version value as the resource lookup yields it. The length counts characters including the
// terminating zero; nullptr or a length of 0 or 1 means no version. Otherwise the text up to its
// terminating zero, never past the length.
std::string VersionFromResourceValue(const char* value, unsigned length);

#ifdef _WIN32
// "FileVersion" of string table "041904E3" in the version resource of the file at path.
std::string FileVersionOf(const std::string& path);
#endif

// The version of this program: on Windows from its own file's version resource, elsewhere the
// version built into it.
std::string ProgramFileVersion();

} // namespace bkw
