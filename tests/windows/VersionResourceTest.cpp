// The version resource of bkw-search.exe: the project version in string table "041904E3", the
// same version in the fixed file version, and the translation Russian, code page 1251. It is
// found from a folder outside the ANSI code page too.
#include "SaveGameBuilder.h"
#include "TestProgramFolder_win32.h"
#include "version/bkwVersion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path SearchToolPath() {
    return TestProgramFolder() / BKW_SEARCH_EXE_FROM_TESTS;
}

// Returns an empty vector when the file has no version resource or it cannot be read; callers
// assert on that before they query.
std::vector<char> VersionInfoOf(const fs::path& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        info.clear();
    return info;
}

TEST(SearchToolVersionResource, FileVersionStringIsTheProjectVersion) {
    EXPECT_EQ(bkw::FileVersionOf(SearchToolPath()), BKW_PROJECT_VERSION);
}

// The game's players often have Cyrillic user names: C:\users\Иван\Games\CM 00-01 Édition.
TEST(SearchToolVersionResource, IsReadInACyrillicAndAccentedFolder) {
    bkwtest::TTempDir dir;
    const fs::path folder = dir.Path() / L"\u0418\u0432\u0430\u043d" / L"CM 00-01 \u00c9dition";
    fs::create_directories(folder);
    const fs::path copy = folder / L"bkw-search.exe";
    fs::copy_file(SearchToolPath(), copy);
    EXPECT_EQ(bkw::FileVersionOf(copy), BKW_PROJECT_VERSION);
}

TEST(SearchToolVersionResource, FixedFileVersionHasTheProjectVersionParts) {
    std::vector<char> info = VersionInfoOf(SearchToolPath());
    ASSERT_FALSE(info.empty());
    void* value = nullptr;
    UINT length = 0;
    // VerQueryValue returns a pointer into `info`, not a copy, so `info` must outlive `fixed`.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    const std::vector<unsigned> parts{BKW_VERSION_PARTS};
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), parts[0]);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), parts[1]);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), parts[2]);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), parts[3]);
}

TEST(SearchToolVersionResource, TranslationIsRussianInCodePage1251) {
    std::vector<char> info = VersionInfoOf(SearchToolPath());
    ASSERT_FALSE(info.empty());
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length));
    // Exactly one pair of language and code page; a second translation would double the length.
    ASSERT_EQ(length, 2 * sizeof(WORD));
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0419);
    // 1251 is 0x04E3, the second half of the string table's name "041904E3"; 0x0419 is the first.
    EXPECT_EQ(translation[1], 1251);
}

} // namespace
