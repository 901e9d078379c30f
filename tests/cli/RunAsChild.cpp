#include "SearchToolRun.h"
#include "TestPaths.h"

namespace bkwtest {

std::filesystem::path SearchToolProgram() {
    return TestPath("BKW_SEARCH_EXE");
}

TChildResult RunSearchTool(const std::vector<std::string>& arguments,
                           const std::filesystem::path& workDir,
                           const std::optional<std::string>& terminalInput) {
    // In a UTF-8 locale, as the in-process runs show nation names.
    TChildOptions options;
    options.Locale = {{"LC_ALL=C.UTF-8"}};
    return RunChild(SearchToolProgram(), arguments, workDir, terminalInput, options);
}

} // namespace bkwtest
