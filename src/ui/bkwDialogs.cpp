#include "ui/bkwDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace bkw::ui {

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
        const QString path = FNextOpenFileNames.front();
        FNextOpenFileNames.pop_front();
        return path;
    }
    return QFileDialog::getOpenFileName(DialogParent(), QString(), dialog.InitialDir,
                                        dialog.Filter);
}

void TDialogs::Inform(const QString& text) {
    const QString caption = QApplication::applicationDisplayName();
    Record(TMessageKind::mkInformation, caption, text);
    if (!FTestMode)
        QMessageBox::information(DialogParent(), caption, text, QMessageBox::Ok);
}

bool TDialogs::Confirm(const QString& question) {
    Record(TMessageKind::mkConfirmation, ConfirmCaption, question);
    if (FTestMode) {
        if (FNextConfirms.empty())
            return false;
        const bool ok = FNextConfirms.front();
        FNextConfirms.pop_front();
        return ok;
    }
    QMessageBox box(QMessageBox::Question, ConfirmCaption, question,
                    QMessageBox::Ok | QMessageBox::Cancel, DialogParent());
    return box.exec() == QMessageBox::Ok;
}

void TDialogs::ShowError(const QString& text) {
    const QString caption = QApplication::applicationDisplayName();
    Record(TMessageKind::mkError, caption, text);
    if (!FTestMode)
        QMessageBox::critical(DialogParent(), caption, text, QMessageBox::Ok);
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
