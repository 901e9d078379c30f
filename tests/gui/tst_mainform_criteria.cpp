// The criteria: the controls that switch each other on and off, Reset, and the search criteria
// the controls give.
#include "MainFormFixture.h"

#include "ui/bkwFlatCtrls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace bkw::ui;
using namespace bkwtest;

namespace {

// The criteria that are switched on, by field name.
QString SwitchedOn(const bkw::TSearchCriteria& criteria) {
    // The names are joined in the order of the calls below, so a row that expected two flags would
    // have to list them in that order. With nothing switched on the result is an empty string,
    // which is what the test of Reset compares with.
    QStringList names;
    const auto add = [&names](bool on, const QString& name) {
        if (on)
            names << name;
    };
    add(criteria.UseAgeAbove, "UseAgeAbove");
    add(criteria.UseAgeBelow, "UseAgeBelow");
    add(criteria.FreeTransfer, "FreeTransfer");
    add(criteria.CheckNation, "CheckNation");
    add(criteria.AllowSecondNation, "AllowSecondNation");
    add(criteria.EUNation, "EUNation");
    add(criteria.UseAbility, "UseAbility");
    add(criteria.UsePotential, "UsePotential");
    // Roles count from 0 here, while their boxes count from 1: a tick in fsCheckBox1 shows up as
    // "Positions[0]".
    for (std::size_t role = 0; role < criteria.Positions.size(); ++role)
        add(criteria.Positions[role], QStringLiteral("Positions[%1]").arg(role));
    return names.join(' ');
}

} // namespace

// Qt Test runs a private slot as a test, once for every row that the slot of the same name ending
// in _data has filled in, or just once where there is no such slot. Each test calls Load() before
// it touches the form, so its expected values start from the loaded state.
class TMainFormCriteriaTest : public TMainFormTestBase {
    Q_OBJECT
private slots:
    void nationAndEUSwitchEachOtherOff_data();
    void nationAndEUSwitchEachOtherOff();
    void limitFieldFollowsItsBox_data();
    void limitFieldFollowsItsBox();
    void resetClearsBoxesAndKeepsTexts_data();
    void resetClearsBoxesAndKeepsTexts();
    void criteriaFlagsComeFromTheirBoxes_data();
    void criteriaFlagsComeFromTheirBoxes();
    void criteriaTextsAfterLoad();
    void selectedNationIsTheShownEntry_data();
    void selectedNationIsTheShownEntry();
    void typedFirstLettersCompleteTheNation_data();
    void typedFirstLettersCompleteTheNation();
    void listOpensAtTheNationTheTextNames_data();
    void listOpensAtTheNationTheTextNames();
    void fieldShowsWhenItsTextNamesNoNation_data();
    void fieldShowsWhenItsTextNamesNoNation();

private:
    // It is declared outside the slots, so Qt Test does not run it as a test of its own.
    QString NationState();
};

// Puts the state of the nation controls into one line, so that one comparison covers them all and
// a failure shows which of them differs. The wording has to match the rows of
// nationAndEUSwitchEachOtherOff_data() to the letter.
QString TMainFormCriteriaTest::NationState() {
    // Ticked and enabled are told apart because a box can keep its tick while it is disabled: that
    // gives "on,disabled". An enabled box gets no suffix.
    const auto state = [](const QAbstractButton* box) {
        return QString(box->isChecked() ? "on" : "off") + (box->isEnabled() ? "" : ",disabled");
    };
    return QStringLiteral("chNation=%1 chEU=%2 chSecondNation=%3 edNation=%4")
        .arg(state(Form().chNation), state(Form().chEU), state(Form().chSecondNation),
             Form().edNation->isEnabled() ? "enabled" : "disabled");
}

