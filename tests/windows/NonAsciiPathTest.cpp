// Paths beyond the ANSI code page on Windows: a savegame in a user folder such as
// C:\Users\Иван loads, and a search file gets exactly the name typed, with messages in UTF-8.
#include "SaveGameBuilder.h"
#include "savegame/bkwCommon.h"
#include "savegame/bkwLoad.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The names in `dir` as the wide API lists them.
std::set<std::wstring> WideListing(const fs::path& dir) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((dir / L"*").c_str(), &entry);
    // A folder that cannot be searched gives an empty set, which then fails the caller's
    // comparison.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // The first entry has already arrived with FindFirstFileW, so it is handled before
    // FindNextFileW is asked for another.
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.insert(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// The same name in two encodings: the wide one makes the folder, the UTF-8 one is looked for in
// messages. They have to be changed together.
const std::wstring FolderName = L"\u0418\u0432\u0430\u043d \u00d1and\u00fa"; // Иван Ñandú
const std::string FolderNameUtf8 = "\u0418\u0432\u0430\u043d \u00d1and\u00fa";

TEST(NonAsciiPaths, SaveGameInACyrillicAndAccentedFolderLoads) {
    bkwtest::TTempDir dir;
    const fs::path folder = dir.Path() / FolderName;
    ASSERT_TRUE(fs::create_directory(folder));
    bkwtest::TSaveGameBuilder game;
    game.AddNation("Russia");
    game.AddPlayingStaff({.Age = 21}, {.Ability = 150});
    const fs::path path = folder / L"\u0438\u0433\u0440\u0430.sav"; // игра.sav
    game.Write(path);
    // Checks the stored name before loading, because a name garbled alike on writing and reading
    // would otherwise go unnoticed.
    ASSERT_EQ(WideListing(folder), std::set<std::wstring>{L"\u0438\u0433\u0440\u0430.sav"});

    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    const bkw::TLoadResult result = bkw::LoadSaveGame(path, nullptr, nations, staffs);
    EXPECT_EQ(result.Outcome, bkw::TLoadOutcome::loLoaded);
    EXPECT_EQ(result.NationNames, std::vector<std::string>{"Russia"});
    EXPECT_EQ(staffs.StaffItems.size(), 1u);
}

// The file layer's messages name such a path in UTF-8, not in the ANSI code page.
TEST(NonAsciiPaths, ErrorNamesTheFolderInUtf8) {
    bkwtest::TTempDir dir;
    const fs::path folder = dir.Path() / FolderName;
    ASSERT_TRUE(fs::create_directory(folder));
    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    try {
        // Passing the folder itself as the savegame forces an open error whose message has to
        // quote the path. If nothing is thrown, FAIL ends the test.
        bkw::LoadSaveGame(folder, nullptr, nations, staffs);
        FAIL() << "a folder loaded as a savegame";
    } catch (const bkw::TOpenError& error) {
        // The fragment includes the closing quote, so the folder name has to be the last part of
        // the quoted path and be followed by the reason.
        EXPECT_NE(std::string(error.what()).find(FolderNameUtf8 + "\": it is a folder"),
                  std::string::npos)
            << error.what();
    }
}

struct TNameCase {
    const char* Label;
    std::wstring Name;
    std::string Utf8;
};

// Lets GoogleTest print the plain label instead of the raw bytes of the case.
void PrintTo(const TNameCase& c, std::ostream* out) {
    *out << c.Label;
}

class NonAsciiSearchFileName : public ::testing::TestWithParam<TNameCase> {
protected:
    // Runs after the members are constructed, so the relative path lands in the temporary
    // directory.
    void SetUp() override { fs::create_directory("search"); }

    // The order of these two members matters. The directory has to exist before it can be entered,
    // and destruction in reverse leaves it before it is removed; Windows does not remove a
    // process's current directory.
    bkwtest::TTempDir Dir;
    bkwtest::TCurrentDir InDir{Dir.Path()};
};

// Writes twice under one name, first as a player search and then as a short list. The first write
// finds no file and the second has to ask before replacing it.
TEST_P(NonAsciiSearchFileName, IsWrittenUnderExactlyThatName) {
    const TNameCase& c = GetParam();
    bkw::TcmStaffs staffs;
    staffs.StaffItems.resize(2);
    const bkw::TFoundStaff found = {0, 1};
    std::vector<std::string> questions, messages;
    const bkw::TSearchFilePrompts prompts{
        [&](const std::string& question) {
            questions.push_back(question);
            return true;
        },
        [&](const std::string& message) { messages.push_back(message); }};

    ASSERT_TRUE(bkw::WriteSearchFile(bkw::TSearchFileKind::skPlayerSearch, fs::path(c.Name), found,
                                     staffs, prompts));
    EXPECT_EQ(WideListing("search"), std::set<std::wstring>{c.Name + L".pls"});
    // Compared before the second write, while the list holds only the first write's message.
    EXPECT_EQ(messages,
              std::vector<std::string>{"Brackwell " + c.Utf8 + ".pls saved.2 player(s) found."});

    ASSERT_TRUE(bkw::WriteSearchFile(bkw::TSearchFileKind::skShortList, fs::path(c.Name), found,
                                     staffs, prompts));
    // A single question for both writes shows that the first one asked nothing.
    EXPECT_EQ(questions,
              std::vector<std::string>{"Brackwell " + c.Utf8 + ".pls exists. Overwrite?"});
    EXPECT_EQ(WideListing("search"), std::set<std::wstring>{c.Name + L".pls"});
    // Comparing with the short list's bytes shows that the second write replaced the contents and
    // did not just leave the old file in place.
    EXPECT_EQ(bkwtest::ReadFileBytes(fs::path(L"search") / (c.Name + L".pls")),
              bkw::BuildSearchFile(bkw::TSearchFileKind::skShortList, found, staffs));
}

// The labels become part of the test names, where GoogleTest allows only ASCII letters, digits and
// underscores, so the file names themselves cannot serve.
INSTANTIATE_TEST_SUITE_P(
    Names, NonAsciiSearchFileName,
    ::testing::Values(TNameCase{"Cyrillic", L"\u0418\u0433\u0440\u043e\u043a\u0438",
                                "\u0418\u0433\u0440\u043e\u043a\u0438"},
                      TNameCase{"AccentedLatin", L"\u00c9lite d\u00e9fense \u00f1",
                                "\u00c9lite d\u00e9fense \u00f1"},
                      TNameCase{"CJK", L"\u9009\u624b\u540d\u5355", "\u9009\u624b\u540d\u5355"}),
    [](const auto& test) { return std::string(test.param.Label); });

} // namespace
