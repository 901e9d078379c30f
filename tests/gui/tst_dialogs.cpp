#include "GuiTestMain.h"

#include "ui/bkwDialogs.h"
#include "ui/bkwMainForm.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace bkw::ui;

namespace {

// The error the writer gives for a file name the file system refuses, shaped as on Linux.
QString LongNameError() {
    return QStringLiteral("Cannot create \"search/Brackwell %1.pls\": File name too long")
        .arg(QString(300, QLatin1Char('n')));
}

QString LongSentence() {
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("word%1").arg(i);
    return words.join(QLatin1Char(' '));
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
};

void TDialogsTest::boxesHaveTheirIconAndButtons_data() {
    QTest::addColumn<TMessageKind>("kind");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QMessageBox::StandardButtons>("buttons");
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
    QCOMPARE(box->text(), text);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));

    const QRect screen = box->screen()->availableGeometry();
    QVERIFY2(box->width() <= TDialogs::MaxBoxWidth, qPrintable(QString::number(box->width())));
    QVERIFY(box->width() <= screen.width() - 2 * TDialogs::ScreenMargin);
    QVERIFY(screen.contains(box->frameGeometry()));

    // Drawn once, by a text that has room for all its lines.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label == nullptr || !label->isVisible());
    auto* shown = box->findChild<TMessageText*>();
    QVERIFY(shown != nullptr && shown->isVisible());
    QCOMPARE(shown->Text(), text);
    QVERIFY(box->rect().contains(shown->geometry()));
    QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    const QStringList lines = shown->Lines();
    QCOMPARE(lines.join(QString()), QString(text).remove(QLatin1Char('\n')));
    QCOMPARE(lines.size() > 1, wraps);
    const QFontMetrics metrics(shown->font());
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= shown->width(), qPrintable(line));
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
    const auto* shown = box->findChild<TMessageText*>();
    QVERIFY(shown != nullptr);
    const QStringList lines = shown->Lines();
    QCOMPARE(lines.join(QString()), text);
    QVERIFY2(lines.size() > 1, "the text fits one line: it shows nothing of the breaking");
    const QFontMetrics metrics(shown->font());
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
    const QString path = text.mid(open, close + 1 - open);
    if (metrics.horizontalAdvance(path) <= shown->width()) {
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
        QVERIFY2(next < 0 || next > close || metrics.horizontalAdvance(longer) > shown->width(),
                 qPrintable(lines[i]));
    }
}

BKW_GUI_TEST_MAIN(TDialogsTest)
#include "tst_dialogs.moc"
