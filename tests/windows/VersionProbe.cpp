// Prints the version the About window would show for this program file, or for the file named
// by the first argument. Built twice: with the version resource and without one.
#include "version/bkwVersion.h"

#include <filesystem>
#include <iostream>

int main(int argc, char* argv[]) {
    std::cout << (argc > 1 ? bkw::FileVersionOf(std::filesystem::path(argv[1]))
                           : bkw::ProgramFileVersion())
              << "\n";
    return 0;
}
