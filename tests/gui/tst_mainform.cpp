/*
 * Drives the main window through its controls, with a fresh TFixture for each test or data row:
 * init() builds and activates it, cleanup() destroys it. Many tests first call Load(), which
 * writes a small savegame, presets the answer of the open dialog and triggers the menu command;
 * they then click, type or set values and compare the criteria, the recorded messages and the
 * files in the search directory. The dialogs are in test mode unless a test needs the real boxes,
 * which TBoxAnswerer then closes.
 */
#include "GuiTestMain.h"
#include "SaveGameBuilder.h"
#include "TextFit.h"

#include "matching/bkwSearch.h"
#include "savegame/bkwLoad.h"
#include "searchfile/bkwSearchFile.h"
#include "ui/bkwAbout.h"
#include "ui/bkwDialogs.h"
#include "ui/bkwFlatCtrls.h"
#include "ui/bkwMainForm.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace bkw::ui;

namespace {

// Compared letter for letter with what the window shows, so a change of wording in the program,
// spelling included, must be made here too. The first covers both a cancelled open dialog and a
// file that is not there.
const QString ProblemText = QStringLiteral("Some problem occured. Try again.");
const QString CompressedText = QStringLiteral("SaveGame MUST be uncompressed.");
const QString RefusalText =
    QStringLiteral("Invalid input value.  Use escape key to abandon changes");

// Nations 0 England (EU), 1 Brazil, 2 France (EU). Staff 1 is not a player; the others are
// players 0..3 with abilities 120, 50, 49, 51.
bkwtest::TSaveGameBuilder StandardSaveGame() {
    // Tests rely on the indexes that this order of calls gives, so new entries belong at the end,
    // and new players change AllPlayers as well. The abilities 49, 50 and 51 lie on both sides of
    // the limit 50 used in limitTextReachesTheParser, and no player is older than 31.
    bkwtest::TSaveGameBuilder game;
    game.AddNation("England", true);
    game.AddNation("Brazil");
    game.AddNation("France", true);
    game.AddPlayingStaff({.Age = 20, .Nation = 0},
                         {.Ability = 120, .Potential = 150, .RolesFitted = 1 << bkw::roGoalkeeper});
    // A player index of -1 marks staff without a player record; searches pass over it, which is
    // why index 1 is absent from AllPlayers.
    game.AddStaff({.Age = 30, .Nation = 1, .PlayerIndex = -1});
    game.AddPlayingStaff({.Age = 31, .Nation = 1, .SecondNation = 2, .FreeTransferMark = -1},
                         {.Ability = 50, .Potential = 60, .RolesFitted = 1 << bkw::roDefender});
    game.AddPlayingStaff({.Age = 17, .Nation = 2}, {.Ability = 49, .Potential = 170});
    game.AddPlayingStaff({.Age = 25, .Nation = 1, .FreeTransferMark = -1},
                         {.Ability = 51, .Potential = 90});
    return game;
}
// Staff indexes, not player indexes, in table order: the result expected when no criterion
// excludes anyone.
const QList<int> AllPlayers = {0, 2, 3, 4};

QString Describe(const TShownMessage& message) {
    // Indexed by the value of TMessageKind, so the names must keep the order of its enumerators.
    static const char* const kinds[] = {"information", "confirmation", "error"};
    return QStringLiteral("%1 [%2] %3")
        .arg(QLatin1String(kinds[static_cast<int>(message.Kind)]), message.Caption, message.Text);
}
// These three helpers build what Describe() returns for a message, with the caption expected for
// its kind: "Confirm" for questions and "BKW" otherwise. Information("None found") gives
// "information [BKW] None found".
QString Information(const QString& text) {
    return "information [BKW] " + text;
}
QString Question(const QString& text) {
    return "confirmation [Confirm] " + text;
}
QString Error(const QString& text) {
    return "error [BKW] " + text;
}

QString SavedText(const QString& name, qsizetype count) {
    // No blank separates the two sentences: for bkw-search and 4 the result is "Brackwell
    // bkw-search.pls saved.4 player(s) found."
    return QStringLiteral("Brackwell %1.pls saved.%2 player(s) found.").arg(name).arg(count);
}

// The control's caption or text as the user sees it.
QString ShownText(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    // With an input mask text() drops the blanks, while displayText() keeps them, so " 80" stays
    // three characters long.
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->displayText();
    if (const auto* list = qobject_cast<const QComboBox*>(widget))
        return list->currentText();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    // Matches no listed caption, so a control of another class fails the comparison instead of
    // passing as empty.
    return QStringLiteral("<no text>");
}

// The criteria that are switched on, by field name.
QString SwitchedOn(const bkw::TSearchCriteria& criteria) {
    // Names are added in a fixed order and joined by blanks, and nothing switched on gives an
    // empty text. Comparing the whole text thus shows flags that are on by mistake as well as
    // those that should be on.
    QStringList names;
    const auto add = [&names](bool on, const QString& name) {
        if (on)
            names << name;
    };
    add(criteria.UseAgeAbove, "UseAgeAbove");
    add(criteria.UseAgeBelow, "UseAgeBelow");
    add(criteria.FreeTransfer, "FreeTransfer");
    add(criteria.CheckNation, "CheckNation");
    add(criteria.AllowSecondNation, "AllowSecondNation");
    add(criteria.EUNation, "EUNation");
    add(criteria.UseAbility, "UseAbility");
    add(criteria.UsePotential, "UsePotential");
    for (std::size_t role = 0; role < criteria.Positions.size(); ++role)
        add(criteria.Positions[role], QStringLiteral("Positions[%1]").arg(role));
    return names.join(' ');
}

// The thresholds leave room for some smoothing of letter edges, but black, grey and white never
// count, because their red, green and blue are equal. The area must lie inside the image; right()
// and bottom() of a QRect are its last column and row, hence the <= in the loops.
int RedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.red() > 150 && colour.green() < 90 && colour.blue() < 90;
        }
    return count;
}

// Draws the whole widget into an image, so the count reflects its state at this moment, hover
// colour included.
int RedPixels(QWidget* widget) {
    return RedPixels(widget->grab().toImage(), widget->rect());
}

// Counts pixels with a lightness under 80 of 255, dark enough for a check mark but not for a light
// background.
int DarkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y).lightness() < 80;
    return count;
}

// Records the status panel's text each time it is painted.
class TPaintRecorder : public QObject {
public:
    explicit TPaintRecorder(QLabel* label) : FLabel(label) { label->installEventFilter(this); }
    QStringList Painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A text painted several times in a row is noted once, so Painted lists the changes of
        // text that reached the screen and not the number of paints. The empty text at the start
        // is left out. The filter returns false, so the label still paints itself.
        if (watched == FLabel && event->type() == QEvent::Paint && !FLabel->text().isEmpty() &&
            (Painted.isEmpty() || Painted.last() != FLabel->text()))
            Painted << FLabel->text();
        return false;
    }

private:
    QLabel* FLabel;
};

// Records the status text at the moment each posted QEvent::User arrives. PostOnPaintOf posts
// one when the status panel first paints the given text.
class TArrivalRecorder : public QObject {
public:
    explicit TArrivalRecorder(QLabel* status) : FStatus(status) {
        status->installEventFilter(this);
    }
    QStringList Arrivals; // the status text when each event arrived

    // Posted and not sent: the event waits in the queue, so the status text at its arrival shows
    // when the load let events through. Qt deletes the posted event.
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
            // Cleared before posting, so later paints of the same text post nothing more; clear()
            // makes the string null, which the condition above tests.
            FPostOnPaintOf.clear();
            Post();
        }
        return false;
    }

private:
    QLabel* FStatus;
    QString FPostOnPaintOf;
};

// Answers every real message box with Enter as soon as it is the active modal window, and
// records its text and whether the box and every line of its text lay on the screen. Only for
// the tests of the real boxes: the others preset answers instead.
class TBoxAnswerer : public QObject {
public:
    // A real box runs its own event loop inside the call that opened it, so the test cannot act
    // until the box is gone. The timer fires in that loop and looks for a visible QMessageBox as
    // the active modal window; other windows are left alone.
    TBoxAnswerer() {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            // Everything is recorded before the key is sent, because the key closes the box.
            Texts << box->text();
            const auto* shown = box->findChild<TMessageText*>();
            // The box must lie within the usable screen, and its text must have room for all
            // lines. Lines() leaves line breaks out, so a text that contains some would be
            // recorded as not fitting.
            OnScreen << (shown != nullptr &&
                         box->screen()->availableGeometry().contains(box->frameGeometry()) &&
                         shown->Lines().join(QString()) == box->text() &&
                         shown->height() >= shown->heightForWidth(shown->width()));
            QTest::keyClick(box, Qt::Key_Return);
        });
        FTimer.start(10);
    }
    QStringList Texts;
    QList<bool> OnScreen;

private:
    QTimer FTimer;
};

// One window over fresh tables, working in a temporary directory with a search directory.
struct TFixture {
    // Members are built from top to bottom and destroyed the other way round. The directory must
    // exist before WorkDir takes its path, and the tables before the window that is given them, so
    // that they also outlive it.
    bkwtest::TTempDir Dir;
    bkwtest::TCurrentDir WorkDir{Dir.Path()};
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;
    TMainForm Form{Nations, Staffs};

    TFixture() {
        // Saves go to this directory; writeErrorShowsTheErrorBox removes it to make a save fail.
        std::filesystem::create_directory(Dir / "search");
        // Must come before any command: a real open dialog or box would hold up the run until
        // someone answered it.
        Form.Dialogs().SetTestMode(true);
    }
};

