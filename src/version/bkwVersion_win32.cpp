// The version from the program file's own version resource, through the wide calls: the path of
// the program file may hold any character.
#include "version/bkwVersion.h"

#include <cwchar>
#include <vector>
#include <windows.h>

namespace bkw {

namespace {

constexpr const wchar_t* FileVersionKey = L"\\StringFileInfo\\041904E3\\FileVersion";

std::filesystem::path OwnFilePath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size())
            return std::filesystem::path(std::wstring(path.data(), length));
        path.resize(path.size() * 2);
    }
}

} // namespace

std::string VersionFromResourceValue(const wchar_t* value, unsigned length) {
    if (value == nullptr || length <= 1)
        return NoVersion;
    const wchar_t* terminator = std::wmemchr(value, L'\0', length);
    const int characters = static_cast<int>(terminator ? terminator - value : length);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, value, characters, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, value, characters, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::string FileVersionOf(const std::filesystem::path& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return NoVersion;
    std::vector<char> info(size + 1);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data()))
        return NoVersion;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), FileVersionKey, &value, &length))
        return NoVersion;
    return VersionFromResourceValue(static_cast<const wchar_t*>(value), length);
}

std::string ProgramFileVersion() {
    return FileVersionOf(OwnFilePath());
}

} // namespace bkw
