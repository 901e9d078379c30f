// The names a search file may have: one file in the search folder, under the name typed.
#pragma once

#include <string_view>

namespace bkw::files {

// A Windows file name: none of / \ : < > " | ? *, no character 1-31 or NUL, and not a device
// name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM and LPT with a superscript 1, 2 or 3) in
// any case, before the first dot and with the spaces at its end ignored. A colon would make
// "C:name" a path on drive C.
bool IsWindowsFileName(std::u16string_view name);
inline constexpr char WindowsFileNameRule[] =
    "it must not hold / \\ : < > \" | ? * or a control character, nor be a device name such as "
    "CON, NUL, COM1 or LPT1";

// A POSIX file name that Windows programs reading it cannot take for a path either: no /, \ or
// NUL.
bool IsPosixFileName(std::string_view name);
inline constexpr char PosixFileNameRule[] = "it must not hold / or \\";

} // namespace bkw::files
