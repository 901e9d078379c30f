// --nations prints the savegame's nation table; --nation takes a position in it or a name, and a
// name selects the first nation of that name, as typed text selects it in the window.
#include "SaveGameBuilder.h"
#include "SearchToolRun.h"

#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using bkwtest::TChildResult;
using bkwtest::TSaveGameBuilder;

const std::string SaveGame = "game.sav";

// One playing staff member per nation: staff i has nation i. Staff 11 is from Brazil, with Congo
// as his second nation. England and Congo are there more than once; nation 7 is named "1".
TSaveGameBuilder NationsSaveGame() {
    TSaveGameBuilder game;
    for (const auto& [name, eu] : std::vector<std::pair<std::string, bool>>{
             {"England", true},
             {"Brazil", false},
             {"C\xF4te d'Ivoire", false}, // Latin-1 o with circumflex
             {"Congo", true},
             {"England", false},
             {"Congo", false},
             {"Congo", false},
             {"1", false},
             {"Back\\slash", false},
             {"\x8Aibenik", false}, // Windows-1252 S with caron
             {"Tab\there", false},
         }) {
        const std::int32_t position = game.AddNation(name, eu);
        game.AddPlayingStaff({.Nation = position}, {});
    }
    game.AddPlayingStaff({.Nation = 1, .SecondNation = 3}, {});
    return game;
}

// Whether the game's text is read as Windows-1252: always, except on Windows with another ANSI
// code page.
bool Windows1252() {
#ifdef _WIN32
    return GetACP() == 1252;
#else
    return true;
#endif
}

template <typename TCase>
requires requires(const TCase& c) {
    c.Label;
}
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Label;
}

// The staff positions of --list's lines.
std::vector<std::int32_t> ListedStaff(const std::string& out) {
    std::vector<std::int32_t> staff;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        staff.push_back(std::stoi(line.substr(0, line.find('\t'))));
    return staff;
}

// Each test runs in a fresh working directory holding game.sav and an empty search/.
class NationOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(Dir / "search");
        Game.Write(Dir / SaveGame);
    }

    TChildResult Run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), SaveGame);
        return bkwtest::RunSearchTool(arguments, Dir.Path());
    }

    bool SearchDirIsEmpty() const { return std::filesystem::is_empty(Dir / "search"); }

    bkwtest::TTempDir Dir;
    TSaveGameBuilder Game = NationsSaveGame();
};

// --- --nations -----------------------------------------------------------------------------

// In the tests' UTF-8 locale (on Windows, UTF-8 from the ANSI code page, Windows-1252 here).
const std::string NationTable = "0\tEngland\tEU\n"
                                "1\tBrazil\tnon-EU\n"
                                "2\tC\u00F4te d'Ivoire\tnon-EU\n"
                                "3\tCongo\tEU\n"
                                "4\tEngland\tnon-EU\n"
                                "5\tCongo\tnon-EU\n"
                                "6\tCongo\tnon-EU\n"
                                "7\t1\tnon-EU\n"
                                "8\tBack\\x5cslash\tnon-EU\n"
                                "9\t\u0160ibenik\tnon-EU\n"
                                "10\tTab\\x09here\tnon-EU\n";

struct TTableCase {
    const char* Label;
    std::vector<std::string> Arguments;
};

class NationTableTest : public NationOptionsTest,
                        public ::testing::WithParamInterface<TTableCase> {};

// Names as the game's code page reads them, escaped as --list escapes them; nothing is searched
// or written.
TEST_P(NationTableTest, PrintsPositionNameAndEUAndWritesNothing) {
    if (!Windows1252())
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    const TChildResult result = Run(GetParam().Arguments);

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, NationTable);
    EXPECT_TRUE(SearchDirIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Nations, NationTableTest,
                         ::testing::Values(TTableCase{"Alone", {"--nations"}},
                                           TTableCase{"CriteriaAndOutputUnused",
                                                      {"--eu", "--nation", "Nowhere", "--name", "x",
                                                       "--list", "--nations", "--force"}}),
                         [](const auto& test) { return std::string(test.param.Label); });

TEST_F(NationOptionsTest, NationsOfAnEmptyTableIsNothing) {
    TSaveGameBuilder empty;
    empty.Write(Dir / SaveGame);

    const TChildResult result = Run({"--nations"});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, "");
}

