// The command line's text: the arguments as the user typed them, and the paths they name. The one
// place where bkw-search turns what it was given into text and paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bkw::cli {

// The arguments after the program's name. On Windows they are read as the UTF-16 text the user
// typed (not through the ANSI code page, whose best-fit mapping turns characters it lacks into
// look-alikes such as fullwidth digits into digits) and given as UTF-8; elsewhere they are
// argv's bytes.
std::vector<std::string> CommandLineArguments(int argc, char* argv[]);

// The path an argument names. On Windows the text is UTF-8 (a sequence that is not becomes
// U+FFFD); elsewhere its bytes are the path's bytes, unchanged.
std::filesystem::path PathFromArgument(const std::string& text);

} // namespace bkw::cli
