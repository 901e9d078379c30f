// bkw-search as a user runs it: arguments in, search file, messages and exit status out.
#include "SaveGameBuilder.h"
#include "SearchToolRun.h"
#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"

#include "savegame/bkwCommon.h"
#include "savegame/bkwLoad.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using bkw::TSearchFileKind;
using bkwtest::TChildResult;
using bkwtest::TPlayerSpec;
using bkwtest::TSaveGameBuilder;
using bkwtest::TStaffSpec;

constexpr std::uint16_t Attacker = 1u << bkw::roAttacker;
constexpr std::uint16_t FreeRole = 1u << bkw::roFreeRole;
constexpr std::uint16_t Goalkeeper = 1u << bkw::roGoalkeeper;

const std::string Hint = "Try 'bkw-search --help'.\n";
// How a message spells the path of a search file.
#ifdef _WIN32
const std::string ShownSearchDir = "search\\";
#else
const std::string ShownSearchDir = "search/";
#endif
const std::string SaveGame = "game.sav";

// Nations: England (EU), Brazil, and a name with an 8-bit byte. Staff, by position:
//   0  age 17, England,             ability 120, potential 170, attacker + free role
//   1  age 40, Brazil,              not a player
//   2  age 25, Brazil / Cote d'Iv., ability 150, potential 160, goalkeeper, free transfer
//   3  age 50, Cote d'Iv. / England, ability 80, potential 90, no role
//   4  age 30, nation 7 (no such nation), player index 99 (no such player)
//   5  age 95, England,             ability 0, potential 0, no role
TSaveGameBuilder SmallSaveGame() {
    TSaveGameBuilder game;
    game.AddNation("England", true);
    game.AddNation("Brazil");
    game.AddNation("C\xF4te d'Ivoire");
    game.AddPlayingStaff({.Age = 17, .Nation = 0}, {120, 170, Attacker | FreeRole});
    game.AddStaff({.Age = 40, .Nation = 1, .PlayerIndex = -1});
    game.AddPlayingStaff({.Age = 25, .Nation = 1, .SecondNation = 2, .FreeTransferMark = -1},
                         {150, 160, Goalkeeper});
    game.AddPlayingStaff({.Age = 50, .Nation = 2, .SecondNation = 0}, {80, 90, 0});
    game.AddStaff({.Age = 30, .Nation = 7, .PlayerIndex = 99});
    game.AddPlayingStaff({.Age = 95, .Nation = 0}, {0, 0, 0});
    return game;
}

const bkw::TFoundStaff AllPlayers = {0, 2, 3, 4, 5};

bkw::TcmStaffs StaffsOf(const TSaveGameBuilder& game) {
    return game.Tables().Staffs;
}

// Failure messages name a table case by its label.
template <typename TCase>
requires requires(const TCase& c) {
    c.Label;
}
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Label;
}

std::string UsageErrorText(const std::string& error) {
    return "bkw-search: " + error + "\n" + Hint;
}

std::string SavedText(const std::string& name, std::size_t count) {
    return "Brackwell " + name + ".pls saved." + std::to_string(count) + " player(s) found.\n";
}

// Each test runs in a fresh working directory holding game.sav and an empty search/.
class SearchToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(Dir / "search");
        Game.Write(Dir / SaveGame);
    }

    TChildResult Run(const std::vector<std::string>& arguments,
                     const std::optional<std::string>& terminalInput = std::nullopt) const {
        return bkwtest::RunSearchTool(arguments, Dir.Path(), terminalInput);
    }

    std::filesystem::path SearchFile(const std::string& name) const {
        return Dir / ("search/" + name + ".pls");
    }

    bool SearchDirIsEmpty() const { return std::filesystem::is_empty(Dir / "search"); }

    std::vector<std::uint8_t> Expected(TSearchFileKind kind, const bkw::TFoundStaff& found) const {
        return bkw::BuildSearchFile(kind, found, StaffsOf(Game));
    }

    // The message the core raises for `action` in the working directory.
    std::string CoreErrorText(const std::function<void()>& action) const {
        bkwtest::TCurrentDir inDir(Dir.Path());
        try {
            action();
        } catch (const bkw::TFileError& error) {
            return error.what();
        }
        ADD_FAILURE() << "the core raised no error";
        return {};
    }

    bkwtest::TTempDir Dir;
    TSaveGameBuilder Game = SmallSaveGame();
};

// --- Flags to criteria ---------------------------------------------------------------------

struct TCriteriaCase {
    const char* Label;
    std::vector<std::string> Flags;
    bkw::TFoundStaff Expected;
};

class CriteriaFlagsTest : public SearchToolTest,
                          public ::testing::WithParamInterface<TCriteriaCase> {};

