#include "DrawnMessage.h"
#include "GuiTestMain.h"

#include "SaveGameBuilder.h"

#include "files/bkwFileNames.h"
#include "ui/bkwDialogs.h"
#include "ui/bkwMainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace bkw::ui;
using bkwtest::DrawnMessage;
using bkwtest::TDrawnMessage;

namespace {

// The error the writer gives for a file name the file system refuses, shaped as on Linux.
QString LongNameError() {
    // Three hundred letters without a blank leave no word boundary to wrap at, so the line must be
    // broken inside the name.
    return QStringLiteral("Cannot create \"search/Brackwell %1.pls\": File name too long")
        .arg(QString(300, QLatin1Char('n')));
}

// Sixty words, "word0" to "word59", for the ordinary case of wrapping between words.
QString LongSentence() {
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    return words.join(QLatin1Char(' '));
}

// Runs `act` on the modal dialog once the dialog's own loop runs it (its real exec()), and closes
// whatever modal dialog is still open after 10 seconds, should `act` not have closed it.
void WhenTheModalDialogRuns(const std::function<void(QWidget&)>& act) {
    QTimer::singleShot(0, qApp, [act] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            act(*dialog);
    });
    QTimer::singleShot(10000, qApp, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

// Where the system's open dialog would leave the activation with itself: under Wine, whose
// prefixes all have this key.
bool SystemOpenDialogKeepsTheActivation() {
#ifdef _WIN32
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Wine", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
#else
    return false;
#endif
}

} // namespace

class TDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void boxesHaveTheirIconAndButtons_data();
    void boxesHaveTheirIconAndButtons();
    void everyCharacterOfTheTextIsOnScreen_data();
    void everyCharacterOfTheTextIsOnScreen();
    void pathIsWholeOnALineWhereItFits_data();
    void pathIsWholeOnALineWhereItFits();
    void listOfCharactersStaysTogether_data();
    void listOfCharactersStaysTogether();
    void copyHoldsTheMessage();
    void questionAnswersAsItsButton_data();
    void questionAnswersAsItsButton();
    void openDialogGivesTheChosenFileOnlyWhenAccepted_data();
    void openDialogGivesTheChosenFileOnlyWhenAccepted();
    void popupLeftOpenInADialogClosesWithIt();
    void openDialogShowsEachColumnWhole();
};

void TDialogsTest::boxesHaveTheirIconAndButtons_data() {
    QTest::addColumn<TMessageKind>("kind");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
    // The column holds the flags type, so a single button is converted by hand; Ok | Cancel
    // already has that type.
    QTest::newRow("information") << TMessageKind::Information << QMessageBox::Information
                                 << QMessageBox::StandardButtons(QMessageBox::Ok);
    QTest::newRow("confirmation") << TMessageKind::Confirmation << QMessageBox::Question
                                  << (QMessageBox::Ok | QMessageBox::Cancel);
    QTest::newRow("error") << TMessageKind::Error << QMessageBox::Critical
                           << QMessageBox::StandardButtons(QMessageBox::Ok);
}

void TDialogsTest::boxesHaveTheirIconAndButtons() {
    QFETCH(TMessageKind, kind);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QMessageBox::StandardButtons, buttons);
    const std::unique_ptr<QMessageBox> box =
        TDialogs::NewMessageBox(kind, QStringLiteral("BKW"), QStringLiteral("text"), nullptr);
    QCOMPARE(box->windowTitle(), QStringLiteral("BKW"));
    QCOMPARE(box->icon(), icon);
    QCOMPARE(box->standardButtons(), buttons);
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
    QVERIFY(box->isModal());
}

