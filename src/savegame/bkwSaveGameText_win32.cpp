/*
 * Converts in two steps, from the ANSI code page to UTF-16 and from there to UTF-8.
 */
#include "savegame/bkwSaveGameText.h"

#include "files/bkwText.h"

#include <windows.h>

namespace bkw {

std::string Utf8FromSaveGameText(std::string_view bytes) {
    // MultiByteToWideChar treats a zero length as an error, so empty text returns here.
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(bytes.size());
    // Without an output buffer the call only returns the number of units needed.
    const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        size);
    return files::Utf8FromUtf16(text);
}

} // namespace bkw
