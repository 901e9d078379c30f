// bkw-search as the real program, under what only a separate process can have: a file-size
// limit (ulimit -f) with SIGXFSZ at its default action, an address-space limit (ulimit -v), and
// standard streams that are closed, full or a broken pipe.
#include "ChildProcess.h"
#include "PendingFileSeams.h"
#include "SanitizerBuild.h"
#include "SaveGameBuilder.h"
#include "SearchToolRun.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    bkwtest::WriteOnePlayerGame(dir.Path());
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    if (GetParam().Existing)
        bkwtest::WriteFileBytes(dir / "search" / "x.pls", old);

    constexpr std::uint64_t Limit = 400; // the file is 601 bytes; the messages fit
    bkwtest::TChildOptions options;
    options.FileSizeBytes = Limit;
    const bkwtest::TChildResult result =
        bkwtest::RunChild(bkwtest::SearchToolProgram(), {"game.sav", "--name", "x", "--force"},
                          dir.Path(), std::nullopt, options);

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
                         [](const auto& test) { return std::string(test.param.Label); });

// --- Standard streams that cannot be written ----------------------------------------------

using bkwtest::TChildStream;

struct TOutputCase {
    const char* Label;
    std::vector<std::string> Arguments;
    bkwtest::TChildOptions Options;
    int ExitCode;
    std::string Err; // standard error, where it is captured
};

void PrintTo(const TOutputCase& c, std::ostream* out) {
    *out << c.Label;
}

class OutputError : public ::testing::TestWithParam<TOutputCase> {
protected:
    void SetUp() override {
        Game.AddNation("England");
        Game.AddPlayingStaff({}, {});
        Game.Write(Dir / "game.sav");
        fs::create_directory(Dir / "search");
    }

    bkwtest::TTempDir Dir;
    bkwtest::TSaveGameBuilder Game;
};

// Every write to the standard streams is checked, and their close: a failure is reported where
// standard error still works, and the exit status is the write error's.
TEST_P(OutputError, IsReportedWithTheSystemsReasonAndExitFour) {
    const TOutputCase& c = GetParam();
    const bkwtest::TChildResult result = bkwtest::RunChild(
        bkwtest::SearchToolProgram(), c.Arguments, Dir.Path(), std::nullopt, c.Options);

    EXPECT_EQ(result.ExitCode, c.ExitCode) << "-1: ended by a signal";
    EXPECT_EQ(result.Err, c.Err);
    // The search file is written all the same when it was asked for; only the message is lost.
    const bool writes =
        std::find(c.Arguments.begin(), c.Arguments.end(), "--name") != c.Arguments.end();
    if (writes) {
        EXPECT_EQ(
            bkwtest::ReadFileBytes(Dir / "search" / "x.pls"),
            bkw::BuildSearchFile(bkw::TSearchFileKind::skPlayerSearch, {0}, Game.Tables().Staffs));
    } else {
        EXPECT_TRUE(bkwtest::EntryNames(Dir / "search").empty());
    }
}

// The child's streams: standard output, standard error, closed input, SIGPIPE ignored.
bkwtest::TChildOptions Streams(TChildStream out, TChildStream err = TChildStream::csCaptured,
                               bool inputClosed = false, bool ignoresSigpipe = false) {
    bkwtest::TChildOptions options;
    options.Out = out;
    options.Err = err;
    options.InputClosed = inputClosed;
    options.IgnoresSigpipe = ignoresSigpipe;
    return options;
}

const std::string Full = "bkw-search: write error: No space left on device\n";
const std::string BadDescriptor = "bkw-search: write error: Bad file descriptor\n";
const std::string BrokenPipe = "bkw-search: write error: Broken pipe\n";
const std::vector<std::string> Saving = {"game.sav", "--name", "x"};

INSTANTIATE_TEST_SUITE_P(
    Streams, OutputError,
    ::testing::Values(
        TOutputCase{"HelpIntoAFullDisk", {"--help"}, Streams(TChildStream::csFull), 4, Full},
        TOutputCase{"VersionIntoAFullDisk", {"--version"}, Streams(TChildStream::csFull), 4, Full},
        TOutputCase{
            "ListIntoAFullDisk", {"game.sav", "--list"}, Streams(TChildStream::csFull), 4, Full},
        TOutputCase{"SavedMessageIntoAFullDisk", Saving, Streams(TChildStream::csFull), 4, Full},
        TOutputCase{
            "HelpWithOutputClosed", {"--help"}, Streams(TChildStream::csClosed), 4, BadDescriptor},
        TOutputCase{"SavedMessageWithOutputClosed", Saving, Streams(TChildStream::csClosed), 4,
                    BadDescriptor},
        TOutputCase{"ListIntoAClosedPipeWithTheSignalIgnored",
                    {"game.sav", "--list"},
                    Streams(TChildStream::csBrokenPipe, TChildStream::csCaptured, false, true),
                    4,
                    BrokenPipe},
        // With SIGPIPE at its default the system ends the program, as it ends any other.
        TOutputCase{"ListIntoAClosedPipe",
                    {"game.sav", "--list"},
                    Streams(TChildStream::csBrokenPipe),
                    -1,
                    ""},
        TOutputCase{"UsageErrorIntoAFullDisk",
                    {"--colour"},
                    Streams(TChildStream::csCaptured, TChildStream::csFull),
                    4,
                    ""},
        TOutputCase{"NoneFoundWithErrorClosed",
                    {"game.sav", "--age-above", "80"},
                    Streams(TChildStream::csCaptured, TChildStream::csClosed),
                    4,
                    ""},
        TOutputCase{"SavedWithEveryStreamClosed", Saving,
                    Streams(TChildStream::csClosed, TChildStream::csClosed, true), 4, ""}),
    [](const auto& test) { return std::string(test.param.Label); });

