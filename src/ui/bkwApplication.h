// The application object of the window program.
#pragma once

#include "ui/bkwDialogs.h"
#include "ui/bkwPlatform.h"

#include <QApplication>
#include <QIcon>
#include <QString>

namespace bkw::ui {

// Runs before QApplication is made, which loads the platform plugin.
struct TPluginFoldersFirst {
    TPluginFoldersFirst() { KeepPluginsLinkedIn(); }
};

// Registers the window program's resources (the program icon, the About window's pictures), sets
// the program's title and icon, keeps the plugins to those linked in (KeepPluginsLinkedIn), and
// guards the event loop: a press that would take the focus out of an incomplete masked field
// is refused, and an error escaping an event handler is shown in the error box while the program
// keeps running.
class TApplication : private TPluginFoldersFirst, public QApplication {
public:
    static inline const QString Title = QStringLiteral("BKW");

    TApplication(int& argc, char** argv);

    // The program icon, drawn from the About window's logo, in every size its file holds.
    static QIcon ProgramIcon();

    bool notify(QObject* receiver, QEvent* event) override;

    TDialogs& Dialogs() { return FDialogs; }

private:
    TDialogs FDialogs;
};

} // namespace bkw::ui
