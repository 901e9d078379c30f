// An addition to a search file that is killed while it writes leaves the old file whole: the new
// bytes go to a file of their own, which replaces the old one only when complete. The next
// addition removes what the kill left and builds on the old file.
#include "searchfile/bkwSearchFileAppend.h"

#include "KilledWrite_posix.h"
#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"
#include "TwoPlayers.h"
#include "files/bkwFileCalls.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bkwtest::TNewFile;

// Enough staff for a file of several blocks (1 MiB each): 60000 entries of 44 bytes.
constexpr std::size_t StaffCount = 60000;

struct TKill {
    const char* Name;
    int Signal;
};

void PrintTo(const TKill& kill, std::ostream* out) {
    *out << kill.Name;
}

class AppendKilled : public ::testing::TestWithParam<std::tuple<TNewFile, TKill>> {
protected:
    bkwtest::TTempDir Dir;
    const bkw::TcmStaffs Staffs = bkwtest::NumberedStaffs(StaffCount);
    const fs::path Target = Dir / "search" / "scouts.pls";

    void SetUp() override { fs::create_directory(Dir / "search"); }

    // Appends every staff member in a child, killed once its first block reached the file.
    // Returns the signal that ended the child, or -1.
    int AppendAndKill() {
        return bkwtest::KillAfterFirstBlock(std::get<0>(GetParam()), std::get<1>(GetParam()).Signal,
                                            [this] {
                                                bkwtest::TCurrentDir inDir(Dir.Path());
                                                AppendEveryone();
                                            });
    }

    void AppendEveryone() const {
        bkw::TFoundStaff all;
        for (std::size_t p = 0; p < StaffCount; ++p)
            all.push_back(static_cast<std::int32_t>(p));
        const bkw::TSearchFilePrompts agree{[](const std::string&) { return true; }, {}};
        bkw::AppendToSearchFile(bkw::TSearchFileKind::skShortList, "scouts", all, Staffs, agree);
    }
};

TEST_P(AppendKilled, LeavesTheOldFileWhole) {
    const bkw::TFoundStaff old = {5, 1, 7};
    const std::vector<std::uint8_t> before =
        bkw::BuildSearchFile(bkw::TSearchFileKind::skShortList, old, Staffs);
    bkwtest::WriteFileBytes(Target, before);

    ASSERT_EQ(AppendAndKill(), std::get<1>(GetParam()).Signal);

    EXPECT_EQ(bkwtest::ReadFileBytes(Target), before);
    std::set<std::string> left = bkwtest::EntryNames(Dir / "search");
    EXPECT_EQ(left.erase("scouts.pls"), 1u);
    // What else is there is at most the run's own temporary file, which the next write removes.
    for (const std::string& name : left)
        EXPECT_EQ(name, bkw::files::TemporaryName);
}

// The killed run held the folder's lock: the next addition takes it at once, removes what the
// kill left and builds on the old file.
TEST_P(AppendKilled, TheNextAdditionBuildsOnTheOldFile) {
    bkwtest::WriteFileBytes(Target,
                            bkw::BuildSearchFile(bkw::TSearchFileKind::skShortList, {5}, Staffs));
    ASSERT_EQ(AppendAndKill(), std::get<1>(GetParam()).Signal);

    const bkwtest::TCurrentDir inDir(Dir.Path());
    const bkw::TSearchFilePrompts agree{[](const std::string&) { return true; }, {}};
    const bkw::TAppendResult result =
        bkw::AppendToSearchFile(bkw::TSearchFileKind::skShortList, "scouts", {1, 7}, Staffs, agree);
    EXPECT_EQ(result.Outcome, bkw::TAppendOutcome::Written);
    EXPECT_EQ(bkwtest::ReadFileBytes(Target),
              bkw::BuildSearchFile(bkw::TSearchFileKind::skShortList, {5, 1, 7}, Staffs));
    EXPECT_EQ(bkwtest::EntryNames(Dir / "search"), std::set<std::string>{"scouts.pls"});
}

INSTANTIATE_TEST_SUITE_P(Kills, AppendKilled,
                         ::testing::Combine(::testing::ValuesIn(bkwtest::BothNewFileModes),
                                            ::testing::Values(TKill{"SIGKILL", SIGKILL},
                                                              TKill{"SIGTERM", SIGTERM})),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param) == TNewFile::NamedOnly
                                                    ? "NamedOnly"
                                                    : "Unnamed") +
                                    "_" + std::get<1>(test.param).Name;
                         });

} // namespace
