// The main window from the keyboard: the tab order, and which keys press which button.
#include "MainFormFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
};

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

BKW_GUI_TEST_MAIN(TMainFormKeyboardTest)
#include "tst_mainform_keyboard.moc"