TEST_P(CriteriaFlagsTest, WritesExactlyTheMatchingPlayers) {
    const TCriteriaCase& c = GetParam();
    std::vector<std::string> arguments = {SaveGame, "--name", "mapped"};
    arguments.insert(arguments.end(), c.Flags.begin(), c.Flags.end());

    const TChildResult result = Run(arguments);

    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, SavedText("mapped", c.Expected.size()));
    ASSERT_TRUE(std::filesystem::exists(SearchFile("mapped")));
    EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile("mapped")),
              Expected(TSearchFileKind::skPlayerSearch, c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, CriteriaFlagsTest,
    ::testing::Values(
        TCriteriaCase{"NoCriteria", {}, AllPlayers},
        TCriteriaCase{"Nation", {"--nation", "1"}, {2}},
        TCriteriaCase{"NationInlineValue", {"--nation=7"}, {4}},
        TCriteriaCase{"NationOrSecondNation", {"--nation", "2", "--second-nation"}, {2, 3}},
        TCriteriaCase{"NoNationOrSecondNation", {"--nation", "-1", "--second-nation"}, {0, 4, 5}},
        TCriteriaCase{"SecondNationAloneChecksNoNation", {"--second-nation"}, AllPlayers},
        TCriteriaCase{"EU", {"--eu"}, {0, 3, 5}},
        TCriteriaCase{"FreeTransfer", {"--free-transfer"}, {2}},
        TCriteriaCase{"AgeAboveWithLeadingBlank", {"--age-above", " 50"}, {3, 5}},
        TCriteriaCase{"AgeAboveNegativeValue", {"--age-above", "-1"}, AllPlayers},
        TCriteriaCase{"AbilityInlineOptionIsNotANumber", {"--ability=--list"}, {0, 2, 3}},
        TCriteriaCase{"AgeBelow", {"--age-below", "17"}, {0}},
        TCriteriaCase{"AgeBelowNotANumberMeans90", {"--age-below", "x"}, {0, 2, 3, 4}},
        TCriteriaCase{"AbilityNotANumberMeans1", {"--ability", "x"}, {0, 2, 3}},
        TCriteriaCase{"Potential", {"--potential", "160"}, {0, 2}},
        TCriteriaCase{"Role", {"--role", "attacker"}, {0}},
        TCriteriaCase{"RolesCombine", {"--role", "free-role", "--role", "attacker"}, {0}}),
    [](const auto& test) { return std::string(test.param.Label); });

TEST(RoleNames, EachNameSelectsItsRoleByte) {
    TSaveGameBuilder game;
    game.AddNation("England");
    for (std::size_t role = 0; role < bkw::RoleCount; ++role)
        game.AddPlayingStaff({}, {.RolesFitted = static_cast<std::uint16_t>(1u << role)});
    bkwtest::TTempDir dir;
    game.Write(dir / SaveGame);

    const char* names[bkw::RoleCount] = {"goalkeeper", "sweeper",
                                         "defender",   "defensive-midfielder",
                                         "midfielder", "attacking-midfielder",
                                         "attacker",   "wing-back",
                                         "right-side", "left-side",
                                         "central",    "free-role"};
    for (std::size_t role = 0; role < bkw::RoleCount; ++role) {
        const TChildResult result =
            bkwtest::RunSearchTool({SaveGame, "--list", "--role", names[role]}, dir.Path());
        EXPECT_EQ(result.ExitCode, 0) << names[role] << ": " << result.Err;
        EXPECT_EQ(result.Out.substr(0, result.Out.find('\t')), std::to_string(role)) << names[role];
        EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 1) << names[role];
    }
}

// A role byte fits only when it is 20: one above or below it, or any other value, does not, in
// --list as in the search. Player 4 fits goalkeeper alone; every other byte of his is 21.
TEST(RoleBytes, OnlyTwentyFitsInTheListAndInTheSearch) {
    TSaveGameBuilder game;
    game.AddNation("England");
    const std::uint8_t notFitting[] = {19, 21, 40, 255};
    for (const std::uint8_t value : notFitting) {
        game.AddPlayingStaff({}, {});
        game.Players.back().Bytes.fill(0);
        for (std::size_t role = 0; role < bkw::RoleCount; ++role)
            game.Players.back().Bytes[bkw::TPlayerRecord::PositionsOffset + role] = value;
    }
    game.AddPlayingStaff({}, {});
    game.Players.back().Bytes.fill(0);
    for (std::size_t role = 0; role < bkw::RoleCount; ++role)
        game.Players.back().Bytes[bkw::TPlayerRecord::PositionsOffset + role] = 21;
    game.Players.back().Bytes[bkw::TPlayerRecord::PositionsOffset + bkw::roGoalkeeper] = 20;
    bkwtest::TTempDir dir;
    game.Write(dir / SaveGame);

    const TChildResult listed = bkwtest::RunSearchTool({SaveGame, "--list"}, dir.Path());
    EXPECT_EQ(listed.ExitCode, 0);
    EXPECT_EQ(listed.Out, "0\t25\tEngland\t-\t0\t0\tnone\n"
                          "1\t25\tEngland\t-\t0\t0\tnone\n"
                          "2\t25\tEngland\t-\t0\t0\tnone\n"
                          "3\t25\tEngland\t-\t0\t0\tnone\n"
                          "4\t25\tEngland\t-\t0\t0\tgoalkeeper\n");

    const TChildResult keepers =
        bkwtest::RunSearchTool({SaveGame, "--list", "--role", "goalkeeper"}, dir.Path());
    EXPECT_EQ(keepers.Out, "4\t25\tEngland\t-\t0\t0\tgoalkeeper\n");
    const TChildResult sweepers =
        bkwtest::RunSearchTool({SaveGame, "--list", "--role", "sweeper"}, dir.Path());
    EXPECT_EQ(sweepers.ExitCode, 1);
    EXPECT_EQ(sweepers.Out, "");
}