// The clicks of a row are made from left to right on a freshly loaded form, and the state is the
// one after the last of them.
void TMainFormCriteriaTest::nationAndEUSwitchEachOtherOff_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("state");
    QTest::newRow("nation on") << QStringList{"chNation"}
                               << "chNation=on chEU=off chSecondNation=off edNation=enabled";
    QTest::newRow("nation on and off")
        << QStringList{"chNation", "chNation"}
        << "chNation=off chEU=off chSecondNation=off,disabled edNation=disabled";
    // One click on EU does three things here: it takes the tick from chNation, and with it
    // disables both chSecondNation and edNation.
    QTest::newRow("EU after nation")
        << QStringList{"chNation", "chEU"}
        << "chNation=off chEU=on chSecondNation=off,disabled edNation=disabled";
    QTest::newRow("nation after EU") << QStringList{"chEU", "chNation"}
                                     << "chNation=on chEU=off chSecondNation=off edNation=enabled";
    QTest::newRow("EU on and off")
        << QStringList{"chEU", "chEU"}
        << "chNation=off chEU=off chSecondNation=off,disabled edNation=disabled";
    // The second nation's box is disabled but keeps its tick, hence "on,disabled". A change that
    // cleared it along with Check Nation would fail here and in the next two rows.
    QTest::newRow("second nation kept through EU")
        << QStringList{"chNation", "chSecondNation", "chEU"}
        << "chNation=off chEU=on chSecondNation=on,disabled edNation=disabled";
    QTest::newRow("second nation kept through nation off")
        << QStringList{"chNation", "chSecondNation", "chNation"}
        << "chNation=off chEU=off chSecondNation=on,disabled edNation=disabled";
    // The fourth click ticks Check Nation again: EU goes off, and the second nation's box is
    // enabled with the tick it got from the second click.
    QTest::newRow("second nation back with nation")
        << QStringList{"chNation", "chSecondNation", "chEU", "chNation"}
        << "chNation=on chEU=off chSecondNation=on edNation=enabled";
}

void TMainFormCriteriaTest::nationAndEUSwitchEachOtherOff() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, state);
    QVERIFY(Load());
    for (const QString& name : clicks)
        Click(Child(name));
    QCOMPARE(NationState(), state);
    // The criteria follow the ticks, whether or not a box is enabled. After chNation,
    // chSecondNation, chEU they hold CheckNation false, EUNation true and AllowSecondNation still
    // true.
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    QCOMPARE(criteria.CheckNation, Form().chNation->isChecked());
    QCOMPARE(criteria.EUNation, Form().chEU->isChecked());
    QCOMPARE(criteria.AllowSecondNation, Form().chSecondNation->isChecked());
    QCOMPARE(Messages(), QStringList());
}

// Each row pairs a box with the one field it may enable; both are object names, by which the test
// finds the controls.
void TMainFormCriteriaTest::limitFieldFollowsItsBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("field");
    QTest::newRow("age above") << "chAge1"
                               << "edAge1";
    QTest::newRow("age below") << "chAge2"
                               << "edAge2";
    QTest::newRow("ability") << "chAbility"
                             << "edAbility";
    QTest::newRow("potential") << "chPotential"
                               << "edPotential";
}

void TMainFormCriteriaTest::limitFieldFollowsItsBox() {
    QFETCH(QString, box);
    QFETCH(QString, field);
    QVERIFY(Load());
    auto* check = Child<QCheckBox>(box);
    auto* edit = Child<TfsMaskEdit>(field);
    // Taken before the first click, to show at the end that switching a limit on and off leaves
    // its text alone.
    const QString text = edit->displayText();
    // Looks at all four limit fields and not just the row's own, so a box that enabled a
    // neighbour's field as well would fail: ticking chAge1 has to give exactly "edAge1".
    const auto enabledLimitFields = [this] {
        QStringList names;
        for (const QWidget* limitField :
             {Form().edAge1, Form().edAge2, Form().edAbility, Form().edPotential})
            if (limitField->isEnabled())
                names << limitField->objectName();
        return names;
    };
    Click(check);
    QVERIFY(check->isChecked());
    QCOMPARE(enabledLimitFields(), QStringList({field}));
    Click(check);
    QVERIFY(!check->isChecked());
    QCOMPARE(enabledLimitFields(), QStringList());
    QCOMPARE(edit->displayText(), text);
}

void TMainFormCriteriaTest::resetClearsBoxesAndKeepsTexts_data() {
    QTest::addColumn<QStringList>("clicks");
    QStringList roles;
    // The boxes are numbered from 1, so the loop includes RoleCount itself.
    for (std::size_t role = 1; role <= bkw::RoleCount; ++role)
        roles << QStringLiteral("fsCheckBox%1").arg(role);
    // Check Nation and EU switch each other off, so no single row can have both ticked when Reset
    // is clicked. This row takes the nation side and the next one the EU side.
    QTest::newRow("nation, second nation, limits, free transfer, roles")
        << QStringList({"chNation", "chSecondNation", "chAge1", "chAge2", "chAbility",
                        "chPotential", "chFreeTransfer"}) +
               roles;
    QTest::newRow("EU, free transfer, roles") << QStringList({"chEU", "chFreeTransfer"}) + roles;
    // Here Reset meets a box that is ticked but disabled: chEU has disabled chSecondNation, which
    // still has its tick.
    QTest::newRow("EU after nation, second nation kept")
        << QStringList({"chNation", "chSecondNation", "chEU", "chAge2", "chPotential"});
}

