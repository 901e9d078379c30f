// Savegame text (nation names) for display. The game runs on Windows and stores 8-bit text in
// the Windows code page; the bytes themselves are never changed.
#pragma once

#include <QString>

#include <string_view>

namespace bkw::ui {

// On Windows the bytes in the system's ANSI code page. Elsewhere as Windows-1252: Latin-1, with
// the letters and signs of 0x80-0x9F (Š, š, Œ, €, ...); the five codes Windows-1252 leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay the control characters of the same code.
QString SaveGameText(std::string_view bytes);

} // namespace bkw::ui