// --- Writing the file ----------------------------------------------------------------------

TEST_F(SearchToolTest, ShortlistUnderTheDefaultNameDiffersOnlyInTheTypeByte) {
    const TChildResult result = Run({SaveGame, "--shortlist"});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, SavedText("bkw-search", AllPlayers.size()));
    const std::vector<std::uint8_t> written = bkwtest::ReadFileBytes(SearchFile("bkw-search"));
    EXPECT_EQ(written, Expected(TSearchFileKind::skShortList, AllPlayers));
    ASSERT_GT(written.size(), 5u);
    EXPECT_EQ(written[5], 0x01);
}

struct TNoneFoundCase {
    const char* Label;
    std::vector<std::string> Arguments;
};

class NoneFoundTest : public SearchToolTest,
                      public ::testing::WithParamInterface<TNoneFoundCase> {};

TEST_P(NoneFoundTest, ExitsOneAndWritesNothing) {
    const TChildResult result = Run(GetParam().Arguments);

    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: None found\n");
    EXPECT_TRUE(SearchDirIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Searches, NoneFoundTest,
    ::testing::Values(TNoneFoundCase{"Save", {SaveGame, "--nation", "1", "--age-above", "30"}},
                      TNoneFoundCase{"RolesAllRequired",
                                     {SaveGame, "--role", "attacker", "--role", "goalkeeper"}},
                      TNoneFoundCase{"List",
                                     {SaveGame, "--list", "--nation", "1", "--age-above", "30"}}),
    [](const auto& test) { return std::string(test.param.Label); });

// --- Listing -------------------------------------------------------------------------------

// Nation names in the tests' UTF-8 locale (on Windows from the ANSI code page, here Windows-1252).
TEST_F(SearchToolTest, ListPrintsOneLinePerMatchAndWritesNothing) {
#ifdef _WIN32
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
#endif
    const TChildResult result = Run({SaveGame, "--list"});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, "0\t17\tEngland\t-\t120\t170\tattacker,free-role\n"
                          "2\t25\tBrazil\tC\u00F4te d'Ivoire\t150\t160\tgoalkeeper\n"
                          "3\t50\tC\u00F4te d'Ivoire\tEngland\t80\t90\tnone\n"
                          "4\t30\t-\t-\t-\t-\t-\n"
                          "5\t95\tEngland\t-\t0\t0\tnone\n");
    EXPECT_TRUE(SearchDirIsEmpty());
}

// Nation names are data: control bytes and the backslash are escaped so that each match stays
// one line of seven fields; 8-bit text is read in the game's code page, where 0x81 is a control
// too (in the tests' UTF-8 locale; on Windows from the ANSI code page, Windows-1252 here).
TEST(ListNationNames, StayOneFieldEach) {
#ifdef _WIN32
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
#endif
    TSaveGameBuilder game;
    game.AddNation("Tab\tNew\nline");
    game.AddNation("\x1b[2JBack\\slash");
    game.AddNation("C\xf4te d\x92Ivoire \x8a\xc2\x9b\x81");
    game.AddPlayingStaff({.Age = 20, .Nation = 0, .SecondNation = 1}, {100, 110, 0});
    game.AddPlayingStaff({.Age = 21, .Nation = 2}, {101, 111, 0});
    bkwtest::TTempDir dir;
    game.Write(dir / SaveGame);

    const TChildResult result = bkwtest::RunSearchTool({SaveGame, "--list"}, dir.Path());

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, "0\t20\tTab\\x09New\\x0aline\t\\x1b[2JBack\\x5cslash\t100\t110\tnone\n"
                          "1\t21\tC\u00F4te d\u2019Ivoire \u0160\u00C2\u203A\\xc2\\x81\t-\t101\t111"
                          "\tnone\n");
}

