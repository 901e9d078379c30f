#include "ui/bkwDialogs.h"

#include "ui/bkwFileDialogSystem.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace bkw::ui {

TMessageText::TMessageText(const QString& text, QWidget* parent)
    : QWidget(parent), FText(text), FLineWidthLimit(TDialogs::MaxBoxWidth) {
    setObjectName(QStringLiteral("MessageText"));
    setAccessibleName(text);
}

void TMessageText::SetLineWidthLimit(int width) {
    FLineWidthLimit = std::max(width, 1);
    updateGeometry();
}

qreal TMessageText::LayOut(QTextLayout& layout, int width) const {
    QString text = FText;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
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
    QTextLayout layout;
    return qCeil(LayOut(layout, width));
}

QStringList TMessageText::Lines() const {
    QTextLayout layout;
    LayOut(layout, width());
    QStringList lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        QString text = layout.text().mid(line.textStart(), line.textLength());
        text.remove(QChar::LineSeparator);
        lines << text;
    }
    return lines;
}

void TMessageText::paintEvent(QPaintEvent*) {
    QTextLayout layout;
    const qreal height = LayOut(layout, width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    layout.draw(&painter, QPointF(0, std::max<qreal>(0, (this->height() - height) / 2)));
}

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