void TMainFormCriteriaTest::resetClearsBoxesAndKeepsTexts() {
    QFETCH(QStringList, clicks);
    QVERIFY(Load());
    for (const QString& name : clicks)
        Click(Child(name));
    // Makes sure that the clicks really ticked the boxes; otherwise Reset would have nothing to
    // clear and the checks after it would pass for no reason.
    for (const QString& name : clicks)
        if (name != "chNation" || !clicks.contains("chEU")) // EU switches Check Nation off
            QVERIFY2(Child<QCheckBox>(name)->isChecked(), qPrintable(name));
    // Set from code, which also works on a disabled field, as edNation is in the EU rows. The
    // values differ from the loaded ones (10, 100 and entry 0), so a Reset that put those back
    // would be noticed. edAge2 is left at its loaded 90.
    Form().edAge1->setText("15");
    Form().edPotential->setText(" 80");
    Form().edNation->setCurrentIndex(2);
    Form().plsName->setText("mine");

    Click(Form().btReset);
    // Goes through every check box in the panel, not just the clicked ones, so a box added to the
    // panel later is covered without a change here.
    for (const QCheckBox* box : Form().MainPanel->findChildren<QCheckBox*>())
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
    QCOMPARE(SwitchedOn(Form().BuildCriteria()), QString());
    // The casts are needed because a braced list in a range-based for must have elements of one
    // type, and these controls are of different classes.
    for (const QWidget* control :
         {static_cast<QWidget*>(Form().edNation), static_cast<QWidget*>(Form().chSecondNation),
          static_cast<QWidget*>(Form().edAge1), static_cast<QWidget*>(Form().edAge2),
          static_cast<QWidget*>(Form().edAbility), static_cast<QWidget*>(Form().edPotential)})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    QCOMPARE(Form().edAge1->displayText(), QStringLiteral("15"));
    QCOMPARE(Form().edAge2->displayText(), QStringLiteral("90"));
    // The leading space belongs to the text and has to survive too.
    QCOMPARE(Form().edPotential->displayText(), QStringLiteral(" 80"));
    QCOMPARE(Form().SelectedNation(), 2);
    QCOMPARE(Form().plsName->text(), QStringLiteral("mine"));

    // The text kept through Reset is in use again once its box is ticked: the criteria give 15,
    // not the loaded 10.
    Click(Form().chAge1);
    QVERIFY(Form().edAge1->isEnabled());
    QCOMPARE(Form().BuildCriteria().AgeAboveText, std::string("15"));
}

void TMainFormCriteriaTest::criteriaFlagsComeFromTheirBoxes_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("switchedOn");
    // No box is ticked in this row: it shows that a freshly loaded form has every flag off, so in
    // the other rows a flag can come only from the row's own box.
    QTest::newRow("nothing") << QString() << QString();
    QTest::newRow("chAge1") << "chAge1"
                            << "UseAgeAbove";
    QTest::newRow("chAge2") << "chAge2"
                            << "UseAgeBelow";
    QTest::newRow("chFreeTransfer") << "chFreeTransfer"
                                    << "FreeTransfer";
    QTest::newRow("chNation") << "chNation"
                              << "CheckNation";
    // After loading, Check Nation is off and this box therefore disabled; its flag still follows
    // its tick.
    QTest::newRow("chSecondNation disabled") << "chSecondNation"
                                             << "AllowSecondNation";
    QTest::newRow("chEU") << "chEU"
                          << "EUNation";
    QTest::newRow("chAbility") << "chAbility"
                               << "UseAbility";
    QTest::newRow("chPotential") << "chPotential"
                                 << "UsePotential";
    // The box number is one more than the role: role 0 belongs to fsCheckBox1. A shift by one
    // between boxes and positions would fail in these rows.
    for (std::size_t role = 0; role < bkw::RoleCount; ++role) {
        const QString box = QStringLiteral("fsCheckBox%1").arg(role + 1);
        QTest::newRow(qPrintable(box)) << box << QStringLiteral("Positions[%1]").arg(role);
    }
}

