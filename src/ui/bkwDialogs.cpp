#include "ui/bkwDialogs.h"

#include "ui/bkwPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTreeView>

#include <algorithm>

namespace bkw::ui {

namespace {

// The marks that steer Qt's word wrap in a message box's text. Qt may end a line after a blank
// and where the Unicode line-breaking rules let it (after "/" or "-", say); never at a no-break
// space or next to a word joiner; and always after a zero-width space.
constexpr QChar NoBreakSpace(0x00A0);
constexpr QChar WordJoiner(0x2060);
constexpr QChar ZeroWidthSpace(0x200B);

bool IsPathSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// Whether text[from, to), without the blanks at its end, fits a line `width` pixels wide.
bool Fits(const QString& text, qsizetype from, qsizetype to, const QFontMetrics& metrics,
          int width) {
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return metrics.horizontalAdvance(text.mid(from, to - from)) <= width;
}

// Where Qt's word wrap may start a line of a paragraph: starts[p] when a line may start at p.
QList<bool> LineStarts(const QString& paragraph) {
    QList<bool> starts(paragraph.size() + 1, false);
    QTextBoundaryFinder rules(QTextBoundaryFinder::Line, paragraph);
    for (qsizetype p = rules.toNextBoundary(); p > 0; p = rules.toNextBoundary())
        starts[p] = true;
    for (qsizetype p = 1; p < paragraph.size(); ++p)
        if (paragraph.at(p - 1) == QLatin1Char(' ') && paragraph.at(p) != QLatin1Char(' '))
            starts[p] = true;
    return starts;
}

// Lets each piece of the text between two line starts that is wider than the line start a line
// also wherever `mayStart(p)` says.
template <typename TMayStart>
void BreakTooWidePieces(const QString& text, QList<bool>& starts, const QFontMetrics& metrics,
                        int width, TMayStart&& mayStart) {
    qsizetype from = 0;
    for (qsizetype to = 1; to <= text.size(); ++to) {
        if (to < text.size() && !starts[to])
            continue;
        if (!Fits(text, from, to, metrics, width))
            for (qsizetype p = from + 1; p < to; ++p)
                starts[p] = starts[p] || mayStart(p);
        from = to;
    }
}

// The places where a paragraph of a message may start a line `width` pixels wide. A paragraph
// that fits the line is one line, as wide as it is: Qt would break one wider than half the
// screen. No line starts inside double quotes, which the core's messages put around a file's
// path: a path stays whole on one line where it fits one. None starts with a character that
// stands alone between blanks, so that a list of them (/ \ : < > " | ? *) stays together. A part
// wider than a line may break after a path separator, and a piece of it still wider after any
// character, so that every character stays in the box.
QList<bool> MessageLineStarts(const QString& paragraph, const QFontMetrics& metrics, int width) {
    const qsizetype size = paragraph.size();
    if (Fits(paragraph, 0, size, metrics, width))
        return QList<bool>(size + 1, false);
    QList<bool> starts = LineStarts(paragraph);
    const auto blank = [&paragraph, size](qsizetype i) {
        return i < 0 || i >= size || paragraph.at(i) == QLatin1Char(' ');
    };
    for (qsizetype open = paragraph.indexOf(QLatin1Char('"')); open >= 0;) {
        const qsizetype close = paragraph.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            break; // a quote alone quotes nothing
        std::fill(starts.begin() + open + 1, starts.begin() + close + 1, false);
        open = paragraph.indexOf(QLatin1Char('"'), close + 1);
    }
    for (qsizetype i = 0; i < size; ++i)
        if (!blank(i) && blank(i - 1) && blank(i + 1))
            starts[i] = false;
    BreakTooWidePieces(paragraph, starts, metrics, width,
                       [&paragraph](qsizetype p) { return IsPathSeparator(paragraph.at(p - 1)); });
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, paragraph);
    BreakTooWidePieces(paragraph, starts, metrics, width, [&characters](qsizetype p) {
        characters.setPosition(p);
        return characters.isAtBoundary();
    });
    return starts;
}

// The text with the marks that make Qt's word wrap start lines exactly where MessageLineStarts
// says, in a line `width` pixels wide.
QString MarkedForWrapping(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList marked;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        const QList<bool> natural = LineStarts(paragraph);
        const QList<bool> wanted = MessageLineStarts(paragraph, metrics, width);
        QString markedParagraph;
        for (qsizetype p = 0; p < paragraph.size(); ++p) {
            if (p > 0 && wanted[p] && !natural[p]) {
                markedParagraph += ZeroWidthSpace;
            } else if (p > 0 && !wanted[p] && natural[p]) {
                // The blanks before p become no-break spaces, and a word joiner holds them to
                // what precedes them: after a "-" or a "|" the rules allow a break before them.
                qsizetype blanks = markedParagraph.size();
                while (blanks > 0 && markedParagraph.at(blanks - 1) == QLatin1Char(' '))
                    markedParagraph[--blanks] = NoBreakSpace;
                markedParagraph.insert(blanks, WordJoiner);
            }
            markedParagraph += paragraph.at(p);
        }
        marked << markedParagraph;
    }
    return marked.join(QLatin1Char('\n'));
}

