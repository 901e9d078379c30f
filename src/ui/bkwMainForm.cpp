#include "ui/bkwMainForm.h"

#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "savegame/bkwLoad.h"
#include "ui/bkwAbout.h"
#include "ui/bkwCoreText.h"
#include "ui/bkwFlatCtrls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

#include <exception>
#include <filesystem>
#include <new>

namespace bkw::ui {

namespace {

const QString ProblemText = FromCoreText(bkw::NoFileText);
const QString CompressedText = FromCoreText(bkw::CompressedText);
const QString NoneFoundText = FromCoreText(bkw::NoneFoundText);
const QString LoadedText = FromCoreText(bkw::LoadedText);
const QString SaveGameFilter = QStringLiteral("cm 00/01 savegame (*.sav)");
const QString CurrentDir = QStringLiteral(".");

// Qt's mask characters: two required digits; two optional digits and a required one.
const char* const AgeMask = "99";
const char* const LimitMask = "009";

// A limit's check box, its masked field, and the criteria they set.
struct TLimitBox {
    QCheckBox* TMainForm::*Control;
    const char* Name;
    const char* Caption;
    QRect Bounds;
};
struct TLimitField {
    TfsMaskEdit* TMainForm::*Control;
    const char* Name;
    const char* Mask;
    const char* TextAtStart;
    QRect Bounds;
};
struct TLimitCriterion {
    bool bkw::TSearchCriteria::*Use;
    std::string bkw::TSearchCriteria::*Text;
};

// Rows in one column of role boxes. The role number divided by it picks the column in RoleLefts,
// the remainder picks the row in RoleTops.
constexpr std::size_t RoleRows = 4;
constexpr int RoleLefts[] = {15, 195, 375};
constexpr int RoleTops[RoleRows] = {160, 185, 210, 235};

// Returns the control it was given, with its own type, so that creating, naming, placing and
// storing it fit in one expression.
template <typename TControl>
TControl* Place(TControl* control, const QString& name, const QRect& bounds) {
    control->setObjectName(name);
    control->setGeometry(bounds);
    return control;
}

// A path from the text the user typed or chose: on Windows from its UTF-16 characters, elsewhere
// the bytes the file system takes for them.
std::filesystem::path ToFileName(const QString& text) {
    return bkw::files::PathFromUtf16(text.toStdU16String());
}

// Only blanks at the end are gone: a field showing a blank, 8 and 5 gives " 85" with the leading
// blank, so whoever reads the number has to accept one.
std::string LimitText(const TfsMaskEdit* field) {
    return field->MaskedText().toStdString();
}

// Runs `step`; memory running out in it is the error "Out of memory for "<file>": <doing>.",
// which the handler's guard shows.
template <typename TStep>
auto OutOfMemoryAs(const std::filesystem::path& file, const std::string& doing, TStep&& step)
    -> decltype(step()) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        throw bkw::MemoryError(file, doing);
    }
}

} // namespace

// A limit: its check box, the handler of its click, its field and its criteria.
struct TMainForm::TLimit {
    TLimitBox Box;
    void (TMainForm::*Click)();
    TLimitField Field;
    TLimitCriterion Criterion;
};

// The limits in tab order.
const TMainForm::TLimit TMainForm::Limits[] = {
    {{&TMainForm::chAge1, "chAge1", "age above", {400, 15, 81, 20}},
     &TMainForm::chAge1Click,
     {&TMainForm::edAge1, "edAge1", AgeMask, "10", {500, 15, 33, 21}},
     {&bkw::TSearchCriteria::UseAgeAbove, &bkw::TSearchCriteria::AgeAboveText}},
    {{&TMainForm::chAge2, "chAge2", "age below", {400, 40, 81, 20}},
     &TMainForm::chAge2Click,
     {&TMainForm::edAge2, "edAge2", AgeMask, "90", {500, 40, 33, 21}},
     {&bkw::TSearchCriteria::UseAgeBelow, &bkw::TSearchCriteria::AgeBelowText}},
    {{&TMainForm::chAbility, "chAbility", "Ability >=", {400, 90, 81, 20}},
     &TMainForm::chAbilityClick,
     {&TMainForm::edAbility, "edAbility", LimitMask, "100", {500, 90, 46, 21}},
     {&bkw::TSearchCriteria::UseAbility, &bkw::TSearchCriteria::AbilityText}},
    {{&TMainForm::chPotential, "chPotential", "Potential >=", {400, 120, 96, 17}},
     &TMainForm::chPotentialClick,
     {&TMainForm::edPotential, "edPotential", LimitMask, "100", {500, 120, 46, 21}},
     {&bkw::TSearchCriteria::UsePotential, &bkw::TSearchCriteria::PotentialText}},
};

