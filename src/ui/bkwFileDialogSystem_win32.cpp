#include "ui/bkwFileDialogSystem.h"

#include <windows.h>

namespace bkw::ui {

// Under Wine the common open dialog, once closed, leaves the activation with itself: the window
// manager is never asked to activate the main window again, and the keyboard reaches nothing
// until the player clicks into it. Wine's ntdll exports wine_get_version; Windows' does not.
bool SystemFileDialogReturnsActivation() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

} // namespace bkw::ui
