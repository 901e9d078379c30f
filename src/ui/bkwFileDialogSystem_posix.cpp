#include "ui/bkwFileDialogSystem.h"

namespace bkw::ui {

// Qt offers a system dialog only where a desktop's platform theme provides one, and the desktop
// then activates the window again.
bool SystemFileDialogReturnsActivation() {
    return true;
}

} // namespace bkw::ui
