#include "SearchToolRun.h"

#include "SaveGameBuilder.h"
#include "cli/bkwSearchCommand.h"

#include <sstream>

namespace bkwtest {

TChildResult RunSearchTool(const std::vector<std::string>& arguments,
                           const std::filesystem::path& workDir,
                           const std::optional<std::string>& terminalInput) {
    std::string input = terminalInput.value_or("");
    // A terminal's end-of-input character: the stream simply ends there.
    if (const std::size_t end = input.find('\x04'); end != std::string::npos)
        input.resize(end);
    std::istringstream in(input);
    std::ostringstream out, err;
    const bkw::cli::TConsole console{out, err, in, terminalInput.has_value()};

    TCurrentDir inDir(workDir);
    TChildResult result;
    result.ExitCode = bkw::cli::RunTool(arguments, console);
    result.Out = out.str();
    result.Err = err.str();
    return result;
}

} // namespace bkwtest
