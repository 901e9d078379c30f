/*
 * Turns the core's byte strings into Qt text; game text becomes UTF-8 first, then takes the same
 * path.
 */
#include "ui/bkwCoreText.h"

#include "savegame/bkwSaveGameText.h"

namespace bkw::ui {

QString FromCoreText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString FromSaveGameText(std::string_view bytes) {
    return FromCoreText(bkw::Utf8FromSaveGameText(bytes));
}

} // namespace bkw::ui
