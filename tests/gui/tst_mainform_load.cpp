// Loading a savegame through the window: the filled window, the status texts as the load paints
// them, and the refused and failed loads.
#include "MainFormFixture.h"

#include "savegame/bkwLoad.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <filesystem>
#ifdef _WIN32
#include <windows.h>
#endif

using namespace bkw::ui;
using namespace bkwtest;

namespace {

const QString ProblemText = QStringLiteral("Some problem occured. Try again.");
const QString CompressedText = QStringLiteral("SaveGame MUST be uncompressed.");

// Records the status panel's text each time it is painted.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QLabel* label) : FLabel(label) { label->installEventFilter(this); }
    QStringList Painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FLabel && event->type() == QEvent::Paint && !FLabel->text().isEmpty() &&
            (Painted.isEmpty() || Painted.last() != FLabel->text()))
            Painted << FLabel->text();
        return false;
    }

private:
    QLabel* FLabel;
};

// Records every paint of the main window's widgets: the widget, the part of the window it
// painted, and the status text at that moment.
class TPaintLog : public QObject {
public:
    struct TPaint {
        QString Widget;
        QRect InWindow;
        QString Status;
    };
    TPaintLog() { qApp->installEventFilter(this); }
    ~TPaintLog() override { qApp->removeEventFilter(this); }
    QList<TPaint> Paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* form = widget != nullptr ? qobject_cast<TMainForm*>(widget->window()) : nullptr;
        if (event->type() != QEvent::Paint || form == nullptr)
            return false;
        const QRect rect = static_cast<QPaintEvent*>(event)->rect();
        Paints.push_back({widget->objectName(),
                          QRect(widget->mapTo(form, rect.topLeft()), rect.size()),
                          form->StatusPanel->text()});
        return false;
    }
};

// Records the status text at the moment each posted QEvent::User arrives. PostOnPaintOf posts
// one when the status panel first paints the given text.
class TArrivalRecorder : public QObject {
public:
    explicit TArrivalRecorder(QLabel* status) : FStatus(status) {
        status->installEventFilter(this);
    }
    QStringList Arrivals; // the status text when each event arrived

    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    void PostOnPaintOf(const QString& text) { FPostOnPaintOf = text; }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        Arrivals << FStatus->text();
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FStatus && event->type() == QEvent::Paint && !FPostOnPaintOf.isNull() &&
            FStatus->text() == FPostOnPaintOf) {
            FPostOnPaintOf.clear();
            Post();
        }
        return false;
    }

private:
    QLabel* FStatus;
    QString FPostOnPaintOf;
};

} // namespace

class TMainFormLoadTest : public TMainFormTestBase {
    Q_OBJECT
private slots:
    void loadFillsTheWindow();
    void openDialogShowsTheCurrentFolder_data();
    void openDialogShowsTheCurrentFolder();
    void loadPaintsEachStageAtOnce();
    void stageTextsPaintOnlyTheStatusBar();
    void loadLetsEventsThroughOnlyBeforeTheFirstStage();
    void loadOfEmptyNationTableSelectsNothing();
    void nationNamesShowInTheGamesCodePage();
    void refusedLoadChangesNothing_data();
    void refusedLoadChangesNothing();
    void damagedSaveGameShowsTheError_data();
    void damagedSaveGameShowsTheError();
};

void TMainFormLoadTest::loadFillsTheWindow() {
    QVERIFY(Load());
    QCOMPARE(Form().edNation->count(), 3);
    const QStringList names = {Form().edNation->itemText(0), Form().edNation->itemText(1),
                               Form().edNation->itemText(2)};
    QCOMPARE(names, QStringList({"England", "Brazil", "France"}));
    QCOMPARE(Form().edNation->currentIndex(), 0);
    QCOMPARE(Form().edNation->currentText(), QStringLiteral("England"));
    QCOMPARE(Form().StatusPanel->text(), QStringLiteral("Savegame Loaded."));
    QVERIFY(!Form().LoadItem->isEnabled());
    QVERIFY(Form().MainPanel->isVisible());
    QCOMPARE(F->Staffs.StaffItems.size(), std::size_t(5));

    QCOMPARE(Form().Dialogs().OpenRequests().size(), std::size_t(1));
    const TOpenDialog& request = Form().Dialogs().OpenRequests().front();
    QCOMPARE(request.Filter, QStringLiteral("cm 00/01 savegame (*.sav)"));
    QCOMPARE(request.InitialDir, QStringLiteral("."));
}

