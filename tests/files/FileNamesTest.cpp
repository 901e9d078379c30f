// The names a search file may have. Windows' rules are checked on every platform; the platform's
// own choice of rules is IsPlainFileName.
#include "files/bkwFileCalls.h"
#include "files/bkwFileNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using bkw::files::IsPosixFileName;
using bkw::files::IsWindowsFileName;

class WindowsRefuses : public ::testing::TestWithParam<std::u16string> {};

TEST_P(WindowsRefuses, TheName) {
    EXPECT_FALSE(IsWindowsFileName(GetParam()));
}

// Characters no Windows file name holds, a colon (drive letters), control characters, and the
// device names before the first dot in any case, spaces before the dot ignored; COM0 and LPT0
// among them, as Windows' documentation lists them.
INSTANTIATE_TEST_SUITE_P(Names, WindowsRefuses,
                         ::testing::Values(u"a/b", u"a\\b", u"C:list", u"a<b", u"a>b", u"a\"b",
                                           u"a|b", u"a?b", u"a*b", std::u16string(u"a\0b", 3),
                                           u"a\x01", u"tab\tname", u"a\x1f", u"con", u"CON",
                                           u"Con.list", u"con .list", u"prn", u"aux", u"Nul",
                                           u"nul.x.y", u"com0", u"COM0.list", u"com1", u"COM9",
                                           u"lpt0", u"LPT0 ", u"lpt1", u"Lpt9", u"com\u00b9",
                                           u"lpt\u00b2", u"LPT\u00b3"));

class WindowsTakes : public ::testing::TestWithParam<std::u16string> {};

TEST_P(WindowsTakes, TheName) {
    EXPECT_TRUE(IsWindowsFileName(GetParam()));
}

// ".pls" follows every name, so "." and ".." are plain; the others only look like devices.
INSTANTIATE_TEST_SUITE_P(Names, WindowsTakes,
                         ::testing::Values(u"", u".", u"..", u"console", u"com10", u"lpt00", u"lpt",
                                           u"nul-list", u"auxiliary", u"xcon", u"com\u00b4",
                                           u"\u0418\u0433\u0440\u043e\u043a\u0438", u"a\x7f"));

TEST(PosixNames, RefuseOnlySlashBackslashAndNul) {
    for (const std::string& name :
         {std::string("a/b"), std::string("/"), std::string("a\\b"), std::string("a\0b", 3)})
        EXPECT_FALSE(IsPosixFileName(name)) << name;
    for (const std::string name : {"", ".", "..", "con", "a:b", "a<b>c", "tab\tname", "\xff\xfe"})
        EXPECT_TRUE(IsPosixFileName(name)) << name;
}

TEST(PlainFileName, FollowsThisPlatformsRules) {
    const bool windows =
        std::string(bkw::files::PlainFileNameRule()) == bkw::files::WindowsFileNameRule;
    EXPECT_EQ(bkw::files::IsPlainFileName("con"), !windows);
    EXPECT_EQ(bkw::files::IsPlainFileName("a:b"), !windows);
    EXPECT_FALSE(bkw::files::IsPlainFileName("a/b"));
    EXPECT_TRUE(bkw::files::IsPlainFileName("young stars"));
}

} // namespace