// --- Usage errors --------------------------------------------------------------------------

struct TUsageCase {
    const char* Label;
    std::vector<std::string> Arguments;
    std::string Error;
};

class UsageErrorTest : public SearchToolTest, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(UsageErrorTest, ExitsTwoWithTheReasonAndTheHint) {
    const TChildResult result = Run(GetParam().Arguments);

    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, UsageErrorText(GetParam().Error));
    EXPECT_TRUE(SearchDirIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    ::testing::Values(
        TUsageCase{"UnknownOption", {SaveGame, "--colour"}, "unknown option '--colour'"},
        TUsageCase{"ShortOption", {SaveGame, "-n", "1"}, "unknown option '-n'"},
        TUsageCase{"MissingValue", {SaveGame, "--nation"}, "option '--nation' requires a value"},
        TUsageCase{"ValueOnAFlag", {SaveGame, "--eu=yes"}, "option '--eu' does not take a value"},
        // A text that is no whole number is a nation's name.
        TUsageCase{"NationNameNotInTheSaveGame",
                   {SaveGame, "--nation", "abc"},
                   "no nation named 'abc' in the savegame; the nearest are 'Brazil' (1), "
                   "'C\u00F4te d'Ivoire' (2); --nations lists them"},
        TUsageCase{"NationOutOfRange",
                   {SaveGame, "--nation", "4294967296"},
                   "invalid nation position '4294967296': expected a whole number"},
        TUsageCase{"UnknownRole", {SaveGame, "--role", "keeper"}, "unknown role 'keeper'"},
        TUsageCase{"MissingSaveGame", {"--list"}, "missing SAVEGAME"},
        TUsageCase{"NationsWithoutASaveGame", {"--nations"}, "missing SAVEGAME"},
        TUsageCase{"ValueOnNations",
                   {SaveGame, "--nations=1"},
                   "option '--nations' does not take a value"},
        TUsageCase{"ExtraSaveGame",
                   {SaveGame, "other.sav"},
                   "unexpected argument 'other.sav': only one SAVEGAME is taken"},
        // Control bytes in what the user typed are shown escaped.
        TUsageCase{"UnknownOptionWithAnEscapeSequence",
                   {SaveGame, "--colour\x1b[2J"},
                   "unknown option '--colour\\x1b[2J'"},
        TUsageCase{
            "UnknownRoleWithANewline", {SaveGame, "--role", "x\ny"}, "unknown role 'x\\x0ay'"}),
    [](const auto& test) { return std::string(test.param.Label); });

// An option whose value is missing does not take the next option as its value.
INSTANTIATE_TEST_SUITE_P(
    OptionForAValue, UsageErrorTest,
    ::testing::Values(
        TUsageCase{"AbilityThenList",
                   {SaveGame, "--ability", "--list"},
                   "option '--ability' requires a value; '--list' is an option"},
        TUsageCase{"NameThenForce",
                   {SaveGame, "--name", "--force"},
                   "option '--name' requires a value; '--force' is an option"},
        TUsageCase{"NationThenEU",
                   {SaveGame, "--nation", "--eu"},
                   "option '--nation' requires a value; '--eu' is an option"},
        TUsageCase{"AgeAboveThenSecondNation",
                   {SaveGame, "--age-above", "--second-nation"},
                   "option '--age-above' requires a value; '--second-nation' is an option"},
        TUsageCase{"AgeBelowThenFreeTransfer",
                   {SaveGame, "--age-below", "--free-transfer"},
                   "option '--age-below' requires a value; '--free-transfer' is an option"},
        TUsageCase{"PotentialThenShortlist",
                   {SaveGame, "--potential", "--shortlist"},
                   "option '--potential' requires a value; '--shortlist' is an option"},
        TUsageCase{"RoleThenAValueTakingOption",
                   {SaveGame, "--role", "--nation", "1"},
                   "option '--role' requires a value; '--nation' is an option"},
        TUsageCase{"NameThenAnOptionWithItsValue",
                   {SaveGame, "--name", "--nation=1"},
                   "option '--name' requires a value; '--nation=1' is an option"},
        TUsageCase{"NameThenHelp",
                   {SaveGame, "--name", "--help"},
                   "option '--name' requires a value; '--help' is an option"},
        TUsageCase{"NameThenNations",
                   {SaveGame, "--name", "--nations"},
                   "option '--name' requires a value; '--nations' is an option"},
        TUsageCase{"NameThenVersion",
                   {SaveGame, "--name", "--version"},
                   "option '--name' requires a value; '--version' is an option"},
        TUsageCase{"NameThenEndOfOptions",
                   {SaveGame, "--name", "--", "x"},
                   "option '--name' requires a value; '--' is an option"},
        TUsageCase{"BeforeTheSaveGame",
                   {"--ability", "--list", SaveGame},
                   "option '--ability' requires a value; '--list' is an option"}),
    [](const auto& test) { return std::string(test.param.Label); });

