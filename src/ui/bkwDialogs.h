// The modal dialogs of the window: the file picker, the message boxes, the overwrite question
// and the error box. In test mode no dialog appears: answers come from presets, and every
// message is recorded.
#pragma once

#include <QString>

#include <deque>
#include <vector>

class QWidget;

namespace bkw::ui {

// Settings of the file-open dialog.
struct TOpenDialog {
    QString Filter;
    QString InitialDir;
};

enum class TMessageKind { mkInformation, mkConfirmation, mkError };

struct TShownMessage {
    TMessageKind Kind;
    QString Caption;
    QString Text;
};

class TDialogs {
public:
    // Boxes are centred on `owner`, or on the active window when it is null.
    explicit TDialogs(QWidget* owner = nullptr);

    // The chosen file, or an empty text when the user cancelled.
    QString OpenFileName(const TOpenDialog& dialog);
    // A box with an OK button under the application title.
    void Inform(const QString& text);
    // The OK/Cancel question under "Confirm"; true only for OK.
    bool Confirm(const QString& question);
    // The error box under the application title.
    void ShowError(const QString& text);

    // Test mode. Presetting an answer switches it on; an answer not preset is Cancel.
    void SetTestMode(bool on) { FTestMode = on; }
    bool TestMode() const { return FTestMode; }
    void SetNextOpenFileName(const QString& path); // empty: the user cancels
    void SetNextConfirm(bool ok);

    const std::vector<TShownMessage>& Shown() const { return FShown; }
    const std::vector<TOpenDialog>& OpenRequests() const { return FOpenRequests; }
    void ClearShown() { FShown.clear(); }

    static inline const QString ConfirmCaption = QStringLiteral("Confirm");

private:
    QWidget* DialogParent() const;
    void Record(TMessageKind kind, const QString& caption, const QString& text);

    QWidget* FOwner;
    bool FTestMode = false;
    std::deque<QString> FNextOpenFileNames;
    std::deque<bool> FNextConfirms;
    std::vector<TShownMessage> FShown;
    std::vector<TOpenDialog> FOpenRequests;
};

} // namespace bkw::ui
