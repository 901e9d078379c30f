// The masked number fields: what the typed text gives the search, the refusal of an incomplete
// field, Escape, and the text kept when a key is refused.
#include "MainFormFixture.h"

#include "ui/bkwFlatCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <string>

using namespace bkw::ui;
using namespace bkwtest;

namespace {

const QString RefusalText =
    QStringLiteral("Invalid input value.  Use escape key to abandon changes");

} // namespace

class TMainFormMaskTest : public TMainFormTestBase {
    Q_OBJECT
private slots:
    void limitTextReachesTheParser_data();
    void limitTextReachesTheParser();
    void incompleteFieldKeepsTheFocus_data();
    void incompleteFieldKeepsTheFocus();
    void escapeRestoresTheTextOnEntry();
    void keyboardEntrySelectsTheWholeText_data();
    void keyboardEntrySelectsTheWholeText();
    void refusedKeyLeavesTheText_data();
    void refusedKeyLeavesTheText();
    void saveRefusesIncompleteFieldWithoutFocusChange();
    void refusalHoldsAfterTheBoxCloses_data();
    void refusalHoldsAfterTheBoxCloses();
};

void TMainFormMaskTest::limitTextReachesTheParser_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("parsed");
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("leading blank") << " 50" << 50 << QList<int>{0, 2, 4};
    QTest::newRow("blank between digits") << "5 0" << 1 << AllPlayers;
    QTest::newRow("three digits") << "120" << 120 << QList<int>{0};
    QTest::newRow("two leading blanks") << "  9" << 9 << AllPlayers;
    QTest::newRow("51") << " 51" << 51 << QList<int>{0, 4};
}

void TMainFormMaskTest::limitTextReachesTheParser() {
    QFETCH(QString, typed);
    QFETCH(int, parsed);
    QFETCH(QList<int>, found);
    QVERIFY(Load());
    Click(Form().chAbility);
    Click(Form().edAbility);
    Form().edAbility->selectAll();
    QTest::keyClicks(Form().edAbility, typed);
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    QCOMPARE(QString::fromStdString(criteria.AbilityText), typed);
    QCOMPARE(bkw::ParseLimit(criteria.AbilityText, bkw::DefaultAbility), parsed);

    Click(Form().btGenerate);
    QCOMPARE(Messages(), QStringList({Information(SavedText("bkw-search", found.size()))}));
    QCOMPARE(QList<int>(Form().FoundStaff.begin(), Form().FoundStaff.end()), found);
}

void TMainFormMaskTest::incompleteFieldKeepsTheFocus_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("blanked"); // "last": End, Backspace; "first": Home, Delete
    QTest::addColumn<QString>("action");  // "tab", "backtab", "click <name>" or "focus <name>"
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<bool>("refused");
    QTest::newRow("age, Tab") << "edAge1"
                              << "last"
                              << "tab"
                              << "edAge1" << true;
    QTest::newRow("age, Backtab") << "edAge1"
                                  << "last"
                                  << "backtab"
                                  << "edAge1" << true;
    QTest::newRow("ability, Tab") << "edAbility"
                                  << "last"
                                  << "tab"
                                  << "edAbility" << true;
    // Both digits of an age are required: " 0" is incomplete. The first two of an ability are
    // optional: " 00" is complete.
    QTest::newRow("age without its first digit, Tab") << "edAge1"
                                                      << "first"
                                                      << "tab"
                                                      << "edAge1" << true;
    QTest::newRow("age without its first digit, Backtab") << "edAge1"
                                                          << "first"
                                                          << "backtab"
                                                          << "edAge1" << true;
    QTest::newRow("ability without its first digit, Tab") << "edAbility"
                                                          << "first"
                                                          << "tab"
                                                          << "chPotential" << false;
    QTest::newRow("press on player search") << "edAge1"
                                            << "last"
                                            << "click btGenerate"
                                            << "edAge1" << true;
    QTest::newRow("press on shortlist") << "edAbility"
                                        << "last"
                                        << "click fsBitBtn1"
                                        << "edAbility" << true;
    QTest::newRow("press on reset") << "edAge1"
                                    << "last"
                                    << "click btReset"
                                    << "edAge1" << true;
    QTest::newRow("press on a check box") << "edAbility"
                                          << "last"
                                          << "click chNation"
                                          << "edAbility" << true;
    QTest::newRow("focus moved by code") << "edAge1"
                                         << "last"
                                         << "focus chAge2"
                                         << "edAge1" << true;
    QTest::newRow("press on a label") << "edAge1"
                                      << "last"
                                      << "click fsLabel2"
                                      << "edAge1" << false;
    QTest::newRow("complete, Tab") << "edAge1" << QString() << "tab"
                                   << "chAge2" << false;
    QTest::newRow("complete, Backtab") << "edAbility" << QString() << "backtab"
                                       << "chAbility" << false;
    QTest::newRow("complete, press on a check box") << "edAge1" << QString() << "click chNation"
                                                    << "chNation" << false;
}