// Two check boxes that are never on together: checking one unchecks the other, whose click
// handler then runs as for a user's click.
struct TMainForm::TExclusivePair {
    QCheckBox* TMainForm::*First;
    void (TMainForm::*FirstClick)();
    QCheckBox* TMainForm::*Second;
    void (TMainForm::*SecondClick)();
};

const TMainForm::TExclusivePair TMainForm::ExclusivePairs[] = {
    {&TMainForm::chNation, &TMainForm::chNationClick, &TMainForm::chEU, &TMainForm::chEUClick},
};

// The order of the calls matters. The control pointers have no value until the Create methods have
// run, and SetTabOrder and ConnectHandlers use them. SetWindowFrame comes last because it asks the
// finished menu bar for its height, which also depends on the font set first.
TMainForm::TMainForm(bkw::TcmNations& nations, bkw::TcmStaffs& staffs, QWidget* parent)
    : QMainWindow(parent), FNations(nations), FStaffs(staffs), FDialogs(this) {
    setObjectName(QStringLiteral("MainForm"));
    setFont(FlatFont());
    CreateMenu();
    deOpenDialog = {SaveGameFilter, CurrentDir};
    CreateStatusBar();
    CreateMainPanel();
    SetTabOrder();
    ConnectHandlers();
    SetWindowFrame();
}

void TMainForm::CreateMenu() {
    deMainMenu = menuBar();
    deMainMenu->setObjectName(QStringLiteral("deMainMenu"));
    FileItem = deMainMenu->addMenu(QStringLiteral("File"));
    FileItem->setObjectName(QStringLiteral("FileItem"));
    LoadItem = FileItem->addAction(QStringLiteral("Load SaveGame"));
    LoadItem->setObjectName(QStringLiteral("LoadItem"));
    ExitItem = FileItem->addAction(QStringLiteral("Exit"));
    ExitItem->setObjectName(QStringLiteral("ExitItem"));
    AboutItem = deMainMenu->addAction(QStringLiteral("About"));
    AboutItem->setObjectName(QStringLiteral("AboutItem"));
}

