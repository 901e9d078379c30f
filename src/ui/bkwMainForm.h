// The main window: menu, filter area and status bar over the savegame tables.
#pragma once

#include "matching/bkwSearch.h"
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"
#include "searchfile/bkwSearchFile.h"
#include "ui/bkwDialogs.h"

#include <QMainWindow>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QWidget;

namespace bkw::ui {

class TAboutForm;
class TfsComboBox;
class TfsMaskEdit;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Brackwell Generator (CM 00/01 version)");
    static constexpr int ClientWidth = 589;
    static constexpr int ClientHeight = 335; // below the menu bar
    static constexpr int StatusBarHeight = 19;
    static constexpr int StatusPanelWidth = 200;

    // The window works on the program's tables, which outlive it.
    TMainForm(bkw::TcmNations& nations, bkw::TcmStaffs& staffs, QWidget* parent = nullptr);

    // The About window, created after this one; shown by the "About" command.
    void SetAboutForm(TAboutForm* aboutForm) { FAboutForm = aboutForm; }

    // The search criteria as the controls hold them now.
    bkw::TSearchCriteria BuildCriteria() const;
    // The position of the nation whose name the list shows (TfsComboBox::NamedEntry), or -1.
    std::int32_t SelectedNation() const;

    TDialogs& Dialogs() { return FDialogs; }

    // The search that the save buttons run: bkw::CollectMatches, or a test's stand-in.
    using TCollectMatches = bool (*)(const bkw::TSearchCriteria&, const bkw::TcmNations&,
                                     const bkw::TcmStaffs&, bkw::TFoundStaff&);
    void SetCollectMatches(TCollectMatches collect) { FCollectMatches = collect; }

    QMenuBar* deMainMenu;
    QMenu* FileItem;
    QAction* LoadItem;
    QAction* ExitItem;
    QAction* AboutItem;
    TOpenDialog deOpenDialog;
    QStatusBar* MainStatusBar;
    QLabel* StatusPanel; // the status bar's one panel
    QWidget* MainPanel;
    TfsComboBox* edNation;
    QPushButton* btGenerate;
    QCheckBox* chNation;
    QCheckBox* chSecondNation;
    QCheckBox* chEU;
    QCheckBox* chAge1;
    QCheckBox* chAge2;
    TfsMaskEdit* edAge1;
    TfsMaskEdit* edAge2;
    std::array<QCheckBox*, bkw::RoleCount> fsCheckBoxes; // fsCheckBox1 ... fsCheckBox12
    QLineEdit* plsName;
    QLabel* fsLabel1;
    QLabel* fsLabel2;
    QPushButton* btReset;
    QCheckBox* chAbility;
    TfsMaskEdit* edAbility;
    QCheckBox* chPotential;
    TfsMaskEdit* edPotential;
    QCheckBox* chFreeTransfer;
    QPushButton* fsBitBtn1;

    bkw::TFoundStaff FoundStaff;

private:
    void LoadItemClick();
    void ExitItemClick();
    void AboutItemClick();
    void btGenerateClick();
    void chNationClick();
    void chEUClick();
    void chAge1Click();
    void chAge2Click();
    void btResetClick();
    void chAbilityClick();
    void chPotentialClick();
    void fsBitBtn1Click();

    // The filter area's limits, each a check box and its masked field, and its pairs of check
    // boxes that are never on together: each named once, and walked by creating, connecting,
    // Reset, the completeness check and the criteria.
    struct TLimit;
    struct TExclusivePair;
    static const TLimit Limits[];
    static const TExclusivePair ExclusivePairs[];

    // Runs a handler; an error raised in it is shown in the error box.
    void Guarded(const std::function<void()>& handler);

    void CreateMenu();
    void CreateStatusBar();
    void CreateMainPanel();
    void CreateNationControls();
    void CreateLimitControls();
    void CreateRoleControls();
    void CreateFileControls();
    void SetTabOrder();
    void ConnectHandlers();
    void SetWindowFrame();

    void ShowLoadStage(const std::string& stage);
    void LoadFrom(const std::filesystem::path& saveGame);
    void ShowLoadedSaveGame(const std::vector<std::string>& nationNames);
    bool LimitFieldsComplete();
    void SaveSearchFile(bkw::TSearchFileKind kind);
    bkw::TSearchFilePrompts SearchFilePrompts();

    bkw::TcmNations& FNations;
    bkw::TcmStaffs& FStaffs;
    TDialogs FDialogs;
    TAboutForm* FAboutForm = nullptr;
    bool FFirstLoadStage = true;
    std::filesystem::path FSaveGame; // the loaded one
    TCollectMatches FCollectMatches = &bkw::CollectMatches;
};

} // namespace bkw::ui
