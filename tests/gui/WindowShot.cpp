// Saves what an X window shows as a PNG file, for the stages that drive the real programs from
// outside: two pictures of the same window tell whether a key changed what it shows, and a
// picture records how a frame looked.
//
//   bkw_window_shot WINDOW FILE.png      (WINDOW: the X window's number, decimal or 0x...)
//
// Any window on the display in DISPLAY, another program's too. Exits 0 when the file is
// written.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bkw_window_shot WINDOW FILE.png\n");
        return 2;
    }
    bool number = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&number, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!number || screen == nullptr) {
        std::fprintf(stderr, "bkw_window_shot: no window %s on a screen\n", argv[1]);
        return 2;
    }
    const QImage picture = screen->grabWindow(window).toImage();
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "bkw_window_shot: cannot save window %s as %s\n", argv[1], argv[2]);
        return 1;
    }
    return 0;
}