// A row's name serves as data tag, as key for Child() and, for the controls that take the focus,
// as expected stop in the tab order. The rectangle is relative to MainPanel.
struct TControlSpec {
    const char* Name;
    const char* Text;
    bool Enabled;
    QRect Bounds;
};

// The filter area at start, in tab order; the two labels take no focus.
const TControlSpec StartControls[] = {
    {"chNation", "Check Nation", true, {15, 15, 97, 20}},
    {"edNation", "", false, {130, 15, 209, 21}},
    {"chSecondNation", "May be Second Nation", false, {130, 40, 169, 20}},
    {"chEU", "EU Nation", true, {15, 65, 81, 20}},
    {"chAge1", "age above", true, {400, 15, 81, 20}},
    {"edAge1", "10", false, {500, 15, 33, 21}},
    {"chAge2", "age below", true, {400, 40, 81, 20}},
    {"edAge2", "90", false, {500, 40, 33, 21}},
    {"chAbility", "Ability >=", true, {400, 90, 81, 20}},
    {"edAbility", "100", false, {500, 90, 46, 21}},
    {"chPotential", "Potential >=", true, {400, 120, 96, 17}},
    {"edPotential", "100", false, {500, 120, 46, 21}},
    {"fsCheckBox1", "Goalkeeper", true, {15, 160, 170, 20}},
    {"fsCheckBox2", "Sweeper", true, {15, 185, 170, 20}},
    {"fsCheckBox3", "Defender", true, {15, 210, 170, 20}},
    {"fsCheckBox4", "Defensive Midfielder", true, {15, 235, 170, 20}},
    {"fsCheckBox5", "Midfielder", true, {195, 160, 170, 20}},
    {"fsCheckBox6", "Attacking Midfielder", true, {195, 185, 170, 20}},
    {"fsCheckBox7", "Attacker", true, {195, 210, 170, 20}},
    {"fsCheckBox8", "Wing Back", true, {195, 235, 170, 20}},
    {"fsCheckBox9", "Right Side", true, {375, 160, 170, 20}},
    {"fsCheckBox10", "Left Side", true, {375, 185, 170, 20}},
    {"fsCheckBox11", "Central", true, {375, 210, 170, 20}},
    {"fsCheckBox12", "Free Role", true, {375, 235, 170, 20}},
    {"plsName", "bkw-search", true, {80, 265, 121, 21}},
    {"btGenerate", "Save As Player Search", true, {127, 290, 160, 20}},
    {"btReset", "Reset", true, {485, 290, 100, 20}},
    {"chFreeTransfer", "Free Transfer", true, {15, 90, 116, 20}},
    {"fsBitBtn1", "Save As ShortList", true, {302, 290, 160, 20}},
    {"fsLabel2", "File Name:", true, {15, 265, 65, 20}},
    {"fsLabel1", ".pls", true, {200, 265, 65, 20}},
};
// The table has 31 rows; the last two are the labels, so the first 29 are the stops. A new control
// that takes the focus belongs before the labels, at its place in the tab order, with this count
// raised.
constexpr int TabStops = 29;

} // namespace

class TMainFormTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowIsFixedAndCentred();
    void windowHasTheProgramIcon();
    void everyTextIsInASansFace_data();
    void everyTextIsInASansFace();
    void menuHasItsCommands();
    void controlsStartAsListed_data();
    void controlsStartAsListed();
    void tabWalksTheListedOrder();
    void everyCaptionFitsItsControl();
    void enterPressesOnlyTheFocusedButton_data();
    void enterPressesOnlyTheFocusedButton();
    void lookTurnsCaptionsRedUnderTheMouse_data();
    void lookTurnsCaptionsRedUnderTheMouse();
    void checkMarkKeepsItsColourUnderTheMouse_data();
    void checkMarkKeepsItsColourUnderTheMouse();
    void nationListIsFlat_data();
    void nationListIsFlat();

    void loadFillsTheWindow();
    void loadPaintsEachStageAtOnce();
    void loadLetsEventsThroughOnlyBeforeTheFirstStage();
    void loadOfEmptyNationTableSelectsNothing();
    void nationNamesShowInTheGamesCodePage();
    void refusedLoadChangesNothing_data();
    void refusedLoadChangesNothing();
    void damagedSaveGameShowsTheError_data();
    void damagedSaveGameShowsTheError();

    void nationAndEUSwitchEachOtherOff_data();
    void nationAndEUSwitchEachOtherOff();
    void limitFieldFollowsItsBox_data();
    void limitFieldFollowsItsBox();
    void resetClearsBoxesAndKeepsTexts_data();
    void resetClearsBoxesAndKeepsTexts();

    void criteriaFlagsComeFromTheirBoxes_data();
    void criteriaFlagsComeFromTheirBoxes();
    void criteriaTextsAfterLoad();
    void selectedNationIsTheShownEntry_data();
    void selectedNationIsTheShownEntry();
    void typedFirstLettersCompleteTheNation_data();
    void typedFirstLettersCompleteTheNation();
    void limitTextReachesTheParser_data();
    void limitTextReachesTheParser();

    void incompleteFieldKeepsTheFocus_data();
    void incompleteFieldKeepsTheFocus();
    void escapeRestoresTheTextOnEntry();
    void keyboardEntrySelectsTheWholeText_data();
    void keyboardEntrySelectsTheWholeText();
    void refusedKeyLeavesTheText_data();
    void refusedKeyLeavesTheText();
    void saveRefusesIncompleteFieldWithoutFocusChange();
    void refusalHoldsAfterTheBoxCloses_data();
    void refusalHoldsAfterTheBoxCloses();

    void saveWritesItsKind_data();
    void saveWritesItsKind();
    void noMatchWritesNothing();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void writeErrorShowsTheErrorBox();
    void longFileNameIsWholeInTheErrorBox();

    void aboutOpensTheAboutWindowModally();
    void aboutKeepsTheActivation();
    void exitClosesTheWindow();

private:
    TMainForm& Form() { return F->Form; }
    QStringList Messages();
    QStringList SearchFiles();
    std::filesystem::path WriteGame(const bkwtest::TSaveGameBuilder& game,
                                    const char* name = "game.sav");
    bool Load(const bkwtest::TSaveGameBuilder& game = StandardSaveGame());
    template <typename TWidget = QWidget> TWidget* Child(const QString& name);
    void Click(QWidget* widget);
    QString NationState();

    // Replaced for every test and data row, so no window, file or table carries over. Form() may
    // be called only while this holds a fixture.
    std::unique_ptr<TFixture> F;
};

void TMainFormTest::init() {
    F = std::make_unique<TFixture>();
    Form().show();
    // A widget gets the keyboard focus only in the active window, so the focus checks need the
    // activation to be complete before a test begins.
    Form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Form()));
}

void TMainFormTest::cleanup() {
    F.reset();
}

QStringList TMainFormTest::Messages() {
    // Covers everything recorded since the last ClearShown(); Load() clears, so after it a test
    // sees only its own messages.
    QStringList result;
    for (const TShownMessage& message : Form().Dialogs().Shown())
        result << Describe(message);
    return result;
}

QStringList TMainFormTest::SearchFiles() {
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(F->Dir / "search"))
        names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    return names;
}

std::filesystem::path TMainFormTest::WriteGame(const bkwtest::TSaveGameBuilder& game,
                                               const char* name) {
    const std::filesystem::path path = F->Dir / name;
    game.Write(path);
    return path;
}

bool TMainFormTest::Load(const bkwtest::TSaveGameBuilder& game) {
    // The preset name answers the open dialog, so it must be set before the command is triggered.
    Form().Dialogs().SetNextOpenFileName(QString::fromStdString(WriteGame(game).string()));
    Form().LoadItem->trigger();
    // Success means both the filter panel shown and no message recorded. The messages are cleared
    // in either case, so a failed load is seen only through the result, which callers must check.
    const bool loaded = Form().MainPanel->isVisible() && Form().Dialogs().Shown().empty();
    Form().Dialogs().ClearShown();
    return loaded;
}

// Finds the control at any depth by object name and class. qFatal ends the whole run when there is
// none, so callers need no null check.
template <typename TWidget> TWidget* TMainFormTest::Child(const QString& name) {
    auto* widget = Form().findChild<TWidget*>(name);
    if (widget == nullptr)
        qFatal("the main window has no %s", qPrintable(name));
    return widget;
}

// A press in the middle of the control; a check box takes it even beyond its caption.
void TMainFormTest::Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

QString TMainFormTest::NationState() {
    // Gives "on" or "off", with ",disabled" added for a box that cannot be clicked, so a mark that
    // survives on a disabled box is visible in the result as "on,disabled".
    const auto state = [](const QAbstractButton* box) {
        return QString(box->isChecked() ? "on" : "off") + (box->isEnabled() ? "" : ",disabled");
    };
    return QStringLiteral("chNation=%1 chEU=%2 chSecondNation=%3 edNation=%4")
        .arg(state(Form().chNation), state(Form().chEU), state(Form().chSecondNation),
             Form().edNation->isEnabled() ? "enabled" : "disabled");
}