// What still works is not disturbed: a run whose output goes through is exit 0, with nothing on
// standard error, however its input was left.
TEST(StandardStreams, ClosedInputAloneChangesNothing) {
    bkwtest::TTempDir dir;
    bkwtest::WriteOnePlayerGame(dir.Path());
    const bkwtest::TChildResult result = bkwtest::RunChild(
        bkwtest::SearchToolProgram(), {"game.sav", "--name", "x"}, dir.Path(), std::nullopt,
        Streams(TChildStream::csCaptured, TChildStream::csCaptured, true));
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "Brackwell x.pls saved.1 player(s) found.\n");
    EXPECT_EQ(result.Err, "");
}

// --- Memory that runs out --------------------------------------------------------------

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

struct TMemoryCase {
    const char* Label;
    int Staff;
    int Players; // the first staff members are players, each of whom matches
    std::vector<std::string> Arguments;
};

void PrintTo(const TMemoryCase& c, std::ostream* out) {
    *out << c.Label;
}

class MemoryLimit : public ::testing::TestWithParam<TMemoryCase> {
protected:
    void SetUp() override {
#ifdef BKW_UNDER_SANITIZER
        GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif
        bkwtest::TSaveGameBuilder game;
        game.AddNation("England");
        for (int i = 0; i < GetParam().Staff; ++i) {
            if (i < GetParam().Players)
                game.AddPlayingStaff({}, {});
            else
                game.AddStaff({.PlayerIndex = -1});
        }
        game.Write(Dir / "game.sav");
        fs::create_directory(Dir / "search");
    }

    bkwtest::TChildResult RunUnder(std::uint64_t limit,
                                   const std::vector<std::string>& arguments) const {
        bkwtest::TChildOptions options;
        options.AddressSpaceBytes = limit;
        return bkwtest::RunChild(bkwtest::SearchToolProgram(), arguments, Dir.Path(), std::nullopt,
                                 options);
    }

    bkwtest::TTempDir Dir;
};

// From the least memory the program starts in, 1 MiB at a time, up to enough for the run: the
// load, the search, the list and the file's bytes each run out somewhere on the way, and each
// time the run ends with one sentence that names the file, with exit 3 or 4; never an abort.
TEST_P(MemoryLimit, EveryShortageIsOneOutOfMemorySentence) {
    std::uint64_t limit = 4 * MiB;
    while (limit < 256 * MiB && RunUnder(limit, {"--version"}).ExitCode != 0)
        limit += MiB;
    ASSERT_LT(limit, 256 * MiB) << "the program does not start under any limit tried";

    std::set<int> exits;
    for (; limit < 1024 * MiB; limit += MiB) {
        const bkwtest::TChildResult result = RunUnder(limit, GetParam().Arguments);
        if (result.ExitCode == 0)
            break;
        SCOPED_TRACE("limit " + std::to_string(limit / MiB) + " MiB: " + result.Err);
        exits.insert(result.ExitCode);
        ASSERT_TRUE(result.ExitCode == 3 || result.ExitCode == 4) << "exit " << result.ExitCode;
        EXPECT_EQ(result.Err.rfind("bkw-search: Out of memory for \"", 0), 0u);
        EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1);
    }
    EXPECT_LT(limit, 1024 * MiB) << "the run never had enough memory";
    EXPECT_EQ(exits.count(3), 1u) << "the load never ran out";
}

// Many staff and few players: a search that takes memory for every staff member runs out where
// the tables just fit (66 MB of staff). All players: the list and the file grow with the
// savegame (33 MB of staff, 21 MB of players, a file of 13 MB).
const std::vector<std::string> Writing = {"game.sav", "--name", "x", "--force"};

INSTANTIATE_TEST_SUITE_P(
    Runs, MemoryLimit,
    ::testing::Values(
        TMemoryCase{"ListAmongManyStaff", 600000, 1000, {"game.sav", "--list"}},
        TMemoryCase{"ListOfManyPlayers", 300000, 300000, {"game.sav", "--list"}},
        TMemoryCase{"WriteAmongManyStaff", 600000, 1000, Writing},
        TMemoryCase{"Write", 300000, 300000, Writing},
        TMemoryCase{"Append", 300000, 300000, {"game.sav", "--name", "x", "--append", "--force"}}),
    [](const auto& test) { return std::string(test.param.Label); });

} // namespace