struct TNotLoadedCase {
    const char* Label;
    std::function<void(TSaveGameBuilder&)> Damage; // null: no savegame at all
    std::string Err;
};

class NationsNotLoadedTest : public NationOptionsTest,
                             public ::testing::WithParamInterface<TNotLoadedCase> {};

TEST_P(NationsNotLoadedTest, ExitsThreeWithTheMessage) {
    std::filesystem::remove(Dir / SaveGame);
    if (GetParam().Damage) {
        GetParam().Damage(Game);
        Game.Write(Dir / SaveGame);
    }

    const TChildResult result = Run({"--nations"});

    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, GetParam().Err);
}

INSTANTIATE_TEST_SUITE_P(
    SaveGames, NationsNotLoadedTest,
    ::testing::Values(TNotLoadedCase{"Missing", nullptr,
                                     "bkw-search: Some problem occured. Try again.\n"},
                      TNotLoadedCase{"Compressed", [](TSaveGameBuilder& g) { g.FormatWord = 0; },
                                     "bkw-search: SaveGame MUST be uncompressed.\n"}),
    [](const auto& test) { return std::string(test.param.Label); });

// --- --nation NAME -------------------------------------------------------------------------

struct TNameCase {
    const char* Label;
    std::vector<std::string> Arguments;
    std::vector<std::int32_t> Staff; // listed
    std::string Note;                // on standard error, after "bkw-search: "
    bool ReadsWindows1252 = false;   // the typed text is UTF-8 of a name's 8-bit letters
};

class NationNameTest : public NationOptionsTest, public ::testing::WithParamInterface<TNameCase> {};

TEST_P(NationNameTest, SelectsTheFirstNationOfThatName) {
    const TNameCase& c = GetParam();
    if (c.ReadsWindows1252 && !Windows1252())
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    std::vector<std::string> arguments = c.Arguments;
    arguments.push_back("--list");

    const TChildResult result = Run(arguments);

    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(ListedStaff(result.Out), c.Staff);
    EXPECT_EQ(result.Err, c.Note.empty() ? "" : "bkw-search: " + c.Note + "\n");
}

const std::string EnglandTwice = "several nations are named 'England'; --nation takes 0, not 4";
const std::string CongoThrice = "several nations are named 'Congo'; --nation takes 3, not 5 or 6";

INSTANTIATE_TEST_SUITE_P(
    Names, NationNameTest,
    ::testing::Values(
        TNameCase{"Unique", {"--nation", "Brazil"}, {1, 11}, ""},
        TNameCase{"InlineValue", {"--nation=Brazil"}, {1, 11}, ""},
        TNameCase{"FirstOfTwo", {"--nation", "England"}, {0}, EnglandTwice},
        TNameCase{"FirstOfThree", {"--nation", "Congo"}, {3}, CongoThrice},
        TNameCase{"FirstOfThreeOrSecondNation",
                  {"--nation", "Congo", "--second-nation"},
                  {3, 11},
                  CongoThrice},
        // A whole number is a position, even where a nation has it as its name.
        TNameCase{"WholeNumberIsAPosition", {"--nation", "1"}, {1, 11}, ""},
        TNameCase{"PositionAfterAName", {"--nation", "Congo", "--nation", "1"}, {1, 11}, ""},
        TNameCase{"NameAfterAPosition", {"--nation", "1", "--nation", "Congo"}, {3}, CongoThrice},
        TNameCase{"Backslash", {"--nation", "Back\\slash"}, {8}, ""},
        TNameCase{"StoredBytes", {"--nation", "C\xF4te d'Ivoire"}, {2}, ""},
        TNameCase{"StoredWindows1252Bytes", {"--nation", "\x8Aibenik"}, {9}, ""},
        TNameCase{"Utf8OfALatin1Letter", {"--nation", "C\u00F4te d'Ivoire"}, {2}, "", true},
        TNameCase{"Utf8OfAWindows1252Letter", {"--nation", "\u0160ibenik"}, {9}, "", true},
        // As --nations prints it.
        TNameCase{"AsNationsPrintsIt", {"--nation", "Back\\x5cslash"}, {8}, ""},
        TNameCase{"ControlByteAsNationsPrintsIt", {"--nation", "Tab\\x09here"}, {10}, ""},
        // The whole name in any case, UTF-8 or the 8-bit letters of the game's code page.
        TNameCase{"OtherCase", {"--nation", "bRAZIL"}, {1, 11}, ""},
        TNameCase{"OtherCaseOfTwo",
                  {"--nation", "england"},
                  {0},
                  "several nations are named 'england'; --nation takes 0, not 4"},
        TNameCase{"Utf8LetterInOtherCase", {"--nation", "\u0161IBENIK"}, {9}, "", true},
        TNameCase{"Latin1LetterInOtherCase", {"--nation", "c\xF4TE D'IVOIRE"}, {2}, "", true},
        // A beginning of one name only, in any case; of a name that several nations have.
        TNameCase{"Beginning", {"--nation", "Braz"}, {1, 11}, ""},
        TNameCase{"BeginningInOtherCase", {"--nation", "bra"}, {1, 11}, ""},
        TNameCase{"Utf8Beginning", {"--nation", "\u0161ib"}, {9}, "", true},
        TNameCase{"BeginningOfANameOfThree", {"--nation", "con"}, {3}, CongoThrice},
        // A whole name goes before a name it begins.
        TNameCase{"WholeNameBeforeALongerOne", {"--nation", "1"}, {1, 11}, ""}),
    [](const auto& test) { return std::string(test.param.Label); });

