/*
 * Checks how a version text is taken from a resource value and its reported length, and that the
 * program reports the version it was built with. The cases sit in tables, and one loop per table
 * feeds them to VersionFromResourceValue, with a second table for wide text on Windows.
 */
#include "version/bkwVersion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TValueCase {
    const char* Name;
    const char* Value;
    unsigned Length; // characters including the terminating zero, as the lookup reports them
    std::string Expected;
};

using namespace std::string_literals;

// The length sets the upper bound and a zero ends the text earlier. In the padded case 8
// characters, 3 zeros and the literal's own terminator make 12; a length of 1 leaves no room for
// text, so even "7" gives NoVersion.
const TValueCase ValueCases[] = {
    {"found", "2.1.1.19", 9, "2.1.1.19"},
    {"found, padded after the terminator", "2.1.1.19\0\0\0", 12, "2.1.1.19"},
    {"found, stops at the first zero", "1.2\0junk", 9, "1.2"},
    {"found, never read past the length", "2.1.1.19-extra", 9, "2.1.1.19-"},
    {"shortest value", "7", 2, "7"},
    {"absent", nullptr, 0, bkw::NoVersion},
    {"absent with a stale length", nullptr, 9, bkw::NoVersion},
    {"empty", "", 0, bkw::NoVersion},
    {"one byte, the terminator", "", 1, bkw::NoVersion},
    {"one byte, not a terminator", "7", 1, bkw::NoVersion},
};

TEST(VersionFromResourceValue, GivesTheValueOrNoVersion) {
    for (const TValueCase& c : ValueCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(bkw::VersionFromResourceValue(c.Value, c.Length), c.Expected);
    }
}

#ifdef _WIN32
// The wide lookup's value: the same rules, the text in UTF-8.
struct TWideValueCase {
    const char* Name;
    const wchar_t* Value;
    // Counts wide characters, not UTF-8 bytes: the case that is not ASCII has 8 characters and a
    // terminator, but 12 bytes in Expected.
    unsigned Length;
    std::string Expected;
};

const TWideValueCase WideValueCases[] = {
    {"found", L"2.1.1.19", 9, "2.1.1.19"},
    {"stops at the first zero", L"1.2\0junk", 9, "1.2"},
    {"never read past the length", L"2.1.1.19-extra", 9, "2.1.1.19-"},
    {"not ASCII", L"2.1 \u0431\u0435\u0442\u0430", 9, "2.1 \u0431\u0435\u0442\u0430"},
    {"absent", nullptr, 0, bkw::NoVersion},
    {"one character, the terminator", L"", 1, bkw::NoVersion},
};

TEST(VersionFromResourceValue, GivesTheWideValueInUtf8OrNoVersion) {
    for (const TWideValueCase& c : WideValueCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(bkw::VersionFromResourceValue(c.Value, c.Length), c.Expected);
    }
}
#endif

TEST(ProgramFileVersion, IsTheVersionThisBuildCarries) {
    EXPECT_EQ(bkw::ProgramFileVersion(), BKW_EXPECTED_VERSION);
}

} // namespace