void TMainFormLoadTest::openDialogShowsTheCurrentFolder_data() {
    QTest::addColumn<QString>("typed"); // null: Escape
    QTest::addColumn<bool>("loaded");
    QTest::newRow("a savegame's name typed") << "game.sav" << true;
    QTest::newRow("cancelled") << QString() << false;
}

// The real open dialog: it shows the folder the program started in, with the savegame filter, and
// the savegame whose name is typed there loads; when it is cancelled, the message says so. Either
// way the main window is active again.
void TMainFormLoadTest::openDialogShowsTheCurrentFolder() {
    QFETCH(QString, typed);
    QFETCH(bool, loaded);
    WriteGame(StandardSaveGame());
    Form().Dialogs().SetTestMode(false);
    TDialogAnswerer answerer(Form().Dialogs());
    answerer.OpenDialogTyped = typed;
    Form().LoadItem->trigger();
    QStringList expected = {"open dialog in " + QDir::toNativeSeparators(QDir::currentPath()) +
                            " for cm 00/01 savegame (*.sav)"};
    if (!loaded)
        expected << ProblemText;
    QCOMPARE(answerer.Texts.join(" | "), expected.join(" | "));
    QCOMPARE(Form().MainPanel->isVisible(), loaded);
    QCOMPARE(Form().LoadItem->isEnabled(), !loaded);
    QTRY_VERIFY(Form().isActiveWindow());
}

void TMainFormLoadTest::loadPaintsEachStageAtOnce() {
    TPaintRecorder recorder(Form().StatusPanel);
    Form().Dialogs().SetNextOpenFileName(
        QString::fromStdString(WriteGame(StandardSaveGame()).string()));
    Form().LoadItem->trigger();
    QCOMPARE(recorder.Painted,
             QStringList({"Loading Nations...", "Loading Staff...", "Initializing..."}));
    QTRY_COMPARE(recorder.Painted.last(), QStringLiteral("Savegame Loaded."));
}

// While the load runs, only the status text changes: nothing outside the status bar is painted.
void TMainFormLoadTest::stageTextsPaintOnlyTheStatusBar() {
    TPaintLog log;
    Form().Dialogs().SetNextOpenFileName(
        QString::fromStdString(WriteGame(StandardSaveGame()).string()));
    Form().LoadItem->trigger();
    const QStringList stages = {"Loading Nations...", "Loading Staff...", "Initializing..."};
    QStringList painted;
    for (const TPaintLog::TPaint& paint : log.Paints) {
        if (!stages.contains(paint.Status))
            continue;
        painted << paint.Status;
        QVERIFY2(Form().MainStatusBar->geometry().contains(paint.InWindow),
                 qPrintable(paint.Widget + " painted outside the status bar for " + paint.Status));
    }
    painted.removeDuplicates();
    QCOMPARE(painted, stages);
}

// Pending events run once, before the first status text; an event posted while the load paints
// a stage waits until the load is over.
void TMainFormLoadTest::loadLetsEventsThroughOnlyBeforeTheFirstStage() {
    TArrivalRecorder arrivals(Form().StatusPanel);
    TPaintRecorder recorder(Form().StatusPanel);
    arrivals.Post(); // pending when the load starts
    arrivals.PostOnPaintOf(QStringLiteral("Loading Nations..."));
    Form().Dialogs().SetNextOpenFileName(
        QString::fromStdString(WriteGame(StandardSaveGame()).string()));
    Form().LoadItem->trigger();
    QCOMPARE(recorder.Painted,
             QStringList({"Loading Nations...", "Loading Staff...", "Initializing..."}));
    QCOMPARE(arrivals.Arrivals, QStringList({QString()}));
    QTRY_COMPARE(arrivals.Arrivals, QStringList({QString(), QStringLiteral("Savegame Loaded.")}));
}

void TMainFormLoadTest::loadOfEmptyNationTableSelectsNothing() {
    bkwtest::TSaveGameBuilder game;
    game.AddPlayingStaff({.Nation = -1}, {});
    QVERIFY(Load(game));
    QCOMPARE(Form().edNation->count(), 0);
    QCOMPARE(Form().SelectedNation(), -1);
    QCOMPARE(Form().StatusPanel->text(), QStringLiteral("Savegame Loaded."));
}