// Values that only look like options are taken as given: "--opt=VALUE" always, and the next
// argument when it is not one of the program's own options.
struct TNameValueCase {
    const char* Label;
    std::vector<std::string> Arguments;
    std::string Name; // the file written: search/<Name>.pls
};

class NameValueTest : public SearchToolTest,
                      public ::testing::WithParamInterface<TNameValueCase> {};

TEST_P(NameValueTest, WritesTheFileUnderTheValueGiven) {
    const TNameValueCase& c = GetParam();
    std::vector<std::string> arguments = {SaveGame};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());

    const TChildResult result = Run(arguments);

    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, SavedText(c.Name, AllPlayers.size()));
    EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile(c.Name)),
              Expected(TSearchFileKind::skPlayerSearch, AllPlayers));
    const auto files = std::distance(std::filesystem::directory_iterator(Dir / "search"),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameValueTest,
    ::testing::Values(TNameValueCase{"InlineOwnOption", {"--name=--force"}, "--force"},
                      TNameValueCase{"InlineList", {"--name=--list"}, "--list"},
                      TNameValueCase{"InlineEndOfOptions", {"--name=--"}, "--"},
                      TNameValueCase{"InlineOptionWithValue", {"--name=--nation=1"}, "--nation=1"},
                      TNameValueCase{"NextUnknownOption", {"--name", "--colour"}, "--colour"},
                      TNameValueCase{"NextShortOption", {"--name", "-f"}, "-f"},
                      TNameValueCase{"NextDash", {"--name", "-"}, "-"}),
    [](const auto& test) { return std::string(test.param.Label); });

// "--name=--force" is a name, not the option: an existing file of that name is still kept.
TEST_F(SearchToolTest, InlineForceAsANameDoesNotForce) {
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    bkwtest::WriteFileBytes(SearchFile("--force"), old);

    const TChildResult result = Run({SaveGame, "--name=--force"});

    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile("--force")), old);
}

