// An addition to a search file that is killed while it writes leaves the old file whole: the new
// bytes go to a file of their own, which replaces the old one only when complete.
#include "searchfile/bkwSearchFileAppend.h"

#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"
#include "TwoPlayers.h"
#include "files/bkwNewFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // Appends every staff member in a child that stops after its first block reached the file,
    // and kills it there. Returns the signal that ended the child, or -1.
    int AppendAndKill() {
        int ready[2];
        if (pipe(ready) != 0)
            return -1;
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            bkwtest::TCurrentDir inDir(Dir.Path());
            bkwtest::TPendingFileSeamsScope seams(std::get<0>(GetParam()));
            seams.Seams().AfterWrite = [&](std::size_t) {
                const char mark = 'w';
                if (write(ready[1], &mark, 1) == 1)
                    for (;;)
                        pause();
            };
            bkw::TFoundStaff all;
            for (std::size_t p = 0; p < StaffCount; ++p)
                all.push_back(static_cast<std::int32_t>(p));
            const bkw::TSearchFilePrompts agree{[](const std::string&) { return true; }, {}};
            bkw::AppendToSearchFile(bkw::TSearchFileKind::skShortList, "scouts", all, Staffs,
                                    agree);
            _exit(0); // the kill did not come
        }
        close(ready[1]);
        // The child's first block comes within seconds; past the bound it is killed all the same.
        pollfd mark{ready[0], POLLIN, 0};
        char got = 0;
        const bool stopped =
            child > 0 && poll(&mark, 1, 60000) == 1 && read(ready[0], &got, 1) == 1;
        close(ready[0]);
        if (child > 0)
            kill(child, stopped ? std::get<1>(GetParam()).Signal : SIGKILL);
        int status = 0;
        if (child <= 0 || waitpid(child, &status, 0) != child || !stopped)
            return -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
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
        EXPECT_TRUE(bkw::files::IsTemporaryName(name)) << name;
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