void TMainFormTest::windowIsFixedAndCentred() {
    QCOMPARE(Form().windowTitle(), QStringLiteral("Brackwell Generator (CM 00/01 version)"));
    QCOMPARE(Form().minimumSize(), Form().maximumSize());
    QCOMPARE(Form().width(), 589);
    // The 335 pixels under the menu bar are the 316 of the panel and the 19 of the status bar,
    // which the rectangles below check again. The menu bar's height depends on font and style, so
    // it is subtracted rather than fixed.
    QCOMPARE(Form().height() - Form().deMainMenu->height(), 335);
    const Qt::WindowFlags flags = Form().windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Centred up to the window frame's few pixels.
    const QPoint offCentre =
        Form().geometry().center() - Form().screen()->availableGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
    QCOMPARE(QFontInfo(Form().font()).pointSize(), 8);

    QVERIFY(!Form().MainPanel->isVisible());
    QCOMPARE(Form().MainStatusBar->geometry(),
             QRect(0, Form().deMainMenu->height() + 316, 589, 19));
    auto* panel = Child<QLabel>("StatusPanel");
    QCOMPARE(panel->parentWidget(), Form().MainStatusBar);
    QCOMPARE(panel->width(), 200);
    QCOMPARE(panel->text(), QString());

    // Loading makes the panel visible; only then is its place under the menu compared.
    QVERIFY(Load());
    QCOMPARE(Form().MainPanel->geometry(), QRect(0, Form().deMainMenu->height(), 589, 316));
}

// The icon drawn from the About window's logo, in the sizes of its file; on Windows on the window
// frame and the taskbar too.
void TMainFormTest::windowHasTheProgramIcon() {
    const QList<QSize> sizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}};
    // Whole lists are compared, so a size added to the icon fails as well as one left out.
    QCOMPARE(Form().windowIcon().availableSizes(), sizes);
    QCOMPARE(Form().windowIcon().pixmap(32).toImage(),
             TApplication::ProgramIcon().pixmap(32).toImage());
#ifdef _WIN32
    const auto window = reinterpret_cast<HWND>(Form().winId());
    // A window without an icon of its own answers with zero.
    QVERIFY(SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0);
    QVERIFY(SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0);
#endif
}

void TMainFormTest::everyTextIsInASansFace_data() {
    QTest::addColumn<QString>("part");
    // Each name must also be a key in the list of the test itself; an unknown one finds no widget
    // and fails there.
    for (const char* part :
         {"window", "check box", "limit field", "file name", "status bar", "nation field",
          "nation field's text", "nation list", "menu bar", "menu", "message box", "message text"})
        QTest::newRow(part) << QString(part);
}

// The window's font is Verdana. Where a system lacks it, or names a dialog font it lacks (Wine
// without its own fonts), every text still shows in a sans face, never in the serif one that
// the system would pick.
void TMainFormTest::everyTextIsInASansFace() {
    QFETCH(QString, part);
    QVERIFY(Load());
    // Kept for the whole test, since the last two parts point into it.
    const std::unique_ptr<QMessageBox> box =
        TDialogs::NewMessageBox(TMessageKind::Information, "BKW", "None found", &Form());
    const std::vector<std::pair<QString, QWidget*>> parts = {
        {"window", &Form()},
        {"check box", Form().chEU},
        {"limit field", Form().edAbility},
        {"file name", Form().plsName},
        {"status bar", Form().StatusPanel},
        {"nation field", Form().edNation},
        {"nation field's text", Form().edNation->lineEdit()},
        {"nation list", Form().edNation->view()},
        {"menu bar", Form().deMainMenu},
        {"menu", Form().FileItem},
        {"message box", box.get()},
        {"message text", box->findChild<TMessageText*>()},
    };
    QWidget* widget = nullptr;
    for (const auto& [name, candidate] : parts)
        if (name == part)
            widget = candidate;
    QVERIFY(widget != nullptr);
    // Fonts from the style and the parent settle when a widget is polished, normally at its first
    // show. The menu and the box are not shown here, so this is done by hand.
    widget->ensurePolished();
    // QFontInfo names the family the system really uses, while font() only returns the one asked
    // for.
    const QString family = QFontInfo(widget->font()).family();
    QVERIFY2(FlatFont().families().contains(family),
             qPrintable(widget->font().families().join(", ") + " gives " + family));
}

void TMainFormTest::menuHasItsCommands() {
    auto* menu = Child<QMenuBar>("deMainMenu");
    auto* file = Child<QMenu>("FileItem");
    auto* load = Form().findChild<QAction*>("LoadItem");
    auto* exit = Form().findChild<QAction*>("ExitItem");
    auto* about = Form().findChild<QAction*>("AboutItem");
    QVERIFY(load && exit && about);
    // Comparing whole lists fixes both the order and the number of entries: the menu bar holds
    // File and then About, which is a command of its own and not a menu.
    QCOMPARE(menu->actions(), QList<QAction*>({file->menuAction(), about}));
    QCOMPARE(file->title(), QStringLiteral("File"));
    QCOMPARE(file->actions(), QList<QAction*>({load, exit}));
    QCOMPARE(load->text(), QStringLiteral("Load SaveGame"));
    QCOMPARE(exit->text(), QStringLiteral("Exit"));
    QCOMPARE(about->text(), QStringLiteral("About"));
    QVERIFY(load->isEnabled());
}

void TMainFormTest::controlsStartAsListed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QRect>("bounds");
    for (const TControlSpec& control : StartControls)
        QTest::newRow(control.Name) << QString(control.Text) << control.Enabled << control.Bounds;
}

void TMainFormTest::controlsStartAsListed() {
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QRect, bounds);
    // No savegame is loaded here, so the panel is hidden and the nation list empty; geometry, text
    // and enabled state can be read all the same.
    auto* control = Child(QTest::currentDataTag());
    QCOMPARE(control->parentWidget(), Form().MainPanel);
    QCOMPARE(ShownText(control), text);
    QCOMPARE(control->isEnabled(), enabled);
    QCOMPARE(control->geometry(), bounds);
    if (auto* box = qobject_cast<QCheckBox*>(control))
        QVERIFY(!box->isChecked());
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        QCOMPARE(list->count(), 0);
        QVERIFY(list->isEditable());
    }
}

void TMainFormTest::tabWalksTheListedOrder() {
    QVERIFY(Load());
    // Tab passes over disabled controls. Check Nation enables the list and its second-nation box,
    // and the four limit boxes enable their fields, so all 29 stops can be reached.
    for (QCheckBox* box :
         {Form().chNation, Form().chAge1, Form().chAge2, Form().chAbility, Form().chPotential})
        box->setChecked(true);
    QStringList expected;
    for (int i = 0; i < TabStops; ++i)
        expected << StartControls[i].Name;

    Form().chNation->setFocus();
    QStringList forward = {QApplication::focusWidget()->objectName()};
    // 28 steps, because the first stop has the focus already. The way back starts at the last stop
    // and puts each name in front, so both lists can be compared with the same order.
    for (int i = 1; i < TabStops; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(forward, expected);

    QStringList backward = {QApplication::focusWidget()->objectName()};
    for (int i = 1; i < TabStops; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(backward, expected);
    QCOMPARE(Messages(), QStringList());
}

void TMainFormTest::everyCaptionFitsItsControl() {
    QVERIFY(Load());
    Form().show();
    QStringList overflows;
    // The status panel is one label with changing text, so each text it shows during a load is
    // measured in turn. The other captions are measured four times, hence the removal of
    // duplicates.
    for (const char* status :
         {"Loading Nations...", "Loading Staff...", "Initializing...", "Savegame Loaded."}) {
        Form().StatusPanel->setText(QLatin1String(status));
        overflows << bkwtest::CaptionsThatDoNotFit(Form());
    }
    overflows.removeDuplicates();
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join('\n')));
}

void TMainFormTest::enterPressesOnlyTheFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // empty: no button
    const int enter = Qt::Key_Enter;      // the keypad's
    QTest::newRow("Return on player search") << "btGenerate" << int(Qt::Key_Return) << "btGenerate";
    QTest::newRow("Enter on player search") << "btGenerate" << enter << "btGenerate";
    QTest::newRow("Return on shortlist") << "fsBitBtn1" << int(Qt::Key_Return) << "fsBitBtn1";
    QTest::newRow("Enter on shortlist") << "fsBitBtn1" << enter << "fsBitBtn1";
    QTest::newRow("Return on reset") << "btReset" << int(Qt::Key_Return) << "btReset";
    QTest::newRow("Space on reset") << "btReset" << int(Qt::Key_Space) << "btReset";
    QTest::newRow("Return in the file name") << "plsName" << int(Qt::Key_Return) << "";
    QTest::newRow("Enter in the file name") << "plsName" << enter << "";
    QTest::newRow("Return in a limit field") << "edAge1" << int(Qt::Key_Return) << "";
    QTest::newRow("Return in the nation list") << "edNation" << int(Qt::Key_Return) << "";
    QTest::newRow("Return on a check box") << "chFreeTransfer" << int(Qt::Key_Return) << "";
}

void TMainFormTest::enterPressesOnlyTheFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QVERIFY(Load());
    Click(Form().chAge1);   // Reset would clear it
    Click(Form().chNation); // the nation list takes the focus
    QList<QPushButton*> buttons = {Form().btGenerate, Form().fsBitBtn1, Form().btReset};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // The spies stand in the same order as the buttons, so an index found in one names the button
    // in the other.
    for (QPushButton* button : buttons)
        spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));

    QWidget* control = Child(focus);
    control->setFocus();
    // setFocus() on a control with a focus proxy gives the focus to the proxy, so that is the
    // widget expected.
    QCOMPARE(QApplication::focusWidget(), control->focusProxy() ? control->focusProxy() : control);
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);

    QStringList clicked;
    for (std::size_t i = 0; i < spies.size(); ++i)
        if (!spies[i]->isEmpty())
            clicked << buttons[int(i)]->objectName();
    QCOMPARE(clicked, pressed.isEmpty() ? QStringList() : QStringList({pressed}));
    // The effects are checked beside the signals: a file appears only after one of the two save
    // buttons, and only Reset clears the mark set on chAge1.
    QCOMPARE(SearchFiles(), pressed == "btGenerate" || pressed == "fsBitBtn1"
                                ? QStringList({"bkw-search.pls"})
                                : QStringList());
    QCOMPARE(Form().chAge1->isChecked(), pressed != "btReset");
    QVERIFY(!Form().chFreeTransfer->isChecked());
}

