// The tests' stand-in for GoogleTest's EXPECT_EXIT (ChildExit.h), which takes the child's
// standard error through a pipe: each way a child can end, and what the test expects of it.
#include "ChildExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include <unistd.h>

namespace {

struct TChildCase {
    const char* Label;
    std::function<void()> Statement;
    std::function<bool(int)> Predicate;
    const char* Regex;
    bool Holds;
};

void PrintTo(const TChildCase& c, std::ostream* out) {
    *out << c.Label;
}

[[noreturn]] void SayAndExit(const char* text, int code) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    _exit(code);
}

const TChildCase ChildCases[] = {
    {"ExitsAsExpected", [] { SayAndExit("", 0); }, ::testing::ExitedWithCode(0), "", true},
    {"OtherExitCode", [] { SayAndExit("", 3); }, ::testing::ExitedWithCode(0), "", false},
    {"KilledAsExpected", [] { raise(SIGKILL); }, ::testing::KilledBySignal(SIGKILL), "", true},
    {"KilledInsteadOfExiting", [] { raise(SIGKILL); }, ::testing::ExitedWithCode(0), "", false},
    {"SaysWhatIsExpected", [] { SayAndExit("Cannot write file \"x.pls\".\n", 0); },
     ::testing::ExitedWithCode(0), "^Cannot write file \"x\\.pls\"\\.\n$", true},
    {"SaysSomethingElse", [] { SayAndExit("written\n", 0); }, ::testing::ExitedWithCode(0),
     "Cannot", false},
    {"ReturnsInsteadOfEnding", [] {}, ::testing::ExitedWithCode(0), "", false},
    {"NeverEnds", [] { pause(); }, ::testing::KilledBySignal(SIGKILL), "", false},
};

class ChildExit : public ::testing::TestWithParam<TChildCase> {};

TEST_P(ChildExit, HoldsExactlyWhenTheChildEndsAsExpected) {
    const TChildCase& c = GetParam();
    const ::testing::AssertionResult result =
        bkwtest::ChildExits(c.Statement, c.Predicate, c.Regex, std::chrono::seconds(2));
    EXPECT_EQ(static_cast<bool>(result), c.Holds) << result.message();
}

INSTANTIATE_TEST_SUITE_P(Ends, ChildExit, ::testing::ValuesIn(ChildCases),
                         [](const auto& test) { return std::string(test.param.Label); });

} // namespace