void TDialogsTest::everyCharacterOfTheTextIsOnScreen_data() {
    QTest::addColumn<TMessageKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<bool>("overMainWindow"); // the box's parent: the main window, or none
    for (bool overMainWindow : {false, true}) {
        const auto row = [overMainWindow](const char* name) {
            return &QTest::newRow(
                qPrintable(QString(name) + (overMainWindow ? ", over the main window" : "")));
        };
        *row("short") << TMessageKind::Information << "None found" << false << overMainWindow;
        *row("refusal") << TMessageKind::Error
                        << "Invalid input value.  Use escape key to abandon changes" << false
                        << overMainWindow;
        *row("long sentence") << TMessageKind::Information << LongSentence() << true
                              << overMainWindow;
        *row("300-character file name")
            << TMessageKind::Error << LongNameError() << true << overMainWindow;
        *row("question with the long name") << TMessageKind::Confirmation
                                            << QStringLiteral("Brackwell %1.pls exists. Overwrite?")
                                                   .arg(QString(300, QLatin1Char('x')))
                                            << true << overMainWindow;
        *row("two paragraphs") << TMessageKind::Error << "first line\nsecond line" << true
                               << overMainWindow;
        *row("markup in a file name")
            << TMessageKind::Information << "Brackwell <b>bold</b>.pls saved.3 player(s) found."
            << false << overMainWindow;
        // Paths from narrower than a line to wider than the widest box, a few pixels apart.
        for (int length = 40; length <= 120; length += 3)
            *row(qPrintable(QStringLiteral("path of %1 characters").arg(length)))
                << TMessageKind::Error
                << "Cannot open file \"/home/player/" + QString(length - 17, QLatin1Char('x')) +
                       ".sav\": No such file or directory; the savegame was moved or renamed."
                << true << overMainWindow;
    }
}

void TDialogsTest::everyCharacterOfTheTextIsOnScreen() {
    QFETCH(TMessageKind, kind);
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    QFETCH(bool, overMainWindow);
    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    TMainForm mainWindow(nations, staffs);
    if (overMainWindow) {
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    }
    const std::unique_ptr<QMessageBox> box = TDialogs::NewMessageBox(
        kind, QStringLiteral("BKW"), text, overMainWindow ? &mainWindow : nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    const QRect screen = box->screen()->availableGeometry();
    QVERIFY2(box->width() <= TDialogs::MaxBoxWidth, qPrintable(QString::number(box->width())));
    QVERIFY(box->width() <= screen.width() - 2 * TDialogs::ScreenMargin);
    QVERIFY(screen.contains(box->frameGeometry()));

    // Drawn as plain text, all its lines within the box, and read as it is.
    const TDrawnMessage shown = DrawnMessage(*box);
    QVERIFY(shown.Label != nullptr && shown.Label->isVisible());
    QCOMPARE(shown.Read, text);
    QVERIFY2(shown.Fits, qPrintable(shown.Lines.join(QLatin1Char('\n'))));
    QCOMPARE(shown.Lines.join(QString()), QString(text).remove(QLatin1Char('\n')));
    QCOMPARE(shown.Lines.size() > 1, wraps);
}

void TDialogsTest::pathIsWholeOnALineWhereItFits_data() {
    QTest::addColumn<QString>("text");
    const QString windowsGame = QString::fromUtf8("C:\\users\\Иван\\Games\\CM 00-01 Édition");
    QTest::newRow("load error, Linux path")
        << "Cannot open file \"/home/player/Games/Championship Manager 00-01/saves/season "
           "one.sav\": No such file or directory; the savegame was moved or renamed meanwhile.";
    QTest::newRow("load error, Windows path")
        << "Cannot open file \"" + windowsGame +
               "\\saves\\Season 2001.sav\": The process cannot access the file because it is "
               "being used by another process.";
    QTest::newRow("save error, Windows path")
        << "Cannot create file \"" + windowsGame +
               "\\search\\Brackwell young talents.pls\": Access is denied. Copy the game "
               "folder out of Program Files.";
    QTest::newRow("path wider than a line")
        << "Cannot read \"" + QStringList(8, windowsGame).join(QLatin1Char('\\')) +
               "\\game.sav\": the file ends early.";
}

// A path (the quoted part of a message) stays whole on one line where it fits one; a path wider
// than a line breaks only after a separator, and only where the next part of it does not fit.
void TDialogsTest::pathIsWholeOnALineWhereItFits() {
    QFETCH(QString, text);
    const std::unique_ptr<QMessageBox> box =
        TDialogs::NewMessageBox(TMessageKind::Error, QStringLiteral("BKW"), text, nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const TDrawnMessage shown = DrawnMessage(*box);
    QVERIFY(shown.Label != nullptr && shown.Fits);
    const QStringList& lines = shown.Lines;
    QCOMPARE(lines.join(QString()), text);
    QVERIFY2(lines.size() > 1, "the text fits one line: it shows nothing of the breaking");
    const QFontMetrics metrics(shown.Label->font());
    const int width = shown.Label->contentsRect().width();
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
    const QString path = text.mid(open, close + 1 - open);
    if (metrics.horizontalAdvance(path) <= width) {
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&path](const QString& line) { return line.contains(path); }),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        return;
    }
    qsizetype end = 0; // where the line ends in the text
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        end += lines[i].size();
        if (end <= open || end > close)
            continue;
        QVERIFY2(text[end - 1] == QLatin1Char('\\'), qPrintable(lines[i]));
        const qsizetype next = text.indexOf(QLatin1Char('\\'), end);
        const QString longer = lines[i] + text.mid(end, next + 1 - end);
        QVERIFY2(next < 0 || next > close || metrics.horizontalAdvance(longer) > width,
                 qPrintable(lines[i]));
    }
}

