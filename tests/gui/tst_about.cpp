#include "GuiTestMain.h"
#include "TextFit.h"

#include "ui/bkwAbout.h"

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace bkw::ui;

namespace {

const QString ExpectedVersionText = QStringLiteral("BKW " BKW_EXPECTED_VERSION);

// Where the credits must send the user for Qt's licence texts.
#ifdef _WIN32
const QString QtLicenceTexts = QStringLiteral("licenses\\README.txt"); // beside the programs
#else
const QString QtLicenceTexts = QStringLiteral("/usr/share/doc/libqt6core6"); // Debian's Qt
#endif

template <typename TWidget> TWidget* Component(const TAboutForm& form, const char* name) {
    auto* widget = form.findChild<TWidget*>(name);
    if (!widget)
        qFatal("TAboutForm has no component %s", name);
    return widget;
}

} // namespace

class TAboutFormTest : public QObject {
    Q_OBJECT
private slots:
    void showingTwiceRebuildsTheVersionLabel();
    void windowIsFixedWithoutBorderButtons();
    void opensCentredOnTheScreen();
    void componentsHaveTheirPlaces_data();
    void componentsHaveTheirPlaces();
    void labelsHoldTheirLines_data();
    void labelsHoldTheirLines();
    void creditsNameQtItsLicenceAndItsTexts();
    void picturesLoadWithTheirSizes_data();
    void picturesLoadWithTheirSizes();
    void everyCaptionFitsItsLabel();
    void opensModallyAndOkAccepts();
    void enterOnOkAccepts_data();
    void enterOnOkAccepts();
};

void TAboutFormTest::showingTwiceRebuildsTheVersionLabel() {
    TAboutForm form;
    auto* version = Component<QLabel>(form, "laVersion");
    form.show();
    QCOMPARE(version->text(), ExpectedVersionText);
    form.hide();
    version->setText("stale");
    form.show();
    QCOMPARE(version->text(), ExpectedVersionText);
}

void TAboutFormTest::windowIsFixedWithoutBorderButtons() {
    TAboutForm form;
    QCOMPARE(form.minimumSize(), QSize(436, 250));
    QCOMPARE(form.maximumSize(), QSize(436, 250));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button :
         {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        QVERIFY(!flags.testFlag(button));
#ifdef _WIN32
    // As Windows draws the frame: a caption, and neither system menu nor any border button.
    form.show();
    const auto window = reinterpret_cast<HWND>(form.winId());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    QCOMPARE(style & WS_CAPTION, LONG_PTR(WS_CAPTION));
    QCOMPARE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), LONG_PTR(0));
    QCOMPARE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, LONG_PTR(0));
#endif
}

void TAboutFormTest::opensCentredOnTheScreen() {
    QWidget owner; // off centre, so centring over the owner would show
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    TAboutForm form(&owner);
    form.show();
    QCOMPARE(form.frameGeometry().center(), form.screen()->availableGeometry().center());
}

void TAboutFormTest::componentsHaveTheirPlaces_data() {
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("MainPanel") << QRect(0, 0, 436, 250);
    QTest::newRow("Image") << QRect(10, 10, 130, 75);
    QTest::newRow("laVersion") << QRect(10, 89, 231, 26);
    QTest::newRow("laProgram") << QRect(10, 120, 231, 37);
    QTest::newRow("laAuthors") << QRect(10, 158, 231, 46);
    QTest::newRow("laIdea") << QRect(225, 200, 206, 37);
    QTest::newRow("CloseButton") << QRect(90, 215, 75, 25);
    QTest::newRow("Image1") << QRect(255, 5, 175, 57);
    QTest::newRow("Image2") << QRect(255, 65, 175, 57);
    QTest::newRow("Image3") << QRect(255, 125, 175, 56);
}

void TAboutFormTest::componentsHaveTheirPlaces() {
    QFETCH(QRect, geometry);
    TAboutForm form;
    QCOMPARE(Component<QWidget>(form, QTest::currentDataTag())->geometry(), geometry);
}

