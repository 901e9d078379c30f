#include "ui/bkwApplication.h"

#include "ui/bkwFlatCtrls.h"

#include <exception>

namespace bkw::ui {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Only the name: a display name would be appended to every window caption.
    setApplicationName(Title);
    InstallSansFallbacks();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        if (TfsMaskEdit::RefusesFocusLoss(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        FDialogs.ShowError(QString::fromUtf8(error.what())); // the core's messages are UTF-8
    } catch (...) {
        FDialogs.ShowError(QStringLiteral("Unknown error."));
    }
    return false;
}

} // namespace bkw::ui
