#include "MainFormFixture.h"

#include "DrawnMessage.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>

using namespace bkw::ui;

namespace bkwtest {

TSaveGameBuilder StandardSaveGame() {
    TSaveGameBuilder game;
    game.AddNation("England", true);
    game.AddNation("Brazil");
    game.AddNation("France", true);
    game.AddPlayingStaff({.Age = 20, .Nation = 0},
                         {.Ability = 120, .Potential = 150, .RolesFitted = 1 << bkw::roGoalkeeper});
    game.AddStaff({.Age = 30, .Nation = 1, .PlayerIndex = -1});
    game.AddPlayingStaff({.Age = 31, .Nation = 1, .SecondNation = 2, .FreeTransferMark = -1},
                         {.Ability = 50, .Potential = 60, .RolesFitted = 1 << bkw::roDefender});
    game.AddPlayingStaff({.Age = 17, .Nation = 2}, {.Ability = 49, .Potential = 170});
    game.AddPlayingStaff({.Age = 25, .Nation = 1, .FreeTransferMark = -1},
                         {.Ability = 51, .Potential = 90});
    return game;
}

QString Describe(const TShownMessage& message) {
    static const char* const kinds[] = {"information", "confirmation", "error"};
    return QStringLiteral("%1 [%2] %3")
        .arg(QLatin1String(kinds[static_cast<int>(message.Kind)]), message.Caption, message.Text);
}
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
    return QStringLiteral("Brackwell %1.pls saved.%2 player(s) found.").arg(name).arg(count);
}

TDialogAnswerer::TDialogAnswerer(TDialogs& dialogs) : FDialogs(dialogs) {
    FDialogs.SetModalRun([this](QDialog& dialog) { return Answer(dialog); });
}

TDialogAnswerer::~TDialogAnswerer() {
    FDialogs.SetModalRun({});
}

int TDialogAnswerer::Answer(QDialog& dialog) {
    dialog.setWindowModality(Qt::ApplicationModal); // as exec() shows it
    dialog.show();
    if (auto* open = qobject_cast<QFileDialog*>(&dialog))
        return AnswerOpenDialog(*open);
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box == nullptr || !QTest::qWaitForWindowActive(box) ||
        QApplication::activeModalWidget() != box) {
        Texts << QStringLiteral("<not a message box shown as the active modal window>");
        dialog.reject();
        return dialog.result();
    }
    const TDrawnMessage shown = DrawnMessage(*box);
    Texts << shown.Read;
    OnScreen << (shown.Fits && box->screen()->availableGeometry().contains(box->frameGeometry()) &&
                 shown.Lines.join(QString()) == QString(shown.Read).remove(QLatin1Char('\n')));
    QTest::keyClick(box, Qt::Key_Return);
    // What the box's own loop does last: the events that its closing sent.
    QCoreApplication::processEvents();
    return box->result();
}

int TDialogAnswerer::AnswerOpenDialog(QFileDialog& dialog) {
    // The dialog gives the focus to its file name once it is active.
    const auto typingField = [&dialog]() -> QWidget* {
        QWidget* focused = QApplication::focusWidget();
        return focused != nullptr && focused->window() == &dialog ? focused : nullptr;
    };
    if (!QTest::qWaitForWindowActive(&dialog) || !QTest::qWaitFor(typingField)) {
        Texts << QStringLiteral("<an open dialog that does not take the keyboard>");
        dialog.reject();
        return dialog.result();
    }
    QWidget* typing = typingField();
    Texts << QStringLiteral("open dialog in %1 for %2")
                 .arg(QDir::toNativeSeparators(dialog.directory().absolutePath()),
                      dialog.nameFilters().join(QStringLiteral("; ")));
    if (OpenDialogTyped.isNull()) {
        QTest::keyClick(typing, Qt::Key_Escape);
    } else {
        QTest::keyClicks(typing, OpenDialogTyped);
        QTest::keyClick(typing, Qt::Key_Return);
    }
    return dialog.result();
}

TFixture::TFixture() {
    std::filesystem::create_directory(Dir / "search");
    Form.Dialogs().SetTestMode(true);
}

void TMainFormTestBase::init() {
    F = std::make_unique<TFixture>();
    Form().show();
    Form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Form()));
}

void TMainFormTestBase::cleanup() {
    F.reset();
}

QStringList TMainFormTestBase::Messages() {
    QStringList result;
    for (const TShownMessage& message : Form().Dialogs().Shown())
        result << Describe(message);
    return result;
}

QStringList TMainFormTestBase::SearchFiles() {
    QStringList names;
    for (const auto& entry : std::filesystem::directory_iterator(F->Dir / "search"))
        names << QString::fromStdString(entry.path().filename().string());
    names.sort();
    return names;
}

std::filesystem::path TMainFormTestBase::WriteGame(const TSaveGameBuilder& game, const char* name) {
    const std::filesystem::path path = F->Dir / name;
    game.Write(path);
    return path;
}

bool TMainFormTestBase::Load(const TSaveGameBuilder& game) {
    Form().Dialogs().SetNextOpenFileName(QString::fromStdString(WriteGame(game).string()));
    Form().LoadItem->trigger();
    const bool loaded = Form().MainPanel->isVisible() && Form().Dialogs().Shown().empty();
    Form().Dialogs().ClearShown();
    return loaded;
}

// A press in the middle of the control; a check box takes it even beyond its caption.
void TMainFormTestBase::Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

} // namespace bkwtest
