// The flat look of the window's controls: style sheet, font, check box and masked edit field.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QString>
#include <QStringList>

class QEvent;

namespace bkw::ui {

// The sans faces a text takes where its family is missing, in order: Tahoma (Windows' and Wine's
// own), DejaVu Sans (Debian's, as wide as Verdana), Arial (macOS has it), then the system's
// dialog font. Without them a missing family falls back to whatever the system picks, under
// Wine a serif face.
QStringList SansFallbackFamilies();

// Gives the system's dialog font the sans fallbacks, for a system that names one it lacks (Wine
// without its own fonts names "MS Shell Dlg"). Menus, message boxes and lists use that font.
void InstallSansFallbacks();

// Verdana at 8 points, or the first sans fallback the system has.
QFont FlatFont();

// Flat borders on buttons, edit fields and the drop-down list; labels turn red under the mouse.
QString FlatStyleSheet();

// A check box that reacts to the mouse over its whole area, caption and blank space alike, and
// whose caption (not its check mark) turns red under the mouse.
class TfsCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TfsCheckBox(const QString& caption, QWidget* parent = nullptr);

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};

// A drop-down list whose button is flat like the other controls: the style sheet gives it a
// plain face and a dividing line, and the list draws the arrow on it. Editable, its text names
// an entry or none: the list opens at the entry the text names, and while the text names none
// the field says so (its property NamesAnEntry is false, which the style sheet shows).
class TfsComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr const char* NamesAnEntryProperty = "namesAnEntry";

    explicit TfsComboBox(QWidget* parent = nullptr);

    // The entry the field's text names: the current entry while the field shows its text, else
    // the first entry of exactly that text, else the first of that text in another case (the one
    // the list takes when the editing ends); -1 when no entry has the text.
    int NamedEntry() const;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowWhetherTextNamesAnEntry();
};

// An edit field with an input mask in Qt's mask characters ('9' a required digit, '0' an
// optional one) and a space as the blank. Focus cannot leave the field while a required
// position is blank: the attempt is refused, the field keeps the focus and InputRefused is
// emitted once. Escape restores the text the field had when the focus entered it; coming back
// from another window, a menu, the menu bar or a refusal is no new entry. Tab and Backtab into
// the field select its whole text.
class TfsMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    static inline const QString RefusalText =
        QStringLiteral("Invalid input value.  Use escape key to abandon changes");

    explicit TfsMaskEdit(const QString& editMask, QWidget* parent = nullptr);

    bool IsComplete() const { return hasAcceptableInput(); }
    // The text as the field shows it, blanks as spaces, without the blanks at its end.
    QString MaskedText() const;
    // Takes the focus back and emits InputRefused; does nothing while a refusal is running.
    void RefuseIncompleteInput();

    // For the application's event hook: refuses a press or wheel turn that would move the
    // focus out of an incomplete field before the widget under the mouse acts on it. Returns
    // true when the event must not be delivered.
    static bool RefusesFocusLoss(QObject* receiver, QEvent* event);

signals:
    void InputRefused(const QString& message);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void CheckFocusChange(QWidget* old, QWidget* now);

    QString FTextOnEnter;
    bool FRefusing = false;
};

} // namespace bkw::ui
