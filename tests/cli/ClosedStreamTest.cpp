// bkw-search started with standard error closed, on a terminal, over a file that another run
// made: the question has nowhere to go. It must never end up in a file, as it would if a file the
// program opens took descriptor 2.
#include "ChildExit.h"
#include "SaveGameBuilder.h"
#include "cli/bkwSearchCommand.h"
#include "files/bkwProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> OtherRunsBytes = {'o', 't', 'h', 'e', 'r'};

// The death test's child: the program as main runs it, its standard error closed first.
[[noreturn]] void RunWithStandardErrorClosed(const fs::path& dir) {
    fs::current_path(dir);
    close(STDERR_FILENO);
    bkw::files::PrepareProcess();
    std::istringstream terminal("y\n");
    std::_Exit(bkw::cli::RunProgram({"game.sav", "--name", "keep"}, terminal, true));
}

TEST(ClosedStandardError, KeepsTheQuestionOutOfTheSearchFile) {
    bkwtest::TTempDir dir;
    bkwtest::WriteOnePlayerGame(dir.Path());
    bkwtest::WriteFileBytes(dir / "search" / "keep.pls", OtherRunsBytes);

    // The question cannot be shown, so it is not answered: the other run's file stays, and the
    // failed write to standard error is the exit status.
    BKW_EXPECT_EXIT(RunWithStandardErrorClosed(dir.Path()), ::testing::ExitedWithCode(4), "");
    EXPECT_EQ(bkwtest::ReadFileBytes(dir / "search" / "keep.pls"), OtherRunsBytes);
    EXPECT_EQ(bkwtest::EntryNames(dir / "search"), std::set<std::string>{"keep.pls"});
}

} // namespace
