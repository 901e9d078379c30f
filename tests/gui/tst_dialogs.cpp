/*
 * Builds message boxes with TDialogs::NewMessageBox and checks them without running them through
 * exec(). One test compares icon, buttons and default button for each kind; the other shows boxes
 * with short, long and unbreakable texts, with and without the main window as parent, and checks
 * that box and text fit. The text is expected in a TMessageText, whose own list of laid-out lines
 * is compared with the text given.
 */
#include "GuiTestMain.h"

#include "ui/bkwDialogs.h"
#include "ui/bkwMainForm.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace bkw::ui;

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

} // namespace

class TDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void boxesHaveTheirIconAndButtons_data();
    void boxesHaveTheirIconAndButtons();
    void everyCharacterOfTheTextIsOnScreen_data();
    void everyCharacterOfTheTextIsOnScreen();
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
    // Each of the six texts gives two rows, twelve in all, told apart by the suffix of the tag.
    for (bool overMainWindow : {false, true}) {
        const auto row = [overMainWindow](const char* name) {
            // newRow returns a reference; its address lets the calls below stream their values
            // into the row.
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
    // Built in every row but shown only where it is the parent. It is declared before the box, so
    // the box, its child, is destroyed first.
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
    // QMessageBox's own label may exist but must stay hidden, or the text would be drawn twice.
    QVERIFY(label == nullptr || !label->isVisible());
    auto* shown = box->findChild<TMessageText*>();
    QVERIFY(shown != nullptr && shown->isVisible());
    QCOMPARE(shown->Text(), text);
    QVERIFY(box->rect().contains(shown->geometry()));
    QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
    const QStringList lines = shown->Lines();
    // Line breaks are not part of Lines(): "first line\nsecond line" comes back as two entries
    // that join to "first linesecond line". Blanks at a wrap must be kept, or the joined text
    // would differ.
    QCOMPARE(lines.join(QString()), QString(text).remove(QLatin1Char('\n')));
    QCOMPARE(lines.size() > 1, wraps);
    const QFontMetrics metrics(shown->font());
    // A blank kept at the end of a wrapped line may reach past the edge unseen, so it is trimmed
    // before measuring.
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= shown->width(), qPrintable(line));
}

BKW_GUI_TEST_MAIN(TDialogsTest)
#include "tst_dialogs.moc"
