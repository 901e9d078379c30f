// The option table of bkw-search is what both the parser and the help read: every option in it is
// parsed and shown, and the help fits an 80-column terminal.
#include "cli/bkwArguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bkw::cli::OptionTable;
using bkw::cli::TOption;
using bkw::cli::TRequest;

std::vector<std::string> HelpLines() {
    std::istringstream help(bkw::cli::HelpText());
    std::vector<std::string> lines;
    for (std::string line; std::getline(help, line);)
        lines.push_back(line);
    return lines;
}

// "  --name VALUE", as an option's entry in the help starts.
std::string HelpLabel(const TOption& option) {
    std::string label = "  " + std::string(option.Name);
    if (!option.Value.empty())
        label += " " + std::string(option.Value);
    return label;
}

TEST(OptionTable, HoldsHelpAndVersionAndNamesEachOptionOnce) {
    std::vector<std::string> names;
    for (const TOption& option : OptionTable())
        names.emplace_back(option.Name);
    EXPECT_NE(std::find(names.begin(), names.end(), "--help"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "--version"), names.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST(OptionTable, HelpShowsEveryOptionOnceWithItsValueAndText) {
    const std::vector<std::string> lines = HelpLines();
    for (const TOption& option : OptionTable()) {
        const std::string label = HelpLabel(option);
        const auto isEntry = [&](const std::string& line) {
            return line.rfind(label + " ", 0) == 0 || line == label;
        };
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isEntry), 1) << label;
        // The help follows the label on its line, or on the next when the label is long.
        const auto entry = std::find_if(lines.begin(), lines.end(), isEntry);
        ASSERT_NE(entry, lines.end()) << label;
        const std::string shown = *entry + (entry + 1 != lines.end() ? " " + *(entry + 1) : "");
        const std::string firstWord = option.Help.substr(0, option.Help.find(' '));
        EXPECT_NE(shown.find(" " + firstWord), std::string::npos) << label;
    }
}

TEST(OptionTable, HelpFitsEightyColumns) {
    for (const std::string& line : HelpLines())
        EXPECT_LE(line.size(), 80u) << line;
}

// A value each option accepts; the rest take any text.
const std::map<std::string, std::string, std::less<>> AcceptedValues = {
    {"--nation", "0"},
    {"--role", "goalkeeper"},
};

TEST(OptionTable, ParserTakesEveryOptionOfTheTable) {
    for (const TOption& option : OptionTable()) {
        std::vector<std::string> arguments = {"game.sav", std::string(option.Name)};
        if (!option.Value.empty()) {
            const auto accepted = AcceptedValues.find(option.Name);
            arguments.push_back(accepted != AcceptedValues.end() ? accepted->second : "x");
        }
        const bkw::cli::TParsedArguments parsed = bkw::cli::ParseArguments(arguments);
        EXPECT_NE(parsed.Request, TRequest::UsageError) << option.Name << ": " << parsed.Error;
    }
}

// The one rule for an option given more than once: its last value counts; --role adds up.
struct TRepeatCase {
    const char* Label;
    std::vector<std::string> Arguments; // after "game.sav"
    std::function<void(const bkw::cli::TParsedArguments&)> Check;
};

void PrintTo(const TRepeatCase& c, std::ostream* out) {
    *out << c.Label;
}

class RepeatedOption : public ::testing::TestWithParam<TRepeatCase> {};

TEST_P(RepeatedOption, CountsWithTheValueGivenLast) {
    std::vector<std::string> arguments = {"game.sav"};
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    const bkw::cli::TParsedArguments parsed = bkw::cli::ParseArguments(arguments);
    ASSERT_NE(parsed.Request, TRequest::UsageError) << parsed.Error;
    GetParam().Check(parsed);
}

INSTANTIATE_TEST_SUITE_P(
    Options, RepeatedOption,
    ::testing::Values(
        TRepeatCase{"Name",
                    {"--name", "a", "--name", "b"},
                    [](const auto& p) { EXPECT_EQ(p.Options.Name, "b"); }},
        TRepeatCase{"Limit",
                    {"--age-above", "30", "--age-above=18"},
                    [](const auto& p) { EXPECT_EQ(p.Options.Criteria.AgeAboveText, "18"); }},
        TRepeatCase{"NationPositionThenName",
                    {"--nation", "3", "--nation", "Brazil"},
                    [](const auto& p) { EXPECT_EQ(p.Options.NationName, "Brazil"); }},
        TRepeatCase{"NationNameThenPosition",
                    {"--nation", "Brazil", "--nation", "3"},
                    [](const auto& p) {
                        EXPECT_FALSE(p.Options.NationName.has_value());
                        EXPECT_EQ(p.Options.Criteria.SelectedNation, 3);
                    }},
        TRepeatCase{
            "FlagTwice",
            {"--shortlist", "--shortlist"},
            [](const auto& p) { EXPECT_EQ(p.Options.Kind, bkw::TSearchFileKind::skShortList); }},
        TRepeatCase{"RolesAddUp",
                    {"--role", "attacker", "--role", "free-role"},
                    [](const auto& p) {
                        std::array<bool, bkw::RoleCount> expected{};
                        expected[bkw::roAttacker] = expected[bkw::roFreeRole] = true;
                        EXPECT_EQ(p.Options.Criteria.Positions, expected);
                    }},
        TRepeatCase{"Show",
                    {"--show", "a.pls", "--show", "b.pls"},
                    [](const auto& p) { EXPECT_EQ(p.Options.ShowFile, "b.pls"); }},
        TRepeatCase{"NationsThenShow",
                    {"--nations", "--show", "a.pls"},
                    [](const auto& p) { EXPECT_EQ(p.Request, TRequest::ShowFile); }},
        TRepeatCase{"ShowThenNations",
                    {"--show", "a.pls", "--nations"},
                    [](const auto& p) { EXPECT_EQ(p.Request, TRequest::NationTable); }}),
    [](const auto& test) { return std::string(test.param.Label); });

} // namespace