void TMainFormTest::lookTurnsCaptionsRedUnderTheMouse_data() {
    // The tag names the control. The two check boxes and the two labels change colour under the
    // mouse; the button and the file name field do not.
    QTest::addColumn<bool>("turnsRed");
    QTest::newRow("chNation") << true;
    QTest::newRow("fsCheckBox12") << true;
    QTest::newRow("fsLabel2") << true;
    QTest::newRow("fsLabel1") << true;
    QTest::newRow("btGenerate") << false;
    QTest::newRow("plsName") << false;
}

void TMainFormTest::lookTurnsCaptionsRedUnderTheMouse() {
    QFETCH(bool, turnsRed);
    QVERIFY(Load());
    QWidget* control = Child(QTest::currentDataTag());
    // An empty spot near the panel's upper right corner, so that the control starts without the
    // mouse over it and the count of zero is meaningful.
    QTest::mouseMove(Form().MainPanel, QPoint(580, 5));
    QTRY_VERIFY(!control->underMouse());
    QCOMPARE(RedPixels(control), 0);
    QTest::mouseMove(control);
    QTRY_VERIFY(control->underMouse());
    QCOMPARE(RedPixels(control) > 0, turnsRed);
}

void TMainFormTest::checkMarkKeepsItsColourUnderTheMouse_data() {
    QTest::addColumn<bool>("checked");
    QTest::newRow("chNation") << true;
    QTest::newRow("chAge1") << true;
    QTest::newRow("fsCheckBox12") << true;
    QTest::newRow("chFreeTransfer") << false;
}

void TMainFormTest::checkMarkKeepsItsColourUnderTheMouse() {
    QFETCH(bool, checked);
    QVERIFY(Load());
    auto* box = Child<QCheckBox>(QTest::currentDataTag());
    box->setChecked(checked);
    // Describes the box to its style much as the box does when it paints itself, so that the style
    // can tell where the indicator and the caption lie.
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    option.state |= checked ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    // The counts below are only meaningful if the two areas are apart.
    QVERIFY(!indicator.isEmpty() && !caption.isEmpty() && !indicator.intersects(caption));

    QTest::mouseMove(box);
    QTRY_VERIFY(box->underMouse());
    const QImage image = box->grab().toImage();
    // The red caption proves that the hover look is in effect; the indicator must then show no red
    // at all.
    QVERIFY(RedPixels(image, caption) > 0);
    QCOMPARE(RedPixels(image, indicator), 0);
    if (checked)
        QVERIFY(DarkPixels(image, indicator) > 0); // the check mark is drawn
}

void TMainFormTest::nationListIsFlat_data() {
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

// One plain border around the list, and a drop-down button with a plain face: no bevel lines.
void TMainFormTest::nationListIsFlat() {
    QFETCH(bool, enabled);
    QVERIFY(Load());
    // Checking the box is what enables the list; without it the list keeps its disabled look.
    if (enabled)
        Click(Form().chNation);
    QComboBox* list = Form().edNation;
    QCOMPARE(list->isEnabled(), enabled);
    QStyleOptionComboBox option;
    // Set to match the list, editable and framed, because the style places the drop-down button by
    // these values.
    option.initFrom(list);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect button =
        list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
    const QImage image = list->grab().toImage();
    QVERIFY(!button.isEmpty() && image.rect().contains(button));

    // Collects the distinct colours of the points. A bevel has lighter and darker edges and would
    // give two or more, so a size of one means a plain line.
    const auto colours = [&image](const QList<QPoint>& points) {
        QSet<QRgb> found;
        for (const QPoint& point : points)
            found.insert(image.pixel(point));
        return found;
    };
    QList<QPoint> border, face;
    for (int x = 0; x < image.width(); ++x)
        border << QPoint(x, 0) << QPoint(x, image.height() - 1);
    for (int y = 0; y < image.height(); ++y)
        border << QPoint(0, y) << QPoint(image.width() - 1, y);
    // The face is sampled along its four sides, leaving out the button's leftmost column, so a
    // separating line there does not count as part of the face.
    for (int x = button.left() + 1; x <= button.right(); ++x)
        face << QPoint(x, button.top()) << QPoint(x, button.bottom());
    for (int y = button.top(); y <= button.bottom(); ++y)
        face << QPoint(button.right(), y) << QPoint(button.left() + 1, y);
    QCOMPARE(colours(border).size(), 1);
    QCOMPARE(colours(face).size(), 1);

    const QRgb faceColour = image.pixel(face.front());
    int arrow = 0; // drawn in the text's colour, greyed when disabled
    // Counts pixels that differ from the face. The exact shape and colour are left open; some must
    // differ, or no arrow was drawn.
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left() + 1; x <= button.right(); ++x)
            arrow += image.pixel(x, y) != faceColour;
    QVERIFY(arrow > 0);
}

void TMainFormTest::loadFillsTheWindow() {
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
    // All five staff entries are kept, the one who is not a player included.
    QCOMPARE(F->Staffs.StaffItems.size(), std::size_t(5));

    // In test mode the request is recorded, so the filter and the starting directory can be
    // checked without a dialog on the screen.
    QCOMPARE(Form().Dialogs().OpenRequests().size(), std::size_t(1));
    const TOpenDialog& request = Form().Dialogs().OpenRequests().front();
    QCOMPARE(request.Filter, QStringLiteral("cm 00/01 savegame (*.sav)"));
    QCOMPARE(request.InitialDir, QStringLiteral("."));
}

void TMainFormTest::loadPaintsEachStageAtOnce() {
    TPaintRecorder recorder(Form().StatusPanel);
    Form().Dialogs().SetNextOpenFileName(
        QString::fromStdString(WriteGame(StandardSaveGame()).string()));
    Form().LoadItem->trigger();
    // Read right after trigger() returns, before the event loop runs again: the three stages were
    // painted during the load itself. The final text is painted only once the loop runs, which
    // QTRY_COMPARE allows.
    QCOMPARE(recorder.Painted,
             QStringList({"Loading Nations...", "Loading Staff...", "Initializing..."}));
    QTRY_COMPARE(recorder.Painted.last(), QStringLiteral("Savegame Loaded."));
}

// Pending events run once, before the first status text; an event posted while the load paints
// a stage waits until the load is over.
void TMainFormTest::loadLetsEventsThroughOnlyBeforeTheFirstStage() {
    TArrivalRecorder arrivals(Form().StatusPanel);
    // Two filters watch one label; both return false, so each sees the paints and the label still
    // draws.
    TPaintRecorder recorder(Form().StatusPanel);
    arrivals.Post(); // pending when the load starts
    arrivals.PostOnPaintOf(QStringLiteral("Loading Nations..."));
    Form().Dialogs().SetNextOpenFileName(
        QString::fromStdString(WriteGame(StandardSaveGame()).string()));
    Form().LoadItem->trigger();
    QCOMPARE(recorder.Painted,
             QStringList({"Loading Nations...", "Loading Staff...", "Initializing..."}));
    // The early event met a status panel that was still empty. The second was posted at the first
    // paint of "Loading Nations..." and has not arrived although the load is over; it comes only
    // when the loop below runs, and then finds the final text.
    QCOMPARE(arrivals.Arrivals, QStringList({QString()}));
    QTRY_COMPARE(arrivals.Arrivals, QStringList({QString(), QStringLiteral("Savegame Loaded.")}));
}

void TMainFormTest::loadOfEmptyNationTableSelectsNothing() {
    bkwtest::TSaveGameBuilder game;
    game.AddPlayingStaff({.Nation = -1}, {});
    QVERIFY(Load(game));
    // No entry means no selection, and -1 must come back instead of an index into the empty table.
    QCOMPARE(Form().edNation->count(), 0);
    QCOMPARE(Form().SelectedNation(), -1);
    QCOMPARE(Form().StatusPanel->text(), QStringLiteral("Savegame Loaded."));
}

// The list shows the names as the game does; its entries still stand for the table positions,
// and the bytes in the table stay as read.
void TMainFormTest::nationNamesShowInTheGamesCodePage() {
    // In Windows-1252 the bytes 8A, 9A, 80 and 8C are Š, š, € and Œ. Each escape is followed by a
    // character that is no hexadecimal digit, or by the end of the literal, so it stops after two
    // digits.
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
    // Compared as bytes: decoding is for display only and must not change the table.
    QCOMPARE(F->Nations.Items.at(1).Name(), sibenik);

    Click(Form().chNation);
    // The entry is chosen once by position and once by its decoded text; both must lead back to
    // position 1, although the table holds other bytes.
    Form().edNation->setCurrentIndex(1);
    QCOMPARE(Form().SelectedNation(), 1);
    Form().edNation->setEditText(shown);
    QCOMPARE(Form().SelectedNation(), 1);
    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Information(SavedText("bkw-search", 2))}));
    // Staff 1 and 3 were given nation 1, so the search compares positions and finds both.
    QCOMPARE(QList<int>(Form().FoundStaff.begin(), Form().FoundStaff.end()), QList<int>({1, 3}));
}