void TMainForm::CreateStatusBar() {
    MainStatusBar = statusBar();
    MainStatusBar->setObjectName(QStringLiteral("MainStatusBar"));
    // The window has a fixed size, so a grip would have nothing to resize.
    MainStatusBar->setSizeGripEnabled(false);
    MainStatusBar->setFixedHeight(StatusBarHeight);
    StatusPanel = new QLabel(MainStatusBar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setFixedWidth(StatusPanelWidth);
    MainStatusBar->addWidget(StatusPanel);
}

void TMainForm::CreateMainPanel() {
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    // Set on the panel and not on the window, so the rules reach only the panel and its children.
    // StatusPanel is a QLabel too, but it sits in the status bar and does not turn red under the
    // mouse.
    MainPanel->setStyleSheet(FlatStyleSheet());
    setCentralWidget(MainPanel);
    CreateNationControls();
    CreateLimitControls();
    CreateRoleControls();
    CreateFileControls();
    // There is nothing to filter before a savegame is loaded; ShowLoadedSaveGame shows the panel
    // again.
    MainPanel->hide();
}

void TMainForm::CreateNationControls() {
    chNation = Place(new TfsCheckBox(QStringLiteral("Check Nation"), MainPanel),
                     QStringLiteral("chNation"), {15, 15, 97, 20});
    edNation = Place(new TfsComboBox(MainPanel), QStringLiteral("edNation"), {130, 15, 209, 21});
    edNation->setEditable(true);
    // The user may type a name, but Enter must not add it to the list: SelectedNation returns list
    // positions as nation positions, and an extra entry would have no nation behind it.
    edNation->setInsertPolicy(QComboBox::NoInsert);
    edNation->setEnabled(false);
    chSecondNation = Place(new TfsCheckBox(QStringLiteral("May be Second Nation"), MainPanel),
                           QStringLiteral("chSecondNation"), {130, 40, 169, 20});
    chSecondNation->setEnabled(false);
    chEU = Place(new TfsCheckBox(QStringLiteral("EU Nation"), MainPanel), QStringLiteral("chEU"),
                 {15, 65, 81, 20});
    chFreeTransfer = Place(new TfsCheckBox(QStringLiteral("Free Transfer"), MainPanel),
                           QStringLiteral("chFreeTransfer"), {15, 90, 116, 20});
}

void TMainForm::CreateLimitControls() {
    for (const TLimit& limit : Limits) {
        this->*limit.Box.Control =
            Place(new TfsCheckBox(QLatin1String(limit.Box.Caption), MainPanel),
                  QLatin1String(limit.Box.Name), limit.Box.Bounds);
        TfsMaskEdit* field = Place(new TfsMaskEdit(QLatin1String(limit.Field.Mask), MainPanel),
                                   QLatin1String(limit.Field.Name), limit.Field.Bounds);
        field->setText(QLatin1String(limit.Field.TextAtStart));
        field->setEnabled(false);
        this->*limit.Field.Control = field;
    }
}

void TMainForm::CreateRoleControls() {
    for (std::size_t role = 0; role < fsCheckBoxes.size(); ++role) {
        // Fills the boxes column by column. Role 5 gives 5 / 4 = 1 and 5 % 4 = 1, so it stands at
        // left 195, top 185, and is named fsCheckBox6 because the names count from 1.
        const QRect bounds(RoleLefts[role / RoleRows], RoleTops[role % RoleRows], 170, 20);
        fsCheckBoxes[role] =
            Place(new TfsCheckBox(FromCoreText(bkw::RoleCaptions[role]), MainPanel),
                  QStringLiteral("fsCheckBox%1").arg(role + 1), bounds);
    }
}

void TMainForm::CreateFileControls() {
    const auto label = [this](const char* caption, const char* name, const QRect& bounds) {
        QLabel* result =
            Place(new QLabel(QLatin1String(caption), MainPanel), QLatin1String(name), bounds);
        result->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return result;
    };
    // Enter and Return press the focused button, as Space does; outside a dialog that takes
    // autoDefault, and no button is pressed by Enter in another control.
    const auto button = [this](const char* caption, const char* name, const QRect& bounds) {
        QPushButton* result =
            Place(new QPushButton(QLatin1String(caption), MainPanel), QLatin1String(name), bounds);
        result->setAutoDefault(true);
        return result;
    };
    fsLabel2 = label("File Name:", "fsLabel2", {15, 265, 65, 20});
    plsName = Place(new QLineEdit(QStringLiteral("bkw-search"), MainPanel),
                    QStringLiteral("plsName"), {80, 265, 121, 21});
    fsLabel1 = label(".pls", "fsLabel1", {200, 265, 65, 20});
    btGenerate = button("Save As Player Search", "btGenerate", {127, 290, 160, 20});
    fsBitBtn1 = button("Save As ShortList", "fsBitBtn1", {302, 290, 160, 20});
    btReset = button("Reset", "btReset", {485, 290, 100, 20});
}

void TMainForm::SetTabOrder() {
    std::vector<QWidget*> order = {chNation, edNation, chSecondNation, chEU};
    for (const TLimit& limit : Limits)
        order.insert(order.end(), {this->*limit.Box.Control, this->*limit.Field.Control});
    order.insert(order.end(), fsCheckBoxes.begin(), fsCheckBoxes.end());
    order.insert(order.end(), {plsName, btGenerate, btReset, chFreeTransfer, fsBitBtn1});
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TMainForm::ConnectHandlers() {
    const auto guard = [this](void (TMainForm::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(LoadItem, &QAction::triggered, this, guard(&TMainForm::LoadItemClick));
    connect(ExitItem, &QAction::triggered, this, guard(&TMainForm::ExitItemClick));
    connect(AboutItem, &QAction::triggered, this, guard(&TMainForm::AboutItemClick));
    connect(btGenerate, &QPushButton::clicked, this, guard(&TMainForm::btGenerateClick));
    connect(btReset, &QPushButton::clicked, this, guard(&TMainForm::btResetClick));
    connect(fsBitBtn1, &QPushButton::clicked, this, guard(&TMainForm::fsBitBtn1Click));
    // toggled fires for clicks and for changes by code alike, and only on a real change.
    for (const TExclusivePair& pair : ExclusivePairs) {
        QCheckBox* first = this->*pair.First;
        QCheckBox* second = this->*pair.Second;
        connect(first, &QCheckBox::toggled, this, guard(pair.FirstClick));
        connect(second, &QCheckBox::toggled, this, guard(pair.SecondClick));
        connect(first, &QCheckBox::toggled, second, [second](bool on) {
            if (on)
                second->setChecked(false);
        });
        connect(second, &QCheckBox::toggled, first, [first](bool on) {
            if (on)
                first->setChecked(false);
        });
    }
    for (const TLimit& limit : Limits) {
        connect(this->*limit.Box.Control, &QCheckBox::toggled, this, guard(limit.Click));
        connect(this->*limit.Field.Control, &TfsMaskEdit::InputRefused, this,
                [this](const QString& message) { FDialogs.ShowError(message); });
    }
}

void TMainForm::SetWindowFrame() {
    setWindowTitle(Caption);
    // The taskbar's name for the window, as the message boxes' caption: the application's title.
    // X11 taskbars that label a window by its icon name show it (libwnck's, as in Xfce and
    // MATE); Windows labels it by the caption, which Qt cannot set apart.
    setWindowIconText(QGuiApplication::applicationDisplayName());
    // A fixed frame: on Windows no sizing border and no maximize box (without the fixed-size hint
    // Qt gives every top-level window a sizing border, which a window manager under Wine offers
    // to maximize); elsewhere the window manager sees the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The menu bar gets the height it has for the window's width, which with the Windows styles
    // is a pixel more than its size hint (the space below the menu bar).
    setFixedSize(ClientWidth, deMainMenu->heightForWidth(ClientWidth) + ClientHeight);
    // Centres the client area: move() would place the frame's corner, whose size the window
    // manager tells only after the window is mapped, while setGeometry places the content.
    if (const QScreen* display = screen()) {
        QRect client(QPoint(0, 0), size());
        client.moveCenter(display->availableGeometry().center());
        setGeometry(client);
    }
}

void TMainForm::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        FDialogs.ShowError(FromCoreText(error.what()));
    }
}

void TMainForm::LoadItemClick() {
    deOpenDialog.InitialDir = CurrentDir;
    const QString path = FDialogs.OpenFileName(deOpenDialog);
    if (path.isEmpty()) {
        FDialogs.Inform(ProblemText);
        return;
    }
    const std::filesystem::path saveGame = ToFileName(path);
    OutOfMemoryAs(saveGame, "loading the savegame", [this, &saveGame] { LoadFrom(saveGame); });
}

void TMainForm::LoadFrom(const std::filesystem::path& saveGame) {
    FFirstLoadStage = true;
    const bkw::TLoadResult result = bkw::LoadSaveGame(
        saveGame, [this](const std::string& stage) { ShowLoadStage(stage); }, FNations, FStaffs);
    switch (result.Outcome) {
    case bkw::TLoadOutcome::loNoFile:
        FDialogs.Inform(ProblemText);
        break;
    case bkw::TLoadOutcome::loCompressed:
        FDialogs.Inform(CompressedText);
        break;
    case bkw::TLoadOutcome::loLoaded:
        FSaveGame = saveGame;
        ShowLoadedSaveGame(result.NationNames);
        break;
    }
}

// Only the status text changes during a load, so only the status bar is painted again.
void TMainForm::ShowLoadStage(const std::string& stage) {
    if (FFirstLoadStage) {
        FFirstLoadStage = false;
        QCoreApplication::processEvents();
    }
    StatusPanel->setText(FromCoreText(stage));
    MainStatusBar->repaint();
}

void TMainForm::ShowLoadedSaveGame(const std::vector<std::string>& nationNames) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(nationNames.size()));
    for (const std::string& name : nationNames)
        names << FromSaveGameText(name);
    // The order of the names is kept, so an entry's index is its position in nationNames.
    edNation->addItems(names); // one change of the list, not one per nation
    if (edNation->count() > 0)
        edNation->setCurrentIndex(0);
    StatusPanel->setText(LoadedText);
    // addItems appends, so names from a second load would follow the first ones and their indexes
    // would no longer match the nations.
    LoadItem->setEnabled(false);
    MainPanel->show();
}