TEST_F(SearchToolTest, VersionAndHelpExitZero) {
    const TChildResult version = Run({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    EXPECT_EQ(version.Out, "bkw-search " BKW_EXPECTED_VERSION "\n");
    EXPECT_EQ(version.Err, "");

    const TChildResult help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_EQ(help.Out.rfind("Usage: bkw-search SAVEGAME", 0), 0u) << help.Out;
    for (const char* option :
         {"--nation NATION", "--nations", "--second-nation", "--eu", "--free-transfer",
          "--age-above TEXT", "--age-below TEXT", "--ability TEXT", "--potential TEXT",
          "--role ROLE", "--shortlist", "--name NAME", "--force", "--list", "--help", "--version",
          "free-role", "--name=--force"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    EXPECT_TRUE(SearchDirIsEmpty());
}

// --- Savegames that do not load ------------------------------------------------------------

struct TLoadFailureCase {
    const char* Label;
    std::function<void(TSaveGameBuilder&)> Damage;
    std::optional<std::string> Message; // unset: the core's own error text
};

class LoadFailureTest : public SearchToolTest,
                        public ::testing::WithParamInterface<TLoadFailureCase> {};

TEST_P(LoadFailureTest, ExitsThreeWithTheMessage) {
    const TLoadFailureCase& c = GetParam();
    std::filesystem::remove(Dir / SaveGame);
    if (c.Damage) {
        c.Damage(Game);
        Game.Write(Dir / SaveGame);
    }
    const std::string message = c.Message ? *c.Message : CoreErrorText([] {
        bkw::TcmNations nations;
        bkw::TcmStaffs staffs;
        bkw::LoadSaveGame(SaveGame, nullptr, nations, staffs);
    });

    const TChildResult result = Run({SaveGame});

    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: " + message + "\n");
    EXPECT_TRUE(SearchDirIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    SaveGames, LoadFailureTest,
    ::testing::Values(
        TLoadFailureCase{"Missing", nullptr, "Some problem occured. Try again."},
        TLoadFailureCase{"Compressed", [](TSaveGameBuilder& g) { g.FormatWord = 4; },
                         "SaveGame MUST be uncompressed."},
        TLoadFailureCase{"ShorterThanTheFormatWord", [](TSaveGameBuilder& g) { g.TruncateTo = 2; },
                         std::nullopt},
        TLoadFailureCase{"TruncatedInsideThePlayerTable",
                         [](TSaveGameBuilder& g) { g.TruncateTo = g.Bytes().size() - 10; },
                         std::nullopt},
        TLoadFailureCase{"NegativeStaffTableSize",
                         [](TSaveGameBuilder& g) { g.StaffEntry.DataSize = -110; }, std::nullopt}),
    [](const auto& test) { return std::string(test.param.Label); });

// What SAVEGAME names: "-" is a file of that name, not the standard input; only a missing file is
// no file, any other failure to find it is the open error with the system's reason.
struct TSaveGameNameCase {
    const char* Label;
    std::vector<std::string> Arguments;
    std::function<void(const std::filesystem::path& dir)> Make; // what is there besides game.sav
    std::string Err;
};

class SaveGameNameTest : public SearchToolTest,
                         public ::testing::WithParamInterface<TSaveGameNameCase> {};

TEST_P(SaveGameNameTest, ExitsThreeWithTheMessage) {
    if (GetParam().Make)
        GetParam().Make(Dir.Path());

    const TChildResult result = Run(GetParam().Arguments);

    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, GetParam().Err);
    EXPECT_TRUE(SearchDirIsEmpty());
}

std::vector<TSaveGameNameCase> SaveGameNameCases() {
    const std::string noFile = "bkw-search: Some problem occured. Try again.\n";
    std::vector<TSaveGameNameCase> cases = {
        {"Dash", {"-"}, nullptr, noFile},
        {"DashAfterAnOption", {"--list", "-"}, nullptr, noFile},
        {"DashAfterTheEndOfOptions", {"--", "-"}, nullptr, noFile},
    };
#ifndef _WIN32
    const auto openError = [](const std::string& path, std::errc error) {
        return "bkw-search: Cannot open file \"" + path +
               "\": " + bkw::ErrorText(std::make_error_code(error)) + ".\n";
    };
    cases.push_back({"LoopOfLinks",
                     {"loop.sav"},
                     [](const std::filesystem::path& dir) {
                         std::filesystem::create_symlink("loop.sav", dir / "loop.sav");
                     },
                     openError("loop.sav", std::errc::too_many_symbolic_link_levels)});
    cases.push_back({"ThroughAFile",
                     {"game.sav/x.sav"},
                     nullptr,
                     openError("game.sav/x.sav", std::errc::not_a_directory)});
    cases.push_back({"LinkToNothing",
                     {"gone.sav"},
                     [](const std::filesystem::path& dir) {
                         std::filesystem::create_symlink("absent.sav", dir / "gone.sav");
                     },
                     noFile});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SaveGames, SaveGameNameTest, ::testing::ValuesIn(SaveGameNameCases()),
                         [](const auto& test) { return std::string(test.param.Label); });

TEST_F(SearchToolTest, DashIsASaveGameOfThatName) {
    Game.Write(Dir / "-");
    const TChildResult result = Run({"-", "--list"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(std::count(result.Out.begin(), result.Out.end(), '\n'), 5);
}

// --- Search files that cannot be written ---------------------------------------------------

TEST_F(SearchToolTest, MissingSearchDirectoryExitsFourWithTheWriterMessage) {
    std::filesystem::remove(Dir / "search");
    const std::string message = CoreErrorText([this] {
        bkw::WriteSearchFile(TSearchFileKind::skPlayerSearch, "x", AllPlayers, StaffsOf(Game), {});
    });

    const TChildResult result = Run({SaveGame, "--name", "x"});

    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: " + message + "\n");
    EXPECT_FALSE(std::filesystem::exists(Dir / "search"));
}

TEST_F(SearchToolTest, NameWithASlashIsRefusedWithExitFour) {
    std::filesystem::create_directory(Dir / "search/a");
    const std::string message = CoreErrorText([this] {
        bkw::WriteSearchFile(TSearchFileKind::skPlayerSearch, "a/b", AllPlayers, StaffsOf(Game),
                             {});
    });

    const TChildResult result = Run({SaveGame, "--name", "a/b"});

    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: " + message + "\n");
    EXPECT_TRUE(std::filesystem::is_empty(Dir / "search/a"));
}

// --- Names shown in messages ---------------------------------------------------------------

// `text` with every `raw` replaced by `shown`.
std::string Replaced(std::string text, const std::string& raw, const std::string& shown) {
    for (std::size_t at = text.find(raw); at != std::string::npos;
         at = text.find(raw, at + shown.size()))
        text.replace(at, raw.size(), shown);
    return text;
}

// A name as typed, and as every message shows it. The file itself carries the name as typed.
struct TShownNameCase {
    const char* Label;
    std::string Name;
    std::string Shown;
};

class ShownNameTest : public SearchToolTest, public ::testing::WithParamInterface<TShownNameCase> {
protected:
    // The core refuses a name with a slash before it touches any file, on every platform.
    std::string NotPlainNameError(const std::string& name) const {
        return CoreErrorText([&] {
            bkw::WriteSearchFile(TSearchFileKind::skPlayerSearch, bkw::files::PathFromUtf8(name),
                                 AllPlayers, StaffsOf(Game), {});
        });
    }
};

TEST_P(ShownNameTest, RefusedNameIsShownEscapedInTheCoreError) {
    const TShownNameCase& c = GetParam();
    const std::string name = c.Name + "/x";
    const std::string message = Replaced(NotPlainNameError(name), c.Name, c.Shown);
    ASSERT_NE(message.find(c.Shown + "/x"), std::string::npos) << message;

    const TChildResult result = Run({SaveGame, "--name", name});

    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: " + message + "\n");
}

// Names a file in `search` can carry on POSIX systems; Windows refuses control characters.
#ifndef _WIN32
TEST_P(ShownNameTest, SavedMessageShowsTheNameEscapedAndTheFileHasItExactly) {
    const TShownNameCase& c = GetParam();

    const TChildResult result = Run({SaveGame, "--name", c.Name});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, SavedText(c.Shown, AllPlayers.size()));
    ASSERT_TRUE(std::filesystem::exists(SearchFile(c.Name)));
    EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile(c.Name)),
              Expected(TSearchFileKind::skPlayerSearch, AllPlayers));
}

TEST_P(ShownNameTest, OverwriteQuestionShowsTheNameEscaped) {
    const TShownNameCase& c = GetParam();
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    bkwtest::WriteFileBytes(SearchFile(c.Name), old);

    const TChildResult result = Run({SaveGame, "--name", c.Name}, "n\n");

    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "Brackwell " + c.Shown +
                              ".pls exists. Overwrite? (y/N) bkw-search: Overwrite declined; "
                              "nothing written.\n");
    EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile(c.Name)), old);
}

