// The icon of bkw0001.exe, read from the file as Explorer reads it: the icon group IDI_ICON1 with
// one image for each size, each of which Windows makes into an icon.
#include "TestProgramFolder_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The resource types as the wide calls take them.
const LPCWSTR IconType = MAKEINTRESOURCEW(3);       // RT_ICON
const LPCWSTR IconGroupType = MAKEINTRESOURCEW(14); // RT_GROUP_ICON

fs::path WindowProgramPath() {
    return TestProgramFolder() / BKW_WINDOW_EXE_FROM_TESTS;
}

// The program file loaded for its resources only; freed at the end of the test.
class TResourceFile {
public:
    explicit TResourceFile(const fs::path& path)
        : FModule(LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~TResourceFile() {
        if (FModule != nullptr)
            FreeLibrary(FModule);
    }
    TResourceFile(const TResourceFile&) = delete;
    TResourceFile& operator=(const TResourceFile&) = delete;

    HMODULE Get() const { return FModule; }

    // The bytes of a resource, or an empty string when the file has none of that type and name.
    std::string Bytes(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = FindResourceW(FModule, name, type);
        if (found == nullptr)
            return {};
        HGLOBAL loaded = LoadResource(FModule, found);
        const auto* data = static_cast<const char*>(LockResource(loaded));
        return data != nullptr ? std::string(data, SizeofResource(FModule, found)) : std::string();
    }

private:
    HMODULE FModule;
};

std::uint32_t LittleEndian(const std::string& bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i));
    return value;
}

TEST(WindowProgramIcon, GroupHoldsEverySizeAndWindowsMakesAnIconOfEach) {
    const TResourceFile program(WindowProgramPath());
    ASSERT_NE(program.Get(), nullptr) << "cannot load " << WindowProgramPath().string();
    const std::string group = program.Bytes(IconGroupType, L"IDI_ICON1");
    ASSERT_GE(group.size(), 6u) << "bkw0001.exe has no icon IDI_ICON1";
    // The group: reserved, type 1, count; then 14 bytes per image, the resource number last.
    ASSERT_EQ(LittleEndian(group, 2, 2), 1u);
    const std::uint32_t count = LittleEndian(group, 4, 2);
    ASSERT_EQ(group.size(), 6 + 14 * count);
    std::set<int> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14 * i;
        const int width = static_cast<int>(LittleEndian(group, entry, 1));
        const int size = width == 0 ? 256 : width;
        sizes.insert(size);
        const auto id = static_cast<WORD>(LittleEndian(group, entry + 12, 2));
        std::string image = program.Bytes(IconType, MAKEINTRESOURCEW(id));
        ASSERT_EQ(image.size(), LittleEndian(group, entry + 8, 4)) << size << " pixels";
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()),
                                              static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                              size, size, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << size << " pixels";
        if (icon != nullptr)
            DestroyIcon(icon);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
}

TEST(WindowProgramIcon, ExplorerFindsTheIconInTheFile) {
    HICON large = nullptr;
    HICON small = nullptr;
    const fs::path path = WindowProgramPath();
    EXPECT_GE(ExtractIconExW(path.c_str(), -1, nullptr, nullptr, 0), 1u);
    ASSERT_EQ(ExtractIconExW(path.c_str(), 0, &large, &small, 1), 2u);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    DestroyIcon(large);
    DestroyIcon(small);
}

} // namespace
