// What the system's own file dialog does to the window that opens it, where the platforms
// differ.
#pragma once

namespace bkw::ui {

// Whether the system's open dialog, once closed, gives the activation back to the window that
// opened it. Where it does not, the window uses Qt's own dialog, which does.
bool SystemFileDialogReturnsActivation();

} // namespace bkw::ui