void TMainFormMaskTest::incompleteFieldKeepsTheFocus() {
    QFETCH(QString, field);
    QFETCH(QString, blanked);
    QFETCH(QString, action);
    QFETCH(QString, focusAfter);
    QFETCH(bool, refused);
    QVERIFY(Load());
    auto* edit = Child<TfsMaskEdit>(field);
    QCheckBox* box = edit == Form().edAge1 ? Form().chAge1 : Form().chAbility;
    Click(box);
    Click(edit);
    QCOMPARE(QApplication::focusWidget(), edit);
    if (blanked == "last") {
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (blanked == "first") {
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->displayText().front(), QLatin1Char(' '));
    }
    QCOMPARE(edit->IsComplete(), focusAfter != field); // only a label press keeps it anyway
    const QString text = edit->displayText();

    const QString target = action.section(' ', 1);
    if (action == "tab")
        QTest::keyClick(edit, Qt::Key_Tab);
    else if (action == "backtab")
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
    else if (action.startsWith("click"))
        Click(Child(target));
    else
        Child(target)->setFocus();

    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    QCOMPARE(Messages(), refused ? QStringList({Error(RefusalText)}) : QStringList());
    if (!refused)
        return;
    QCOMPARE(edit->displayText(), text);
    QCOMPARE(SearchFiles(), QStringList());
    QVERIFY(box->isChecked() && edit->isEnabled());
    QVERIFY(!Form().chNation->isChecked());
}

void TMainFormMaskTest::escapeRestoresTheTextOnEntry() {
    QVERIFY(Load());
    Click(Form().chAge1);
    Click(Form().edAge1);
    QTest::keyClick(Form().edAge1, Qt::Key_Backspace);
    QTest::keyClick(Form().edAge1, Qt::Key_Backspace);
    QTest::keyClick(Form().edAge1, Qt::Key_Escape);
    QCOMPARE(Form().edAge1->displayText(), QStringLiteral("10"));

    Form().edAge1->selectAll();
    QTest::keyClicks(Form().edAge1, "25");
    QTest::keyClick(Form().edAge1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form().chAge2);
    Click(Form().edAge1);
    QTest::keyClick(Form().edAge1, Qt::Key_End);
    QTest::keyClick(Form().edAge1, Qt::Key_Backspace);
    QTest::keyClick(Form().edAge1, Qt::Key_Tab);
    QTest::keyClick(Form().edAge1, Qt::Key_Escape);
    QCOMPARE(Form().edAge1->displayText(), QStringLiteral("25"));
    QTest::keyClick(Form().edAge1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form().chAge2);
    QCOMPARE(Messages(), QStringList({Error(RefusalText)}));
}

