// The new file on Windows, renamed into place through its still-open handle.
#include "files/bkwNewFile.h"

#include "files/bkwWin32.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include <windows.h>

namespace bkw::files {

using namespace win32;

namespace {

// How often a fresh temporary name is tried before giving up.
constexpr int NameAttempts = 100;

// A replacement meets a target that another program has open for a moment (a virus scanner, the
// game, a run that has just placed it): it is tried again, this many milliseconds apart, until
// this long has passed. Runs that replace one name at once hold it in turn, the longer the busier
// the machine.
constexpr DWORD ReplacePause = 10;
constexpr auto ReplaceWait = std::chrono::seconds(2);

// The wait for a target that is held: Again() pauses and is true until ReplaceWait has passed.
class TReplaceRetry {
public:
    bool Again() const {
        if (std::chrono::steady_clock::now() - FStart >= ReplaceWait)
            return false;
        Sleep(ReplacePause);
        return true;
    }

private:
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

HANDLE HandleOf(TNativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

bool RenameThroughHandle(HANDLE file, const std::filesystem::path& target, bool replace) {
    const std::wstring name = std::filesystem::absolute(target).native();
    const std::size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::memcpy(rename->FileName, name.data(), nameBytes);
    return SetFileInformationByHandle(file, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

} // namespace

TNewFile CreateNewFile(const std::filesystem::path& folder, bool) {
    // Shared for reading only: while the handle is open nobody else writes, truncates, renames or
    // removes the file; once it has its name, others may read it at once.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const std::filesystem::path temporary = folder / TemporaryName();
        const HANDLE handle =
            CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return {reinterpret_cast<TNativeFile>(handle), temporary};
        if (GetLastError() != ERROR_FILE_EXISTS)
            ThrowWin32(GetLastError());
    }
    ThrowWin32(ERROR_FILE_EXISTS);
}

bool RefusesNewFiles(const std::error_code& error) {
    return error == Win32Code(ERROR_ACCESS_DENIED);
}

TNewFile OpenInPlace(const std::filesystem::path& file) {
    // Shared for reading only, as a new file is: a run that writes it in place meanwhile holds it
    // a moment, and then the open is tried again. Emptied as it opens.
    for (const TReplaceRetry retry;;) {
        const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                          TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            if (GetFileType(handle) == FILE_TYPE_DISK)
                return {reinterpret_cast<TNativeFile>(handle), {}, true};
            CloseHandle(handle);
            ThrowWin32(ERROR_INVALID_FUNCTION);
        }
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION || !retry.Again())
            ThrowWin32(error);
    }
}

bool KeepOwnership(TNativeFile, const TOwnership&) {
    return true;
}

std::size_t WriteSome(TNativeFile file, const std::uint8_t* data, std::size_t size) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    DWORD written = 0;
    if (!WriteFile(HandleOf(file), data, part, &written, nullptr))
        ThrowWin32(GetLastError());
    if (written == 0)
        ThrowWin32(ERROR_WRITE_FAULT);
    return written;
}

void FlushFile(TNativeFile file) {
    if (!FlushFileBuffers(HandleOf(file)))
        ThrowWin32(GetLastError());
}

void SetPermissions(TNativeFile, std::filesystem::perms) {}

bool PlaceNewFile(TNewFile& file, const std::filesystem::path& target, bool replace) {
    if (file.InPlace)
        return true;
    // Renamed through the open handle: from the first byte to the new name nobody else can
    // touch the file.
    for (const TReplaceRetry retry;;) {
        SetLastError(ERROR_SUCCESS);
        if (RenameThroughHandle(HandleOf(file.File), target, replace)) {
            file.Temporary.clear();
            return true;
        }
        DWORD error = GetLastError();
        if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ||
                         (error == ERROR_SUCCESS && EntryExists(target))))
            return false;
        if (error == ERROR_SUCCESS)
            error = ERROR_ACCESS_DENIED;
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!replace || !busy || !retry.Again())
            ThrowWin32(error);
    }
}

void CloseNewFile(TNewFile& file) noexcept {
    if (file.File == NoNativeFile)
        return;
    if (!file.Temporary.empty()) {
        // Removed through the handle, so that it is this file and no other that goes.
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(HandleOf(file.File), FileDispositionInfo, &disposition,
                                        sizeof disposition)) {
            CloseHandle(HandleOf(file.File));
            DeleteFileW(file.Temporary.c_str());
            file = {};
            return;
        }
    }
    CloseHandle(HandleOf(file.File));
    file = {};
}

std::error_code SyncFolder(const std::filesystem::path& folder) {
    const THandle handle(CreateFileW(folder.c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsOpen())
        return Win32Code(GetLastError());
    if (FlushFileBuffers(handle.Get()))
        return {};
    const DWORD error = GetLastError();
    // A file system that cannot flush a folder.
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED)
        return {};
    return Win32Code(error);
}

bool RemoveIfStale(const std::filesystem::path& file) noexcept {
    // A live run holds its file open without sharing, so only an abandoned one can go.
    return DeleteFileW(file.c_str()) != 0;
}

} // namespace bkw::files
