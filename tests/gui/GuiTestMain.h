// A Qt Test entry that runs the test object under the program's own application class, so the
// event-loop guard is in place exactly as in bkw0001. Without QT_QPA_PLATFORM the windows are
// offscreen; QT_QPA_PLATFORM=xcb runs them on the X server in DISPLAY.
#pragma once

#include "ui/bkwApplication.h"

#include <QTest>

#define BKW_GUI_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char* argv[]) {                                                             \
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))                                         \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        bkw::ui::TApplication application(argc, argv);                                             \
        application.setQuitOnLastWindowClosed(false);                                              \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
