// The version resource of bkw-search.exe: the project version in string table "041904E3", the
// same version in the fixed file version, and the translation Russian, code page 1251.
#include "version/bkwVersion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string SearchToolPath() {
    char own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, own, MAX_PATH);
    std::string path(own, length);
    return path.substr(0, path.find_last_of("\\/") + 1) + BKW_SEARCH_EXE_FROM_TESTS;
}

std::vector<char> VersionInfoOf(const std::string& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, info.data()))
        info.clear();
    return info;
}

TEST(SearchToolVersionResource, FileVersionStringIsTheProjectVersion) {
    EXPECT_EQ(bkw::FileVersionOf(SearchToolPath()), BKW_PROJECT_VERSION);
}

TEST(SearchToolVersionResource, FixedFileVersionHasTheProjectVersionParts) {
    std::vector<char> info = VersionInfoOf(SearchToolPath());
    ASSERT_FALSE(info.empty());
    void* value = nullptr;
    UINT length = 0;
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
    ASSERT_EQ(length, 2 * sizeof(WORD));
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0419);
    EXPECT_EQ(translation[1], 1251);
}

} // namespace
