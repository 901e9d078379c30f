// A search file's write on Windows: a mutex for the folder's lock, and a new file held without
// sharing but for reading until it is renamed into place.
#include "files/bkwPendingFile.h"

#include "files/bkwWin32.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <windows.h>

namespace bkw::files {

using namespace win32;

namespace {

// The mutex of the folder's identity on its volume, which every path to the folder names.
std::wstring MutexName(const std::filesystem::path& folder) {
    const THandle opened(CreateFileW(folder.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!opened.IsOpen() || !GetFileInformationByHandle(opened.Get(), &identity))
        ThrowWin32(GetLastError());
    const std::uint64_t index =
        (std::uint64_t{identity.nFileIndexHigh} << 32) | identity.nFileIndexLow;
    return L"Local\\bkw-search-folder-" + std::to_wstring(identity.dwVolumeSerialNumber) + L"-" +
           std::to_wstring(index);
}

// A target that another program has open for a moment (a virus scanner, the game) is tried
// again, 10 ms apart, for up to 2 s: true while `error` says so and the time has not passed.
bool HeldForAMoment(DWORD error, std::chrono::steady_clock::time_point start) {
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return false;
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(2))
        return false;
    Sleep(10);
    return true;
}

HANDLE HandleOf(TNativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

} // namespace

TFolderLock::TFolderLock(const std::filesystem::path& folder, const std::filesystem::path& file)
    : FHandle(0) {
    const std::wstring name = AsWriteError("write", file, [&] { return MutexName(folder); });
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        throw WriteError("write", file, Win32Code(GetLastError()));
    // A run that ended while it held the mutex left it abandoned: it is taken all the same.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(FolderLockWait);
    const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        FHandle = reinterpret_cast<std::intptr_t>(mutex);
        return;
    }
    const DWORD error = GetLastError();
    CloseHandle(mutex);
    throw waited == WAIT_TIMEOUT ? OtherRunWriting(folder, file)
                                 : WriteError("write", file, Win32Code(error));
}

TFolderLock::~TFolderLock() {
    const HANDLE mutex = reinterpret_cast<HANDLE>(FHandle);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TNewFile CreateNewFile(const std::filesystem::path& folder, bool) {
    const std::filesystem::path temporary = folder / TemporaryName;
    // What a run killed before its rename left there goes first.
    DeleteFileW(temporary.c_str());
    // Shared for reading only: while it is written nobody else writes or truncates it.
    const HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        ThrowWin32(GetLastError());
    return {reinterpret_cast<TNativeFile>(handle), temporary};
}

bool RefusesNewFiles(const std::error_code& error) {
    return error == Win32Code(ERROR_ACCESS_DENIED);
}

TNewFile OpenInPlace(const std::filesystem::path& file) {
    // Shared for reading only, as a new file is; emptied as it opens.
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        ThrowWin32(GetLastError());
    if (GetFileType(handle) == FILE_TYPE_DISK)
        return {reinterpret_cast<TNativeFile>(handle), {}, true};
    CloseHandle(handle);
    ThrowWin32(ERROR_INVALID_FUNCTION);
}

bool KeepOwnerAndMode(TNativeFile, const TDestination&) {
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

void PlaceNewFile(TNewFile& file, const std::filesystem::path& target) {
    if (file.InPlace)
        return;
    // Closed first: a file is renamed only when no handle holds it without sharing deletion.
    CloseHandle(HandleOf(file.File));
    file.File = NoNativeFile;
    for (const auto start = std::chrono::steady_clock::now();;) {
        if (MoveFileExW(file.Temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            file.Temporary.clear();
            return;
        }
        if (const DWORD error = GetLastError(); !HeldForAMoment(error, start))
            ThrowWin32(error);
    }
}

void CloseNewFile(TNewFile& file) noexcept {
    if (file.File != NoNativeFile)
        CloseHandle(HandleOf(file.File));
    // Under the folder's lock no other run of ours has a file of that name.
    if (!file.Temporary.empty())
        DeleteFileW(file.Temporary.c_str());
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

} // namespace bkw::files
