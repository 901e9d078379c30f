#include "ui/bkwDialogs.h"

#include "ui/bkwPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTreeView>

#include <algorithm>

namespace bkw::ui {

namespace {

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

// Where a line that starts at `from` ends inside the part text[from, to) that is wider than the
// line: after the last path separator that fits, or, in a part without one, after the last
// character that fits; after one character at least.
qsizetype EndInsideTooWidePart(const QString& text, qsizetype from, qsizetype to,
                               const QFontMetrics& metrics, int width) {
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(from);
    qsizetype afterSeparator = -1;
    qsizetype afterCharacter = characters.toNextBoundary();
    for (qsizetype end = afterCharacter;
         end > 0 && end < to && Fits(text, from, end, metrics, width);
         end = characters.toNextBoundary()) {
        afterCharacter = end;
        if (IsPathSeparator(text.at(end - 1)))
            afterSeparator = end;
    }
    return afterSeparator > from ? afterSeparator : afterCharacter;
}

// The lengths of the lines that one paragraph takes in a line `width` pixels wide. A line ends
// after a blank, but not inside double quotes, which the core's messages put around a file's
// path: a path stays whole on one line where it fits one. A part wider than a line is broken
// where EndInsideTooWidePart says.
QList<qsizetype> LineLengths(const QString& paragraph, const QFontMetrics& metrics, int width) {
    QList<qsizetype> partEnds; // the places a line may end
    bool quoted = false;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        if (paragraph.at(i) == QLatin1Char('"'))
            quoted = !quoted;
        const bool blankEnds =
            paragraph.at(i) == QLatin1Char(' ') &&
            (i + 1 == paragraph.size() || paragraph.at(i + 1) != QLatin1Char(' '));
        if (blankEnds && !quoted)
            partEnds << i + 1;
    }
    if (partEnds.isEmpty() || partEnds.back() != paragraph.size())
        partEnds << paragraph.size();

    QList<qsizetype> lengths;
    qsizetype start = 0; // of the line being filled
    qsizetype end = 0;   // of what it holds so far
    for (const qsizetype partEnd : partEnds) {
        if (end > start && !Fits(paragraph, start, partEnd, metrics, width)) {
            lengths << end - start;
            start = end;
        }
        while (!Fits(paragraph, start, partEnd, metrics, width)) {
            const qsizetype cut = EndInsideTooWidePart(paragraph, start, partEnd, metrics, width);
            lengths << cut - start;
            start = cut;
        }
        end = partEnd;
    }
    if (end > start || lengths.isEmpty())
        lengths << end - start;
    return lengths;
}

} // namespace

TMessageText::TMessageText(const QString& text, QWidget* parent)
    : QWidget(parent), FText(text), FLineWidthLimit(TDialogs::MaxBoxWidth) {
    setObjectName(QStringLiteral("MessageText"));
    setAccessibleName(text);
}

void TMessageText::SetLineWidthLimit(int width) {
    FLineWidthLimit = std::max(width, 1);
    updateGeometry();
}

QStringList TMessageText::LinesAt(int width) const {
    const QFontMetrics metrics(font());
    QStringList lines;
    for (const QString& paragraph : FText.split(QLatin1Char('\n'))) {
        qsizetype start = 0;
        for (const qsizetype length : LineLengths(paragraph, metrics, width)) {
            lines << paragraph.mid(start, length);
            start += length;
        }
    }
    return lines;
}

QSize TMessageText::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& paragraph : FText.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph) + 1);
    const int width = std::min(widest, FLineWidthLimit);
    return {width, heightForWidth(width)};
}

int TMessageText::heightForWidth(int width) const {
    return static_cast<int>(LinesAt(width).size()) * QFontMetrics(font()).height();
}

QStringList TMessageText::Lines() const {
    return LinesAt(width());
}

void TMessageText::paintEvent(QPaintEvent*) {
    const QFontMetrics metrics(font());
    const QStringList lines = Lines();
    int top = std::max(0, (height() - static_cast<int>(lines.size()) * metrics.height()) / 2);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const QString& line : lines) {
        painter.drawText(QPoint(0, top + metrics.ascent()), line);
        top += metrics.height();
    }
}

namespace {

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
    auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, parent);
    box->setDefaultButton(QMessageBox::Ok);

    // The box's own label cannot break a word, so a long path would run past its edge: the
    // text is drawn by a TMessageText in the label's place instead.
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    const int cell = grid != nullptr && label != nullptr ? grid->indexOf(label) : -1;
    if (cell < 0)
        return box;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(cell, &row, &column, &rows, &columns);
    auto* messageText = new TMessageText(text, box.get());
    label->hide();
    grid->addWidget(messageText, row, column, rows, columns);

    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    int boxWidth = MaxBoxWidth;
    if (screen != nullptr)
        boxWidth = std::min(boxWidth, screen->availableGeometry().width() - 2 * ScreenMargin);
    // Laid out at its first size, which for a box with a parent is a child's 100 x 30, the icon
    // would be squeezed and the text would start left of where it is shown.
    box->resize(box->sizeHint());
    grid->activate();
    const int besideText = messageText->x() + grid->contentsMargins().right();
    messageText->SetLineWidthLimit(boxWidth - besideText);
    return box;
}

int TDialogs::RunModal(QDialog& dialog) {
    const TPopupsCloseWithDialog popupsClose(dialog);
    const int result = FModalRun ? FModalRun(dialog) : dialog.exec();
    if (QWidget* owner = dialog.parentWidget(); owner != nullptr && owner->isVisible())
        owner->window()->activateWindow();
    return result;
}

void TDialogs::Inform(const QString& text) {
    const QString caption = QApplication::applicationDisplayName();
    Record(TMessageKind::Information, caption, text);
    if (!FTestMode)
        RunModal(*NewMessageBox(TMessageKind::Information, caption, text, DialogParent()));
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
    const QString caption = QApplication::applicationDisplayName();
    Record(TMessageKind::Error, caption, text);
    if (!FTestMode)
        RunModal(*NewMessageBox(TMessageKind::Error, caption, text, DialogParent()));
}

void TDialogs::SetNextOpenFileName(const QString& path) {
    FTestMode = true;
    FNextOpenFileNames.push_back(path);
}

void TDialogs::SetNextConfirm(bool ok) {
    FTestMode = true;
    FNextConfirms.push_back(ok);
}

} // namespace bkw::ui
