// A Qt Test entry that runs the test object under the program's own application class, so the
// event-loop guard is in place exactly as in bkw0001. On Linux, without QT_QPA_PLATFORM the
// windows are offscreen; QT_QPA_PLATFORM=xcb runs them on the X server in DISPLAY. On Windows
// they use the system's own platform.
#pragma once

#include "ui/bkwApplication.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace bkwtest {

// Qt's own settings (its open dialog keeps its columns' widths there) go to the test's own folder,
// not to the user's; on Windows they are in the registry, of the tests' Wine prefix.
inline void KeepQtSettingsIn(const QTemporaryDir& folder) {
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder.path());
}

} // namespace bkwtest

#ifdef _WIN32
#define BKW_GUI_TEST_DEFAULT_PLATFORM
#else
#define BKW_GUI_TEST_DEFAULT_PLATFORM                                                              \
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))                                             \
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

#define BKW_GUI_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char* argv[]) {                                                             \
        BKW_GUI_TEST_DEFAULT_PLATFORM                                                              \
        bkw::ui::TApplication application(argc, argv);                                             \
        application.setQuitOnLastWindowClosed(false);                                              \
        const QTemporaryDir settings;                                                              \
        bkwtest::KeepQtSettingsIn(settings);                                                       \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
