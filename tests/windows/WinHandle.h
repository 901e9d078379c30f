// A Win32 file handle that closes itself.
#pragma once

#include <windows.h>

namespace bkwtest {

// Closes the handle it was given when it goes out of scope, unless that is INVALID_HANDLE_VALUE,
// CreateFile's failure result. Copying is deleted, so no two objects close the same handle.
class TWinHandle {
public:
    explicit TWinHandle(HANDLE handle) : FHandle(handle) {}
    ~TWinHandle() {
        if (IsOpen())
            CloseHandle(FHandle);
    }
    TWinHandle(const TWinHandle&) = delete;
    TWinHandle& operator=(const TWinHandle&) = delete;

    bool IsOpen() const { return FHandle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return FHandle; }

private:
    HANDLE FHandle;
};

} // namespace bkwtest