void TMainForm::ExitItemClick() {
    // Takes the same path as the title bar's close button, close event included.
    close();
}

void TMainForm::AboutItemClick() {
    if (FAboutForm != nullptr)
        FDialogs.RunModal(*FAboutForm);
}

void TMainForm::btGenerateClick() {
    SaveSearchFile(bkw::TSearchFileKind::skPlayerSearch);
}

void TMainForm::fsBitBtn1Click() {
    SaveSearchFile(bkw::TSearchFileKind::skShortList);
}

// The nation list and "May be Second Nation" are enabled exactly while "Check Nation" is checked;
// "EU Nation" unchecks it (ExclusivePairs), which disables them again.
void TMainForm::chNationClick() {
    const bool checked = chNation->isChecked();
    edNation->setEnabled(checked);
    chSecondNation->setEnabled(checked);
}

void TMainForm::chEUClick() {
    if (!chEU->isChecked())
        return;
    edNation->setEnabled(false);
    chSecondNation->setEnabled(false);
}

void TMainForm::chAge1Click() {
    edAge1->setEnabled(chAge1->isChecked());
}

void TMainForm::chAge2Click() {
    edAge2->setEnabled(chAge2->isChecked());
}

void TMainForm::chAbilityClick() {
    edAbility->setEnabled(chAbility->isChecked());
}

