// A shortlist gathered over several searches: --append adds the players a file lacks, --show
// prints what a file holds, found in a savegame by identity or as raw identities.
#include "SaveGameBuilder.h"
#include "SearchToolRun.h"

#include "files/bkwFileError.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bkw::TSearchFileKind;
using bkwtest::TChildResult;
using bkwtest::TSaveGameBuilder;

// Each role is one bit of a 16-bit mask, the enum value being the bit's number, so a player with
// two roles is given as Attacker | Goalkeeper.
constexpr std::uint16_t Attacker = 1u << bkw::roAttacker;
constexpr std::uint16_t Goalkeeper = 1u << bkw::roGoalkeeper;

const std::string SaveGame = "game.sav";
#ifdef _WIN32
// The tool's messages are compared with this text. The tests type the path with a forward slash on
// both platforms.
const std::string ShownFile = "search\\scouts.pls";
#else
const std::string ShownFile = "search/scouts.pls";
#endif

// Staff, by position:
//   0  age 19, Brazil,  attacker
//   1  age 30, England, goalkeeper, free transfer
//   2  age 20, Brazil,  attacker and goalkeeper, free transfer
//   3  age 25, Brazil,  not a player
//   4  age 18, Brazil,  attacker
//   5  age 33, Brazil,  goalkeeper, free transfer
TSaveGameBuilder ScoutingSaveGame() {
    // The order of these calls fixes the staff positions that the tests use as numbers, in the
    // lists given to Expected and as indexes into ListLines. Insert or move a record and both go
    // wrong.
    TSaveGameBuilder game;
    game.AddNation("England", true);
    // Brazil is nation 1 and England 0, in the order they are added. The Nation fields below are
    // these indexes.
    game.AddNation("Brazil");
    game.AddPlayingStaff({.Age = 19, .Nation = 1}, {110, 150, Attacker});
    game.AddPlayingStaff({.Age = 30, .Nation = 0, .FreeTransferMark = -1}, {120, 130, Goalkeeper});
    game.AddPlayingStaff({.Age = 20, .Nation = 1, .FreeTransferMark = -1},
                         {130, 170, Attacker | Goalkeeper});
    // A record without a player still takes position 3, so the next two are 4 and 5. He is
    // Brazilian, but the searches below must not find him.
    game.AddStaff({.Age = 25, .Nation = 1, .PlayerIndex = -1});
    game.AddPlayingStaff({.Age = 18, .Nation = 1}, {90, 160, Attacker});
    game.AddPlayingStaff({.Age = 33, .Nation = 1, .FreeTransferMark = -1}, {140, 140, Goalkeeper});
    return game;
}

// The --list line of each staff position above.
const std::vector<std::string> ListLines = {
    "0\t19\tBrazil\t-\t110\t150\tattacker",
    "1\t30\tEngland\t-\t120\t130\tgoalkeeper",
    "2\t20\tBrazil\t-\t130\t170\tgoalkeeper,attacker",
    "",
    "4\t18\tBrazil\t-\t90\t160\tattacker",
    "5\t33\tBrazil\t-\t140\t140\tgoalkeeper",
};

// Finds staff 0, 2 and 4: Brazilian attackers aged 19, 20 and 18, all below 21. Staff 2 is also a
// free goalkeeper, which gives the two searches one player in common.
const std::vector<std::string> YoungAttackers = {SaveGame,   "--nation",    "Brazil", "--role",
                                                 "attacker", "--age-below", "21",     "--shortlist",
                                                 "--name",   "scouts"};
// Finds staff 1, 2 and 5. After YoungAttackers only 1 and 5 are new. There is no --force here, so
// a test that expects an existing file to be changed has to add it.
const std::vector<std::string> FreeGoalkeepers = {SaveGame,     "--free-transfer", "--role",
                                                  "goalkeeper", "--shortlist",     "--name",
                                                  "scouts",     "--append"};

// Takes the first list by value, so the shared argument lists stay as they are. The additions go
// at the end, where a repeated option comes after the one already in the list.
std::vector<std::string> With(std::vector<std::string> arguments,
                              const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The identity of a staff record as --show prints it: its first 24 bytes in lowercase hex.
std::string IdentityHex(const bkw::TStaffRecord& staff) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < bkw::TStaffRecord::IdentityLength; ++i) {
        // The high half of the byte comes first: 0xA3 gives index 10, 'a', then index 3, '3', so
        // "a3". The 24 bytes make 48 digits.
        hex += Digits[staff.Bytes[i] >> 4];
        hex += Digits[staff.Bytes[i] & 0x0F];
    }
    return hex;
}

