// Saving from the window, and its messages: the two kinds of file, no match, the overwrite
// question, write errors in the error box, and the About window.
#include "MainFormFixture.h"

#include "AllocationLimit.h"

#include "files/bkwFileError.h"
#include "matching/bkwSearch.h"
#include "searchfile/bkwSearchFile.h"
#include "ui/bkwAbout.h"
#include "ui/bkwFlatCtrls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <new>
#include <optional>

using namespace bkw::ui;
using namespace bkwtest;

namespace {

// While it is set, allocations from 1 MiB to below 8 MiB fail: memory running out where the
// program asks for much of it at once, and nowhere else. Larger blocks are still given, so that a
// table (11.6 MB for 40,000 nations) loads everywhere, also where table memory comes from
// operator new (Windows).
std::optional<TAllocationLimit> LargeAllocationsFail;
void FailLargeAllocations() {
    LargeAllocationsFail.emplace(std::size_t{1} << 20, std::size_t{8} << 20);
}

// A search that finds player 0 a hundred thousand times, then lets large allocations fail: the
// search file of 4.4 MB cannot be made.
bool FindManyThenRunOutOfMemory(const bkw::TSearchCriteria&, const bkw::TcmNations&,
                                const bkw::TcmStaffs&, bkw::TFoundStaff& found) {
    found.assign(100000, 0);
    FailLargeAllocations();
    return true;
}

} // namespace

class TMainFormSaveTest : public TMainFormTestBase {
    Q_OBJECT
private slots:
    void saveWritesItsKind_data();
    void saveWritesItsKind();
    void noMatchWritesNothing();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void writeErrorShowsTheErrorBox();
    void outOfMemoryInTheSearchIsAnErrorBox();
    void outOfMemoryInTheLoadNamesTheSaveGame();
    void outOfMemoryInTheWriteNamesTheSearchFile();
    void longFileNameIsWholeInTheErrorBox();
    void aboutOpensTheAboutWindowModally();
    void aboutKeepsTheActivation();
    void aboutFromTheMenuBarGivesTheActivationBack();
};

void TMainFormSaveTest::saveWritesItsKind_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("typeByte");
    QTest::newRow("player search") << "btGenerate"
                                   << "bkw-search" << 0x04;
    QTest::newRow("shortlist") << "fsBitBtn1"
                               << "bkw-search" << 0x01;
    QTest::newRow("typed name") << "fsBitBtn1"
                                << "my list" << 0x01;
    QTest::newRow("Cyrillic name") << "btGenerate" << QString::fromUtf8("Иван Петров") << 0x04;
    QTest::newRow("accented name") << "btGenerate" << QString::fromUtf8("Ñandú éè") << 0x04;
    QTest::newRow("CJK name") << "fsBitBtn1" << QString::fromUtf8("选手名单") << 0x01;
}

void TMainFormSaveTest::saveWritesItsKind() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(int, typeByte);
    QVERIFY(Load());
    Form().plsName->setText(name);
    Click(Child(button));
    QCOMPARE(Messages(), QStringList({Information(SavedText(name, AllPlayers.size()))}));
    QCOMPARE(SearchFiles(), QStringList({name + ".pls"}));
    const std::vector<std::uint8_t> bytes =
        bkwtest::ReadFileBytes(F->Dir / "search" / bkwtest::Utf8Path(name.toStdString() + ".pls"));
    QCOMPARE(bytes.size(), bkw::SearchFileSize(static_cast<std::size_t>(AllPlayers.size())));
    QCOMPARE(int(bytes[5]), typeByte);
    QCOMPARE(QList<int>(Form().FoundStaff.begin(), Form().FoundStaff.end()), AllPlayers);
}

void TMainFormSaveTest::noMatchWritesNothing() {
    QVERIFY(Load());
    Click(Form().chAge1);
    Form().edAge1->setText("99");
    Click(Form().fsBitBtn1);
    QCOMPARE(Messages(), QStringList({Information("None found")}));
    QCOMPARE(SearchFiles(), QStringList());
    QVERIFY(Form().FoundStaff.empty());
}

