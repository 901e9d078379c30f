// docs/bkw-search.md, from which the manual page is made, describes the options of the option
// table: its option rows name every option with its value, in the table's order, and nothing
// else, under the headings that --help lists them under. A changed option in the table without
// the page fails here.
#include "TestPaths.h"

#include "cli/bkwArguments.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string PagePath() {
    return bkwtest::TestPath("BKW_SEARCH_PAGE").string();
}

std::string Page() {
    std::ifstream in(PagePath());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "--nation NATION" for each option named in the first cell of the page's option rows, the rows
// that start with "| `--", in the page's order.
std::vector<std::string> DocumentedOptions(const std::string& page) {
    std::vector<std::string> options;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| `--", 0) != 0)
            continue;
        const std::string cell = line.substr(2, line.find(" | ") - 2);
        for (std::size_t open = cell.find('`'); open != std::string::npos;) {
            const std::size_t close = cell.find('`', open + 1);
            options.push_back(cell.substr(open + 1, close - open - 1));
            open = cell.find('`', close + 1);
        }
    }
    return options;
}

TEST(OptionDocs, PageNamesEveryOptionWithItsValueInTheTablesOrder) {
    std::vector<std::string> expected;
    for (const bkw::cli::TOption& option : bkw::cli::OptionTable())
        expected.push_back(std::string(option.Name) +
                           (option.Value.empty() ? "" : " " + std::string(option.Value)));
    const std::string page = Page();
    ASSERT_FALSE(page.empty()) << "cannot read " << PagePath();

    EXPECT_EQ(DocumentedOptions(page), expected);
}

// A heading and the names of the options listed under it, in their order.
struct TGroup {
    std::string Heading;
    std::vector<std::string> Options;
    bool operator==(const TGroup&) const = default;
};

void PrintTo(const TGroup& group, std::ostream* out) {
    *out << "\"" << group.Heading << "\":";
    for (const std::string& option : group.Options)
        *out << " " << option;
}

// The option under `heading`, added to the last group or to a new one when the heading differs.
void AddToGroup(std::vector<TGroup>& groups, const std::string& heading, std::string option) {
    option = option.substr(0, option.find(' '));
    if (groups.empty() || groups.back().Heading != heading)
        groups.push_back({heading, {}});
    groups.back().Options.push_back(option);
}

// The groups of the help as it prints them: an option's entry starts "  --"; its heading is the
// last line before it that starts in the first column, without the colon that ends it.
std::vector<TGroup> HelpGroups() {
    std::vector<TGroup> groups;
    std::istringstream lines(bkw::cli::HelpText());
    std::string heading;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  --", 0) == 0)
            AddToGroup(groups, heading, line.substr(2));
        else if (!line.empty() && line[0] != ' ')
            heading = line.back() == ':' ? line.substr(0, line.size() - 1) : line;
    }
    return groups;
}

// The groups of the page: each option table's first header cell is its heading.
std::vector<TGroup> PageGroups(const std::string& page) {
    std::vector<TGroup> groups;
    std::istringstream lines(page);
    std::string heading;
    for (std::string line, previous; std::getline(lines, line); previous = line) {
        if (line.rfind("|---", 0) == 0 && previous.rfind("| ", 0) == 0)
            heading = previous.substr(2, previous.find(" | ") - 2);
        if (line.rfind("| `--", 0) == 0)
            for (const std::string& option : DocumentedOptions(line))
                AddToGroup(groups, heading, option);
    }
    return groups;
}

TEST(OptionDocs, PageGroupsTheOptionsAsTheHelpDoes) {
    const std::string page = Page();
    ASSERT_FALSE(page.empty()) << "cannot read " << PagePath();
    const std::vector<TGroup> help = HelpGroups();
    std::size_t listed = 0;
    for (const TGroup& group : help)
        listed += group.Options.size();
    ASSERT_EQ(listed, bkw::cli::OptionTable().size()) << ::testing::PrintToString(help);

    EXPECT_EQ(PageGroups(page), help);
}

// The installed manual page is made from the same page: it speaks of the installed program.
TEST(OptionDocs, PageNamesNoBuildPath) {
    const std::string page = Page();
    ASSERT_FALSE(page.empty()) << "cannot read " << PagePath();
    EXPECT_EQ(page.find("build/"), std::string::npos);
}

} // namespace
