// bkw0001: the window program. Builds the program's objects in order and runs the event loop.
#include "files/bkwProcess.h"
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"
#include "ui/bkwAbout.h"
#include "ui/bkwApplication.h"
#include "ui/bkwLastResort.h"
#include "ui/bkwMainForm.h"

#include <QEventLoop>

#include <exception>

namespace {

int RunTheWindow(int argc, char* argv[]) {
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;
    bkw::ui::TApplication Application(argc, argv); // sets the title "BKW"
    bkw::ui::TMainForm MainForm(Nations, Staffs);
    MainForm.show();
    // The hidden About window, with its pictures to decode, is made once the main window has
    // painted what is already there to paint, and before any input is handled: no one can tell,
    // and the main window appears sooner.
    Application.processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!MainForm.isVisible())
        return 0;                             // closed by the window manager meanwhile
    bkw::ui::TAboutForm AboutForm(&MainForm); // hidden until "About"
    MainForm.SetAboutForm(&AboutForm);
    return Application.exec();
}

} // namespace

int main(int argc, char* argv[]) {
    // Closed standard descriptors on the null device; a write past the file-size limit fails
    // and shows the error box instead of ending the program.
    bkw::files::PrepareProcess();
    // An error that the event loop's guard does not take (one raised while the objects are made,
    // or one escaping where nothing may throw) ends the program with its sentence, not an abort.
    bkw::ui::InstallLastResort();
    try {
        return RunTheWindow(argc, argv);
    } catch (...) {
        return bkw::ui::EndWithError(std::current_exception());
    }
}
