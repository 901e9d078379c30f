// The main window's tests: one window over fresh tables, working in a temporary directory with a
// search directory, the standard savegame they load, and the helpers the tests of every
// behaviour share (the shown messages, the search files, the controls by name).
#pragma once

#include "GuiTestMain.h"
#include "SaveGameBuilder.h"

#include "ui/bkwDialogs.h"
#include "ui/bkwFlatCtrls.h"
#include "ui/bkwMainForm.h"

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>

namespace bkwtest {

// Nations 0 England (EU), 1 Brazil, 2 France (EU). Staff 1 is not a player; the others are
// players 0..3 with abilities 120, 50, 49, 51.
TSaveGameBuilder StandardSaveGame();
inline const QList<int> AllPlayers = {0, 2, 3, 4};

// A shown message as "kind [caption] text".
QString Describe(const bkw::ui::TShownMessage& message);
QString Information(const QString& text);
QString Question(const QString& text);
QString Error(const QString& text);

QString SavedText(const QString& name, qsizetype count);

// Runs every real dialog of `dialogs` in its place, shown as its own modal run would show it.
// A message box: once it is the active window, records its text (when it is the active modal
// window) and whether the box and every line of its text lay on the screen, and answers it with
// Enter, as a player does. The open dialog: records
// the folder it shows and its filter, and types OpenDialogTyped and Enter, or Escape when that is
// null. Only for the tests of the real dialogs: the others preset answers instead.
class TDialogAnswerer {
public:
    explicit TDialogAnswerer(bkw::ui::TDialogs& dialogs);
    ~TDialogAnswerer();
    TDialogAnswerer(const TDialogAnswerer&) = delete;
    TDialogAnswerer& operator=(const TDialogAnswerer&) = delete;

    QString OpenDialogTyped;
    QStringList Texts;
    QList<bool> OnScreen;

private:
    int Answer(QDialog& dialog);
    int AnswerOpenDialog(QFileDialog& dialog);

    bkw::ui::TDialogs& FDialogs;
};

// One window over fresh tables, working in a temporary directory with a search directory.
struct TFixture {
    TTempDir Dir;
    TCurrentDir WorkDir{Dir.Path()};
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;
    bkw::ui::TMainForm Form{Nations, Staffs};

    TFixture();
};

struct TControlSpec {
    const char* Name;
    const char* Text;
    bool Enabled;
    QRect Bounds;
};

// The filter area at start, in tab order; the two labels take no focus.
inline const TControlSpec StartControls[] = {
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
constexpr int TabStops = 29;

// The base of the main window's tests: each test gets a fresh, shown and active window.
class TMainFormTestBase : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

protected:
    bkw::ui::TMainForm& Form() { return F->Form; }
    QStringList Messages();
    QStringList SearchFiles();
    std::filesystem::path WriteGame(const TSaveGameBuilder& game, const char* name = "game.sav");
    bool Load(const TSaveGameBuilder& game = StandardSaveGame());
    template <typename TWidget = QWidget> TWidget* Child(const QString& name);
    void Click(QWidget* widget);

    std::unique_ptr<TFixture> F;
};

template <typename TWidget> TWidget* TMainFormTestBase::Child(const QString& name) {
    auto* widget = Form().findChild<TWidget*>(name);
    if (widget == nullptr)
        qFatal("the main window has no %s", qPrintable(name));
    return widget;
}

} // namespace bkwtest
