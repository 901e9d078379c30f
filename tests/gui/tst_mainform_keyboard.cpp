// The main window from the keyboard: the tab order, which keys press which button, and the menu
// bar and Escape beside an incomplete masked field.
#include "MainFormFixture.h"

#include "ui/bkwFlatCtrls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace bkw::ui;
using namespace bkwtest;

class TMainFormKeyboardTest : public TMainFormTestBase {
    Q_OBJECT
private slots:
    void tabWalksTheListedOrder();
    void enterPressesOnlyTheFocusedButton_data();
    void enterPressesOnlyTheFocusedButton();
    void menuBarIsReachableFromAnIncompleteField_data();
    void menuBarIsReachableFromAnIncompleteField();
    void escapeRestoresTheEntryTextAfterATakeBack_data();
    void escapeRestoresTheEntryTextAfterATakeBack();

private:
    void BlankTheLastDigitOfAgeAbove();
};

// "age above" ticked, its field entered by a click with "10", and its last digit blanked: the
// field is incomplete and has the focus.
void TMainFormKeyboardTest::BlankTheLastDigitOfAgeAbove() {
    QVERIFY(Load());
    Click(Form().chAge1);
    Click(Form().edAge1);
    QTest::keyClick(Form().edAge1, Qt::Key_End);
    QTest::keyClick(Form().edAge1, Qt::Key_Backspace);
    QVERIFY(!Form().edAge1->IsComplete());
    QCOMPARE(QApplication::focusWidget(), Form().edAge1);
}

void TMainFormKeyboardTest::tabWalksTheListedOrder() {
    QVERIFY(Load());
    for (QCheckBox* box :
         {Form().chNation, Form().chAge1, Form().chAge2, Form().chAbility, Form().chPotential})
        box->setChecked(true);
    QStringList expected;
    for (int i = 0; i < TabStops; ++i)
        expected << StartControls[i].Name;

    Form().chNation->setFocus();
    QStringList forward = {QApplication::focusWidget()->objectName()};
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

void TMainFormKeyboardTest::enterPressesOnlyTheFocusedButton_data() {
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

void TMainFormKeyboardTest::enterPressesOnlyTheFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    QVERIFY(Load());
    Click(Form().chAge1);   // Reset would clear it
    Click(Form().chNation); // the nation list takes the focus
    QList<QPushButton*> buttons = {Form().btGenerate, Form().fsBitBtn1, Form().btReset};
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* button : buttons)
        spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));

    QWidget* control = Child(focus);
    control->setFocus();
    QCOMPARE(QApplication::focusWidget(), control->focusProxy() ? control->focusProxy() : control);
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);

    QStringList clicked;
    for (std::size_t i = 0; i < spies.size(); ++i)
        if (!spies[i]->isEmpty())
            clicked << buttons[int(i)]->objectName();
    QCOMPARE(clicked, pressed.isEmpty() ? QStringList() : QStringList({pressed}));
    QCOMPARE(SearchFiles(), pressed == "btGenerate" || pressed == "fsBitBtn1"
                                ? QStringList({"bkw-search.pls"})
                                : QStringList());
    QCOMPARE(Form().chAge1->isChecked(), pressed != "btReset");
    QVERIFY(!Form().chFreeTransfer->isChecked());
}

void TMainFormKeyboardTest::menuBarIsReachableFromAnIncompleteField_data() {
    QTest::addColumn<QString>("way"); // "Alt" and Down, or a "click" on "File"
    QTest::newRow("Alt") << "Alt";
    QTest::newRow("click") << "click";
}

// As under the original's toolkit, where the menu bar never takes the focus: an incomplete field
// does not keep the player from the menu, and the menu closed, the field has the focus again with
// its text as it was.
void TMainFormKeyboardTest::menuBarIsReachableFromAnIncompleteField() {
    QFETCH(QString, way);
    BlankTheLastDigitOfAgeAbove();
    const QString text = Form().edAge1->displayText();
    if (way == "Alt") {
        QTest::keyClick(Form().edAge1, Qt::Key_Alt);
        QTRY_COMPARE(Form().deMainMenu->activeAction(), Form().FileItem->menuAction());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    } else {
        QTest::mouseClick(
            Form().deMainMenu, Qt::LeftButton, {},
            Form().deMainMenu->actionGeometry(Form().FileItem->menuAction()).center());
    }
    QTRY_VERIFY(Form().FileItem->isVisible());
    QCOMPARE(Messages(), QStringList());
    // Escape closes the menu; where the menu bar keeps its item selected, as Windows' does after
    // a menu opened from the keyboard, a second Escape leaves it.
    QTest::keyClick(Form().FileItem, Qt::Key_Escape);
    QTRY_VERIFY(!Form().FileItem->isVisible());
    if (Form().deMainMenu->activeAction() != nullptr)
        QTest::keyClick(Form().deMainMenu, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), Form().edAge1);
    QCOMPARE(Form().deMainMenu->activeAction(), nullptr);
    QCOMPARE(Form().edAge1->displayText(), text);
    QCOMPARE(Messages(), QStringList());
}

void TMainFormKeyboardTest::escapeRestoresTheEntryTextAfterATakeBack_data() {
    QTest::addColumn<QString>("route"); // how the focus left the field and came back
    QTest::newRow("focus moved by code, taken back") << "code";
    QTest::newRow("menu bar entered with Alt and left") << "menu bar";
}

// The focus went out of the incomplete field by a route the application's event hook does not
// watch and came back: that is no new entry, and Escape still restores the text the field had
// when the player entered it.
void TMainFormKeyboardTest::escapeRestoresTheEntryTextAfterATakeBack() {
    QFETCH(QString, route);
    BlankTheLastDigitOfAgeAbove();
    QStringList refused;
    if (route == "code") {
        Form().chAge2->setFocus();
        refused << Error(TfsMaskEdit::RefusalText);
    } else {
        QTest::keyClick(Form().edAge1, Qt::Key_Alt);
        QTRY_COMPARE(Form().deMainMenu->activeAction(), Form().FileItem->menuAction());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QTRY_COMPARE(QApplication::focusWidget(), Form().edAge1);
    QCOMPARE(Messages(), refused);
    QTest::keyClick(Form().edAge1, Qt::Key_Escape);
    QCOMPARE(Form().edAge1->displayText(), QStringLiteral("10"));
    QTest::keyClick(Form().edAge1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form().chAge2);
    QCOMPARE(Messages(), refused);
}

BKW_GUI_TEST_MAIN(TMainFormKeyboardTest)
#include "tst_mainform_keyboard.moc"
