// One run of bkw-search for the tests: in this process through the program's console, or as the
// real program in a child process, depending on which file the test binary links.
#pragma once

#include "ChildProcess.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bkwtest {

// Runs bkw-search with `arguments` in `workDir`. With `terminalInput` the program has a terminal
// that answers with those bytes ("\x04" ends the input); without it there is no terminal.
TChildResult RunSearchTool(const std::vector<std::string>& arguments,
                           const std::filesystem::path& workDir,
                           const std::optional<std::string>& terminalInput = std::nullopt);

// The real bkw-search, which the runs in a child process start.
std::filesystem::path SearchToolProgram();

} // namespace bkwtest