// A message box whose text carries the marks above, and whose copy holds the message without
// them: Qt copies a box (Ctrl+C, on Windows) as its text is drawn, and a path pasted with the
// marks would name no file.
class TMessageBox : public QMessageBox {
public:
    TMessageBox(Icon icon, const QString& caption, const QString& message, StandardButtons buttons,
                QWidget* parent)
        : QMessageBox(icon, caption, QString(), buttons, parent), FMessage(message) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        QMessageBox::keyPressEvent(event);
        if (!event->matches(QKeySequence::Copy))
            return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString copied = clipboard->text();
        if (copied.contains(text()))
            clipboard->setText(QString(copied).replace(text(), FMessage));
    }

private:
    QString FMessage;
};

// Closes the popups still open when the watched dialog hides. Qt's own open dialog hides with the
// completion list of its file name open when Enter accepts a typed name. The system activates the
// owner at once, which Qt, still showing the popup, drops as a late event: the owner then has the
// keyboard but Qt no active window, no focus comes back to it after its own popups close, and
// an editable list's completion stops for good.
class TPopupsCloseWithDialog : public QObject {
public:
    explicit TPopupsCloseWithDialog(QDialog& dialog) { dialog.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            // A modal dialog's popups are the only ones open; hiding one leaves popup mode.
            while (QWidget* popup = QApplication::activePopupWidget())
                popup->hide();
        }
        return false;
    }
};

// The type that Qt's own open dialog shows for a file its filter takes: the filter's name
// ("cm 00/01 savegame" for "cm 00/01 savegame (*.sav)"). Qt's own type comes from its MIME
// database, where a .sav file is another program's data, in a name too long for the column; a
// Qt without the database says "File".
class TOpenDialogTypes : public QFileIconProvider {
public:
    explicit TOpenDialogTypes(const QString& filter) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
        FType = filter.left(open).trimmed();
        if (open >= 0 && close > open)
            FPatterns =
                filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    QString type(const QFileInfo& info) const override {
        if (info.isFile() && !FType.isEmpty() && QDir::match(FPatterns, info.fileName()))
            return FType;
        return QFileIconProvider::type(info);
    }

private:
    QString FType;
    QStringList FPatterns;
};

// Qt's own open dialog, where it is shown: the file types above, and the size, type and date
// columns as wide as what they show, the name taking the rest. Qt sizes them from sample texts
// ("10/29/81 02:02PM"), which a wider font or a longer date cuts.
void FitOpenDialogColumns(QFileDialog& dialog, TOpenDialogTypes& types) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr)
        return; // the system's dialog
    dialog.setIconProvider(&types);
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

TDialogs::TDialogs(QWidget* owner) : FOwner(owner) {}

QWidget* TDialogs::DialogParent() const {
    return FOwner != nullptr ? FOwner : QApplication::activeWindow();
}

void TDialogs::Record(TMessageKind kind, const QString& caption, const QString& text) {
    if (FTestMode)
        FShown.push_back({kind, caption, text});
}

