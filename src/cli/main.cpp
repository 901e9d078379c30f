// bkw-search: the command-line companion of the window program.
#include "cli/bkwCommandLine.h"
#include "cli/bkwSearchCommand.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

bool StdinIsTerminal() {
#ifdef _WIN32
    return _isatty(0) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A write past the file-size limit (ulimit -f) then fails and is reported as a write error,
    // instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const bkw::cli::TConsole console{std::cout, std::cerr, std::cin, StdinIsTerminal()};
#ifdef _WIN32
    // Messages are UTF-8: a console shows them so for the run, then gets its code page back.
    const UINT consoleCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
#endif
    const int exitCode = bkw::cli::RunTool(bkw::cli::CommandLineArguments(argc, argv), console);
#ifdef _WIN32
    SetConsoleOutputCP(consoleCodePage);
#endif
    return exitCode;
}
