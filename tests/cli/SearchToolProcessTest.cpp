// bkw-search as the real program, under what only a separate process can have: a file-size
// limit (ulimit -f) with SIGXFSZ at its default action.
#include "ChildProcess.h"
#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TFileSizeCase {
    const char* Label;
    bool Existing; // a search file of that name is there before
};

void PrintTo(const TFileSizeCase& c, std::ostream* out) {
    *out << c.Label;
}

class FileSizeLimit : public ::testing::TestWithParam<TFileSizeCase> {};

// The kernel sends SIGXFSZ when a write passes the limit; the program ignores it, so the write
// fails like any other and is reported.
TEST_P(FileSizeLimit, IsTheWriteErrorWithExitFourAndLeavesNothing) {
    bkwtest::TTempDir dir;
    bkwtest::TSaveGameBuilder game;
    game.AddNation("England");
    game.AddPlayingStaff({}, {});
    game.Write(dir / "game.sav");
    fs::create_directory(dir / "search");
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    if (GetParam().Existing)
        bkwtest::WriteFileBytes(dir / "search" / "x.pls", old);

    constexpr std::uint64_t Limit = 400; // the file is 601 bytes; the messages fit
    const bkwtest::TChildResult result =
        bkwtest::RunChild(BKW_SEARCH_EXE, {"game.sav", "--name", "x", "--force"}, dir.Path(),
                          std::nullopt, {.FileSizeBytes = Limit});

    EXPECT_EQ(result.ExitCode, 4) << "-1: ended by a signal";
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: Cannot write file \"search/x.pls\": File too large.\n");
    if (GetParam().Existing) {
        EXPECT_EQ(bkwtest::EntryNames(dir / "search"), std::set<std::string>{"x.pls"});
        EXPECT_EQ(bkwtest::ReadFileBytes(dir / "search" / "x.pls"), old);
    } else {
        EXPECT_TRUE(bkwtest::EntryNames(dir / "search").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(SearchFile, FileSizeLimit,
                         ::testing::Values(TFileSizeCase{"NewFile", false},
                                           TFileSizeCase{"Replacing", true}),
                         [](const auto& info) { return std::string(info.param.Label); });

} // namespace
