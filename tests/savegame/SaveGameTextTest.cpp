// The game's 8-bit text as UTF-8: Windows-1252, byte for character.
#include "savegame/bkwSaveGameText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct TTextCase {
    const char* Label;
    std::string Bytes;
    std::string Utf8;
};

void PrintTo(const TTextCase& c, std::ostream* os) {
    *os << c.Label;
}

class SaveGameTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(SaveGameTextTest, IsTheWindowsCodePageAsUtf8) {
#ifdef _WIN32
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
#endif
    EXPECT_EQ(bkw::Utf8FromSaveGameText(GetParam().Bytes), GetParam().Utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveGameTextTest,
    ::testing::Values(TTextCase{"Empty", "", ""}, TTextCase{"Ascii", "England", "England"},
                      TTextCase{"LettersAndEuroOfTheHighControls", "\x8Aibenik \x9A \x80",
                                "\u0160ibenik \u0161 \u20AC"},
                      TTextCase{
                          "EveryCodeOf80To9F",
                          "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"
                          "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F",
                          "\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039"
                          "\u0152\u008D\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
                          "\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178"},
                      TTextCase{"Latin1Letters", "C\xF4te d'Ivoire M\xFCller \xD8\xFF",
                                "C\u00F4te d'Ivoire M\u00FCller \u00D8\u00FF"},
                      TTextCase{"NoBreakSpaceAndDelete", "\xA0\x7F", "\u00A0\x7F"},
                      // Bytes that are UTF-8 already are still 8-bit text, one character each.
                      TTextCase{"Utf8BytesReadAsLetters", "\xC3\xA9", "\u00C3\u00A9"}),
    [](const auto& test) { return std::string(test.param.Label); });

} // namespace