void TMainFormMaskTest::keyboardEntrySelectsTheWholeText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("entry"); // "tab", "backtab" or "click": how the field is entered
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused"); // when Tab leaves the field
    QTest::newRow("85 into ability 100, Tab") << "edAbility"
                                              << "tab"
                                              << "85"
                                              << "85 " << true;
    QTest::newRow("85 into potential 100, Backtab") << "edPotential"
                                                    << "backtab"
                                                    << "85"
                                                    << "85 " << true;
    QTest::newRow("085 into ability 100, Tab") << "edAbility"
                                               << "tab"
                                               << "085"
                                               << "085" << false;
    QTest::newRow("085 into ability 100, Backtab") << "edAbility"
                                                   << "backtab"
                                                   << "085"
                                                   << "085" << false;
    QTest::newRow("blank and 75 into potential 100, Tab") << "edPotential"
                                                          << "tab"
                                                          << " 75"
                                                          << " 75" << false;
    QTest::newRow("25 into age above 10, Tab") << "edAge1"
                                               << "tab"
                                               << "25"
                                               << "25" << false;
    QTest::newRow("25 into age below 90, Backtab") << "edAge2"
                                                   << "backtab"
                                                   << "25"
                                                   << "25" << false;
    QTest::newRow("5 into age above 10, Tab") << "edAge1"
                                              << "tab"
                                              << "5"
                                              << "5 " << true;
    // A click places the cursor at the press and selects nothing: the digit overwrites one.
    QTest::newRow("click, 2 into ability 100") << "edAbility"
                                               << "click"
                                               << "2"
                                               << "200" << false;
}

// Tab or Backtab into a masked field selects its whole text, so the typed number replaces it.
void TMainFormMaskTest::keyboardEntrySelectsTheWholeText() {
    QFETCH(QString, field);
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, refused);
    QVERIFY(Load());
    for (QCheckBox* box : {Form().chAge1, Form().chAge2, Form().chAbility, Form().chPotential})
        box->setChecked(true);
    auto* edit = Child<TfsMaskEdit>(field);
    const QString before = edit->displayText();
    if (entry == "click") {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
        QCOMPARE(edit->selectedText(), QString());
        QCOMPARE(edit->cursorPosition(), 0);
    } else {
        QWidget* neighbour =
            entry == "tab" ? edit->previousInFocusChain() : edit->nextInFocusChain();
        neighbour->setFocus();
        QCOMPARE(QApplication::focusWidget(), neighbour);
        if (entry == "tab")
            QTest::keyClick(neighbour, Qt::Key_Tab);
        else
            QTest::keyClick(neighbour, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(edit->selectedText(), before);
    }
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->displayText(), shown);

    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(Messages(), refused ? QStringList({Error(RefusalText)}) : QStringList());
    QCOMPARE(QApplication::focusWidget() == edit, refused);
    if (refused)
        return;
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    const std::string text = edit == Form().edAge1      ? criteria.AgeAboveText
                             : edit == Form().edAge2    ? criteria.AgeBelowText
                             : edit == Form().edAbility ? criteria.AbilityText
                                                        : criteria.PotentialText;
    QCOMPARE(QString::fromStdString(text), shown);
    QCOMPARE(bkw::ParseLimit(text, -1), shown.trimmed().toInt());
}

void TMainFormMaskTest::refusedKeyLeavesTheText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("start"); // selection start, or the cursor when length is 0
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("selected"); // the selection after the key
    QTest::newRow("letter over the selected age") << "edAge2" << 0 << 2 << "a"
                                                  << "90"
                                                  << "90";
    QTest::newRow("letter over the selected ability") << "edAbility" << 0 << 3 << "x"
                                                      << "100"
                                                      << "100";
    QTest::newRow("selected backwards") << "edAbility" << 3 << -3 << "x"
                                        << "100"
                                        << "100";
    QTest::newRow("letter over one digit") << "edAbility" << 1 << 1 << "b"
                                           << "100"
                                           << "0";
    QTest::newRow("sign over the selected age") << "edAge2" << 0 << 2 << "-"
                                                << "90"
                                                << "90";
    QTest::newRow("letter at the cursor") << "edAge1" << 0 << 0 << "a"
                                          << "10"
                                          << "";
    QTest::newRow("digit over the selected age") << "edAge2" << 0 << 2 << "5"
                                                 << "5 "
                                                 << "";
    QTest::newRow("digits over the selected ability") << "edAbility" << 0 << 3 << "7a5"
                                                      << "75 "
                                                      << "";
}

