// The core's text in the window: one conversion for each of the two encodings the core hands
// over.
#pragma once

#include <QString>

#include <string_view>

namespace bkw::ui {

// The core's and the file layer's texts (messages, status texts, role captions, the names the
// user typed, errors) are UTF-8.
QString FromCoreText(std::string_view utf8);

// The game's 8-bit text (nation names) as the core reads the game's code page: on Windows the
// system's ANSI code page, elsewhere Windows-1252. The bytes themselves are never changed.
QString FromSaveGameText(std::string_view bytes);

} // namespace bkw::ui
