// bkw0001: the window program. Builds the program's objects in order and runs the event loop.
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"
#include "ui/bkwAbout.h"
#include "ui/bkwApplication.h"
#include "ui/bkwMainForm.h"

#include <csignal>

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A write past the file-size limit (ulimit -f) then fails and shows the error box, instead
    // of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;
    bkw::ui::TApplication Application(argc, argv); // sets the title "BKW"
    bkw::ui::TMainForm MainForm(Nations, Staffs);
    bkw::ui::TAboutForm AboutForm(&MainForm); // hidden until "About"
    MainForm.SetAboutForm(&AboutForm);
    MainForm.show();
    return Application.exec();
}