// GoogleTest finds PrintTo by argument-dependent lookup and then prints a case by its label
// instead of dumping its bytes. The constraint limits the template to types that have a Label, so
// one function serves both case structs below.
template <typename TCase>
requires requires(const TCase& c) {
    c.Label;
}
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Label;
}

// GoogleTest makes a new fixture object for each test, so each starts with its own folder, a
// freshly written savegame and no search file. The savegame on disk and the expected bytes both
// come from Game, which is why the identities in them agree.
class ShortListTest : public ::testing::Test {
protected:
    // The search folder is made here because many tests put a file into it themselves before the
    // tool runs.
    void SetUp() override {
        fs::create_directory(Dir / "search");
        Game.Write(Dir / SaveGame);
    }

    // An unset terminalInput runs the tool with no terminal to ask on, and a text is the answer
    // typed at its question. An existing file then needs either --force or an answer before
    // players are added to it.
    TChildResult Run(const std::vector<std::string>& arguments,
                     const std::optional<std::string>& terminalInput = std::nullopt) const {
        return bkwtest::RunSearchTool(arguments, Dir.Path(), terminalInput);
    }

    fs::path File() const { return Dir / "search" / "scouts.pls"; }

    // The numbers in found are staff positions, and their order is the order of the entries.
    // Comparing whole files therefore checks the order as well as the players.
    std::vector<std::uint8_t> Expected(TSearchFileKind kind, const bkw::TFoundStaff& found) const {
        return bkw::BuildSearchFile(kind, found, Game.Tables().Staffs);
    }

    void WriteFile(TSearchFileKind kind, const bkw::TFoundStaff& found) const {
        bkwtest::WriteFileBytes(File(), Expected(kind, found));
    }

    bkwtest::TTempDir Dir;
    TSaveGameBuilder Game = ScoutingSaveGame();
};

// --- Two searches, one shortlist -------------------------------------------------------------

TEST_F(ShortListTest, SecondSearchAddsTheNewPlayersAfterTheFirstOnesWithoutRepeats) {
    const TChildResult first = Run(YoungAttackers);
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    EXPECT_EQ(first.Out, "Brackwell scouts.pls saved.3 player(s) found.\n");

    // The file exists by now and there is no terminal, so without --force this run would keep it
    // and exit with 4.
    const TChildResult second = Run(With(FreeGoalkeepers, {"--force"}));

    EXPECT_EQ(second.Err, "");
    EXPECT_EQ(second.ExitCode, 0);
    EXPECT_EQ(second.Out, "Brackwell scouts.pls saved. 2 player(s) added, 1 already in it.\n");
    // Staff 2 is found by both searches. He keeps his place from the first one, and only 1 and 5
    // go on the end.
    EXPECT_EQ(bkwtest::ReadFileBytes(File()),
              Expected(TSearchFileKind::skShortList, {0, 2, 4, 1, 5}));

    const TChildResult shown = Run({"--show", "search/scouts.pls", SaveGame});

    EXPECT_EQ(shown.Err, "");
    EXPECT_EQ(shown.ExitCode, 0);
    // The players come in the order of the file, 0, 2, 4, 1, 5, not in that of the savegame. The
    // first line gives the kind and the number of entries.
    EXPECT_EQ(shown.Out, "shortlist\t5\n" + ListLines[0] + "\n" + ListLines[2] + "\n" +
                             ListLines[4] + "\n" + ListLines[1] + "\n" + ListLines[5] + "\n");
}

// One run of the free goalkeeper search, which finds staff 1, 2 and 5, against a file that is
// missing or holds staff 2 alone.
struct TAppendCase {
    const char* Label;
    std::optional<TSearchFileKind> Existing; // a file of that kind holding staff 2; unset: none
    bool Shortlist;                          // --shortlist is given
    std::vector<std::string> More;
    // Unset means that there is no terminal; otherwise the answer typed at the question.
    std::optional<std::string> TerminalInput;
    int ExitCode;
    std::string Out;
    std::string Err;
    std::optional<bkw::TFoundStaff> Result; // the file's entries after, when it was written
};

// Takes the folder and the helpers from ShortListTest and adds only the parameter.
class AppendTest : public ShortListTest, public ::testing::WithParamInterface<TAppendCase> {};