void TDialogsTest::listOfCharactersStaysTogether_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("aux") << "aux";
    // Names of every length up to 40 characters move the list along the lines.
    for (int length = 1; length <= 40; ++length)
        QTest::newRow(qPrintable(QStringLiteral("%1 characters").arg(length)))
            << QString(length, QLatin1Char('x'));
}

// The characters that a message lists stay together on one line, with the word before them:
// neither the quote among them nor any other of them begins a line, wherever the name before
// them moves them.
void TDialogsTest::listOfCharactersStaysTogether() {
    QFETCH(QString, name);
    const QString text =
        QStringLiteral("Cannot write search file: \"%1\" is not a plain file name (%2).")
            .arg(name, QLatin1String(bkw::files::WindowsFileNameRule));
    const QString list = QStringLiteral("hold / \\ : < > \" | ? *");
    QVERIFY(text.contains(list));
    const std::unique_ptr<QMessageBox> box =
        TDialogs::NewMessageBox(TMessageKind::Error, QStringLiteral("BKW"), text, nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const TDrawnMessage shown = DrawnMessage(*box);
    QVERIFY(shown.Fits);
    QVERIFY2(shown.Lines.size() > 1, "the text fits one line: it shows nothing of the breaking");
    QVERIFY2(std::any_of(shown.Lines.begin(), shown.Lines.end(),
                         [&list](const QString& line) { return line.contains(list); }),
             qPrintable(shown.Lines.join(QLatin1Char('\n'))));
}

// Ctrl+C copies the box with its message as it was given, so that a path in it can be pasted.
// Qt copies a message box on Windows only.
void TDialogsTest::copyHoldsTheMessage() {
#ifndef _WIN32
    QSKIP("Qt copies a message box on Windows only");
#endif
    const QString text = QString::fromUtf8("Cannot open file \"C:\\users\\Иван\\Games\\CM 00-01 "
                                           "Édition\\saves\\Season 2001.sav\": Access is denied.");
    const std::unique_ptr<QMessageBox> box =
        TDialogs::NewMessageBox(TMessageKind::Error, QStringLiteral("BKW"), text, nullptr);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY2(copied.contains(text), qPrintable(copied));
}

void TDialogsTest::questionAnswersAsItsButton_data() {
    QTest::addColumn<std::function<void(QMessageBox&)>>("answer");
    QTest::addColumn<bool>("ok");
    using TAnswer = std::function<void(QMessageBox&)>;
    QTest::newRow("OK") << TAnswer([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); })
                        << true;
    QTest::newRow("Enter") << TAnswer([](QMessageBox& box) {
        QTest::keyClick(&box, Qt::Key_Return);
    }) << true;
    QTest::newRow("Cancel") << TAnswer([](QMessageBox& box) {
        box.button(QMessageBox::Cancel)->click();
    }) << false;
    QTest::newRow("Escape") << TAnswer([](QMessageBox& box) {
        QTest::keyClick(&box, Qt::Key_Escape);
    }) << false;
    QTest::newRow("closed by its frame") << TAnswer([](QMessageBox& box) { box.close(); }) << false;
}

