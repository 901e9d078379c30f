// How bkw-search shows names from the command line and the savegame on the console: messages
// with control bytes escaped, --list fields that stay one tab-separated line.
#include "cli/bkwConsoleText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct TTextCase {
    const char* Label;
    std::string Text;
    std::string Shown;
};

void PrintTo(const TTextCase& c, std::ostream* os) {
    *os << c.Label;
}

class ShownTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(ShownTextTest, EscapesControlsAndKeepsText) {
    EXPECT_EQ(bkw::cli::ShownText(GetParam().Text), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ShownTextTest,
    ::testing::Values(TTextCase{"PlainAscii", "Brackwell young-stars.pls saved.",
                                "Brackwell young-stars.pls saved."},
                      TTextCase{"EscapeSequence", "a\x1b[2J\x1b[1;1Hb", "a\\x1b[2J\\x1b[1;1Hb"},
                      TTextCase{"TitleSequenceWithBell", "\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
                      TTextCase{"CarriageReturnAndBackspace", "x\ry\bz", "x\\x0dy\\x08z"},
                      TTextCase{"TabAndNewline", "a\tb\nc", "a\\x09b\\x0ac"},
                      TTextCase{"NulAndLastC0", std::string("a\0b\x1f", 4), "a\\x00b\\x1f"},
                      TTextCase{"Delete", "a\x7f", "a\\x7f"},
                      TTextCase{"SpaceAndTildeKept", " ~", " ~"},
                      TTextCase{"BackslashKept", "C:\\Users\\x1b", "C:\\Users\\x1b"},
                      TTextCase{"Utf8C1Csi",
                                "\xc2\x9b"
                                "2J",
                                "\\xc2\\x9b2J"},
                      TTextCase{"Utf8C1FirstAndLast", "\xc2\x80\xc2\x9f", "\\xc2\\x80\\xc2\\x9f"},
                      TTextCase{"Utf8NoBreakSpaceKept", "\xc2\xa0", "\xc2\xa0"},
                      TTextCase{"LoneC1Byte",
                                "a\x9b"
                                "2J",
                                "a\\x9b2J"},
                      TTextCase{"LoneFirstAndLastC1Bytes", "\x80\x9f", "\\x80\\x9f"},
                      // Continuation bytes 0x80-0x9F inside well-formed UTF-8 are text.
                      TTextCase{"Cyrillic", "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd",
                                "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"},
                      TTextCase{"Accented", "Ren\xc3\xa9\xc3\x9f", "Ren\xc3\xa9\xc3\x9f"},
                      TTextCase{"Euro", "\xe2\x82\xac", "\xe2\x82\xac"},
                      TTextCase{"Cjk", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
                      TTextCase{"FourByte", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
                      TTextCase{"HighestCodePoint", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
                      // 8-bit letters outside UTF-8 are kept; the C1 bytes after them are not.
                      TTextCase{"Latin1Letters", "C\xf4te \xe9t\xe9", "C\xf4te \xe9t\xe9"},
                      TTextCase{"Latin1LetterBeforeControl", "\xe9\x1b", "\xe9\\x1b"},
                      TTextCase{"CutSequenceAtEnd", "a\xe2\x82", "a\xe2\\x82"},
                      TTextCase{"CutSequenceBeforeEscape", "\xe2\x82\x1b", "\xe2\\x82\\x1b"},
                      TTextCase{"Overlong", "\xc0\x80", "\xc0\\x80"},
                      TTextCase{"OverlongThreeBytes", "\xe0\x80\x80", "\xe0\\x80\\x80"},
                      TTextCase{"Surrogate", "\xed\xa0\x80", "\xed\xa0\\x80"},
                      TTextCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"}),
    [](const auto& test) { return std::string(test.param.Label); });

class ListFieldTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(ListFieldTest, KeepsTheLineAndTheStoredBytes) {
    EXPECT_EQ(bkw::cli::ListField(GetParam().Text), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    NationNames, ListFieldTest,
    ::testing::Values(
        TTextCase{"Plain", "England", "England"},
        TTextCase{"TabAndNewline", "a\tb\nc\r", "a\\x09b\\x0ac\\x0d"},
        TTextCase{"EscapeSequence", "\x1b[2Jx", "\\x1b[2Jx"}, TTextCase{"Delete", "\x7f", "\\x7f"},
        // A backslash is escaped too, so that "\x" always starts an escape.
        TTextCase{"Backslash", "a\\x09", "a\\x5cx09"},
        TTextCase{"Utf8C1",
                  "\xc2\x9b"
                  "2J",
                  "\\xc2\\x9b2J"},
        // The game's 8-bit text (Windows-1252: 0x8A is S with caron, 0x92 a right quote) is kept.
        TTextCase{"EightBitLetters", "C\xf4te d\x92Ivoire \x8a", "C\xf4te d\x92Ivoire \x8a"},
        TTextCase{"Utf8Kept", "\xd0\x98\xe2\x82\xac", "\xd0\x98\xe2\x82\xac"},
        TTextCase{"LoneC2AtEnd", "a\xc2", "a\xc2"}),
    [](const auto& test) { return std::string(test.param.Label); });

struct TLocaleCase {
    const char* Locale;
    bkw::cli::TCharset Charset;
};

class CharsetOfLocaleTest : public ::testing::TestWithParam<TLocaleCase> {};

TEST_P(CharsetOfLocaleTest, IsTheCodesetOfTheName) {
    EXPECT_EQ(bkw::cli::CharsetOfLocale(GetParam().Locale), GetParam().Charset)
        << GetParam().Locale;
}

using bkw::cli::TCharset;
INSTANTIATE_TEST_SUITE_P(Locales, CharsetOfLocaleTest,
                         ::testing::Values(TLocaleCase{"C.UTF-8", TCharset::Utf8},
                                           TLocaleCase{"en_GB.utf8", TCharset::Utf8},
                                           TLocaleCase{"de_DE.UTF-8@euro", TCharset::Utf8},
                                           TLocaleCase{"de_DE.ISO-8859-1", TCharset::Latin1},
                                           TLocaleCase{"fr_FR.iso88591", TCharset::Latin1},
                                           TLocaleCase{"de_DE.ISO-8859-15", TCharset::Other},
                                           TLocaleCase{"ru_RU.KOI8-R", TCharset::Other},
                                           TLocaleCase{"en_US", TCharset::Other},
                                           TLocaleCase{"C", TCharset::Other},
                                           TLocaleCase{"POSIX", TCharset::Other},
                                           TLocaleCase{"", TCharset::Other}));

struct TFieldCase {
    const char* Label;
    std::string Stored;
    std::string Utf8, Latin1, Other; // the field in each charset
};

class NationFieldTest : public ::testing::TestWithParam<TFieldCase> {};

// Converted where the charset has the letters, "\xHH" where it has none: nothing is dropped, and
// the line keeps its tabs (on Windows the ANSI code page reads the name: Windows-1252 here).
TEST_P(NationFieldTest, ShowsEachByteInTheCharsetOrEscaped) {
#ifdef _WIN32
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
#endif
    const TFieldCase& c = GetParam();
    EXPECT_EQ(bkw::cli::NationField(c.Stored, TCharset::Utf8), c.Utf8);
    EXPECT_EQ(bkw::cli::NationField(c.Stored, TCharset::Latin1), c.Latin1);
    EXPECT_EQ(bkw::cli::NationField(c.Stored, TCharset::Other), c.Other);
}

INSTANTIATE_TEST_SUITE_P(
    NationNames, NationFieldTest,
    ::testing::Values(
        TFieldCase{"Ascii", "West Draelile", "West Draelile", "West Draelile", "West Draelile"},
        TFieldCase{"Latin1Letter", "T\xf6raburg", "T\u00f6raburg", "T\xf6raburg", "T\\xf6raburg"},
        // Windows-1252's own letters and signs at 0x80-0x9F, which Latin-1 lacks.
        TFieldCase{"Windows1252Letters", "\x8aibenik \x80", "\u0160ibenik \u20ac",
                   "\\x8aibenik \\x80", "\\x8aibenik \\x80"},
        // 0x81 has no letter in Windows-1252: a C1 control, escaped.
        TFieldCase{"Unassigned", "a\x81", "a\\xc2\\x81", "a\\x81", "a\\x81"},
        TFieldCase{"ControlAndBackslash", "a\tb\\", "a\\x09b\\x5c", "a\\x09b\\x5c",
                   "a\\x09b\\x5c"}),
    [](const auto& test) { return std::string(test.param.Label); });

TEST(Report, ShowsTheMessageEscapedOnOneLine) {
    std::ostringstream err;
    bkw::cli::Report(err, "Cannot open file \"a\nb\x1b[2J\": gone.");
    EXPECT_EQ(err.str(), "bkw-search: Cannot open file \"a\\x0ab\\x1b[2J\": gone.\n");
}

} // namespace
