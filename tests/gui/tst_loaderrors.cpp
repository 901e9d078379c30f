// The window's load when the savegame cannot be found: only a missing file is the "no file"
// message; any other failure to find it is the error box with the system's reason.
#include "GuiTestMain.h"
#include "SaveGameBuilder.h"

#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "savegame/bkwLoad.h"
#include "ui/bkwDialogs.h"
#include "ui/bkwMainForm.h"

#include <QAction>
#include <QTest>

#include <filesystem>
#include <system_error>

using namespace bkw::ui;

namespace {

namespace fs = std::filesystem;

// The expected messages are built from the same text of the path that the open dialog is given.
QString PathString(const fs::path& path) {
    return QString::fromStdString(bkw::files::PathText(path));
}

} // namespace

class TLoadErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void lookUpFailure_data();
    void lookUpFailure();
};

// The rows differ in what the system reports when the path is followed: a link to nothing counts
// as a missing file, since its target is absent, while a file used as a folder, a loop and an
// overlong name are other failures.
void TLoadErrorsTest::lookUpFailure_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("noFile");
    QTest::newRow("missing") << "missing" << true;
#ifndef _WIN32 // Windows takes a file on the way for a missing folder
    QTest::newRow("through a file") << "through a file" << false;
    QTest::newRow("link to nothing") << "link to nothing" << true;
    QTest::newRow("loop of links") << "loop of links" << false;
    QTest::newRow("name too long") << "name too long" << false;
#endif
}

void TLoadErrorsTest::lookUpFailure() {
    QFETCH(QString, what);
    QFETCH(bool, noFile);
    bkwtest::TTempDir dir;
    bkwtest::TSaveGameBuilder game;
    game.AddNation("England");
    game.AddPlayingStaff({}, {});
    // A savegame is written in every row; "through a file" uses it as if it were a directory.
    game.Write(dir / "game.sav");
    fs::path path = dir / "absent.sav";
    if (what == "through a file")
        path = dir / "game.sav" / "inner.sav";
    if (what == "link to nothing" || what == "loop of links") {
        path = dir / "link.sav";
        // Relative targets are resolved from the link's own directory, so "link.sav" points at
        // itself and "absent.sav" at a file that is never created.
        fs::create_symlink(what == "loop of links" ? "link.sav" : "absent.sav", path);
    }
    // Three hundred characters exceed the 255 that common Linux file systems allow in a name.
    if (what == "name too long")
        path = dir / std::string(300, 'n');

    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    TMainForm form(nations, staffs);
    form.Dialogs().SetTestMode(true);
    form.Dialogs().SetNextOpenFileName(PathString(path));
    form.LoadItem->trigger();

    QCOMPARE(form.Dialogs().Shown().size(), std::size_t{1});
    const TShownMessage& shown = form.Dialogs().Shown().front();
    if (noFile) {
        QCOMPARE(shown.Kind, TMessageKind::Information);
        QCOMPARE(shown.Text, QString::fromStdString(bkw::NoFileText));
    } else {
        QCOMPARE(shown.Kind, TMessageKind::Error);
        QVERIFY2(shown.Text.startsWith("Cannot open file \"" + PathString(path) + "\": "),
                 qPrintable(shown.Text));
        // The prefix followed by only a full stop would mean that the system's reason was empty.
        QVERIFY2(shown.Text != "Cannot open file \"" + PathString(path) + "\": .",
                 qPrintable(shown.Text));
    }
    // The command must stay usable, so that another file can be chosen.
    QVERIFY(form.LoadItem->isEnabled());
}

BKW_GUI_TEST_MAIN(TLoadErrorsTest)
#include "tst_loaderrors.moc"
