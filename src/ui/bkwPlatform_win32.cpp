#include "ui/bkwPlatform.h"

#include "files/bkwText.h"
#include "ui/bkwLastResort.h"

#include <QCoreApplication>

#include <windows.h>

#include <string>

namespace bkw::ui {

// Under Wine the common open dialog, once closed, leaves the activation with itself: the window
// manager is never asked to activate the main window again, and the keyboard reaches nothing
// until the player clicks into it. Wine's ntdll exports wine_get_version; Windows' does not.
bool SystemFileDialogReturnsActivation() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

void KeepPluginsLinkedIn() {
    QCoreApplication::setLibraryPaths({});
}

void ShowLastResortBox(std::string_view text) noexcept {
    try {
        const std::u16string wide = files::Utf16FromUtf8(text);
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(wide.c_str()), L"BKW",
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    } catch (...) { // no memory left for the text
        MessageBoxW(nullptr, L"bkw0001: Out of memory.", L"BKW",
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    }
}

} // namespace bkw::ui