TEST_P(AppendTest, ChangesTheFileOnlyAsAgreedAndSaysWhatItDid) {
    const TAppendCase& c = GetParam();
    if (c.Existing)
        WriteFile(*c.Existing, {2});
    // The search of FreeGoalkeepers without its --shortlist, which the case decides, so that a
    // file of one kind can meet a request for the other.
    std::vector<std::string> arguments = {SaveGame, "--free-transfer", "--role",  "goalkeeper",
                                          "--name", "scouts",          "--append"};
    if (c.Shortlist)
        arguments.push_back("--shortlist");
    arguments.insert(arguments.end(), c.More.begin(), c.More.end());

    const TChildResult result = Run(arguments, c.TerminalInput);

    EXPECT_EQ(result.Err, c.Err);
    EXPECT_EQ(result.ExitCode, c.ExitCode);
    EXPECT_EQ(result.Out, c.Out);
    // With no file before the run the kind is a shortlist, so a case that leaves Existing unset
    // and expects a file has to set Shortlist.
    const TSearchFileKind kind = c.Existing.value_or(TSearchFileKind::skShortList);
    // A set Result is the full content after a write. When it is unset, an existing file must
    // still hold staff 2 alone, byte for byte, and a missing one must not have been made.
    if (c.Result) {
        EXPECT_EQ(bkwtest::ReadFileBytes(File()), Expected(kind, *c.Result));
    } else if (c.Existing) {
        EXPECT_EQ(bkwtest::ReadFileBytes(File()), Expected(kind, {2}));
    } else {
        EXPECT_FALSE(fs::exists(File()));
    }
}

// The two counts add up to the three players found: 1 and 5 are new, 2 is already there.
const std::string Added = "Brackwell scouts.pls saved. 2 player(s) added, 1 already in it.\n";
// The question goes to standard error and counts only the new players. It ends without a newline,
// so in AnswerNo the message about declining follows on the same line.
const std::string Question = "Brackwell scouts.pls exists. Add 2 player(s) to it? (y/N) ";

constexpr auto ShortList = TSearchFileKind::skShortList;
constexpr auto PlayerSearch = TSearchFileKind::skPlayerSearch;

// The kind of an existing file has to agree with --shortlist. In the last two cases it does not,
// and even --force ends in exit 2 with the file untouched, while a question left unanswered or
// answered with no is exit 4. The labels become part of the test names, so they must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, AppendTest,
    ::testing::Values(
        TAppendCase{"MissingFileIsMade",
                    std::nullopt,
                    true,
                    {},
                    std::nullopt,
                    0,
                    "Brackwell scouts.pls saved. 3 player(s) added, 0 already in it.\n",
                    "",
                    bkw::TFoundStaff{1, 2, 5}},
        TAppendCase{"Forced",
                    ShortList,
                    true,
                    {"--force"},
                    std::nullopt,
                    0,
                    Added,
                    "",
                    bkw::TFoundStaff{2, 1, 5}},
        TAppendCase{"PlayerSearchForced",
                    PlayerSearch,
                    false,
                    {"--force"},
                    std::nullopt,
                    0,
                    Added,
                    "",
                    bkw::TFoundStaff{2, 1, 5}},
        TAppendCase{"NoTerminal",
                    ShortList,
                    true,
                    {},
                    std::nullopt,
                    4,
                    "",
                    "bkw-search: " + ShownFile +
                        " exists; there is no terminal to ask, so it is kept. Use --force to add "
                        "to it.\n",
                    std::nullopt},
        TAppendCase{
            "AnswerYes", ShortList, true, {}, "y\n", 0, Added, Question, bkw::TFoundStaff{2, 1, 5}},
        TAppendCase{"AnswerNo",
                    ShortList,
                    true,
                    {},
                    "n\n",
                    4,
                    "",
                    Question + "bkw-search: Append declined; nothing written.\n",
                    std::nullopt},
        TAppendCase{"ShortlistOnAPlayerSearch",
                    PlayerSearch,
                    true,
                    {"--force"},
                    std::nullopt,
                    2,
                    "",
                    "bkw-search: " + ShownFile +
                        " is a player search; leave out --shortlist to add to it\n"
                        "Try 'bkw-search --help'.\n",
                    std::nullopt},
        TAppendCase{"PlayerSearchOnAShortlist",
                    ShortList,
                    false,
                    {"--force"},
                    std::nullopt,
                    2,
                    "",
                    "bkw-search: " + ShownFile +
                        " is a shortlist; give --shortlist to add to it\n"
                        "Try 'bkw-search --help'.\n",
                    std::nullopt}),
    [](const auto& test) { return std::string(test.param.Label); });