TEST_P(ShownNameTest, RefusalWithoutATerminalShowsTheNameEscaped) {
    const TShownNameCase& c = GetParam();
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    bkwtest::WriteFileBytes(SearchFile(c.Name), old);

    const TChildResult result = Run({SaveGame, "--name", c.Name});

    EXPECT_EQ(result.ExitCode, 4);
    EXPECT_EQ(result.Err, "bkw-search: " + ShownSearchDir + c.Shown +
                              ".pls exists; there is no terminal to ask, so it is kept. Use "
                              "--force to overwrite it.\n");
    EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile(c.Name)), old);
}

TEST_P(ShownNameTest, SaveGamePathIsShownEscapedInTheLoadError) {
    const TShownNameCase& c = GetParam();
    const std::string saveGame = c.Name + ".sav";
    Game.TruncateTo = 2;
    Game.Write(Dir / saveGame);
    const std::string message = Replaced(CoreErrorText([&] {
                                             bkw::TcmNations nations;
                                             bkw::TcmStaffs staffs;
                                             bkw::LoadSaveGame(saveGame, nullptr, nations, staffs);
                                         }),
                                         c.Name, c.Shown);
    ASSERT_NE(message.find(c.Shown + ".sav"), std::string::npos) << message;

    const TChildResult result = Run({saveGame});

    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Err, "bkw-search: " + message + "\n");
}
#endif