void TMainFormTest::refusedLoadChangesNothing_data() {
    QTest::addColumn<QString>("answer"); // "cancel", "missing" or "compressed"
    QTest::addColumn<QString>("message");
    QTest::newRow("dialog cancelled") << "cancel" << ProblemText;
    QTest::newRow("no such file") << "missing" << ProblemText;
    QTest::newRow("compressed savegame") << "compressed" << CompressedText;
}

void TMainFormTest::refusedLoadChangesNothing() {
    QFETCH(QString, answer);
    QFETCH(QString, message);
    bkwtest::TSaveGameBuilder compressed = StandardSaveGame();
    // A format word of 2 makes the loader refuse the file as compressed.
    compressed.FormatWord = 2;
    // An empty name is what the dialog gives when it is cancelled.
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
    // The refusal must come before anything is written to the tables or the window, and a good
    // savegame must still load afterwards in the same window.
    QVERIFY(F->Nations.Items.empty() && F->Staffs.StaffItems.empty());

    Form().Dialogs().ClearShown();
    QVERIFY(Load());
}

void TMainFormTest::damagedSaveGameShowsTheError_data() {
    QTest::addColumn<int>("damage");
    // The status text left behind: the stage in which reading failed, or nothing when the file
    // ends before the first stage.
    QTest::addColumn<QString>("lastStage");
    QTest::newRow("shorter than the format word") << 0 << QString();
    QTest::newRow("nation table past the end") << 1 << "Loading Nations...";
    QTest::newRow("player table cut short") << 2 << "Loading Staff...";
}

void TMainFormTest::damagedSaveGameShowsTheError() {
    QFETCH(int, damage);
    QFETCH(QString, lastStage);
    bkwtest::TSaveGameBuilder game = StandardSaveGame();
    // Three places of failure: a file of two bytes, too short for the format word; a nation table
    // whose stated size runs past the end of the file; and a file that lacks its last ten bytes.
    if (damage == 0)
        game.TruncateTo = 2;
    if (damage == 1)
        game.NationEntry.DataSize = 1'000'000;
    if (damage == 2)
        game.TruncateTo = game.Bytes().size() - 10;
    const std::filesystem::path path = WriteGame(game, "damaged.sav");

    QString errorText;
    // The same file is read directly, into tables of its own, to learn the message that the window
    // should show. If nothing is thrown the text stays empty and the check after it fails, so a
    // damaged file that loads cannot pass.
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

    // After a damaged file, unlike a refused one, some stages may have run; a new load must still
    // succeed on the same tables.
    Form().Dialogs().ClearShown();
    QVERIFY(Load());
}

void TMainFormTest::nationAndEUSwitchEachOtherOff_data() {
    QTest::addColumn<QStringList>("clicks");
    // Written as NationState() gives it. The rows with chSecondNation show that its mark is kept
    // while the box is disabled and is there again when Check Nation comes back.
    QTest::addColumn<QString>("state");
    QTest::newRow("nation on") << QStringList{"chNation"}
                               << "chNation=on chEU=off chSecondNation=off edNation=enabled";
    QTest::newRow("nation on and off")
        << QStringList{"chNation", "chNation"}
        << "chNation=off chEU=off chSecondNation=off,disabled edNation=disabled";
    QTest::newRow("EU after nation")
        << QStringList{"chNation", "chEU"}
        << "chNation=off chEU=on chSecondNation=off,disabled edNation=disabled";
    QTest::newRow("nation after EU") << QStringList{"chEU", "chNation"}
                                     << "chNation=on chEU=off chSecondNation=off edNation=enabled";
    QTest::newRow("EU on and off")
        << QStringList{"chEU", "chEU"}
        << "chNation=off chEU=off chSecondNation=off,disabled edNation=disabled";
    QTest::newRow("second nation kept through EU")
        << QStringList{"chNation", "chSecondNation", "chEU"}
        << "chNation=off chEU=on chSecondNation=on,disabled edNation=disabled";
    QTest::newRow("second nation kept through nation off")
        << QStringList{"chNation", "chSecondNation", "chNation"}
        << "chNation=off chEU=off chSecondNation=on,disabled edNation=disabled";
    QTest::newRow("second nation back with nation")
        << QStringList{"chNation", "chSecondNation", "chEU", "chNation"}
        << "chNation=on chEU=off chSecondNation=on edNation=enabled";
}

void TMainFormTest::nationAndEUSwitchEachOtherOff() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, state);
    QVERIFY(Load());
    for (const QString& name : clicks)
        Click(Child(name));
    QCOMPARE(NationState(), state);
    // The criteria take the marks as they are: in the row "second nation kept through EU"
    // AllowSecondNation is true although its box is disabled.
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    QCOMPARE(criteria.CheckNation, Form().chNation->isChecked());
    QCOMPARE(criteria.EUNation, Form().chEU->isChecked());
    QCOMPARE(criteria.AllowSecondNation, Form().chSecondNation->isChecked());
    QCOMPARE(Messages(), QStringList());
}

void TMainFormTest::limitFieldFollowsItsBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::newRow("age above") << "chAge1"
                               << "edAge1";
    QTest::newRow("age below") << "chAge2"
                               << "edAge2";
    QTest::newRow("ability") << "chAbility"
                             << "edAbility";
    QTest::newRow("potential") << "chPotential"
                               << "edPotential";
}

void TMainFormTest::limitFieldFollowsItsBox() {
    QFETCH(QString, box);
    QFETCH(QString, field);
    QVERIFY(Load());
    auto* check = Child<QCheckBox>(box);
    auto* edit = Child<TfsMaskEdit>(field);
    const QString text = edit->displayText();
    // Looks at all four fields, so a box that enabled a neighbour's field as well would be
    // noticed.
    const auto enabledLimitFields = [this] {
        QStringList names;
        for (const QWidget* limitField :
             {Form().edAge1, Form().edAge2, Form().edAbility, Form().edPotential})
            if (limitField->isEnabled())
                names << limitField->objectName();
        return names;
    };
    Click(check);
    QVERIFY(check->isChecked());
    QCOMPARE(enabledLimitFields(), QStringList({field}));
    Click(check);
    QVERIFY(!check->isChecked());
    QCOMPARE(enabledLimitFields(), QStringList());
    // Switching the limit off only disables the field; its text stays for the next time.
    QCOMPARE(edit->displayText(), text);
}

void TMainFormTest::resetClearsBoxesAndKeepsTexts_data() {
    QTest::addColumn<QStringList>("clicks");
    QStringList roles;
    // Box names count from 1 to RoleCount, unlike the positions in the criteria, which count from
    // 0.
    for (std::size_t role = 1; role <= bkw::RoleCount; ++role)
        roles << QStringLiteral("fsCheckBox%1").arg(role);
    QTest::newRow("nation, second nation, limits, free transfer, roles")
        << QStringList({"chNation", "chSecondNation", "chAge1", "chAge2", "chAbility",
                        "chPotential", "chFreeTransfer"}) +
               roles;
    QTest::newRow("EU, free transfer, roles") << QStringList({"chEU", "chFreeTransfer"}) + roles;
    QTest::newRow("EU after nation, second nation kept")
        << QStringList({"chNation", "chSecondNation", "chEU", "chAge2", "chPotential"});
}

void TMainFormTest::resetClearsBoxesAndKeepsTexts() {
    QFETCH(QStringList, clicks);
    QVERIFY(Load());
    for (const QString& name : clicks)
        Click(Child(name));
    // Confirms that the clicks took effect, so that Reset has something to clear. Where EU was
    // clicked after Check Nation, the latter is already off and is passed over.
    for (const QString& name : clicks)
        if (name != "chNation" || !clicks.contains("chEU")) // EU switches Check Nation off
            QVERIFY2(Child<QCheckBox>(name)->isChecked(), qPrintable(name));
    // These four values differ from those at the start, so a Reset that restored the start values
    // would be caught.
    Form().edAge1->setText("15");
    Form().edPotential->setText(" 80");
    Form().edNation->setCurrentIndex(2);
    Form().plsName->setText("mine");

    Click(Form().btReset);
    for (const QCheckBox* box : Form().MainPanel->findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(SwitchedOn(Form().BuildCriteria()), QString());
    for (const QWidget* control :
         {static_cast<QWidget*>(Form().edNation), static_cast<QWidget*>(Form().chSecondNation),
          static_cast<QWidget*>(Form().edAge1), static_cast<QWidget*>(Form().edAge2),
          static_cast<QWidget*>(Form().edAbility), static_cast<QWidget*>(Form().edPotential)})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    QCOMPARE(Form().edAge1->displayText(), QStringLiteral("15"));
    QCOMPARE(Form().edAge2->displayText(), QStringLiteral("90"));
    QCOMPARE(Form().edPotential->displayText(), QStringLiteral(" 80"));
    QCOMPARE(Form().SelectedNation(), 2);
    QCOMPARE(Form().plsName->text(), QStringLiteral("mine"));

    Click(Form().chAge1);
    QVERIFY(Form().edAge1->isEnabled());
    // The kept text counts again as soon as the limit is switched on.
    QCOMPARE(Form().BuildCriteria().AgeAboveText, std::string("15"));
}

void TMainFormTest::criteriaFlagsComeFromTheirBoxes_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("switchedOn");
    QTest::newRow("nothing") << QString() << QString();
    QTest::newRow("chAge1") << "chAge1"
                            << "UseAgeAbove";
    QTest::newRow("chAge2") << "chAge2"
                            << "UseAgeBelow";
    QTest::newRow("chFreeTransfer") << "chFreeTransfer"
                                    << "FreeTransfer";
    QTest::newRow("chNation") << "chNation"
                              << "CheckNation";
    // The box is disabled at this point, yet its mark must reach the criteria.
    QTest::newRow("chSecondNation disabled") << "chSecondNation"
                                             << "AllowSecondNation";
    QTest::newRow("chEU") << "chEU"
                          << "EUNation";
    QTest::newRow("chAbility") << "chAbility"
                               << "UseAbility";
    QTest::newRow("chPotential") << "chPotential"
                                 << "UsePotential";
    for (std::size_t role = 0; role < bkw::RoleCount; ++role) {
        // Box fsCheckBox1 sets Positions[0], fsCheckBox2 sets Positions[1], and so on.
        const QString box = QStringLiteral("fsCheckBox%1").arg(role + 1);
        QTest::newRow(qPrintable(box)) << box << QStringLiteral("Positions[%1]").arg(role);
    }
}

