/*
 * Runs ParseLimit over texts with a known outcome, expecting either the parsed number or the
 * fallback handed in.
 */
#include "matching/bkwSearch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Must differ from every value in the table, or a refused text could pass for a parsed one.
constexpr std::int32_t Fallback = 4242;

struct TParseCase {
    std::string Text;
    std::optional<std::int32_t> Value; // nullopt: the text is not a number
};

// The last text gives its length because a plain literal would end at the zero byte and read as
// "5".
const TParseCase ParseCases[] = {
    {" 50", 50},
    {"  9", 9},
    {"  75", 75},
    {"9", 9},
    {"199", 199},
    {"5 0", std::nullopt},
    {"+7", 7},
    {"-3", -3},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"99999999999", std::nullopt},
    {"2147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"-2147483649", std::nullopt},
    {"50 ", std::nullopt},
    {"0x10", std::nullopt},
    {"\t5", std::nullopt},
    {"007", 7},
    {"0", 0},
    {std::string("5\0", 2), std::nullopt},
};

TEST(ParseLimit, AcceptsOnlyBlanksSignAndDigitsWithinInt32) {
    for (const TParseCase& c : ParseCases) {
        SCOPED_TRACE("text \"" + c.Text + "\"");
        EXPECT_EQ(bkw::ParseLimit(c.Text, Fallback), c.Value.value_or(Fallback));
    }
}

} // namespace