void TMainFormSaveTest::overwriteQuestion_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted") << true;
}

void TMainFormSaveTest::overwriteQuestion() {
    QFETCH(bool, answer);
    QVERIFY(Load());
    const std::filesystem::path existing = F->Dir / "search" / "bkw-search.pls";
    bkwtest::WriteFileBytes(existing, {1, 2, 3});
    Form().Dialogs().SetNextConfirm(answer);
    Click(Form().btGenerate);
    QStringList expected = {Question("Brackwell bkw-search.pls exists. Overwrite?")};
    if (answer)
        expected << Information(SavedText("bkw-search", AllPlayers.size()));
    QCOMPARE(Messages(), expected);
    const std::size_t size =
        answer ? bkw::SearchFileSize(static_cast<std::size_t>(AllPlayers.size())) : 3;
    QCOMPARE(bkwtest::ReadFileBytes(existing).size(), size);
    QCOMPARE(SearchFiles(), QStringList({"bkw-search.pls"}));
}

void TMainFormSaveTest::writeErrorShowsTheErrorBox() {
    QVERIFY(Load());
    std::filesystem::remove(F->Dir / "search");
    QString errorText;
    try {
        bkw::WriteSearchFile(bkw::TSearchFileKind::skPlayerSearch, "bkw-search", {0}, F->Staffs,
                             {});
    } catch (const bkw::TWriteError& error) {
        errorText = QString::fromLocal8Bit(error.what());
    }
    QVERIFY(!errorText.isEmpty());
    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Error(errorText)}));

    std::filesystem::create_directory(F->Dir / "search");
    Form().Dialogs().ClearShown();
    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Information(SavedText("bkw-search", AllPlayers.size()))}));
}

// Memory running out in the search is an error box that says so, what ran out of it and for which
// savegame; the window keeps running, and the next save works.
void TMainFormSaveTest::outOfMemoryInTheSearchIsAnErrorBox() {
    QVERIFY(Load());
    Form().SetCollectMatches([](const bkw::TSearchCriteria&, const bkw::TcmNations&,
                                const bkw::TcmStaffs&,
                                bkw::TFoundStaff&) -> bool { throw std::bad_alloc(); });
    Click(Form().btGenerate);
    const QString saveGame = QString::fromStdString(bkw::Quoted(F->Dir / "game.sav"));
    QCOMPARE(Messages(),
             QStringList({Error("Out of memory for " + saveGame + ": searching the savegame.")}));
    QCOMPARE(SearchFiles(), QStringList());

    Form().SetCollectMatches(&bkw::CollectMatches);
    Form().Dialogs().ClearShown();
    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Information(SavedText("bkw-search", AllPlayers.size()))}));
}

// Memory running out in the load, past the tables (here for the list of 40,000 nation names):
// the error box names the savegame and the load; the window stays as it was.
void TMainFormSaveTest::outOfMemoryInTheLoadNamesTheSaveGame() {
    TSaveGameBuilder game = StandardSaveGame();
    for (int i = 0; i < 40000; ++i)
        game.AddNation("Nation");
    Form().Dialogs().SetNextOpenFileName(QString::fromStdString(WriteGame(game).string()));
    FailLargeAllocations();
    Form().LoadItem->trigger();
    LargeAllocationsFail.reset();
    const QString saveGame = QString::fromStdString(bkw::Quoted(F->Dir / "game.sav"));
    QCOMPARE(Messages(),
             QStringList({Error("Out of memory for " + saveGame + ": loading the savegame.")}));
    QVERIFY(!Form().MainPanel->isVisible());
    QVERIFY(Form().LoadItem->isEnabled());
}

// Memory running out while the search file is made: the error box names the search file, as
// the message of its path says it, and nothing is written.
void TMainFormSaveTest::outOfMemoryInTheWriteNamesTheSearchFile() {
    QVERIFY(Load());
    Form().SetCollectMatches(&FindManyThenRunOutOfMemory);
    Click(Form().btGenerate);
    LargeAllocationsFail.reset();
    const QString searchFile =
        QString::fromStdString(bkw::Quoted(bkw::SearchFilePath("bkw-search")));
    QCOMPARE(Messages(), QStringList({Error("Out of memory for " + searchFile +
                                            ": writing the search file.")}));
    QCOMPARE(SearchFiles(), QStringList());
}