void TMainFormTest::criteriaFlagsComeFromTheirBoxes() {
    QFETCH(QString, box);
    QFETCH(QString, switchedOn);
    QVERIFY(Load());
    // Set by code and not by a click, since a disabled box such as chSecondNation takes no clicks.
    if (!box.isEmpty())
        Child<QCheckBox>(box)->setChecked(true);
    // The whole list is compared, so a box that also switched on another flag would fail.
    QCOMPARE(SwitchedOn(Form().BuildCriteria()), switchedOn);
}

void TMainFormTest::criteriaTextsAfterLoad() {
    QVERIFY(Load());
    // The texts are copied even though no limit is switched on. The nation is 0 because the first
    // entry is selected after a load.
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    QCOMPARE(criteria.AgeAboveText, std::string("10"));
    QCOMPARE(criteria.AgeBelowText, std::string("90"));
    QCOMPARE(criteria.AbilityText, std::string("100"));
    QCOMPARE(criteria.PotentialText, std::string("100"));
    QCOMPARE(criteria.SelectedNation, 0);
}

void TMainFormTest::selectedNationIsTheShownEntry_data() {
    QTest::addColumn<int>("pick");     // an entry to select, or -1 to type `text`
    QTest::addColumn<QString>("text"); // typed when `pick` is -1; null: leave as loaded
    QTest::addColumn<int>("selected");
    QTest::newRow("as loaded") << -1 << QString() << 0;
    QTest::newRow("entry picked") << 2 << QString() << 2;
    // A typed name counts only when it equals an entry in full and in case; otherwise the result
    // is -1.
    QTest::newRow("name typed") << -1 << "Brazil" << 1;
    QTest::newRow("name in other case") << -1 << "brazil" << -1;
    QTest::newRow("part of a name") << -1 << "Braz" << -1;
    QTest::newRow("empty text") << -1 << "" << -1;
}

void TMainFormTest::selectedNationIsTheShownEntry() {
    QFETCH(int, pick);
    QFETCH(QString, text);
    QFETCH(int, selected);
    QVERIFY(Load());
    Click(Form().chNation);
    if (pick >= 0)
        Form().edNation->setCurrentIndex(pick);
    else if (!text.isNull())
        Form().edNation->setEditText(text);
    QCOMPARE(Form().BuildCriteria().SelectedNation, selected);
    Form().edNation->setFocus();
    // In an editable list Return may add the typed text as a new entry; here that would offer a
    // name that has no place in the nation table.
    QTest::keyClick(Form().edNation, Qt::Key_Return);
    QCOMPARE(Form().edNation->count(), 3); // the list takes no typed entries
}

void TMainFormTest::typedFirstLettersCompleteTheNation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // after Tab leaves the list
    QTest::addColumn<int>("selected");
    QTest::newRow("first letters") << "Bra"
                                   << "Brazil" << 1;
    QTest::newRow("one letter") << "F"
                                << "France" << 2;
    QTest::newRow("first letters in small letters") << "fra"
                                                    << "France" << 2;
    QTest::newRow("no nation begins so") << "Xy"
                                         << "Xy" << -1;
}

// The list completes a nation from its first letters, as the README tells players.
void TMainFormTest::typedFirstLettersCompleteTheNation() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, selected);
    QVERIFY(Load());
    Click(Form().chNation);
    QLineEdit* text = Form().edNation->lineEdit();
    text->setFocus();
    // The text of the loaded nation is selected first, so that the typed letters replace it.
    text->selectAll();
    QTest::keyClicks(text, typed);
    // Leaving the field accepts the completion. "fra" becomes "France", capital included, and so
    // matches its entry exactly; "Xy" begins no nation and stays as typed, with -1 as the
    // selection.
    QTest::keyClick(text, Qt::Key_Tab);
    QCOMPARE(Form().edNation->currentText(), shown);
    QCOMPARE(Form().SelectedNation(), selected);
}

void TMainFormTest::limitTextReachesTheParser_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("parsed");
    QTest::addColumn<QList<int>>("found");
    // The limit is inclusive: 50 finds the abilities 120, 50 and 51, which are staff 0, 2 and 4,
    // and leaves out 49.
    QTest::newRow("leading blank") << " 50" << 50 << QList<int>{0, 2, 4};
    // A blank between the digits makes the text neither 50 nor 5: the parser gives 1, and since
    // each player's ability is higher, all are found.
    QTest::newRow("blank between digits") << "5 0" << 1 << AllPlayers;
    QTest::newRow("three digits") << "120" << 120 << QList<int>{0};
    QTest::newRow("two leading blanks") << "  9" << 9 << AllPlayers;
    QTest::newRow("51") << " 51" << 51 << QList<int>{0, 4};
}

void TMainFormTest::limitTextReachesTheParser() {
    QFETCH(QString, typed);
    QFETCH(int, parsed);
    QFETCH(QList<int>, found);
    QVERIFY(Load());
    Click(Form().chAbility);
    Click(Form().edAbility);
    Form().edAbility->selectAll();
    QTest::keyClicks(Form().edAbility, typed);
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    // The blanks must arrive unchanged; dealing with them is the parser's part, which the next
    // check calls directly.
    QCOMPARE(QString::fromStdString(criteria.AbilityText), typed);
    QCOMPARE(bkw::ParseLimit(criteria.AbilityText, bkw::DefaultAbility), parsed);

    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Information(SavedText("bkw-search", found.size()))}));
    QCOMPARE(QList<int>(Form().FoundStaff.begin(), Form().FoundStaff.end()), found);
}

void TMainFormTest::incompleteFieldKeepsTheFocus_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("blanked"); // "last": End, Backspace; "first": Home, Delete
    QTest::addColumn<QString>("action");  // "tab", "backtab", "click <name>" or "focus <name>"
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<bool>("refused");
    QTest::newRow("age, Tab") << "edAge1"
                              << "last"
                              << "tab"
                              << "edAge1" << true;
    QTest::newRow("age, Backtab") << "edAge1"
                                  << "last"
                                  << "backtab"
                                  << "edAge1" << true;
    QTest::newRow("ability, Tab") << "edAbility"
                                  << "last"
                                  << "tab"
                                  << "edAbility" << true;
    // Both digits of an age are required: " 0" is incomplete. The first two of an ability are
    // optional: " 00" is complete.
    QTest::newRow("age without its first digit, Tab") << "edAge1"
                                                      << "first"
                                                      << "tab"
                                                      << "edAge1" << true;
    QTest::newRow("age without its first digit, Backtab") << "edAge1"
                                                          << "first"
                                                          << "backtab"
                                                          << "edAge1" << true;
    QTest::newRow("ability without its first digit, Tab") << "edAbility"
                                                          << "first"
                                                          << "tab"
                                                          << "chPotential" << false;
    QTest::newRow("press on player search") << "edAge1"
                                            << "last"
                                            << "click btGenerate"
                                            << "edAge1" << true;
    QTest::newRow("press on shortlist") << "edAbility"
                                        << "last"
                                        << "click fsBitBtn1"
                                        << "edAbility" << true;
    QTest::newRow("press on reset") << "edAge1"
                                    << "last"
                                    << "click btReset"
                                    << "edAge1" << true;
    QTest::newRow("press on a check box") << "edAbility"
                                          << "last"
                                          << "click chNation"
                                          << "edAbility" << true;
    QTest::newRow("focus moved by code") << "edAge1"
                                         << "last"
                                         << "focus chAge2"
                                         << "edAge1" << true;
    QTest::newRow("press on a label") << "edAge1"
                                      << "last"
                                      << "click fsLabel2"
                                      << "edAge1" << false;
    QTest::newRow("complete, Tab") << "edAge1" << QString() << "tab"
                                   << "chAge2" << false;
    QTest::newRow("complete, Backtab") << "edAbility" << QString() << "backtab"
                                       << "chAbility" << false;
    QTest::newRow("complete, press on a check box") << "edAge1" << QString() << "click chNation"
                                                    << "chNation" << false;
}

