// The main window at start: its frame, icon, fonts, menu, controls and their look; and its
// end by "Exit".
#include "MainFormFixture.h"

#include "DrawnMessage.h"
#include "TextFit.h"

#include "ui/bkwFlatCtrls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace bkw::ui;
using namespace bkwtest;

namespace {

// The control's caption or text as the user sees it.
QString ShownText(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->displayText();
    if (const auto* list = qobject_cast<const QComboBox*>(widget))
        return list->currentText();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return QStringLiteral("<no text>");
}

int RedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.red() > 150 && colour.green() < 90 && colour.blue() < 90;
        }
    return count;
}

int RedPixels(QWidget* widget) {
    return RedPixels(widget->grab().toImage(), widget->rect());
}

// The pixels of a mark drawn on a light face: dark, or the light blue of Wine's theme under the
// mouse (lightness 156).
int InkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y).lightness() < 200;
    return count;
}

// The widget's picture once it has stopped changing: two grabs a fifth of a second apart agree.
// Windows' style fades a check box from the picture it last drew to the new one, a tenth of a
// second under Wine. A null image when it is still changing after 5 seconds.
QImage SettledPicture(QWidget* widget) {
    QImage before = widget->grab().toImage();
    for (int turn = 0; turn < 25; ++turn) {
        QTest::qWait(200);
        QImage now = widget->grab().toImage();
        if (now == before)
            return now;
        before = std::move(now);
    }
    return {};
}

} // namespace

class TMainFormLayoutTest : public TMainFormTestBase {
    Q_OBJECT
private slots:
    void windowIsFixedAndCentred();
    void frameHasNoMaximizeBoxAndNoSizingBorder();
    void windowHasTheProgramIcon();
    void iconNameIsTheTitle();
    void everyTextIsInASansFace_data();
    void everyTextIsInASansFace();
    void menuHasItsCommands();
    void controlsStartAsListed_data();
    void controlsStartAsListed();
    void everyCaptionFitsItsControl();
    void lookTurnsCaptionsRedUnderTheMouse_data();
    void lookTurnsCaptionsRedUnderTheMouse();
    void checkMarkKeepsItsColourUnderTheMouse_data();
    void checkMarkKeepsItsColourUnderTheMouse();
    void nationListIsFlat_data();
    void nationListIsFlat();
    void exitClosesTheWindow();
};

void TMainFormLayoutTest::windowIsFixedAndCentred() {
    QCOMPARE(Form().windowTitle(), QStringLiteral("Brackwell Generator (CM 00/01 version)"));
    QCOMPARE(Form().minimumSize(), Form().maximumSize());
    QCOMPARE(Form().width(), 589);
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

    QVERIFY(Load());
    QCOMPARE(Form().MainPanel->geometry(), QRect(0, Form().deMainMenu->height(), 589, 316));
}

// The system's own frame: a system menu and a minimize box, neither a maximize box nor a sizing
// border; and a double click on the title bar, which maximizes a window with a maximize box,
// leaves the window as it is. On X11 the window manager draws the frame: the window manager
// stage checks what it offers.
void TMainFormLayoutTest::frameHasNoMaximizeBoxAndNoSizingBorder() {
#ifdef _WIN32
    const auto window = reinterpret_cast<HWND>(Form().winId());
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    QCOMPARE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME),
             LONG_PTR{WS_SYSMENU | WS_MINIMIZEBOX});
    RECT before{};
    GetClientRect(window, &before);
    RECT frame{};
    GetWindowRect(window, &frame);
    const POINT caption{(frame.left + frame.right) / 2, frame.top + GetSystemMetrics(SM_CYFRAME) +
                                                            GetSystemMetrics(SM_CYCAPTION) / 2};
    QCOMPARE(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)),
             LRESULT{HTCAPTION});
    SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(caption.x, caption.y));
    QCoreApplication::processEvents();
    RECT after{};
    GetClientRect(window, &after);
    QVERIFY(!IsZoomed(window));
    QCOMPARE(QRect(after.left, after.top, after.right, after.bottom),
             QRect(before.left, before.top, before.right, before.bottom));
    QCOMPARE(Form().size(), Form().minimumSize());