TEST_F(NationOptionsTest, SearchFileHoldsTheNationChosenByName) {
    const TChildResult result = Run({"--nation", "Congo", "--name", "congo"});

    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "Brackwell congo.pls saved.1 player(s) found.\n");
    EXPECT_EQ(result.Err, "bkw-search: " + CongoThrice + "\n");
    EXPECT_EQ(
        bkwtest::ReadFileBytes(Dir / "search/congo.pls"),
        bkw::BuildSearchFile(bkw::TSearchFileKind::skPlayerSearch, {3}, Game.Tables().Staffs));
}

struct TUnknownNameCase {
    const char* Label;
    std::string Name;
    std::string Error; // after "bkw-search: "
};

class UnknownNationNameTest : public NationOptionsTest,
                              public ::testing::WithParamInterface<TUnknownNameCase> {};

TEST_P(UnknownNationNameTest, IsAUsageErrorAndWritesNothing) {
    const TChildResult result = Run({"--nation", GetParam().Name});

    EXPECT_EQ(result.ExitCode, 2);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, "bkw-search: " + GetParam().Error + "\nTry 'bkw-search --help'.\n");
    EXPECT_TRUE(SearchDirIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnknownNationNameTest,
    ::testing::Values(
        // Several names begin so: they are listed, each with its positions.
        TUnknownNameCase{"BeginningOfSeveralNames", "c",
                         "several nations begin with 'c': 'C\u00F4te d'Ivoire' (2), 'Congo' (3, 5, "
                         "6); give more of the name, or the position"},
        // No name begins so: the nearest are suggested.
        TUnknownNameCase{"Misspelt", "Brasil",
                         "no nation named 'Brasil' in the savegame; the nearest is 'Brazil' (1); "
                         "--nations lists them"},
        TUnknownNameCase{"TrailingBlank", "Brazil ",
                         "no nation named 'Brazil ' in the savegame; the nearest is 'Brazil' (1); "
                         "--nations lists them"},
        TUnknownNameCase{"NumberWithText", "1x",
                         "no nation named '1x' in the savegame; the nearest is '1' (7); "
                         "--nations lists them"},
        TUnknownNameCase{"Empty", "",
                         "no nation named '' in the savegame; the nearest are 'England' (0), "
                         "'Brazil' (1), 'C\u00F4te d'Ivoire' (2); --nations lists them"},
        TUnknownNameCase{"ControlBytesShownEscaped", "x\x1b[2J",
                         "no nation named 'x\\x1b[2J' in the savegame; the nearest are 'England' "
                         "(0), 'Brazil' (1), 'C\u00F4te d'Ivoire' (2); --nations lists them"}),
    [](const auto& test) { return std::string(test.param.Label); });

// The savegame is loaded before the name is looked for.
TEST_F(NationOptionsTest, NameInAMissingSaveGameIsTheLoadError) {
    std::filesystem::remove(Dir / SaveGame);

    const TChildResult result = Run({"--nation", "Nowhere"});

    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_EQ(result.Err, "bkw-search: Some problem occured. Try again.\n");
}

} // namespace
