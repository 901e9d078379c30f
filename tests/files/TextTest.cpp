// The one conversion between UTF-8 and UTF-16, and the paths made from text.
#include "files/bkwFileCalls.h"
#include "files/bkwText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using bkw::files::Utf16FromUtf8;
using bkw::files::Utf8FromUtf16;

struct TPairCase {
    const char* Label;
    std::string Utf8;
    std::u16string Utf16;
};

void PrintTo(const TPairCase& c, std::ostream* out) {
    *out << c.Label;
}

class WellFormedText : public ::testing::TestWithParam<TPairCase> {};

TEST_P(WellFormedText, ConvertsBothWaysUnchanged) {
    EXPECT_EQ(Utf16FromUtf8(GetParam().Utf8), GetParam().Utf16);
    EXPECT_EQ(Utf8FromUtf16(GetParam().Utf16), GetParam().Utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Text, WellFormedText,
    ::testing::Values(
        TPairCase{"Empty", "", u""}, TPairCase{"Ascii", "search/a b.pls", u"search/a b.pls"},
        TPairCase{"TwoBytes",
                  "\xc3\x91"
                  "and\xc3\xba",
                  u"\u00d1and\u00fa"},
        TPairCase{"ThreeBytes", "\xe9\x80\x89\xe6\x89\x8b", u"\u9009\u624b"},
        TPairCase{"Cyrillic", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", u"\u0418\u0432\u0430\u043d"},
        TPairCase{"SurrogatePair", "\xf0\x9f\x98\x80", u"\U0001F600"},
        TPairCase{"Highest", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
        TPairCase{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        TPairCase{"FullwidthDigits", "\xef\xbc\x92\xef\xbc\x90", u"\uFF12\uFF10"},
        // Each end of each length of sequence, and around the surrogates.
        TPairCase{"U007F", "\x7f", u"\u007F"}, TPairCase{"U0080", "\xc2\x80", u"\u0080"},
        TPairCase{"U07FF", "\xdf\xbf", u"\u07FF"}, TPairCase{"U0800", "\xe0\xa0\x80", u"\u0800"},
        TPairCase{"UD7FF", "\xed\x9f\xbf", u"\uD7FF"},
        TPairCase{"UE000", "\xee\x80\x80", u"\uE000"},
        TPairCase{"UFFFF", "\xef\xbf\xbf", u"\uFFFF"},
        TPairCase{"U10000", "\xf0\x90\x80\x80", u"\U00010000"}),
    [](const auto& test) { return std::string(test.param.Label); });

class MalformedUtf8 : public ::testing::TestWithParam<TPairCase> {};

// Each byte that starts no well-formed sequence becomes one U+FFFD; what follows it is read anew.
TEST_P(MalformedUtf8, BecomesReplacementCharacters) {
    EXPECT_EQ(Utf16FromUtf8(GetParam().Utf8), GetParam().Utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Text, MalformedUtf8,
    ::testing::Values(TPairCase{"Latin1Byte", "C\xf4te", u"C\uFFFDte"},
                      TPairCase{"LoneContinuation", "\x80x", u"\uFFFDx"},
                      TPairCase{"OverlongSlash", "\xc0\xaf", u"\uFFFD\uFFFD"},
                      TPairCase{"OverlongThreeBytes", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
                      TPairCase{"EncodedSurrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
                      TPairCase{"PastU10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      TPairCase{"CutShort", "ab\xe9\x80", u"ab\uFFFD\uFFFD"},
                      TPairCase{"NotUtf8Name", "\xff\xfe", u"\uFFFD\uFFFD"}),
    [](const auto& test) { return std::string(test.param.Label); });

TEST(MalformedUtf16, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xef\xbf\xbd"
                                                                           "b");
    EXPECT_EQ(Utf8FromUtf16(std::u16string{char16_t(0xDC00), char16_t(0xD83D)}),
              "\xef\xbf\xbd\xef\xbf\xbd");
}

// A path made from text is shown as that text again, on every platform.
TEST(PathFromText, IsShownAsTheTextItWasMadeFrom) {
    for (const std::string text : {"search/x.pls", "\xd0\x98\xd0\xb3\xd1\x80\xd0\xb0.sav",
                                   "\xe9\x80\x89\xe6\x89\x8b\xe5\x90\x8d\xe5\x8d\x95"}) {
        EXPECT_EQ(bkw::files::PathText(bkw::files::PathFromUtf8(text)), text);
        EXPECT_EQ(bkw::files::PathFromUtf16(Utf16FromUtf8(text)), bkw::files::PathFromUtf8(text));
    }
}

} // namespace
