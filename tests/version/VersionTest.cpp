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

TEST(ProgramFileVersion, IsTheVersionThisBuildCarries) {
    EXPECT_EQ(bkw::ProgramFileVersion(), BKW_EXPECTED_VERSION);
}

} // namespace
