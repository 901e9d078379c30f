// The About window: program name, version and credits.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QShowEvent;

namespace bkw::ui {

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fills laVersion each time the window is shown.
    void FormShow();
    void CentreOnScreen();

    QFrame* MainPanel;
    QLabel* Image;
    QLabel* laVersion;
    QPushButton* CloseButton;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
};

} // namespace bkw::ui
