// Fuzzes the whole load from arbitrary savegame bytes, then a search and a search-file write.
// The input is the savegame; the search criteria come from its last bytes.
#include "LoadSearchCheck.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

fs::path WorkDir;

void RemoveWorkDir() {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(ignored), ignored);
    fs::remove_all(WorkDir, ignored);
}

} // namespace

// One working directory with its search/ directory for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "bkw-fuzz-load-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    WorkDir = pattern;
    fs::create_directory(WorkDir / "search");
    fs::current_path(WorkDir);
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bkwtest::CheckLoadSearchWrite(data, size);
    return 0;
}