void TMainForm::chPotentialClick() {
    edPotential->setEnabled(chPotential->isChecked());
}

void TMainForm::btResetClick() {
    chNation->setChecked(false);
    chSecondNation->setChecked(false);
    chSecondNation->setEnabled(false);
    edNation->setEnabled(false);
    chEU->setChecked(false);
    for (const TLimit& limit : Limits) {
        (this->*limit.Box.Control)->setChecked(false);
        (this->*limit.Field.Control)->setEnabled(false);
    }
    chFreeTransfer->setChecked(false);
    for (QCheckBox* box : fsCheckBoxes)
        box->setChecked(false);
}

std::int32_t TMainForm::SelectedNation() const {
    return edNation->NamedEntry();
}

bkw::TSearchCriteria TMainForm::BuildCriteria() const {
    bkw::TSearchCriteria criteria;
    for (const TLimit& limit : Limits) {
        criteria.*limit.Criterion.Use = (this->*limit.Box.Control)->isChecked();
        criteria.*limit.Criterion.Text = LimitText(this->*limit.Field.Control);
    }
    criteria.FreeTransfer = chFreeTransfer->isChecked();
    criteria.CheckNation = chNation->isChecked();
    criteria.AllowSecondNation = chSecondNation->isChecked();
    criteria.SelectedNation = SelectedNation();
    criteria.EUNation = chEU->isChecked();
    for (std::size_t role = 0; role < fsCheckBoxes.size(); ++role)
        criteria.Positions[role] = fsCheckBoxes[role]->isChecked();
    return criteria;
}

// A save pressed without a focus change (by code or keyboard) still meets the masks.
bool TMainForm::LimitFieldsComplete() {
    for (const TLimit& limit : Limits) {
        TfsMaskEdit* field = this->*limit.Field.Control;
        if (field->isEnabled() && !field->IsComplete()) {
            field->RefuseIncompleteInput();
            return false;
        }
    }
    return true;
}

bkw::TSearchFilePrompts TMainForm::SearchFilePrompts() {
    // Both callbacks use this window's dialogs through the captured pointer, so they must not be
    // kept beyond its lifetime.
    return {
        [this](const std::string& question) { return FDialogs.Confirm(FromCoreText(question)); },
        [this](const std::string& message) { FDialogs.Inform(FromCoreText(message)); }};
}

void TMainForm::SaveSearchFile(bkw::TSearchFileKind kind) {
    if (!LimitFieldsComplete())
        return;
    const bool found = OutOfMemoryAs(FSaveGame, "searching the savegame", [this] {
        return FCollectMatches(BuildCriteria(), FNations, FStaffs, FoundStaff);
    });
    if (!found) {
        FDialogs.Inform(NoneFoundText);
        return;
    }
    const std::filesystem::path name = ToFileName(plsName->text());
    OutOfMemoryAs(bkw::SearchFilePath(name), "writing the search file", [this, kind, &name] {
        return bkw::WriteSearchFile(kind, name, FoundStaff, FStaffs, SearchFilePrompts());
    });
}

} // namespace bkw::ui