TEST_F(ShortListTest, AppendOfPlayersAllInTheFileWritesNothingAndExitsOne) {
    WriteFile(TSearchFileKind::skShortList, {5, 1, 2});
    // This runs without --force and without a terminal, yet the exit status is 1 and not 4: with
    // nobody to add there is nothing to ask.
    const TChildResult result = Run(FreeGoalkeepers);

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, "Brackwell scouts.pls unchanged. 0 player(s) added, 3 already in it.\n");
    // The entries stand as 5, 1, 2, unlike the savegame's order, so a file rewritten in that order
    // would show here.
    EXPECT_EQ(bkwtest::ReadFileBytes(File()), Expected(TSearchFileKind::skShortList, {5, 1, 2}));
}

TEST_F(ShortListTest, AppendToADamagedFileIsTheReadErrorWithExitFive) {
    std::vector<std::uint8_t> damaged = Expected(TSearchFileKind::skShortList, {2});
    // A file without entries has 557 bytes and one with a single entry 601, so an entry takes 44.
    // The extra byte makes 602, which no longer fits the count of 1. --force answers the question
    // about adding but does not get past this check.
    damaged.push_back(0);
    bkwtest::WriteFileBytes(File(), damaged);

    const TChildResult result = Run(With(FreeGoalkeepers, {"--force"}));

    EXPECT_EQ(result.ExitCode, 5);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: Range check error in \"" + ShownFile +
                              "\": the count at offset 367 says 1 entries, for a file of 601 "
                              "bytes, but the file is 602 bytes long.\n");
    EXPECT_EQ(bkwtest::ReadFileBytes(File()), damaged);
}

#ifndef _WIN32
// A name the system cannot hold is the search file's write error, exit 4, with or without
// --append: the addition looks at the file as the write does, under the folder's lock.
TEST_F(ShortListTest, NameTooLongIsTheWriteErrorWithExitFourWithOrWithoutAppend) {
    // With ".pls" the name has 256 characters, one more than the 255 bytes that common Linux file
    // systems allow.
    const std::string name(252, 'n');
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "--append" : "plain write");
        // YoungAttackers already holds --name scouts. The test relies on the later --name being
        // the one that counts, as the expected message shows.
        std::vector<std::string> arguments = With(YoungAttackers, {"--name", name, "--force"});
        if (append)
            arguments.push_back("--append");
        const TChildResult result = Run(arguments);

        EXPECT_EQ(result.ExitCode, 4);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, "bkw-search: Cannot create file \"search/" + name +
                                  ".pls\": File name too long.\n");
        // The failed write must leave nothing behind in the folder, not even a partial or helper
        // file.
        EXPECT_TRUE(bkwtest::EntryNames(Dir / "search").empty());
    }
}
#endif

// --- Showing a file --------------------------------------------------------------------------

TEST_F(ShortListTest, ShowWithoutASaveGamePrintsThePlacesAndTheIdentities) {
    // The entries are put in as 4, 0 to tell the two numberings apart: the printed number is the
    // place in the file, so staff 4 is shown as 0 and staff 0 as 1.
    WriteFile(TSearchFileKind::skPlayerSearch, {4, 0});
    const bkw::TcmStaffs staffs = Game.Tables().Staffs;

    const TChildResult result = Run({"--show", "search/scouts.pls"});

    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "player-search\t2\n0\t" + IdentityHex(staffs.StaffItems[4]) + "\n1\t" +
                              IdentityHex(staffs.StaffItems[0]) + "\n");
}

TEST_F(ShortListTest, ShowOfAnEmptyFilePrintsItsKindAndNoEntry) {
    WriteFile(TSearchFileKind::skShortList, {});
    // An empty file is no failure: with or without a savegame to look in, the exit status is 0 and
    // the count line stands alone.
    for (const bool withSaveGame : {false, true}) {
        std::vector<std::string> arguments = {"--show", "search/scouts.pls"};
        if (withSaveGame)
            arguments.push_back(SaveGame);
        const TChildResult result = Run(arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Out, "shortlist\t0\n");
    }
}