void TMainFormSaveTest::longFileNameIsWholeInTheErrorBox() {
    QVERIFY(Load());
    const QString name(300, QLatin1Char('n'));
    Form().plsName->setText(name);
    Form().Dialogs().SetTestMode(false);
    TDialogAnswerer answerer(Form().Dialogs());
    Click(Form().btGenerate);
    QCOMPARE(answerer.Texts.size(), 1);
    QVERIFY2(answerer.Texts.front().contains(name + ".pls"), qPrintable(answerer.Texts.front()));
    QCOMPARE(answerer.OnScreen, QList<bool>({true}));
    QCOMPARE(SearchFiles(), QStringList());
}

// "About" runs the About window application-modal until it closes: the command returns only then.
void TMainFormSaveTest::aboutOpensTheAboutWindowModally() {
    Form().AboutItem->trigger(); // no About window yet: nothing happens
    TAboutForm about(&Form());
    Form().SetAboutForm(&about);
    QVERIFY(!about.isVisible());
    bool modal = false;
    QString version;
    QTimer::singleShot(0, &about, [&] {
        modal = about.isVisible() && about.windowModality() == Qt::ApplicationModal &&
                QApplication::activeModalWidget() == &about;
        version = about.findChild<QLabel*>("laVersion")->text();
        QTest::keyClick(&about, Qt::Key_Escape);
    });
    QTimer::singleShot(10000, &about, &QDialog::accept); // Escape must close it, not this
    Form().AboutItem->trigger();
    QVERIFY(modal);
    QVERIFY(version.startsWith("BKW "));
    QCOMPARE(about.result(), int(QDialog::Rejected));
    QVERIFY(!about.isVisible());
    QCOMPARE(Messages(), QStringList());
}

// Under a window manager, the main window asked for the activation (as a press on it asks the
// window manager) passes it back to the About window, which then takes Escape.
void TMainFormSaveTest::aboutKeepsTheActivation() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a window manager: run on xcb (the window manager stage)");
    TAboutForm about(&Form());
    Form().SetAboutForm(&about);
    bool active = false;
    bool keptActive = false;
    QTimer::singleShot(0, &about, [&] {
        active = QTest::qWaitForWindowActive(&about);
        Form().activateWindow();
        QTest::qWait(300);
        keptActive = QGuiApplication::focusWindow() == about.windowHandle();
        if (QWindow* focused = QGuiApplication::focusWindow())
            QTest::keyClick(focused, Qt::Key_Escape);
    });
    QTimer::singleShot(10000, &about, &QDialog::accept);
    Form().AboutItem->trigger();
    QVERIFY(active);
    QVERIFY(keptActive);
    QCOMPARE(about.result(), int(QDialog::Rejected));
}

// About opened by a click on its item in the menu bar, closed by Escape: the main window is the
// active window again, and the keyboard reaches it.
void TMainFormSaveTest::aboutFromTheMenuBarGivesTheActivationBack() {
    TAboutForm about(&Form());
    Form().SetAboutForm(&about);
    bool shown = false;
    QTimer::singleShot(0, &about, [&] {
        shown = QTest::qWaitForWindowActive(&about);
        QTest::keyClick(&about, Qt::Key_Escape);
    });
    QTimer::singleShot(10000, &about, &QDialog::accept);
    QTest::mouseClick(Form().deMainMenu, Qt::LeftButton, {},
                      Form().deMainMenu->actionGeometry(Form().AboutItem).center());
    QVERIFY(shown);
    QVERIFY(!about.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&Form()));
    QTRY_VERIFY(Form().isActiveWindow());
}

BKW_GUI_TEST_MAIN(TMainFormSaveTest)
#include "tst_mainform_save.moc"