QString TDialogs::OpenFileName(const TOpenDialog& dialog) {
    FOpenRequests.push_back(dialog);
    if (FTestMode) {
        if (FNextOpenFileNames.empty())
            return {};
        QString path = FNextOpenFileNames.front();
        FNextOpenFileNames.pop_front();
        return path;
    }
    QFileDialog picker(DialogParent(), QString(), dialog.InitialDir, dialog.Filter);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setFileMode(QFileDialog::ExistingFile);
    if (!SystemFileDialogReturnsActivation())
        picker.setOption(QFileDialog::DontUseNativeDialog);
    TOpenDialogTypes types(dialog.Filter);
    FitOpenDialogColumns(picker, types);
    if (RunModal(picker) != QDialog::Accepted)
        return {};
    const QStringList chosen = picker.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

std::unique_ptr<QMessageBox> TDialogs::NewMessageBox(TMessageKind kind, const QString& caption,
                                                     const QString& text, QWidget* parent) {
    const QMessageBox::Icon icon = kind == TMessageKind::Information    ? QMessageBox::Information
                                   : kind == TMessageKind::Confirmation ? QMessageBox::Question
                                                                        : QMessageBox::Critical;
    const QMessageBox::StandardButtons buttons = kind == TMessageKind::Confirmation
                                                     ? QMessageBox::Ok | QMessageBox::Cancel
                                                     : QMessageBox::Ok;
    auto box = std::make_unique<TMessageBox>(icon, caption, text, buttons, parent);
    box->setDefaultButton(QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText); // a file named "<b>" is no markup
    box->setText(text);

    // Qt makes a box as wide as the widest part of its text that may not break, and one whose
    // text needs more than a line at least half as wide as the screen (at most 500 pixels). So
    // no such part may grow wider than the line of a box boxWidth wide: boxWidth less what the
    // box needs beside its text, which is what its layout needs beyond the text's own width
    // while the text is on one line, as it is until the box is shown.
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    int boxWidth = MaxBoxWidth;
    if (screen != nullptr)
        boxWidth = std::min(boxWidth, screen->availableGeometry().width() - 2 * ScreenMargin);
    const QFontMetrics metrics(box->font());
    const int besideText = box->layout()->totalMinimumSize().width() -
                           metrics.boundingRect(QRect(), Qt::AlignLeft, text).width();
    const QString marked = MarkedForWrapping(text, metrics, boxWidth - besideText);
    box->setText(marked);
    // Assistive technology reads the label that shows the text, found here by that text: it
    // reads the message, without the marks.
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == marked)
            label->setAccessibleName(text);
    return box;
}

int TDialogs::RunModal(QDialog& dialog) {
    const TPopupsCloseWithDialog popupsClose(dialog);
    const int result = FModalRun ? FModalRun(dialog) : dialog.exec();
    if (QWidget* owner = dialog.parentWidget(); owner != nullptr && owner->isVisible())
        owner->window()->activateWindow();
    return result;
}

void TDialogs::Show(TMessageKind kind, const QString& text) {
    const QString caption = QApplication::applicationDisplayName();
    Record(kind, caption, text);
    if (!FTestMode)
        RunModal(*NewMessageBox(kind, caption, text, DialogParent()));
}

void TDialogs::Inform(const QString& text) {
    Show(TMessageKind::Information, text);
}

bool TDialogs::Confirm(const QString& question) {
    Record(TMessageKind::Confirmation, ConfirmCaption, question);
    if (FTestMode) {
        if (FNextConfirms.empty())
            return false;
        const bool ok = FNextConfirms.front();
        FNextConfirms.pop_front();
        return ok;
    }
    return RunModal(*NewMessageBox(TMessageKind::Confirmation, ConfirmCaption, question,
                                   DialogParent())) == QMessageBox::Ok;
}

void TDialogs::ShowError(const QString& text) {
    Show(TMessageKind::Error, text);
}

void TDialogs::SetNextOpenFileName(const QString& path) {
    // Stays on after the queue is empty: later requests then count as cancelled instead of opening
    // a dialog.
    FTestMode = true;
    FNextOpenFileNames.push_back(path);
}

void TDialogs::SetNextConfirm(bool ok) {
    FTestMode = true;
    FNextConfirms.push_back(ok);
}

} // namespace bkw::ui