// The list shows the names as the game does; its entries still stand for the table positions,
// and the bytes in the table stay as read.
void TMainFormLoadTest::nationNamesShowInTheGamesCodePage() {
    const std::string sibenik = "\x8Aibenik \x9A \x80";
    bkwtest::TSaveGameBuilder game;
    game.AddNation("England", true);
    game.AddNation(sibenik);
    game.AddNation("\x8Cland");
    game.AddPlayingStaff({.Nation = 0}, {});
    game.AddPlayingStaff({.Nation = 1}, {});
    game.AddPlayingStaff({.Nation = 2}, {});
    game.AddPlayingStaff({.Nation = 1}, {});
    QVERIFY(Load(game));
#ifdef _WIN32
    if (GetACP() != 1252)
        QSKIP("the system's ANSI code page is not Windows-1252");
#endif
    const QString shown = QString::fromUtf16(u"Šibenik š €");
    QCOMPARE(Form().edNation->itemText(1), shown);
    QCOMPARE(Form().edNation->itemText(2), QString::fromUtf16(u"Œland"));
    QCOMPARE(F->Nations.Items.at(1).Name(), sibenik);

    Click(Form().chNation);
    Form().edNation->setCurrentIndex(1);
    QCOMPARE(Form().SelectedNation(), 1);
    Form().edNation->setEditText(shown);
    QCOMPARE(Form().SelectedNation(), 1);
    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Information(SavedText("bkw-search", 2))}));
    QCOMPARE(QList<int>(Form().FoundStaff.begin(), Form().FoundStaff.end()), QList<int>({1, 3}));
}

void TMainFormLoadTest::refusedLoadChangesNothing_data() {
    QTest::addColumn<QString>("answer"); // "cancel", "missing" or "compressed"
    QTest::addColumn<QString>("message");
    QTest::newRow("dialog cancelled") << "cancel" << ProblemText;
    QTest::newRow("no such file") << "missing" << ProblemText;
    QTest::newRow("compressed savegame") << "compressed" << CompressedText;
}

void TMainFormLoadTest::refusedLoadChangesNothing() {
    QFETCH(QString, answer);
    QFETCH(QString, message);
    bkwtest::TSaveGameBuilder compressed = StandardSaveGame();
    compressed.FormatWord = 2;
    const QString path = answer == "cancel" ? QString()
                         : answer == "missing"
                             ? QString::fromStdString((F->Dir / "nothing.sav").string())
                             : QString::fromStdString(WriteGame(compressed).string());
    Form().Dialogs().SetNextOpenFileName(path);
    Form().LoadItem->trigger();

    QCOMPARE(Messages(), QStringList({Information(message)}));
    QVERIFY(Form().LoadItem->isEnabled());
    QVERIFY(!Form().MainPanel->isVisible());
    QCOMPARE(Form().edNation->count(), 0);
    QCOMPARE(Form().StatusPanel->text(), QString());
    QVERIFY(F->Nations.Items.empty() && F->Staffs.StaffItems.empty());

    Form().Dialogs().ClearShown();
    QVERIFY(Load());
}

void TMainFormLoadTest::damagedSaveGameShowsTheError_data() {
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("lastStage");
    QTest::newRow("shorter than the format word") << 0 << QString();
    QTest::newRow("nation table past the end") << 1 << "Loading Nations...";
    QTest::newRow("player table cut short") << 2 << "Loading Staff...";
}

void TMainFormLoadTest::damagedSaveGameShowsTheError() {
    QFETCH(int, damage);
    QFETCH(QString, lastStage);
    bkwtest::TSaveGameBuilder game = StandardSaveGame();
    if (damage == 0)
        game.TruncateTo = 2;
    if (damage == 1)
        game.NationEntry.DataSize = 1'000'000;
    if (damage == 2)
        game.TruncateTo = game.Bytes().size() - 10;
    const std::filesystem::path path = WriteGame(game, "damaged.sav");

    QString errorText;
    try {
        bkw::TcmNations nations;
        bkw::TcmStaffs staffs;
        bkw::LoadSaveGame(path, {}, nations, staffs);
    } catch (const bkw::TFileError& error) {
        errorText = QString::fromLocal8Bit(error.what());
    }
    QVERIFY(!errorText.isEmpty());

    Form().Dialogs().SetNextOpenFileName(QString::fromStdString(path.string()));
    Form().LoadItem->trigger();
    QCOMPARE(Messages(), QStringList({Error(errorText)}));
    QVERIFY(Form().LoadItem->isEnabled());
    QVERIFY(!Form().MainPanel->isVisible());
    QCOMPARE(Form().StatusPanel->text(), lastStage);

    Form().Dialogs().ClearShown();
    QVERIFY(Load());
}

BKW_GUI_TEST_MAIN(TMainFormLoadTest)
#include "tst_mainform_load.moc"
