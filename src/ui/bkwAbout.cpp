#include "ui/bkwAbout.h"

#include "ui/bkwCoreText.h"
#include "ui/bkwFlatCtrls.h"
#include "version/bkwVersion.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace bkw::ui {

namespace {

constexpr int ClientWidth = 436;
constexpr int ClientHeight = 250;

constexpr int SmallestPixelHeight = 8;

// Tahoma where it is installed, else the next sans fallback, such as DejaVu Sans (Debian's),
// which is wider and taller.
QFont TahomaFont(int pixelHeight) {
    QFont font;
    font.setFamilies(SansFallbackFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

// The font at `pixelHeight`, or as many pixels smaller as the substitute font needs for every
// line of `text` to fit `room` whole, descenders included.
QFont FittingTahomaFont(int pixelHeight, const QString& text, const QSize& room) {
    QFont font = TahomaFont(pixelHeight);
    // Tries one pixel less at a time and keeps the first size that fits. For 13 that is 13, 12 and
    // so on down to 9; if even 9 is too big, the font stays at 9. boundingRect does not wrap here,
    // so only the line breaks in the text count and the result may exceed `room`.
    for (int height = pixelHeight; height > SmallestPixelHeight; --height) {
        font.setPixelSize(height);
        const QSize needed =
            QFontMetrics(font).boundingRect(QRect(QPoint(), room), Qt::AlignHCenter, text).size();
        if (needed.width() <= room.width() && needed.height() <= room.height())
            break;
    }
    return font;
}

QLabel* NewPicture(QWidget* parent, const char* name, const QRect& geometry,
                   const QString& resource) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(geometry);
    picture->setPixmap(QPixmap(resource));
    return picture;
}

QLabel* NewCentredLabel(QWidget* parent, const char* name, const QRect& geometry,
                        const QString& text, int fontPixelHeight) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(FittingTahomaFont(fontPixelHeight, text, geometry.size()));
    return label;
}

// The authors, and Qt with its licence, its copyright line and where its texts are, as the LGPL
// asks of a program that shows copyright notices: three lines. The copyright line is the one Qt
// 6.4's own About box shows.
QString AuthorsCredits() {
    return QString("The BKW contributors, MIT. Qt %1:\n"
                   "LGPL-3.0, \u00a9 2022 The Qt Company Ltd.\n"
                   "Texts " BKW_QT_LICENCE_TEXTS)
        .arg(qVersion());
}

} // namespace

TAboutForm::TAboutForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    // Its pictures are among the resources that the application object registers.
    setObjectName("AboutForm");
    setWindowTitle(tr("About"));
    setFixedSize(ClientWidth, ClientHeight);

    MainPanel = new QFrame(this);
    MainPanel->setObjectName("MainPanel");
    MainPanel->setGeometry(0, 0, ClientWidth, ClientHeight);
    MainPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    MainPanel->setFont(TahomaFont(11));

    Image = NewPicture(MainPanel, "Image", QRect(10, 10, 130, 75), ":/about/logo.jpg");

    laVersion = NewCentredLabel(MainPanel, "laVersion", QRect(10, 89, 231, 26), QString(), 21);

    NewCentredLabel(MainPanel, "laProgram", QRect(10, 120, 231, 37),
                    "savegame utility for\nChampionship Manager 00/01", 13);
    NewCentredLabel(MainPanel, "laAuthors", QRect(10, 158, 231, 46), AuthorsCredits(), 13);

    Image1 = NewPicture(MainPanel, "Image1", QRect(255, 5, 175, 57), ":/about/image1.gif");
    Image2 = NewPicture(MainPanel, "Image2", QRect(255, 65, 175, 57), ":/about/image2.gif");
    Image3 = NewPicture(MainPanel, "Image3", QRect(255, 125, 175, 56), ":/about/image3.gif");

    NewCentredLabel(MainPanel, "laIdea", QRect(225, 200, 206, 37),
                    "Idea: the BKW contributors\nfor the CM 00/01 community", 13);

    CloseButton = new QPushButton(tr("OK"), MainPanel);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setGeometry(90, 215, 75, 25);
    CloseButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window; the
    // window then stays where the user put it.
    if (!event->spontaneous()) {
        CentreOnScreen();
        FormShow();
    }
}

void TAboutForm::FormShow() {
    laVersion->setText("BKW " + FromCoreText(bkw::ProgramFileVersion()));
}

void TAboutForm::CentreOnScreen() {
    // The frame includes the title bar, and move places the frame's corner, so the whole window is
    // centred in the area that taskbars leave free.
    QRect frame = frameGeometry();
    frame.moveCenter(screen()->availableGeometry().center());
    move(frame.topLeft());
}

} // namespace bkw::ui
