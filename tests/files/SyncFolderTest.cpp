// The folder sync after a file gets its name: it says when it could not sync, for the write to
// fail rather than say "saved" over a name a crash may lose.
#include "ChildExit.h"
#include "SaveGameBuilder.h"
#include "files/bkwFileCalls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

struct TSyncCase {
    const char* Label;
    // Makes what is to be synced in `dir`, and returns its path.
    std::function<fs::path(const fs::path& dir)> Make;
    std::optional<std::errc> Error; // unset: synced
};

void PrintTo(const TSyncCase& c, std::ostream* out) {
    *out << c.Label;
}

class SyncFolder : public ::testing::TestWithParam<TSyncCase> {
protected:
    bkwtest::TTempDir Dir;
};

TEST_P(SyncFolder, SaysWhyItCouldNot) {
    const std::error_code error = bkw::files::SyncFolder(GetParam().Make(Dir.Path()));
    if (!GetParam().Error) {
        EXPECT_FALSE(error) << error.message();
    } else if (*GetParam().Error == std::errc::no_such_file_or_directory) {
        EXPECT_TRUE(bkw::files::IsMissingFile(error)) << error.message();
    } else {
        EXPECT_EQ(error, std::make_error_code(*GetParam().Error)) << error.message();
    }
}

std::vector<TSyncCase> SyncCases() {
    std::vector<TSyncCase> cases = {
        {"Folder", [](const fs::path& dir) { return dir; }, std::nullopt},
        {"Missing", [](const fs::path& dir) { return dir / "missing"; },
         std::errc::no_such_file_or_directory},
    };
#ifndef _WIN32
    cases.push_back({"AFile",
                     [](const fs::path& dir) {
                         bkwtest::WriteFileBytes(dir / "file", {1});
                         return dir / "file";
                     },
                     std::errc::not_a_directory});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Folders, SyncFolder, ::testing::ValuesIn(SyncCases()),
                         [](const auto& test) { return std::string(test.param.Label); });

#ifndef _WIN32
// A folder the user may write but not read (mode 0333) takes new files, but cannot be opened to
// be synced. Root may read any folder, so as root the sync runs in a child that first becomes
// "nobody".
[[noreturn]] void SyncAsNobody(const fs::path& folder) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        std::_Exit(2);
    const std::error_code error = bkw::files::SyncFolder(folder);
    std::fprintf(stderr, "%s\n", error ? error.message().c_str() : "synced");
    std::_Exit(error == std::errc::permission_denied ? 0 : 1);
}

TEST(SyncFolderWithoutReadPermission, IsThePermissionError) {
    bkwtest::TTempDir dir;
    fs::permissions(dir.Path(), static_cast<fs::perms>(0755));
    const fs::path folder = dir / "drop";
    fs::create_directory(folder);
    fs::permissions(folder, static_cast<fs::perms>(0333));
    BKW_EXPECT_EXIT(SyncAsNobody(folder), ::testing::ExitedWithCode(0), "");
    fs::permissions(folder, static_cast<fs::perms>(0755));
}
#endif

} // namespace