// A shortlist from an earlier savegame: a player no longer there is shown as not found, in his
// place, and the exit status tells a script so.
TEST_F(ShortListTest, ShowOfAStaleShortlistMarksTheMissingPlayerAndExitsSix) {
    // Only this copy is changed. The savegame that SetUp wrote still has the original staff 4, so
    // the identity in the shortlist matches nobody there.
    TSaveGameBuilder earlier = Game;
    // Byte 13 lies within the 24 identity bytes, and flipping all its bits is sure to change it.
    earlier.Staff[4].Bytes[13] ^= 0xFF; // another identity
    // WriteFile would take the identities from Game, so the file is built here from the earlier
    // tables.
    bkwtest::WriteFileBytes(File(), bkw::BuildSearchFile(TSearchFileKind::skShortList, {1, 4, 2},
                                                         earlier.Tables().Staffs));

    const TChildResult result = Run({"--show", "search/scouts.pls", SaveGame});

    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 6);
    // The missing player still counts among the 3 and stands between the two found, with his raw
    // identity in place of a list line.
    EXPECT_EQ(result.Out, "shortlist\t3\n" + ListLines[1] + "\nnot found\t" +
                              IdentityHex(earlier.Staff[4]) + "\n" + ListLines[2] + "\n");
}

struct TShowFailureCase {
    const char* Label;
    // Prepares the folder just before the run. It is given the folder because the cases are built
    // outside any fixture; an empty function means nothing to prepare.
    std::function<void(const fs::path& dir)> Make;
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Err;
};

class ShowFailureTest : public ShortListTest,
                        public ::testing::WithParamInterface<TShowFailureCase> {};

TEST_P(ShowFailureTest, ExitsWithTheStatusAndTheSentence) {
    const TShowFailureCase& c = GetParam();
    if (c.Make)
        c.Make(Dir.Path());

    const TChildResult result = Run(c.Arguments);

    EXPECT_EQ(result.ExitCode, c.ExitCode);
    // A failed --show prints nothing on standard output, not even the line with the kind.
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, c.Err);
}

// FILE is typed as search/scouts.pls, and named with the platform's separators.
std::string SearchErrorText(const std::string& kind, const std::string& problem) {
    return "bkw-search: " + kind + " in \"" + ShownFile + "\": " + problem + ".\n";
}

std::vector<TShowFailureCase> ShowFailureCases() {
    const auto writeBytes = [](std::vector<std::uint8_t> bytes) {
        // The bytes are captured by copy because the returned function is kept in a case and runs
        // long after writeBytes has returned.
        return [bytes](const fs::path& dir) {
            bkwtest::WriteFileBytes(dir / "search" / "scouts.pls", bytes);
        };
    };
    std::vector<std::uint8_t> wrongType =
        bkw::BuildSearchFile(TSearchFileKind::skShortList, {0}, ScoutingSaveGame().Tables().Staffs);
    // The rest is a well-formed shortlist with one entry, so the type byte is the only thing to
    // complain about.
    wrongType[5] = 0x07;
    // In ShortFile all 100 bytes are zero, so its type byte would be wrong too, but the length is
    // what is reported. In SaveGameThatDoesNotLoad the search file is well formed, so exit 3 comes
    // from the absent savegame. The last two cases fail on their arguments with exit 2 and need no
    // file.
    return {
        {"DamagedFile",
         writeBytes(wrongType),
         {"--show", "search/scouts.pls", SaveGame},
         5,
         SearchErrorText("Range check error",
                         "the type byte at offset 5 is 07, neither 04 (player search) nor 01 "
                         "(shortlist)")},
        {"ShortFile",
         writeBytes(std::vector<std::uint8_t>(100, 0)),
         {"--show", "search/scouts.pls"},
         5,
         SearchErrorText("Stream read error", "the file ends at offset 100, before the 557 bytes "
                                              "of a search file without entries")},
        {"Folder",
         [](const fs::path& dir) { fs::create_directory(dir / "search" / "scouts.pls"); },
         {"--show", "search/scouts.pls"},
         5,
         "bkw-search: Cannot open file \"" + ShownFile +
             "\": it is a folder, not a search file.\n"},
        {"SaveGameThatDoesNotLoad",
         writeBytes(bkw::BuildSearchFile(TSearchFileKind::skShortList, {0},
                                         ScoutingSaveGame().Tables().Staffs)),
         {"--show", "search/scouts.pls", "absent.sav"},
         3,
         "bkw-search: Some problem occured. Try again.\n"},
        {"MissingValue",
         nullptr,
         {"--show"},
         2,
         "bkw-search: option '--show' requires a value\nTry 'bkw-search --help'.\n"},
        {"TwoSaveGames",
         nullptr,
         {"--show", "search/scouts.pls", "a.sav", "b.sav"},
         2,
         "bkw-search: unexpected argument 'b.sav': only one SAVEGAME is taken\n"
         "Try 'bkw-search --help'.\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, ShowFailureTest, ::testing::ValuesIn(ShowFailureCases()),
                         [](const auto& test) { return std::string(test.param.Label); });

} // namespace