void TMainFormCriteriaTest::criteriaFlagsComeFromTheirBoxes() {
    QFETCH(QString, box);
    QFETCH(QString, switchedOn);
    QVERIFY(Load());
    // setChecked() and not a click, because a disabled box, such as chSecondNation here, takes no
    // clicks.
    if (!box.isEmpty())
        Child<QCheckBox>(box)->setChecked(true);
    // Compares the whole list of flags, so a box that switched on a second flag besides its own
    // fails as well.
    QCOMPARE(SwitchedOn(Form().BuildCriteria()), switchedOn);
}

// The texts are filled in although every limit is off after loading, and the nation is entry 0
// although Check Nation is not ticked.
void TMainFormCriteriaTest::criteriaTextsAfterLoad() {
    QVERIFY(Load());
    const bkw::TSearchCriteria criteria = Form().BuildCriteria();
    QCOMPARE(criteria.AgeAboveText, std::string("10"));
    QCOMPARE(criteria.AgeBelowText, std::string("90"));
    QCOMPARE(criteria.AbilityText, std::string("100"));
    QCOMPARE(criteria.PotentialText, std::string("100"));
    QCOMPARE(criteria.SelectedNation, 0);
}

void TMainFormCriteriaTest::selectedNationIsTheShownEntry_data() {
    QTest::addColumn<int>("pick");     // an entry to select, or -1 to type `text`
    QTest::addColumn<QString>("text"); // typed when `pick` is -1; null: leave as loaded
    QTest::addColumn<int>("selected");
    QTest::newRow("as loaded") << -1 << QString() << 0;
    QTest::newRow("entry picked") << 2 << QString() << 2;
    QTest::newRow("name typed") << -1 << "Brazil" << 1;
    QTest::newRow("name in other case") << -1 << "brazil" << 1;
    // setEditText() does not complete the text as typing by keys does, so "Braz" stays as it is
    // and names no entry.
    QTest::newRow("part of a name") << -1 << "Braz" << -1;
    // This text is empty but not null, so the test does put it in the field; the null QString() of
    // the first row leaves the field alone.
    QTest::newRow("empty text") << -1 << "" << -1;
}

void TMainFormCriteriaTest::selectedNationIsTheShownEntry() {
    QFETCH(int, pick);
    QFETCH(QString, text);
    QFETCH(int, selected);
    QVERIFY(Load());
    Click(Form().chNation);
    if (pick >= 0)
        Form().edNation->setCurrentIndex(pick);
    else if (!text.isNull())
        Form().edNation->setEditText(text);
    // Read before Enter is pressed below, so that the result is that of the text alone.
    QCOMPARE(Form().BuildCriteria().SelectedNation, selected);
    // By default an editable Qt combo box adds the typed text to its list on Enter. Here "Braz"
    // would become a fourth entry.
    Form().edNation->setFocus();
    QTest::keyClick(Form().edNation, Qt::Key_Return);
    QCOMPARE(Form().edNation->count(), 3); // the list takes no typed entries
}

void TMainFormCriteriaTest::typedFirstLettersCompleteTheNation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // after Tab leaves the list
    QTest::addColumn<int>("selected");
    QTest::newRow("first letters") << "Bra"
                                   << "Brazil" << 1;
    QTest::newRow("one letter") << "F"
                                << "France" << 2;
    // The field takes over the entry's own spelling, not just the missing letters: "fra" becomes
    // "France".
    QTest::newRow("first letters in small letters") << "fra"
                                                    << "France" << 2;
    QTest::newRow("no nation begins so") << "Xy"
                                         << "Xy" << -1;
}

// The list completes a nation from its first letters, as the README tells players.
void TMainFormCriteriaTest::typedFirstLettersCompleteTheNation() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, selected);
    QVERIFY(Load());
    Click(Form().chNation);
    QLineEdit* text = Form().edNation->lineEdit();
    text->setFocus();
    // The keys have to replace the text of the loaded entry; without the selection they would be
    // added to it, and no nation begins so.
    text->selectAll();
    // Sent key by key, since a line edit completes what is typed but not what setText() gives it.
    QTest::keyClicks(text, typed);
    QTest::keyClick(text, Qt::Key_Tab);
    QCOMPARE(Form().edNation->currentText(), shown);
    QCOMPARE(Form().SelectedNation(), selected);
}

