// bkw-search in this process with the writer's seams: a search file that appears under the
// same name while bkw-search writes its own (another run writing that name).
#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"
#include "SearchToolRun.h"

#include "savegame/bkwCommon.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct TAppearingCase {
    const char* Label;
    bool Force;
    std::optional<std::string> TerminalInput; // unset: no terminal
    bool Replaced;
    std::string Err; // what follows the question, if one was asked
};

void PrintTo(const TAppearingCase& c, std::ostream* out) {
    *out << c.Label;
}

const std::string Question = "Brackwell keep.pls exists. Overwrite? (y/N) ";

class FileAppearingWhileWriting : public ::testing::TestWithParam<TAppearingCase> {};

TEST_P(FileAppearingWhileWriting, IsReplacedOnlyWhenForcedOrConfirmed) {
    const TAppearingCase& c = GetParam();
    bkwtest::TTempDir dir;
    bkwtest::TSaveGameBuilder game;
    game.AddNation("England");
    game.AddPlayingStaff({}, {});
    game.Write(dir / "game.sav");
    fs::create_directory(dir / "search");
    const fs::path keep = dir / "search" / "keep.pls";
    const std::vector<std::uint8_t> other = {'o', 't', 'h', 'e', 'r'};

    bkwtest::TPendingFileSeamsScope seams(bkwtest::TNewFile::UnnamedWhereAvailable);
    seams.Seams().BeforePlace = [&] {
        if (!fs::exists(keep))
            bkwtest::WriteFileBytes(keep, other);
    };
    std::vector<std::string> arguments = {"game.sav", "--name", "keep"};
    if (c.Force)
        arguments.push_back("--force");

    const bkwtest::TChildResult result =
        bkwtest::RunSearchTool(arguments, dir.Path(), c.TerminalInput);

    const bool asked = c.TerminalInput && !c.Force;
    EXPECT_EQ(result.Err, (asked ? Question : std::string()) + c.Err);
    EXPECT_EQ(result.ExitCode, c.Replaced ? 0 : 4);
    EXPECT_EQ(bkwtest::EntryNames(dir / "search"), std::set<std::string>{"keep.pls"});
    if (c.Replaced) {
        EXPECT_EQ(result.Out, "Brackwell keep.pls saved.1 player(s) found.\n");
        EXPECT_EQ(
            bkwtest::ReadFileBytes(keep),
            bkw::BuildSearchFile(bkw::TSearchFileKind::skPlayerSearch, {0}, game.Tables().Staffs));
    } else {
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(bkwtest::ReadFileBytes(keep), other);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SameName, FileAppearingWhileWriting,
    ::testing::Values(
        TAppearingCase{"NoTerminal", false, std::nullopt, false,
                       "bkw-search: " + bkw::files::PathText(bkw::SearchFilePath("keep")) +
                           " exists; there is no terminal to ask, so it is kept. Use --force to "
                           "overwrite it.\n"},
        TAppearingCase{"AnswerYes", false, "y\n", true, ""},
        TAppearingCase{"AnswerNo", false, "n\n", false,
                       "bkw-search: Overwrite declined; nothing written.\n"},
        TAppearingCase{"Forced", true, std::nullopt, true, ""}),
    [](const auto& test) { return std::string(test.param.Label); });

} // namespace
