// docs/bkw-search.md, from which the manual page is made, describes the options of the option
// table: its option rows name every option with its value, in the table's order, and nothing
// else. A changed option in the table without the page fails here.
#include "TestPaths.h"

#include "cli/bkwArguments.h"

#include <gtest/gtest.h>

#include <fstream>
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

// The installed manual page is made from the same page: it speaks of the installed program.
TEST(OptionDocs, PageNamesNoBuildPath) {
    const std::string page = Page();
    ASSERT_FALSE(page.empty()) << "cannot read " << PagePath();
    EXPECT_EQ(page.find("build/"), std::string::npos);
}

} // namespace