// The overwrite question as the real box answers it in its own loop: OK only by its OK button.
void TDialogsTest::questionAnswersAsItsButton() {
    QFETCH(std::function<void(QMessageBox&)>, answer);
    QFETCH(bool, ok);
    QWidget owner;
    owner.show();
    TDialogs dialogs(&owner);
    QString asked;
    WhenTheModalDialogRuns([&](QWidget& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box == nullptr)
            return;
        asked = DrawnMessage(*box).Read;
        answer(*box);
    });
    QCOMPARE(dialogs.Confirm(QStringLiteral("Brackwell x.pls exists. Overwrite?")), ok);
    QCOMPARE(asked, QStringLiteral("Brackwell x.pls exists. Overwrite?"));
}

void TDialogsTest::openDialogGivesTheChosenFileOnlyWhenAccepted_data() {
    QTest::addColumn<std::function<void(QFileDialog&)>>("answer");
    QTest::addColumn<bool>("chosen");
    using TAnswer = std::function<void(QFileDialog&)>;
    const auto cancelButton = [](QFileDialog& dialog) {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
    };
    QTest::newRow("Enter") << TAnswer([](QFileDialog& dialog) {
        QTest::keyClick(dialog.findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
    }) << true;
    QTest::newRow("Cancel") << TAnswer([cancelButton](QFileDialog& dialog) {
        cancelButton(dialog)->click();
    }) << false;
    QTest::newRow("closed by its frame")
        << TAnswer([](QFileDialog& dialog) { dialog.close(); }) << false;
}

// The real open dialog in its own loop, with a savegame's name typed: the file when it is
// accepted, nothing when it is cancelled or closed. It is Qt's own dialog where the system's
// would keep the activation (under Wine), and in Linux's test environment, which has no other.
void TDialogsTest::openDialogGivesTheChosenFileOnlyWhenAccepted() {
    QFETCH(std::function<void(QFileDialog&)>, answer);
    QFETCH(bool, chosen);
    bkwtest::TTempDir dir;
    bkwtest::TSaveGameBuilder().Write(dir / "game.sav");
    bkwtest::TCurrentDir inDir(dir.Path());
    QWidget owner;
    owner.show();
    TDialogs dialogs(&owner);
    bool qtsOwn = false;
    WhenTheModalDialogRuns([&](QWidget& dialog) {
        auto* open = qobject_cast<QFileDialog*>(&dialog);
        auto* typing = open != nullptr ? open->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        qtsOwn = typing != nullptr && typing->isVisible();
        if (!qtsOwn) {
            if (open != nullptr)
                open->reject();
            return;
        }
        typing->setText(QStringLiteral("game.sav"));
        answer(*open);
    });
    const QString path = dialogs.OpenFileName({QStringLiteral("cm 00/01 savegame (*.sav)"), "."});
#ifdef _WIN32
    QCOMPARE(qtsOwn, SystemOpenDialogKeepsTheActivation());
#else
    QVERIFY(qtsOwn);
    QVERIFY(!SystemOpenDialogKeepsTheActivation());
#endif
    if (!qtsOwn)
        return;
    const QString expected = chosen ? QDir(QDir::currentPath()).filePath("game.sav") : QString();
    QCOMPARE(path, expected);
}

// Qt's own open dialog names a savegame's type by the filter, not by whatever a MIME database
// says (or "File" without one), and its size, type and date columns are as wide as their texts.
void TDialogsTest::openDialogShowsEachColumnWhole() {
    bkwtest::TTempDir dir;
    bkwtest::TSaveGameBuilder().Write(dir / "game.sav");
    bkwtest::TCurrentDir inDir(dir.Path());
    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    // The widths of an earlier dialog would come back.
    QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
        .remove(QStringLiteral("FileDialog"));
    TMainForm owner(nations, staffs); // its font, which the dialog takes
    owner.show();
    TDialogs dialogs(&owner);
    QStringList texts;
    QStringList tooNarrow;
    bool qtsOwn = false;
    WhenTheModalDialogRuns([&](QWidget& dialog) {
        auto* open = qobject_cast<QFileDialog*>(&dialog);
        auto* details = open != nullptr ? open->findChild<QTreeView*>("treeView") : nullptr;
        qtsOwn = details != nullptr && !open->testAttribute(Qt::WA_DontShowOnScreen);
        if (!qtsOwn) {
            if (open != nullptr)
                open->reject();
            return;
        }
        open->setViewMode(QFileDialog::Detail);
        const QAbstractItemModel* files = details->model();
        const auto saveGameRow = [&]() -> int {
            for (int row = 0; row < files->rowCount(details->rootIndex()); ++row)
                if (files->index(row, 0, details->rootIndex()).data() == "game.sav")
                    return row;
            return -1;
        };
        const int row = QTest::qWaitFor([&] { return saveGameRow() >= 0; }) ? saveGameRow() : -1;
        QHeaderView* header = details->header();
        for (int column = 1; row >= 0 && column < header->count(); ++column) {
            const QModelIndex cell = files->index(row, column, details->rootIndex());
            texts << cell.data().toString();
            if (header->sectionSize(column) < details->sizeHintForIndex(cell).width())
                tooNarrow << header->model()->headerData(column, Qt::Horizontal).toString();
        }
        open->reject();
    });
    (void)dialogs.OpenFileName({QStringLiteral("cm 00/01 savegame (*.sav)"), "."});
    if (!qtsOwn)
        QSKIP("the system's open dialog is shown here");
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts[1], QStringLiteral("cm 00/01 savegame"));
    QCOMPARE(tooNarrow, QStringList());
}

