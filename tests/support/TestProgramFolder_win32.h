// Windows tests only: the folder of the running test program. The programs under test are found
// by their paths relative to it, which mean the same under Wine as on Windows.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

inline std::filesystem::path TestProgramFolder() {
    wchar_t own[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
    return std::filesystem::path(std::wstring(own, length)).parent_path();
}
