#include "ui/bkwPlatform.h"

#include "ui/bkwLastResort.h"

namespace bkw::ui {

// Qt offers a system dialog only where a desktop's platform theme provides one, and the desktop
// then activates the window again.
bool SystemFileDialogReturnsActivation() {
    return true;
}

void KeepPluginsLinkedIn() {}

// Standard error is where a program started from a terminal says what ended it.
void ShowLastResortBox(std::string_view) noexcept {}

} // namespace bkw::ui