// A nation chosen, then another one's first letters typed over it: the list opens at the nation
// the field shows, not at the one chosen before, and Enter there keeps it. A text that names no
// nation stays while the list opens at the one chosen before.
void TMainFormCriteriaTest::listOpensAtTheNationTheTextNames_data() {
    // Brazil, entry 1, is chosen before each row's text is typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // completed
    QTest::addColumn<int>("row");       // highlighted in the list, and chosen by Enter
    QTest::newRow("a beginning") << "Fra"
                                 << "France" << 2;
    // No nation fits "Xy", so the list falls back to Brazil in row 1, and Enter there replaces the
    // typed text with "Brazil".
    QTest::newRow("no name") << "Xy"
                             << "Xy" << 1;
}

void TMainFormCriteriaTest::listOpensAtTheNationTheTextNames() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, row);
    QVERIFY(Load());
    Click(Form().chNation);
    // An entry other than the expected one is chosen first: with "Fra" typed, row 2 can then come
    // only from the text and not from the earlier choice.
    Form().edNation->setCurrentIndex(1);
    QLineEdit* text = Form().edNation->lineEdit();
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, typed);
    // The completion is there before the list opens, without Tab or Enter.
    QCOMPARE(Form().edNation->currentText(), shown);
    Form().edNation->showPopup();
    QAbstractItemView* list = Form().edNation->view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->currentIndex().row(), row);
    // Opening the list must not change the text by itself: "Xy" is still there until Enter is
    // pressed.
    QCOMPARE(Form().edNation->currentText(), shown);
    // Enter goes to the open list, not to the field, so it picks the highlighted row.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(Form().edNation->currentText(), Form().edNation->itemText(row));
    QCOMPARE(Form().SelectedNation(), row);
}

void TMainFormCriteriaTest::fieldShowsWhenItsTextNamesNoNation_data() {
    QTest::addColumn<QString>("text"); // null: as loaded
    QTest::addColumn<bool>("names");
    QTest::newRow("as loaded") << QString() << true;
    QTest::newRow("a name") << "Brazil" << true;
    QTest::newRow("a name in other case") << "brazil" << true;
    QTest::newRow("part of a name") << "Braz" << false;
    QTest::newRow("no name") << "Xy" << false;
    QTest::newRow("empty") << "" << false;
}

// While "Check Nation" is ticked and the text names no nation, the search takes no nation (-1):
// the field's face says so, and says nothing while the field is disabled.
void TMainFormCriteriaTest::fieldShowsWhenItsTextNamesNoNation() {
    QFETCH(QString, text);
    QFETCH(bool, names);
    QVERIFY(Load());
    TfsComboBox* field = Form().edNation;
    // The face of the field's text area, right of any text and left of the button.
    const auto face = [field] {
        // Reads one pixel of the drawn field, 25 from its right edge at half height. A nation's
        // name long enough to reach that point would put a letter's colour there and upset the
        // comparisons.
        return field->grab().toImage().pixelColor(field->width() - 25, field->height() / 2);
    };
    Click(Form().chNation);
    // Taken while the field is enabled and still has its loaded text, which names entry 0: this is
    // the colour that the later ones are compared with.
    const QColor naming = face();
    if (!text.isNull())
        field->setEditText(text);
    // The property, the selected nation and the colour have to agree. For "Braz" the property is
    // false, the selection -1 and the colour another one; for "brazil" all three say that a nation
    // is named.
    QCOMPARE(field->property(TfsComboBox::NamesAnEntryProperty).toBool(), names);
    QCOMPARE(Form().SelectedNation() >= 0, names);
    QCOMPARE(face() == naming, names);
    // Unticking disables the field while it still has the row's text, so for "Xy" this is the
    // disabled face over a text that names nothing.
    Click(Form().chNation);
    const QColor disabled = face();
    // Ticked again and given entry 0, the field has to return to its first colour, which shows
    // that the sign for a missing nation also goes away. The last untick then gives the disabled
    // face over a text that does name a nation.
    Click(Form().chNation);
    field->setCurrentIndex(0);
    QCOMPARE(face(), naming);
    Click(Form().chNation);
    QCOMPARE(face(), disabled); // the same face, whatever the text
}

BKW_GUI_TEST_MAIN(TMainFormCriteriaTest)
#include "tst_mainform_criteria.moc"
