#include "ui/bkwLastResort.h"

#include "files/bkwText.h"

#include <windows.h>

#include <string>

namespace bkw::ui {

void ShowLastResortBox(const std::string& text) noexcept {
    try {
        const std::u16string wide = files::Utf16FromUtf8(text);
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(wide.c_str()), L"BKW",
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    } catch (...) { // no memory left for the text
        MessageBoxW(nullptr, L"bkw0001: Out of memory.", L"BKW", MB_OK | MB_ICONERROR);
    }
}

} // namespace bkw::ui
