// The game's 8-bit text (nation names) as UTF-8, the text the user types. The game runs on
// Windows and stores its text in the Windows code page.
#pragma once

#include <string>
#include <string_view>

namespace bkw {

// On Windows the bytes in the system's ANSI code page, as the window shows them (one source per
// platform). Elsewhere as Windows-1252: Latin-1, with the letters and signs of 0x80-0x9F (Š, š,
// Œ, €, ...); the five codes Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay
// the control characters of the same code.
std::string Utf8FromSaveGameText(std::string_view bytes);

} // namespace bkw
