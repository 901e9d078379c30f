// bkw-search as the real program, under what only a separate process can have: a file-size
// limit (ulimit -f) with SIGXFSZ at its default action, an address-space limit (ulimit -v),
// standard streams that are closed, full or a broken pipe, and other runs at the same time.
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
#include <thread>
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
    int Players = 1;
};

void PrintTo(const TOutputCase& c, std::ostream* out) {
    *out << c.Label;
}

class OutputError : public ::testing::TestWithParam<TOutputCase> {
protected:
    void SetUp() override {
        Game.AddNation("England");
        for (int i = 0; i < GetParam().Players; ++i)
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
        // A list that fills the output's buffer many times: the first write fails long before
        // the end, and its reason is still the one shown.
        TOutputCase{"LongListIntoAFullDisk",
                    {"game.sav", "--list"},
                    Streams(TChildStream::csFull),
                    4,
                    Full,
                    500},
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
    const char* RunsOutIn = nullptr; // what some limit leaves too little memory for, as said
    int Nations = 1;                 // with names of 26 letters, which the load copies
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
        for (int i = 0; i < GetParam().Nations; ++i)
            game.AddNation(std::string(26, 'N'));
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
// time the run ends with one sentence that names the file, never an abort. The file named gives
// the status: the savegame's 3, the search file's 4.
TEST_P(MemoryLimit, EveryShortageIsOneOutOfMemorySentence) {
    std::uint64_t limit = 4 * MiB;
    while (limit < 256 * MiB && RunUnder(limit, {"--version"}).ExitCode != 0)
        limit += MiB;
    ASSERT_LT(limit, 256 * MiB) << "the program does not start under any limit tried";

    const std::string ForSaveGame = "bkw-search: Out of memory for \"game.sav\": ";
    const std::string ForSearchFile =
        "bkw-search: Out of memory for \"search/x.pls\": writing the search file.\n";
    std::set<int> exits;
    std::set<std::string> said;
    for (; limit < 1024 * MiB; limit += MiB) {
        const bkwtest::TChildResult result = RunUnder(limit, GetParam().Arguments);
        if (result.ExitCode == 0)
            break;
        SCOPED_TRACE("limit " + std::to_string(limit / MiB) + " MiB: " + result.Err);
        exits.insert(result.ExitCode);
        said.insert(result.Err.substr(result.Err.rfind(": ") + 2));
        const bool forSearchFile = result.Err == ForSearchFile;
        EXPECT_TRUE(forSearchFile || result.Err.rfind(ForSaveGame, 0) == 0);
        EXPECT_EQ(result.ExitCode, forSearchFile ? 4 : 3);
        EXPECT_EQ(result.Err.find('\n'), result.Err.size() - 1);
    }
    EXPECT_LT(limit, 1024 * MiB) << "the run never had enough memory";
    EXPECT_EQ(exits.count(3), 1u) << "the load never ran out";
    if (const char* step = GetParam().RunsOutIn) {
        EXPECT_EQ(said.count(std::string(step) + ".\n"), 1u) << step << " never ran out";
    }
}

// Many staff and few players: a search that takes memory for every staff member runs out where
// the tables just fit (66 MB of staff). All players: the list and the file grow with the
// savegame (33 MB of staff, 21 MB of players, a file of 13 MB). Many nations: the load's copy of
// their names (13 MB) runs out after the tables (58 MB of nations).
const std::vector<std::string> Writing = {"game.sav", "--name", "x", "--force"};

INSTANTIATE_TEST_SUITE_P(
    Runs, MemoryLimit,
    ::testing::Values(
        TMemoryCase{"ListAmongManyStaff", 600000, 1000, {"game.sav", "--list"}},
        TMemoryCase{"ListOfManyPlayers", 300000, 300000, {"game.sav", "--list"}},
        TMemoryCase{"WriteAmongManyStaff", 600000, 1000, Writing},
        TMemoryCase{"Write", 300000, 300000, Writing, "writing the search file"},
        TMemoryCase{"Append",
                    300000,
                    300000,
                    {"game.sav", "--name", "x", "--append", "--force"},
                    "writing the search file"},
        TMemoryCase{
            "LoadOfManyNations", 1, 1, {"game.sav", "--list"}, "loading the savegame", 200000}),
    [](const auto& test) { return std::string(test.param.Label); });

// --- Nation names in the locale's character set ------------------------------------------------

struct TLocaleCase {
    const char* Label;
    std::vector<std::string> Locale; // the environment's LC_ALL, LC_CTYPE and LANG
    std::string Shown;               // the name Töraburg, stored as Windows-1252
};

void PrintTo(const TLocaleCase& c, std::ostream* out) {
    *out << c.Label;
}

class NationNamesInTheLocale : public ::testing::TestWithParam<TLocaleCase> {};

// The locale is the first of LC_ALL, LC_CTYPE and LANG that is set and not empty; --nations
// shows the name in its character set, and --nation takes the name as shown.
TEST_P(NationNamesInTheLocale, AreShownInItsCharsetAndTakenAsShown) {
    bkwtest::TTempDir dir;
    bkwtest::TSaveGameBuilder game;
    game.AddNation("T\xF6raburg");
    game.AddPlayingStaff({.Age = 20, .Nation = 0}, {});
    game.Write(dir / "game.sav");
    bkwtest::TChildOptions options;
    options.Locale = GetParam().Locale;

    const bkwtest::TChildResult nations = bkwtest::RunChild(
        bkwtest::SearchToolProgram(), {"game.sav", "--nations"}, dir.Path(), {}, options);
    const bkwtest::TChildResult found = bkwtest::RunChild(
        bkwtest::SearchToolProgram(), {"game.sav", "--nation", GetParam().Shown, "--list"},
        dir.Path(), {}, options);

    EXPECT_EQ(nations.ExitCode, 0);
    EXPECT_EQ(nations.Out, "0\t" + GetParam().Shown + "\tnon-EU\n");
    EXPECT_EQ(found.ExitCode, 0) << found.Err;
    EXPECT_EQ(found.Out, "0\t20\t" + GetParam().Shown + "\t-\t100\t100\tnone\n");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, NationNamesInTheLocale,
    ::testing::Values(TLocaleCase{"Utf8", {"LC_ALL=C.UTF-8"}, "T\u00F6raburg"},
                      TLocaleCase{"Utf8FromLang", {"LANG=en_GB.UTF-8"}, "T\u00F6raburg"},
                      TLocaleCase{
                          "Latin1", {"LC_CTYPE=de_DE.ISO-8859-1", "LANG=C.UTF-8"}, "T\xF6raburg"},
                      TLocaleCase{"LcAllFirst", {"LC_ALL=C", "LC_CTYPE=C.UTF-8"}, "T\\xf6raburg"},
                      TLocaleCase{"EmptyIsUnset", {"LC_ALL=", "LC_CTYPE=C.UTF-8"}, "T\u00F6raburg"},
                      TLocaleCase{"NoLocale", {}, "T\\xf6raburg"}),
    [](const auto& test) { return std::string(test.param.Label); });

// --- Runs at the same time ----------------------------------------------------------------

// Four runs add the players of four nations to one shortlist at once, as often as Rounds says;
// then a run adds to it while another writes it anew. Each run that says "saved" has its players
// in the file, or, for the addition before a fresh write, is replaced by that write whole.
class RunsAtOnce : public ::testing::Test {
protected:
    static constexpr int Nations = 4;
    static constexpr int PlayersPerNation = 40;
    static constexpr int Rounds = 3;

    void SetUp() override {
        for (int nation = 0; nation < Nations; ++nation) {
            Game.AddNation("Nation " + std::to_string(nation));
            for (int i = 0; i < PlayersPerNation; ++i)
                Game.AddPlayingStaff({.Nation = nation}, {});
        }
        Game.Write(Dir / "game.sav");
        fs::create_directory(Dir / "search");
    }

    std::vector<std::uint8_t> FileOfNations(std::initializer_list<int> nations) const {
        bkw::TFoundStaff found;
        for (const int nation : nations)
            for (int i = 0; i < PlayersPerNation; ++i)
                found.push_back(nation * PlayersPerNation + i);
        return bkw::BuildSearchFile(bkw::TSearchFileKind::skShortList, found, Game.Tables().Staffs);
    }

    bkwtest::TChildResult Run(int nation, bool append) const {
        std::vector<std::string> arguments = {"game.sav",    "--nation", std::to_string(nation),
                                              "--shortlist", "--name",   "r",
                                              "--force"};
        if (append)
            arguments.push_back("--append");
        return bkwtest::RunChild(bkwtest::SearchToolProgram(), arguments, Dir.Path());
    }

    bkwtest::TTempDir Dir;
    bkwtest::TSaveGameBuilder Game;
    const fs::path File = Dir / "search" / "r.pls";
};

TEST_F(RunsAtOnce, AppendsKeepEveryRunsPlayers) {
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(File);
        std::vector<bkwtest::TChildResult> results(Nations);
        std::vector<std::thread> runs;
        for (int nation = 0; nation < Nations; ++nation)
            runs.emplace_back(
                [&, nation] { results[static_cast<std::size_t>(nation)] = Run(nation, true); });
        for (std::thread& run : runs)
            run.join();
        for (const bkwtest::TChildResult& result : results)
            EXPECT_EQ(result.ExitCode, 0) << result.Err;
        // Every nation's players once, in the order the runs took the lock.
        const std::vector<std::uint8_t> bytes = bkwtest::ReadFileBytes(File);
        ASSERT_EQ(bytes.size(), bkw::SearchFileSize(Nations * PlayersPerNation));
        std::vector<std::uint8_t> entries(bytes.begin() + 371, bytes.end() - 186);
        for (int nation = 0; nation < Nations; ++nation) {
            const std::vector<std::uint8_t> own = FileOfNations({nation});
            const std::vector<std::uint8_t> ownEntries(own.begin() + 371, own.end() - 186);
            EXPECT_NE(
                std::search(entries.begin(), entries.end(), ownEntries.begin(), ownEntries.end()),
                entries.end())
                << "nation " << nation;
        }
    }
}

TEST_F(RunsAtOnce, AnAppendAndAFreshWriteLeaveTheLastRunsFileBuiltOnTheOther) {
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bkwtest::WriteFileBytes(File, FileOfNations({0}));
        bkwtest::TChildResult appended;
        std::thread append([&] { appended = Run(1, true); });
        const bkwtest::TChildResult written = Run(2, false);
        append.join();
        EXPECT_EQ(appended.ExitCode, 0) << appended.Err;
        EXPECT_EQ(written.ExitCode, 0) << written.Err;
        const std::vector<std::uint8_t> bytes = bkwtest::ReadFileBytes(File);
        EXPECT_TRUE(bytes == FileOfNations({2}) || bytes == FileOfNations({2, 1}))
            << bytes.size() << " bytes";
    }
}

} // namespace