void TMainFormTest::incompleteFieldKeepsTheFocus() {
    QFETCH(QString, field);
    QFETCH(QString, blanked);
    QFETCH(QString, action);
    QFETCH(QString, focusAfter);
    QFETCH(bool, refused);
    QVERIFY(Load());
    auto* edit = Child<TfsMaskEdit>(field);
    // The rows use only edAge1 and edAbility, so two boxes suffice; another field in a new row
    // needs its own box here.
    QCheckBox* box = edit == Form().edAge1 ? Form().chAge1 : Form().chAbility;
    Click(box);
    Click(edit);
    QCOMPARE(QApplication::focusWidget(), edit);
    // In an age field "last" turns "10" into "1 " and "first" turns it into " 0", since a masked
    // field leaves a blank where a digit was removed.
    if (blanked == "last") {
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (blanked == "first") {
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->displayText().front(), QLatin1Char(' '));
    }
    QCOMPARE(edit->IsComplete(), focusAfter != field); // only a label press keeps it anyway
    const QString text = edit->displayText();

    // The part after the first blank: "click btReset" gives "btReset", and "tab" gives an empty
    // text that is not used.
    const QString target = action.section(' ', 1);
    if (action == "tab")
        QTest::keyClick(edit, Qt::Key_Tab);
    else if (action == "backtab")
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    else if (action.startsWith("click"))
        Click(Child(target));
    else
        Child(target)->setFocus();

    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    QCOMPARE(Messages(), refused ? QStringList({Error(RefusalText)}) : QStringList());
    // Rows without a refusal end here. One of them has an incomplete field all the same: a label
    // takes no focus, so a press on it leaves the field alone and raises no message.
    if (!refused)
        return;
    // A refused move must have no side effect: the text stays, nothing is saved, Reset has not
    // cleared the field's box, and a pressed chNation is not toggled.
    QCOMPARE(edit->displayText(), text);
    QCOMPARE(SearchFiles(), QStringList());
    QVERIFY(box->isChecked() && edit->isEnabled());
    QVERIFY(!Form().chNation->isChecked());
}

void TMainFormTest::escapeRestoresTheTextOnEntry() {
    QVERIFY(Load());
    Click(Form().chAge1);
    Click(Form().edAge1);
    QTest::keyClick(Form().edAge1, Qt::Key_Backspace);
    QTest::keyClick(Form().edAge1, Qt::Key_Backspace);
    // Escape brings back the text the field had when it was entered, not the one before the last
    // key.
    QTest::keyClick(Form().edAge1, Qt::Key_Escape);
    QCOMPARE(Form().edAge1->displayText(), QStringLiteral("10"));

    Form().edAge1->selectAll();
    // Leaving with a complete "25" makes that the value; the next entry into the field takes it as
    // the text to restore.
    QTest::keyClicks(Form().edAge1, "25");
    QTest::keyClick(Form().edAge1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form().chAge2);
    Click(Form().edAge1);
    QTest::keyClick(Form().edAge1, Qt::Key_End);
    QTest::keyClick(Form().edAge1, Qt::Key_Backspace);
    // The refused Tab keeps the focus, so it starts no new entry: Escape still restores "25" and
    // not the incomplete "2 ". This Tab is also the source of the single message expected at the
    // end.
    QTest::keyClick(Form().edAge1, Qt::Key_Tab);
    QTest::keyClick(Form().edAge1, Qt::Key_Escape);
    QCOMPARE(Form().edAge1->displayText(), QStringLiteral("25"));
    QTest::keyClick(Form().edAge1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form().chAge2);
    QCOMPARE(Messages(), QStringList({Error(RefusalText)}));
}

void TMainFormTest::keyboardEntrySelectsTheWholeText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry"); // "tab", "backtab" or "click": how the field is entered
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused"); // when Tab leaves the field
    // The whole text is selected, so 85 replaces all of 100 and leaves "85 ". Its last place is
    // blank and must hold a digit, so Tab is refused; "085" and " 75" fill the last place and
    // pass.
    QTest::newRow("85 into ability 100, Tab") << "edAbility"
                                              << "tab"
                                              << "85"
                                              << "85 " << true;
    QTest::newRow("85 into potential 100, Backtab") << "edPotential"
                                                    << "backtab"
                                                    << "85"
                                                    << "85 " << true;
    QTest::newRow("085 into ability 100, Tab") << "edAbility"
                                               << "tab"
                                               << "085"
                                               << "085" << false;
    QTest::newRow("085 into ability 100, Backtab") << "edAbility"
                                                   << "backtab"
                                                   << "085"
                                                   << "085" << false;
    QTest::newRow("blank and 75 into potential 100, Tab") << "edPotential"
                                                          << "tab"
                                                          << " 75"
                                                          << " 75" << false;
    QTest::newRow("25 into age above 10, Tab") << "edAge1"
                                               << "tab"
                                               << "25"
                                               << "25" << false;
    QTest::newRow("25 into age below 90, Backtab") << "edAge2"
                                                   << "backtab"
                                                   << "25"
                                                   << "25" << false;
    QTest::newRow("5 into age above 10, Tab") << "edAge1"
                                              << "tab"
                                              << "5"
                                              << "5 " << true;
    // A click places the cursor at the press and selects nothing: the digit overwrites one.
    QTest::newRow("click, 2 into ability 100") << "edAbility"
                                               << "click"
                                               << "2"
                                               << "200" << false;
}

// Tab or Backtab into a masked field selects its whole text, so the typed number replaces it.
void TMainFormTest::keyboardEntrySelectsTheWholeText() {
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    QVERIFY(Load());
    // All four, so that the fields are enabled and lie in the tab order between enabled
    // neighbours.
    for (QCheckBox* box : {Form().chAge1, Form().chAge2, Form().chAbility, Form().chPotential})
        box->setChecked(true);
    auto* edit = Child<TfsMaskEdit>(field);
    const QString before = edit->displayText();
    if (entry == "click") {
        // Three pixels from the left edge, which puts the cursor before the first digit. A typed 2
        // then turns 100 into 200.
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(edit->cursorPosition(), 0);
    } else {
        // Entering by Tab starts from the control before the field, by Backtab from the one after
        // it. That control gets the focus by code, so only the last step is a key press.
        QWidget* neighbour =
            entry == "tab" ? edit->previousInFocusChain() : edit->nextInFocusChain();
        neighbour->setFocus();
        QCOMPARE(QApplication::focusWidget(), neighbour);
        if (entry == "tab")
            QTest::keyClick(neighbour, Qt::Key_Tab);
        else
            QTest::keyClick(neighbour, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(edit->selectedText(), before);
    }
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->displayText(), shown);

    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(Messages(), refused ? QStringList({Error(RefusalText)}) : QStringList());
    QCOMPARE(QApplication::focusWidget() == edit, refused);
    if (refused)
        return;
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    const std::string text = edit == Form().edAge1      ? criteria.AgeAboveText
                             : edit == Form().edAge2    ? criteria.AgeBelowText
                             : edit == Form().edAbility ? criteria.AbilityText
                                                        : criteria.PotentialText;
    QCOMPARE(QString::fromStdString(text), shown);
    // None of the shown numbers is -1, so a parser that fell back on the default given here would
    // fail.
    QCOMPARE(bkw::ParseLimit(text, -1), shown.trimmed().toInt());
}

void TMainFormTest::refusedKeyLeavesTheText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("start"); // selection start, or the cursor when length is 0
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selected"); // the selection after the key
    QTest::newRow("letter over the selected age") << "edAge2" << 0 << 2 << "a"
                                                  << "90"
                                                  << "90";
    QTest::newRow("letter over the selected ability") << "edAbility" << 0 << 3 << "x"
                                                      << "100"
                                                      << "100";
    // A negative length selects from 3 back to 0, with the cursor at the start of the selection.
    QTest::newRow("selected backwards") << "edAbility" << 3 << -3 << "x"
                                        << "100"
                                        << "100";
    QTest::newRow("letter over one digit") << "edAbility" << 1 << 1 << "b"
                                           << "100"
                                           << "0";
    QTest::newRow("sign over the selected age") << "edAge2" << 0 << 2 << "-"
                                                << "90"
                                                << "90";
    QTest::newRow("letter at the cursor") << "edAge1" << 0 << 0 << "a"
                                          << "10"
                                          << "";
    // An accepted digit replaces the selection: 5 over "90" gives "5 ", and of "7a5" only the
    // letter is refused, which leaves "75 ".
    QTest::newRow("digit over the selected age") << "edAge2" << 0 << 2 << "5"
                                                 << "5 "
                                                 << "";
    QTest::newRow("digits over the selected ability") << "edAbility" << 0 << 3 << "7a5"
                                                      << "75 "
                                                      << "";
}

void TMainFormTest::refusedKeyLeavesTheText() {
    QFETCH(QString, field);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, selected);
    QVERIFY(Load());
    auto* edit = Child<TfsMaskEdit>(field);
    // Switches on the limit that belongs to the field, as a disabled field takes neither clicks
    // nor keys.
    Click(edit == Form().edAge1   ? Form().chAge1
          : edit == Form().edAge2 ? Form().chAge2
                                  : Form().chAbility);
    Click(edit);
    if (length != 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(start);
    const QString textBefore = edit->displayText();
    const int cursorBefore = edit->cursorPosition();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->displayText(), shown);
    QCOMPARE(edit->selectedText(), selected);
    // When the key changed nothing, the cursor must not have moved either.
    if (shown == textBefore)
        QCOMPARE(edit->cursorPosition(), cursorBefore);
    // A complete field must still let the focus go after a refused key. The rows that end in "5 "
    // or "75 " skip this, since Tab would raise the refusal and the test expects no message.
    if (edit->IsComplete()) {
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != edit);
    }
    QCOMPARE(Messages(), QStringList());
}