std::vector<TShownNameCase> ShownNameCases() {
    std::vector<TShownNameCase> cases = {
        TShownNameCase{"ClearScreen", "a\x1b[2J\x1b[Hb", "a\\x1b[2J\\x1b[Hb"},
        TShownNameCase{"TitleSequence", "t\x1b]0;owned\x07", "t\\x1b]0;owned\\x07"},
        TShownNameCase{"CarriageReturn", "x\rBrackwell y", "x\\x0dBrackwell y"},
        TShownNameCase{"TabAndNewline", "a\tb\nc", "a\\x09b\\x0ac"},
        TShownNameCase{"Delete", "d\x7f", "d\\x7f"},
        TShownNameCase{"Utf8C1Csi",
                       "\xc2\x9b"
                       "2J",
                       "\\xc2\\x9b2J"},
        TShownNameCase{"CyrillicKept", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd",
                       "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"},
        TShownNameCase{"CjkKept", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
    };
#ifndef _WIN32
    // Bytes outside UTF-8. On Windows the arguments are the UTF-16 text typed, so they cannot
    // arrive there.
    cases.push_back(TShownNameCase{"LoneC1Csi",
                                   "\x9b"
                                   "2J",
                                   "\\x9b2J"});
    cases.push_back(TShownNameCase{"Latin1LetterKept", "C\xf4te", "C\xf4te"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Names, ShownNameTest, ::testing::ValuesIn(ShownNameCases()),
                         [](const auto& test) { return std::string(test.param.Label); });

// --- Replacing an existing file ------------------------------------------------------------

struct TOverwriteCase {
    const char* Label;
    bool Force;
    std::optional<std::string> TerminalInput; // unset: no terminal
    bool Replaced;
};

class OverwriteTest : public SearchToolTest,
                      public ::testing::WithParamInterface<TOverwriteCase> {};

TEST_P(OverwriteTest, ReplacesOnlyWhenForcedOrConfirmed) {
    const TOverwriteCase& c = GetParam();
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    bkwtest::WriteFileBytes(SearchFile("keep"), old);
    std::vector<std::string> arguments = {SaveGame, "--name", "keep"};
    if (c.Force)
        arguments.push_back("--force");

    const TChildResult result = Run(arguments, c.TerminalInput);

    const std::string question = "Brackwell keep.pls exists. Overwrite?";
    const bool asked = c.TerminalInput && !c.Force;
    EXPECT_EQ(result.Err.rfind(question, 0) == 0, asked) << result.Err;
    if (c.Replaced) {
        EXPECT_EQ(result.ExitCode, 0);
        EXPECT_EQ(result.Out, SavedText("keep", AllPlayers.size()));
        EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile("keep")),
                  Expected(TSearchFileKind::skPlayerSearch, AllPlayers));
    } else {
        EXPECT_EQ(result.ExitCode, 4);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(bkwtest::ReadFileBytes(SearchFile("keep")), old);
    }
    if (!c.TerminalInput && !c.Force) {
        EXPECT_EQ(result.Err, "bkw-search: " + ShownSearchDir +
                                  "keep.pls exists; there is no terminal to ask, so it is kept. "
                                  "Use --force to overwrite it.\n");
    }
    if (asked) {
        // Input that ends before a line is answered ends the question's line.
        const bool ended = c.TerminalInput->find('\n') == std::string::npos;
        const std::string declined =
            c.Replaced ? "" : "bkw-search: Overwrite declined; nothing written.\n";
        EXPECT_EQ(result.Err, question + " (y/N) " + (ended ? "\n" : "") + declined);
    }
    if (c.Force) {
        EXPECT_EQ(result.Err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    ExistingFile, OverwriteTest,
    ::testing::Values(TOverwriteCase{"NoTerminal", false, std::nullopt, false},
                      TOverwriteCase{"NoTerminalForced", true, std::nullopt, true},
                      TOverwriteCase{"AnswerY", false, "y\n", true},
                      TOverwriteCase{"AnswerYes", false, "yes\n", true},
                      TOverwriteCase{"AnswerOK", false, "OK\n", true},
                      TOverwriteCase{"AnswerYWithBlanksAround", false, "  y \n", true},
                      TOverwriteCase{"AnswerYesWithATabBefore", false, "\tYes\n", true},
                      TOverwriteCase{"AnswerN", false, "n\n", false},
                      TOverwriteCase{"AnswerOther", false, "overwrite\n", false},
                      TOverwriteCase{"AnswerEmpty", false, "\n", false},
                      TOverwriteCase{"EndOfInput", false, "\x04", false},
                      TOverwriteCase{"ForcedOnTerminalAsksNothing", true, "n\n", true}),
    [](const auto& test) { return std::string(test.param.Label); });

// --- Paths beyond ASCII ----------------------------------------------------------------------

// The savegame's folder and the search-file name as typed: UTF-8, or on POSIX any bytes.
struct TPathTextCase {
    const char* Label;
    std::string Folder;
    std::string Name;
};

class PathTextTest : public SearchToolTest, public ::testing::WithParamInterface<TPathTextCase> {};

TEST_P(PathTextTest, SaveGameLoadsAndTheFileGetsExactlyTheTypedName) {
    const TPathTextCase& c = GetParam();
    const std::filesystem::path folder = Dir.Path() / bkwtest::Utf8Path(c.Folder);
    std::filesystem::create_directory(folder);
    Game.Write(folder / SaveGame);

    const TChildResult result = Run({c.Folder + "/" + SaveGame, "--name", c.Name});

    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, SavedText(c.Name, AllPlayers.size()));
    EXPECT_EQ(bkwtest::EntryNames(Dir / "search"), std::set<std::string>{c.Name + ".pls"});
    EXPECT_EQ(bkwtest::ReadFileBytes(Dir / "search" / bkwtest::Utf8Path(c.Name + ".pls")),
              Expected(TSearchFileKind::skPlayerSearch, AllPlayers));
}

std::vector<TPathTextCase> PathTexts() {
    std::vector<TPathTextCase> cases = {
        {"Cyrillic", "\u0418\u0432\u0430\u043d", "\u0418\u0433\u0440\u043e\u043a\u0438"},
        {"AccentedLatin", "\u00d1and\u00fa \u00e9\u00e8", "\u00c9lite d\u00e9fense"},
        {"CJK", "\u9009\u624b", "\u9009\u624b\u540d\u5355"},
    };
#ifndef _WIN32
    cases.push_back({"NotUtf8", "\xe9t\xe9", "\xff\xfe"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, PathTextTest, ::testing::ValuesIn(PathTexts()),
                         [](const auto& test) { return std::string(test.param.Label); });

} // namespace
