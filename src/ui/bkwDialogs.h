// The modal dialogs of the window: the file picker, the message boxes, the overwrite question
// and the error box. In test mode no dialog appears: answers come from presets, and every
// message is recorded.
#pragma once

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QMessageBox;

namespace bkw::ui {

// Settings of the file-open dialog.
struct TOpenDialog {
    QString Filter;
    QString InitialDir;
};

enum class TMessageKind { Information, Confirmation, Error };

struct TShownMessage {
    TMessageKind Kind;
    QString Caption;
    QString Text;
};

class TDialogs {
public:
    // Boxes are centred on `owner`, or on the active window when it is null.
    explicit TDialogs(QWidget* owner = nullptr);

    // The chosen file, or an empty text when the user cancelled. The system's dialog where it
    // gives the activation back when it closes, else Qt's own (SystemFileDialogReturnsActivation).
    QString OpenFileName(const TOpenDialog& dialog);
    // A box with an OK button under the application title.
    void Inform(const QString& text);
    // The OK/Cancel question under "Confirm"; true only for OK.
    bool Confirm(const QString& question);
    // The error box under the application title.
    void ShowError(const QString& text);
    // Runs the dialog modally and returns its result; then gives the activation back to its
    // owner, which without a window manager would stay inactive.
    int RunModal(QDialog& dialog);

    // The box that Inform (Information), Confirm (Confirmation) or ShowError (Error) shows,
    // built but not shown. At most MaxBoxWidth pixels wide, and narrower than the screen by
    // ScreenMargin on each side. Its lines break between words, keeping a quoted text (the
    // core's messages quote a file's path) whole where it fits a line, and inside a path or word
    // wider than the line, so every character stays in the box. Assistive technology, and the
    // copy that Ctrl+C makes on Windows, take the text as given.
    static std::unique_ptr<QMessageBox> NewMessageBox(TMessageKind kind, const QString& caption,
                                                      const QString& text, QWidget* parent);
    static constexpr int MaxBoxWidth = 600;
    static constexpr int ScreenMargin = 40;

    // Test mode. Presetting an answer switches it on; an answer not preset is Cancel.
    void SetTestMode(bool on) { FTestMode = on; }
    bool TestMode() const { return FTestMode; }
    void SetNextOpenFileName(const QString& path); // empty: the user cancels
    void SetNextConfirm(bool ok);
    // How a dialog that is shown runs modally: by default its own exec(). A test of the real
    // dialogs gives its own run, which shows the dialog, answers it and returns its result.
    using TModalRun = std::function<int(QDialog&)>;
    void SetModalRun(TModalRun run) { FModalRun = std::move(run); }

    const std::vector<TShownMessage>& Shown() const { return FShown; }
    const std::vector<TOpenDialog>& OpenRequests() const { return FOpenRequests; }
    void ClearShown() { FShown.clear(); }

    static inline const QString ConfirmCaption = QStringLiteral("Confirm");

private:
    QWidget* DialogParent() const;
    // Inform or ShowError, by kind.
    void Show(TMessageKind kind, const QString& text);
    void Record(TMessageKind kind, const QString& caption, const QString& text);

    QWidget* FOwner;
    bool FTestMode = false;
    TModalRun FModalRun;
    std::deque<QString> FNextOpenFileNames;
    std::deque<bool> FNextConfirms;
    std::vector<TShownMessage> FShown;
    std::vector<TOpenDialog> FOpenRequests;
};

} // namespace bkw::ui