#else
    QSKIP("the system draws no frame of its own: see the window manager stage");
#endif
}

// The icon drawn from the About window's logo, in the sizes of its file; on Windows on the window
// frame and the taskbar too.
void TMainFormLayoutTest::windowHasTheProgramIcon() {
    const QList<QSize> sizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}};
    QCOMPARE(Form().windowIcon().availableSizes(), sizes);
    QCOMPARE(Form().windowIcon().pixmap(32).toImage(),
             TApplication::ProgramIcon().pixmap(32).toImage());
#ifdef _WIN32
    const auto window = reinterpret_cast<HWND>(Form().winId());
    QVERIFY(SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0);
    QVERIFY(SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0);
#endif
}

// Taskbars that name a window by its icon name show the title of the program's messages.
void TMainFormLayoutTest::iconNameIsTheTitle() {
    QCOMPARE(Form().windowIconText(), QStringLiteral("BKW"));
    QCOMPARE(Form().windowTitle(), TMainForm::Caption);
}

void TMainFormLayoutTest::everyTextIsInASansFace_data() {
    QTest::addColumn<QString>("part");
    for (const char* part :
         {"window", "check box", "limit field", "file name", "status bar", "nation field",
          "nation field's text", "nation list", "menu bar", "menu", "message box", "message text"})
        QTest::newRow(part) << QString(part);
}

// The window's font is Verdana. Where a system lacks it, or names a dialog font it lacks (Wine
// without its own fonts), every text still shows in a sans face, never in the serif one that
// the system would pick.
void TMainFormLayoutTest::everyTextIsInASansFace() {
    QFETCH(QString, part);
    QVERIFY(Load());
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
        {"message text", DrawnMessage(*box).Label},
    };
    QWidget* widget = nullptr;
    for (const auto& [name, candidate] : parts)
        if (name == part)
            widget = candidate;
    QVERIFY(widget != nullptr);
    widget->ensurePolished();
    const QString family = QFontInfo(widget->font()).family();
    QVERIFY2(FlatFont().families().contains(family),
             qPrintable(widget->font().families().join(", ") + " gives " + family));
}

void TMainFormLayoutTest::menuHasItsCommands() {
    auto* menu = Child<QMenuBar>("deMainMenu");
    auto* file = Child<QMenu>("FileItem");
    auto* load = Form().findChild<QAction*>("LoadItem");
    auto* exit = Form().findChild<QAction*>("ExitItem");
    auto* about = Form().findChild<QAction*>("AboutItem");
    QVERIFY(load && exit && about);
    QCOMPARE(menu->actions(), QList<QAction*>({file->menuAction(), about}));
    QCOMPARE(file->title(), QStringLiteral("File"));
    QCOMPARE(file->actions(), QList<QAction*>({load, exit}));
    QCOMPARE(load->text(), QStringLiteral("Load SaveGame"));
    QCOMPARE(exit->text(), QStringLiteral("Exit"));
    QCOMPARE(about->text(), QStringLiteral("About"));
    QVERIFY(load->isEnabled());
}

void TMainFormLayoutTest::controlsStartAsListed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QRect>("bounds");
    for (const TControlSpec& control : StartControls)
        QTest::newRow(control.Name) << QString(control.Text) << control.Enabled << control.Bounds;
}

void TMainFormLayoutTest::controlsStartAsListed() {
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    QFETCH(QRect, bounds);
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

void TMainFormLayoutTest::everyCaptionFitsItsControl() {
    QVERIFY(Load());
    Form().show();
    QStringList overflows;
    for (const char* status :
         {"Loading Nations...", "Loading Staff...", "Initializing...", "Savegame Loaded."}) {
        Form().StatusPanel->setText(QLatin1String(status));
        overflows << bkwtest::CaptionsThatDoNotFit(Form());
    }
    overflows.removeDuplicates();
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join('\n')));
}

