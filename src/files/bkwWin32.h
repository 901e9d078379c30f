// What the Windows sources of the file layer share. Included by them alone.
#pragma once

#include <filesystem>
#include <system_error>

#include <windows.h>

namespace bkw::files::win32 {

// Opening every path with these shares leaves other programs free to do anything meanwhile.
inline constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline std::error_code Win32Code(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

[[noreturn]] inline void ThrowWin32(DWORD error) {
    throw std::system_error(Win32Code(error));
}

// A handle that closes itself.
class THandle {
public:
    explicit THandle(HANDLE handle) : FHandle(handle) {}
    ~THandle() {
        if (IsOpen())
            CloseHandle(FHandle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

inline bool EntryExists(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace bkw::files::win32
