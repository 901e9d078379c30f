// bkw-window-floor: the floor of the window's figures. A window with nothing but what the main
// window shows at start (a menu, a status text, and a label for the empty client area), with the
// same frame and size, in a program built like bkw0001; its load is one read of the savegame
// into table memory, as a load needs at least.
#include "bkwWindowProbe.h"

#include "savegame/bkwTableMemory.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <cstdio>

namespace {

// The main window's client size below the menu bar.
constexpr int ClientWidth = 589;
constexpr int ClientHeight = 335;

// The whole file with one read into fresh table memory, kept until the process ends.
void ReadSaveGame(QWidget*, const QString& file) {
    std::FILE* stream = std::fopen(QFile::encodeName(file).constData(), "rb");
    if (stream == nullptr)
        qFatal("window probe: cannot open the savegame");
    std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fseek(stream, 0, SEEK_END);
    const auto size = static_cast<std::size_t>(std::ftell(stream));
    std::fseek(stream, 0, SEEK_SET);
    void* memory = bkw::AllocateTableMemory(size);
    if (std::fread(memory, 1, size, stream) != size)
        qFatal("window probe: short read of the savegame");
    std::fclose(stream);
}

const bool Registered = bkw::bench::RegisterWindowLoad({ReadSaveGame, QString()});

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("BKW"));
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Load SaveGame"));
    file->addAction(QStringLiteral("Exit"));
    window.menuBar()->addAction(QStringLiteral("About"));
    window.setCentralWidget(new QLabel(QStringLiteral("BKW")));
    window.statusBar()->setSizeGripEnabled(false);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
    window.setWindowTitle(QStringLiteral("Brackwell Generator (CM 00/01 version)"));
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(ClientWidth, window.menuBar()->heightForWidth(ClientWidth) + ClientHeight);
    window.show();
    return application.exec();
}