void TMainFormLayoutTest::lookTurnsCaptionsRedUnderTheMouse_data() {
    QTest::addColumn<bool>("turnsRed");
    QTest::newRow("chNation") << true;
    QTest::newRow("fsCheckBox12") << true;
    QTest::newRow("fsLabel2") << true;
    QTest::newRow("fsLabel1") << true;
    QTest::newRow("btGenerate") << false;
    QTest::newRow("plsName") << false;
}

void TMainFormLayoutTest::lookTurnsCaptionsRedUnderTheMouse() {
    QFETCH(bool, turnsRed);
    QVERIFY(Load());
    QWidget* control = Child(QTest::currentDataTag());
    QTest::mouseMove(Form().MainPanel, QPoint(580, 5));
    QTRY_VERIFY(!control->underMouse());
    QCOMPARE(RedPixels(control), 0);
    QTest::mouseMove(control);
    QTRY_VERIFY(control->underMouse());
    QCOMPARE(RedPixels(control) > 0, turnsRed);
}

void TMainFormLayoutTest::checkMarkKeepsItsColourUnderTheMouse_data() {
    QTest::addColumn<bool>("checked");
    QTest::newRow("chNation") << true;
    QTest::newRow("chAge1") << true;
    QTest::newRow("fsCheckBox12") << true;
    QTest::newRow("chFreeTransfer") << false;
}

// As a player meets it: the box painted with the mouse elsewhere, then the mouse moved over it
// and the box ticked by a click; the picture once it has settled, the mouse still over the box.
void TMainFormLayoutTest::checkMarkKeepsItsColourUnderTheMouse() {
    QFETCH(bool, checked);
    QVERIFY(Load());
    auto* box = Child<QCheckBox>(QTest::currentDataTag());
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    option.state |= checked ? QStyle::State_On : QStyle::State_Off;
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    QVERIFY(!indicator.isEmpty() && !caption.isEmpty() && !indicator.intersects(caption));
    const QRect insideBorder = indicator.adjusted(2, 2, -2, -2);

    QTest::mouseMove(Form().MainPanel, QPoint(580, 5));
    QTRY_VERIFY(!box->underMouse());
    box->repaint();
    QTest::mouseMove(box);
    QTRY_VERIFY(box->underMouse());
    if (checked)
        QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->isChecked(), checked);
    const QImage image = SettledPicture(box);
    QVERIFY(!image.isNull());
    QCOMPARE(InkPixels(image, insideBorder) > 0, checked); // the check mark is drawn
    QVERIFY(RedPixels(image, caption) > 0);
    QCOMPARE(RedPixels(image, indicator), 0);
}

void TMainFormLayoutTest::nationListIsFlat_data() {
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

// One plain border around the list, and a drop-down button with a plain face: no bevel lines.
void TMainFormLayoutTest::nationListIsFlat() {
    QFETCH(bool, enabled);
    QVERIFY(Load());
    if (enabled)
        Click(Form().chNation);
    QComboBox* list = Form().edNation;
    QCOMPARE(list->isEnabled(), enabled);
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = true;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    const QRect button =
        list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, list);
    const QImage image = list->grab().toImage();
    QVERIFY(!button.isEmpty() && image.rect().contains(button));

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
    for (int x = button.left() + 1; x <= button.right(); ++x)
        face << QPoint(x, button.top()) << QPoint(x, button.bottom());
    for (int y = button.top(); y <= button.bottom(); ++y)
        face << QPoint(button.right(), y) << QPoint(button.left() + 1, y);
    QCOMPARE(colours(border).size(), 1);
    QCOMPARE(colours(face).size(), 1);

    const QRgb faceColour = image.pixel(face.front());
    int arrow = 0; // drawn in the text's colour, greyed when disabled
    for (int y = button.top(); y <= button.bottom(); ++y)
        for (int x = button.left() + 1; x <= button.right(); ++x)
            arrow += image.pixel(x, y) != faceColour;
    QVERIFY(arrow > 0);
}

void TMainFormLayoutTest::exitClosesTheWindow() {
    Form().ExitItem->trigger();
    QVERIFY(!Form().isVisible());
}

BKW_GUI_TEST_MAIN(TMainFormLayoutTest)
#include "tst_mainform_layout.moc"
