#include "SearchToolRun.h"
#include "TestPaths.h"

namespace bkwtest {

std::filesystem::path SearchToolProgram() {
    return TestPath("BKW_SEARCH_EXE");
}

TChildResult RunSearchTool(const std::vector<std::string>& arguments,
                           const std::filesystem::path& workDir,
                           const std::optional<std::string>& terminalInput) {
    return RunChild(SearchToolProgram(), arguments, workDir, terminalInput);
}

} // namespace bkwtest
