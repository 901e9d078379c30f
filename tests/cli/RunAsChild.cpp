#include "SearchToolRun.h"

namespace bkwtest {

TChildResult RunSearchTool(const std::vector<std::string>& arguments,
                           const std::filesystem::path& workDir,
                           const std::optional<std::string>& terminalInput) {
    return RunChild(BKW_SEARCH_EXE, arguments, workDir, terminalInput);
}

} // namespace bkwtest
