// bkw-search: the command-line companion of the window program.
#include "cli/bkwSearchCommand.h"
#include "files/bkwProcess.h"

#include <iostream>

int main(int argc, char* argv[]) {
    bkw::files::PrepareProcess();
    bkw::cli::InstallLastResort();
    const bkw::files::TUtf8Console console;
    return bkw::cli::RunProgram(bkw::files::CommandLineArguments(argc, argv), std::cin,
                                bkw::files::StdinIsTerminal());
}