// A popup still open in a dialog when the dialog closes (the completion list of Qt's open dialog,
// when Enter accepts a typed name) closes with it: left open, it keeps the application in popup
// mode, where the activation that the owner gets meanwhile is lost.
void TDialogsTest::popupLeftOpenInADialogClosesWithIt() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    TDialogs dialogs(&owner);
    QDialog dialog(&owner);
    auto* name = new QLineEdit(&dialog);
    auto* completer =
        new QCompleter({QStringLiteral("game.sav"), QStringLiteral("game2.sav")}, &dialog);
    name->setCompleter(completer);
    bool popupOpen = false;
    dialogs.SetModalRun([&](QDialog& shown) {
        shown.setWindowModality(Qt::ApplicationModal);
        shown.show();
        name->setFocus();
        completer->setCompletionPrefix(QStringLiteral("game"));
        completer->complete();
        popupOpen = QApplication::activePopupWidget() != nullptr;
        shown.accept();
        return shown.result();
    });
    QCOMPARE(dialogs.RunModal(dialog), int(QDialog::Accepted));
    QVERIFY(popupOpen);
    QWidget* leftOpen = QApplication::activePopupWidget();
    if (leftOpen != nullptr)
        leftOpen->hide();
    QVERIFY2(leftOpen == nullptr, "a popup of the closed dialog is still open");
}

BKW_GUI_TEST_MAIN(TDialogsTest)
#include "tst_dialogs.moc"