// The program's two fixed lines, and credits of two and three lines, all centred.
void TAboutFormTest::labelsHoldTheirLines_data() {
    QTest::addColumn<QString>("text"); // null: the credits, of the implementer's choosing
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pixelHeight"); // of the font, before any shrinking to fit
    QTest::newRow("laProgram") << "savegame utility for\nChampionship Manager 00/01" << 2 << 13;
    QTest::newRow("laAuthors") << QString() << 3 << 13;
    QTest::newRow("laIdea") << QString() << 2 << 13;
}

void TAboutFormTest::labelsHoldTheirLines() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(int, pixelHeight);
    TAboutForm form;
    auto* label = Component<QLabel>(form, QTest::currentDataTag());
    if (!text.isNull())
        QCOMPARE(label->text(), text);
    QCOMPARE(label->text().count('\n') + 1, lines);
    QCOMPARE(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(label->font().pixelSize() <= pixelHeight);
    QVERIFY(label->font().pixelSize() >= pixelHeight - 3);
}

void TAboutFormTest::creditsNameQtItsLicenceAndItsTexts() {
    TAboutForm form;
    const QString credits = Component<QLabel>(form, "laAuthors")->text();
    const QString licence = QStringLiteral("LGPL-3.0");
    const QString copyright = QString::fromUtf8("\u00a9 2022 The Qt Company Ltd.");
    for (const QString& part :
         {QStringLiteral("Qt %1").arg(qVersion()), licence, copyright, QtLicenceTexts})
        QVERIFY2(credits.contains(part), qPrintable(credits + " does not name " + part));
    // Qt's copyright line stands beside its licence, on one line.
    bool together = false;
    for (const QString& line : credits.split('\n'))
        together = together || (line.contains(licence) && line.contains(copyright));
    QVERIFY2(together, qPrintable(credits));
}

void TAboutFormTest::picturesLoadWithTheirSizes_data() {
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Image") << ":/about/logo.jpg" << QByteArray("jpeg") << QSize(130, 75);
    QTest::newRow("Image1") << ":/about/image1.gif" << QByteArray("gif") << QSize(175, 57);
    QTest::newRow("Image2") << ":/about/image2.gif" << QByteArray("gif") << QSize(175, 57);
    QTest::newRow("Image3") << ":/about/image3.gif" << QByteArray("gif") << QSize(175, 56);
}

void TAboutFormTest::picturesLoadWithTheirSizes() {
    QFETCH(QString, resource);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    TAboutForm form; // registers the pictures
    QImageReader reader(resource);
    QCOMPARE(reader.format(), format);
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(Component<QLabel>(form, QTest::currentDataTag())->pixmap().size(), size);
}

void TAboutFormTest::everyCaptionFitsItsLabel() {
    TAboutForm form;
    form.show(); // fills laVersion
    QVERIFY(!Component<QLabel>(form, "laVersion")->text().isEmpty());
    const QStringList overflows = bkwtest::CaptionsThatDoNotFit(form);
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join('\n')));
}

void TAboutFormTest::opensModallyAndOkAccepts() {
    TAboutForm form;
    bool modal = false;
    bool activeModal = false;
    QString versionWhileOpen;
    QTimer::singleShot(0, &form, [&] {
        modal = form.isModal() && form.windowModality() == Qt::ApplicationModal;
        activeModal = QApplication::activeModalWidget() == &form;
        versionWhileOpen = Component<QLabel>(form, "laVersion")->text();
        QTest::mouseClick(Component<QPushButton>(form, "CloseButton"), Qt::LeftButton);
    });
    QTimer::singleShot(10000, &form, &QDialog::reject); // a dead OK button must not hang the run
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QVERIFY(modal);
    QVERIFY(activeModal);
    QCOMPARE(versionWhileOpen, ExpectedVersionText);
    QVERIFY(!form.isVisible());
}

void TAboutFormTest::enterOnOkAccepts_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TAboutFormTest::enterOnOkAccepts() {
    QFETCH(int, key);
    QWidget owner;
    owner.show();
    owner.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    TAboutForm form(&owner);
    form.open();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto* ok = Component<QPushButton>(form, "CloseButton");
    QTRY_COMPARE(QApplication::focusWidget(), ok);
    QSignalSpy clicked(ok, &QAbstractButton::clicked);
    QTest::keyClick(ok, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
}

BKW_GUI_TEST_MAIN(TAboutFormTest)
#include "tst_about.moc"