void TMainFormTest::saveRefusesIncompleteFieldWithoutFocusChange() {
    QVERIFY(Load());
    Click(Form().chPotential);
    // Two digits in a field of three leave the last place blank.
    Form().edPotential->setText("10");
    QVERIFY(!Form().edPotential->IsComplete());
    // click() fires the button without moving the focus, so the check on leaving the field does
    // not run. The save itself has to find the incomplete field, refuse, and keep or put the focus
    // there.
    Form().btGenerate->click();
    QCOMPARE(Messages(), QStringList({Error(RefusalText)}));
    QCOMPARE(QApplication::focusWidget(), Form().edPotential);
    QCOMPARE(SearchFiles(), QStringList());
}

void TMainFormTest::refusalHoldsAfterTheBoxCloses_data() {
    QTest::addColumn<QString>("before"); // "box": a real box closes; "other": a window took over
    QTest::addColumn<QString>("target");
    QTest::newRow("box closed, press on its check box") << "box"
                                                        << "chAge2";
    QTest::newRow("box closed, press on reset") << "box"
                                                << "btReset";
    QTest::newRow("box closed, press on the file name") << "box"
                                                        << "plsName";
    QTest::newRow("other window active, press on its check box") << "other"
                                                                 << "chAge2";
    QTest::newRow("other window active, press on a role") << "other"
                                                          << "fsCheckBox3";
}

// With the real boxes and real activation: whatever made the window inactive, a press that
// would take the focus from an incomplete field is refused. Without a window manager the window
// stayed inactive after a box closed, and the press went through.
void TMainFormTest::refusalHoldsAfterTheBoxCloses() {
    QFETCH(QString, before);
    QFETCH(QString, target);
    QVERIFY(Load());
    Click(Form().chAge2);
    Click(Form().edAge2);
    QTest::keyClick(Form().edAge2, Qt::Key_End);
    QTest::keyClick(Form().edAge2, Qt::Key_Backspace);
    const QString text = Form().edAge2->displayText();
    QVERIFY(!Form().edAge2->IsComplete());
    // Only after loading, because Load() relies on the preset answer of the open dialog.
    Form().Dialogs().SetTestMode(false);
    // Must exist before the first click that opens a box, which would otherwise wait for an answer
    // for ever.
    TBoxAnswerer answerer;
    QStringList expected;

    QWidget other;
    if (before == "box") {
        // The first refusal comes from this press. Click() returns only after the answerer has
        // closed the box, so its text can be compared at once.
        Click(Form().btGenerate);
        expected << RefusalText;
        QCOMPARE(answerer.Texts, expected);
        QTRY_VERIFY(Form().isActiveWindow());
    } else {
        // Here the window loses the activation to another one instead, and the next press arrives
        // while it is inactive.
        other.setGeometry(0, 0, 200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!Form().isActiveWindow());
    }
    Click(Child(target));
    // In both cases the press adds one refusal: the second text after a box, the first after the
    // other window.
    expected << RefusalText;
    QCOMPARE(answerer.Texts, expected);
    QTRY_VERIFY(Form().isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), Form().edAge2);
    QCOMPARE(Form().edAge2->displayText(), text);
    // The pressed control must not have acted: the limit is still on, Reset has cleared nothing
    // and the role is unmarked.
    QVERIFY(Form().chAge2->isChecked() && Form().edAge2->isEnabled());
    QVERIFY(!Form().fsCheckBoxes[2]->isChecked());
    QCOMPARE(SearchFiles(), QStringList());
}

void TMainFormTest::saveWritesItsKind_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    // Expected at offset 5 of the written file, its sixth byte: 4 for a player search, 1 for a
    // shortlist.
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

void TMainFormTest::saveWritesItsKind() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(int, typeByte);
    QVERIFY(Load());
    Form().plsName->setText(name);
    Click(Child(button));
    QCOMPARE(Messages(), QStringList({Information(SavedText(name, AllPlayers.size()))}));
    QCOMPARE(SearchFiles(), QStringList({name + ".pls"}));
    // Utf8Path builds the path from UTF-8 bytes, so the names in other scripts find the file the
    // window wrote.
    const std::vector<std::uint8_t> bytes =
        bkwtest::ReadFileBytes(F->Dir / "search" / bkwtest::Utf8Path(name.toStdString() + ".pls"));
    // With no criterion set, all four players are written, and the size follows from their number.
    QCOMPARE(bytes.size(), bkw::SearchFileSize(static_cast<std::size_t>(AllPlayers.size())));
    QCOMPARE(int(bytes[5]), typeByte);
    QCOMPARE(QList<int>(Form().FoundStaff.begin(), Form().FoundStaff.end()), AllPlayers);
}

void TMainFormTest::noMatchWritesNothing() {
    QVERIFY(Load());
    Click(Form().chAge1);
    // The oldest player is 31, so an age above 99 matches no one and no file may be created.
    Form().edAge1->setText("99");
    Click(Form().fsBitBtn1);
    QCOMPARE(Messages(), QStringList({Information("None found")}));
    QCOMPARE(SearchFiles(), QStringList());
    QVERIFY(Form().FoundStaff.empty());
}

void TMainFormTest::overwriteQuestion_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted") << true;
}

void TMainFormTest::overwriteQuestion() {
    QFETCH(bool, answer);
    QVERIFY(Load());
    const std::filesystem::path existing = F->Dir / "search" / "bkw-search.pls";
    // Three bytes, fewer than a written search file has, as its type byte alone lies at offset 5.
    // The length therefore shows whether the old file survived.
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

void TMainFormTest::writeErrorShowsTheErrorBox() {
    QVERIFY(Load());
    // remove() deletes only an empty directory, which it still is, as nothing has been saved.
    std::filesystem::remove(F->Dir / "search");
    QString errorText;
    // The writer is called directly under the same conditions to learn its message; without an
    // exception the text stays empty and the check below fails. The window must then show that
    // text unchanged.
    try {
        bkw::WriteSearchFile(bkw::TSearchFileKind::skPlayerSearch, "bkw-search", {0}, F->Staffs,
                             {});
    } catch (const bkw::TWriteError& error) {
        errorText = QString::fromLocal8Bit(error.what());
    }
    QVERIFY(!errorText.isEmpty());
    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Error(errorText)}));

    // With the directory back, the same press succeeds, so the error left nothing behind that
    // blocks a save.
    std::filesystem::create_directory(F->Dir / "search");
    Form().Dialogs().ClearShown();
    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Information(SavedText("bkw-search", AllPlayers.size()))}));
}

void TMainFormTest::longFileNameIsWholeInTheErrorBox() {
    QVERIFY(Load());
    // Longer than the 255 characters common file systems allow in a name, so creating the file
    // fails.
    const QString name(300, QLatin1Char('n'));
    Form().plsName->setText(name);
    // The real box is needed, since only it shows whether the long name is laid out whole on the
    // screen.
    Form().Dialogs().SetTestMode(false);
    TBoxAnswerer answerer;
    Click(Form().btGenerate);
    QCOMPARE(answerer.Texts.size(), 1);
    QVERIFY2(answerer.Texts.front().contains(name + ".pls"), qPrintable(answerer.Texts.front()));
    QCOMPARE(answerer.OnScreen, QList<bool>({true}));
    QCOMPARE(SearchFiles(), QStringList());
}

// "About" runs the About window application-modal until it closes: the command returns only then.
void TMainFormTest::aboutOpensTheAboutWindowModally() {
    Form().AboutItem->trigger(); // no About window yet: nothing happens
    // A child of the fixture's window, but local to the test, so it is destroyed before that
    // window.
    TAboutForm about(&Form());
    Form().SetAboutForm(&about);
    QVERIFY(!about.isVisible());
    bool modal = false;
    QString version;
    // trigger() does not return while the About window is open, so this timer, fired in the
    // window's own event loop, reads the state and sends Escape.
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
    // Rejected tells that Escape closed the window; the ten-second timer would have left Accepted.
    QCOMPARE(about.result(), int(QDialog::Rejected));
    QVERIFY(!about.isVisible());
    QCOMPARE(Messages(), QStringList());
}

// Under a window manager, the main window asked for the activation (as a press on it asks the
// window manager) passes it back to the About window, which then takes Escape.
void TMainFormTest::aboutKeepsTheActivation() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs a window manager: run on xcb (the window manager stage)");
    TAboutForm about(&Form());
    Form().SetAboutForm(&about);
    bool active = false;
    bool keptActive = false;
    QTimer::singleShot(0, &about, [&] {
        // The wait runs the event loop inside the timer's call, so the window manager's activation
        // can arrive before the main window asks for it.
        active = QTest::qWaitForWindowActive(&about);
        Form().activateWindow();
        // Time for the window manager to answer and for the activation to be passed back.
        QTest::qWait(300);
        keptActive = QGuiApplication::focusWindow() == about.windowHandle();
        // Sent to whichever window has the focus. Were that the main window, Escape would not
        // reach the About window, and the timer below would close it with Accepted.
        if (QWindow* focused = QGuiApplication::focusWindow())
            QTest::keyClick(focused, Qt::Key_Escape);
    });
    QTimer::singleShot(10000, &about, &QDialog::accept);
    Form().AboutItem->trigger();
    QVERIFY(active);
    QVERIFY(keptActive);
    QCOMPARE(about.result(), int(QDialog::Rejected));
}

void TMainFormTest::exitClosesTheWindow() {
    // The command closes the window without ending the run, as BKW_GUI_TEST_MAIN keeps the
    // application from quitting with its last window.
    Form().ExitItem->trigger();
    QVERIFY(!Form().isVisible());
}

// The moc output is included after this because the class with Q_OBJECT is defined in this source
// and not in a header.
BKW_GUI_TEST_MAIN(TMainFormTest)
#include "tst_mainform.moc"