void TMainFormMaskTest::refusedKeyLeavesTheText() {
    QFETCH(QString, field);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, selected);
    QVERIFY(Load());
    auto* edit = Child<TfsMaskEdit>(field);
    Click(edit == Form().edAge1   ? Form().chAge1
          : edit == Form().edAge2 ? Form().chAge2
                                  : Form().chAbility);
    Click(edit);
    if (length != 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(start);
    const QString textBefore = edit->displayText();
    const int cursorBefore = edit->cursorPosition();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->displayText(), shown);
    QCOMPARE(edit->selectedText(), selected);
    if (shown == textBefore)
        QCOMPARE(edit->cursorPosition(), cursorBefore);
    if (edit->IsComplete()) {
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != edit);
    }
    QCOMPARE(Messages(), QStringList());
}

void TMainFormMaskTest::saveRefusesIncompleteFieldWithoutFocusChange() {
    QVERIFY(Load());
    Click(Form().chPotential);
    Form().edPotential->setText("10");
    QVERIFY(!Form().edPotential->IsComplete());
    Form().btGenerate->click();
    QCOMPARE(Messages(), QStringList({Error(RefusalText)}));
    QCOMPARE(QApplication::focusWidget(), Form().edPotential);
    QCOMPARE(SearchFiles(), QStringList());
}

void TMainFormMaskTest::refusalHoldsAfterTheBoxCloses_data() {
    QTest::addColumn<QString>("before"); // "box": a real box closes; "other": a window took over
    QTest::addColumn<QString>("target");
    QTest::newRow("box closed, press on its check box") << "box"
                                                        << "chAge2";
    QTest::newRow("box closed, press on reset") << "box"
                                                << "btReset";
    QTest::newRow("box closed, press on the file name") << "box"
                                                        << "plsName";
    QTest::newRow("other window active, press on its check box") << "other"
                                                                 << "chAge2";
    QTest::newRow("other window active, press on a role") << "other"
                                                          << "fsCheckBox3";
}

// With the real boxes and real activation: whatever made the window inactive, a press that
// would take the focus from an incomplete field is refused. Without a window manager the window
// stayed inactive after a box closed, and the press went through.
void TMainFormMaskTest::refusalHoldsAfterTheBoxCloses() {
    QFETCH(QString, before);
    QFETCH(QString, target);
    QVERIFY(Load());
    Click(Form().chAge2);
    Click(Form().edAge2);
    QTest::keyClick(Form().edAge2, Qt::Key_End);
    QTest::keyClick(Form().edAge2, Qt::Key_Backspace);
    const QString text = Form().edAge2->displayText();
    QVERIFY(!Form().edAge2->IsComplete());
    Form().Dialogs().SetTestMode(false);
    TDialogAnswerer answerer(Form().Dialogs());
    QStringList expected;

    QWidget other;
    if (before == "box") {
        Click(Form().btGenerate);
        expected << RefusalText;
        QCOMPARE(answerer.Texts, expected);
        QTRY_VERIFY(Form().isActiveWindow());
    } else {
        other.setGeometry(0, 0, 200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!Form().isActiveWindow());
    }
    Click(Child(target));
    expected << RefusalText;
    QCOMPARE(answerer.Texts, expected);
    QTRY_VERIFY(Form().isActiveWindow());
    QCOMPARE(QApplication::focusWidget(), Form().edAge2);
    QCOMPARE(Form().edAge2->displayText(), text);
    QVERIFY(Form().chAge2->isChecked() && Form().edAge2->isEnabled());
    QVERIFY(!Form().fsCheckBoxes[2]->isChecked());
    QCOMPARE(SearchFiles(), QStringList());
}

BKW_GUI_TEST_MAIN(TMainFormMaskTest)
#include "tst_mainform_masks.moc"
