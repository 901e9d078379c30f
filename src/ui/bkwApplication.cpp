#include "ui/bkwApplication.h"

#include "ui/bkwCoreText.h"
#include "ui/bkwFlatCtrls.h"

#include <exception>

// The program icon and the About window's pictures are compiled into the static ui library, so
// they are registered by hand, outside any namespace as Q_INIT_RESOURCE asks.
static void RegisterResources() {
    Q_INIT_RESOURCE(bkwProgram);
    Q_INIT_RESOURCE(bkwAbout);
}

namespace bkw::ui {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    RegisterResources();
    // Made, the application adds its own folder to the plugin folders.
    KeepPluginsLinkedIn();
    // Only the name: a display name would be appended to every window caption.
    setApplicationName(Title);
    setWindowIcon(ProgramIcon());
    InstallSansFallbacks();
}

QIcon TApplication::ProgramIcon() {
    return QIcon(QStringLiteral(":/program/bkw0001.ico"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (TfsMaskEdit::RefusesFocusLoss(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        FDialogs.ShowError(FromCoreText(error.what()));
    } catch (...) {
        FDialogs.ShowError(QStringLiteral("Unknown error."));
    }
    return false;
}

} // namespace bkw::ui
