#include "ui/bkwFlatCtrls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace bkw::ui {

namespace {

QString SystemDialogFamily() {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

QStringList SansFallbackFamilies() {
    return {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"),
            SystemDialogFamily()};
}

void InstallSansFallbacks() {
    const QString dialogFamily = SystemDialogFamily();
    QStringList fallbacks = SansFallbackFamilies();
    fallbacks.removeAll(dialogFamily);
    QFont::insertSubstitutions(dialogFamily, fallbacks);
}

QFont FlatFont() {
    QFont font;
    font.setFamilies(QStringList(QStringLiteral("Verdana")) + SansFallbackFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

QString FlatStyleSheet() {
    return QStringLiteral(
        "QPushButton { border: 1px solid palette(dark); background-color: palette(button);"
        " padding: 0 4px; }"
        "QPushButton:hover { border-color: palette(shadow); }"
        "QPushButton:pressed { background-color: palette(mid); }"
        "QPushButton:focus { border-color: palette(highlight); }"
        "QLineEdit, QComboBox { border: 1px solid palette(dark); background-color: palette(base);"
        " padding: 0 2px; }"
        "QLineEdit:disabled, QComboBox:disabled { background-color: palette(window); }"
        "QComboBox QLineEdit { border: none; padding: 0; }"
        "QComboBox::drop-down { width: 15px; border: none; border-left: 1px solid palette(dark);"
        " background-color: palette(button); }"
        // A nation field whose text names no nation: the search takes no nation (-1).
        "QComboBox[namesAnEntry=\"false\"]:enabled,"
        " QComboBox[namesAnEntry=\"false\"]:enabled QLineEdit { background-color: #ffc8c8; }"
        "QLabel:hover { color: red; }");
}

TfsComboBox::TfsComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::editTextChanged, this, &TfsComboBox::ShowWhetherTextNamesAnEntry);
    connect(this, &QComboBox::currentIndexChanged, this, &TfsComboBox::ShowWhetherTextNamesAnEntry);
    QAbstractItemModel* entries = model();
    connect(entries, &QAbstractItemModel::rowsInserted, this,
            &TfsComboBox::ShowWhetherTextNamesAnEntry);
    connect(entries, &QAbstractItemModel::rowsRemoved, this,
            &TfsComboBox::ShowWhetherTextNamesAnEntry);
    connect(entries, &QAbstractItemModel::modelReset, this,
            &TfsComboBox::ShowWhetherTextNamesAnEntry);
    setProperty(NamesAnEntryProperty, false); // no entries yet
}

int TfsComboBox::NamedEntry() const {
    const QString shown = currentText();
    const int current = currentIndex();
    if (current >= 0 && itemText(current) == shown)
        return current;
    const int exact = findText(shown, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    return exact >= 0 ? exact : findText(shown, Qt::MatchFixedString);
}

// Opened from a text that names another entry than the current one (typed or completed), the
// list would highlight the current entry, and Enter would put it back in place of the text.
void TfsComboBox::showPopup() {
    const int named = NamedEntry();
    if (named >= 0 && named != currentIndex())
        setCurrentIndex(named);
    QComboBox::showPopup();
}

void TfsComboBox::ShowWhetherTextNamesAnEntry() {
    const bool names = NamedEntry() >= 0;
    const QVariant before = property(NamesAnEntryProperty);
    if (before.isValid() && before.toBool() == names)
        return;
    setProperty(NamesAnEntryProperty, names);
    // The style sheet reads the property when the widget is polished.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(lineEdit())}) {
        if (widget == nullptr)
            continue;
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

void TfsComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QStyleOption arrow = option;
    arrow.rect =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    arrow.rect.adjust(1, 0, 0, 0); // beside the dividing line
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

TfsCheckBox::TfsCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    setAttribute(Qt::WA_Hover); // repaint on entering and leaving
}

// The style draws the caption in WindowText and the check mark in Text: only the first turns red.
void TfsCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (isEnabled() && underMouse())
        option.palette.setColor(QPalette::WindowText, Qt::red);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

namespace {

// The widget a press (or wheel turn) at `pos` in `widget` gives the focus to, the way the
// application decides it, or nullptr when the focus stays where it is.
QWidget* FocusTargetOf(QWidget* widget, QPoint pos, Qt::FocusPolicy policy) {
    for (QWidget* candidate = widget; candidate != nullptr; candidate = candidate->parentWidget()) {
        if (candidate->isEnabled() && candidate->rect().contains(pos) &&
            (candidate->focusPolicy() & policy) == policy)
            return candidate->focusProxy() != nullptr ? candidate->focusProxy() : candidate;
        if (candidate->isWindow())
            return nullptr;
        const QWidget* focused =
            candidate->focusProxy() != nullptr ? candidate->focusProxy() : candidate;
        if (focused->hasFocus())
            return nullptr;
        pos += candidate->pos();
    }
    return nullptr;
}

bool FocusPolicyOfPress(const QEvent* event, Qt::FocusPolicy& policy) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        policy = Qt::ClickFocus;
        return true;
    case QEvent::Wheel:
        policy = Qt::WheelFocus;
        return true;
    default:
        return false;
    }
}

bool IsTabKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

} // namespace

TfsMaskEdit::TfsMaskEdit(const QString& editMask, QWidget* parent) : QLineEdit(parent) {
    setInputMask(editMask + QStringLiteral("; "));
    connect(qApp, &QApplication::focusChanged, this, &TfsMaskEdit::CheckFocusChange);
}

QString TfsMaskEdit::MaskedText() const {
    QString text = displayText();
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

void TfsMaskEdit::RefuseIncompleteInput() {
    if (FRefusing)
        return;
    const QScopedValueRollback refusing(FRefusing, true);
    setFocus(Qt::OtherFocusReason);
    emit InputRefused(RefusalText);
}

bool TfsMaskEdit::RefusesFocusLoss(QObject* receiver, QEvent* event) {
    Qt::FocusPolicy policy = Qt::NoFocus;
    if (!FocusPolicyOfPress(event, policy) || !event->spontaneous() || !receiver->isWidgetType())
        return false;
    // The field that has the focus in the pressed window, whether or not that window is active:
    // a press on an inactive window (as after a box closed without a window manager) activates
    // it and hands its controls the press.
    auto* pressed = static_cast<QWidget*>(receiver);
    auto* field = qobject_cast<TfsMaskEdit*>(pressed->window()->focusWidget());
    if (field == nullptr || field->IsComplete() || !field->isEnabled() || !field->isVisible())
        return false;
    const QPoint pos = static_cast<const QSinglePointEvent*>(event)->position().toPoint();
    const QWidget* next = FocusTargetOf(pressed, pos, policy);
    if (next == nullptr || next == field)
        return false;
    field->RefuseIncompleteInput();
    return true;
}

bool TfsMaskEdit::event(QEvent* event) {
    if (IsTabKey(event) && !IsComplete()) {
        RefuseIncompleteInput();
        return true;
    }
    return QLineEdit::event(event);
}

void TfsMaskEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        setText(FTextOnEnter);
        event->accept();
        return;
    }
    // Qt blanks the selection before it asks the mask about the typed character: a character
    // the mask refuses would empty the field. It leaves the text and the selection as they were.
    const QString before = displayText();
    const int cursor = cursorPosition();
    const int selected = static_cast<int>(selectedText().size());
    const int start = selected > 0 ? selectionStart() : cursor;
    QLineEdit::keyPressEvent(event);
    const bool typed = !event->text().isEmpty() && event->text().front().isPrint();
    if (!typed || cursorPosition() > start || displayText() == before)
        return;
    setText(before);
    if (selected == 0)
        setCursorPosition(cursor);
    else if (cursor == start)
        setSelection(start + selected, -selected);
    else
        setSelection(start, selected);
}

void TfsMaskEdit::focusInEvent(QFocusEvent* event) {
    // Coming back from another window, a menu, the menu bar or a refusal is no new entry into the
    // field.
    const bool entered = event->reason() != Qt::ActiveWindowFocusReason &&
                         event->reason() != Qt::PopupFocusReason &&
                         event->reason() != Qt::MenuBarFocusReason && !FRefusing;
    if (entered)
        FTextOnEnter = displayText();
    QLineEdit::focusInEvent(event);
    // Entered from the keyboard, the whole text is selected, so that typing replaces it. Qt would
    // put the cursor on the first position in overwrite mode instead, and "85" typed into "100"
    // would give 850. A click still places the cursor.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectAll();
}

// Focus moved away by code, or by a way the event hook does not see: take it back.
void TfsMaskEdit::CheckFocusChange(QWidget* old, QWidget* now) {
    if (old != this || now == nullptr || FRefusing || IsComplete())
        return;
    if (now->window() != window() || qobject_cast<QMenuBar*>(now) != nullptr)
        return;
    if (!isEnabled() || !isVisible())
        return;
    RefuseIncompleteInput();
}

} // namespace bkw::ui
