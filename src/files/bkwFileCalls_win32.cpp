// The file calls on Windows: wide paths and the system's own error texts; the folder lock is a
// mutex, and a new file is held without sharing but for reading until it is renamed into place.
#include "files/bkwFileCalls.h"

#include "files/bkwFileError.h"
#include "files/bkwFileNames.h"
#include "files/bkwText.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace bkw::files {
namespace {
// Opening every path with these shares leaves other programs free to do anything meanwhile.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::error_code Win32Code(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

[[noreturn]] void ThrowWin32(DWORD error) {
    throw std::system_error(Win32Code(error));
}

// A handle that closes itself; IsOpen tells whether the call that gave it succeeded.
struct THandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using THandle = std::unique_ptr<void, THandleCloser>;

bool IsOpen(const THandle& handle) {
    return handle.get() != INVALID_HANDLE_VALUE;
}

std::u16string_view Utf16Of(const std::wstring& text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// The path the links at `path` end in, as the system names it (32,767 characters at most).
std::filesystem::path FinalPath(const std::filesystem::path& path) {
    const THandle file(CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring text(32768, L'\0');
    const DWORD length =
        IsOpen(file) ? GetFinalPathNameByHandleW(file.get(), text.data(), 32768, 0) : 0;
    if (length == 0 || length >= text.size())
        ThrowWin32(IsOpen(file) && length != 0 ? ERROR_FILENAME_EXCED_RANGE : GetLastError());
    text.resize(length);
    return text;
}

// The mutex of the folder's identity on its volume, which every path to the folder names.
std::wstring MutexName(const std::filesystem::path& folder) {
    const THandle opened(CreateFileW(folder.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!IsOpen(opened) || !GetFileInformationByHandle(opened.get(), &identity))
        ThrowWin32(GetLastError());
    const std::uint64_t index =
        (std::uint64_t{identity.nFileIndexHigh} << 32) | identity.nFileIndexLow;
    return L"Local\\bkw-search-folder-" + std::to_wstring(identity.dwVolumeSerialNumber) + L"-" +
           std::to_wstring(index);
}

HANDLE HandleOf(TNativeFile file) {
    return reinterpret_cast<HANDLE>(file);
}

} // namespace

std::filesystem::path PathFromUtf8(std::string_view text) {
    const std::u16string wide = Utf16FromUtf8(text);
    return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

std::filesystem::path PathFromUtf16(std::u16string_view text) {
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

std::string PathText(const std::filesystem::path& path) {
    return Utf8FromUtf16(Utf16Of(path.native()));
}

std::string SystemErrorText(const std::error_code& error) {
    if (error.category() != std::system_category())
        return error.message();
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
        nullptr);
    if (length == 0)
        return "error " + std::to_string(error.value());
    const std::string text = Utf8FromUtf16(Utf16Of(std::wstring(buffer, length)));
    LocalFree(buffer);
    return text;
}

bool IsMissingFile(const std::error_code& error) {
    if (error.category() == std::system_category())
        return error.value() == ERROR_FILE_NOT_FOUND || error.value() == ERROR_PATH_NOT_FOUND;
    return error == std::errc::no_such_file_or_directory;
}

bool IsPlainFileName(const std::filesystem::path& name) {
    return IsWindowsFileName(Utf16Of(name.native()));
}

const char* PlainFileNameRule() {
    return WindowsFileNameRule;
}

bool FileExists(const std::filesystem::path& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const std::error_code error = Win32Code(GetLastError());
    if (IsMissingFile(error))
        return false;
    throw OpenError(path, error);
}

std::FILE* OpenForReading(const std::filesystem::path& path, std::string_view expected) {
    // Reading only, and sharing reading and writing: the game may hold the file meanwhile.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw OpenError(path, "it is a folder, not " + std::string(expected));
        throw OpenError(path, Win32Code(error));
    }
    if (const DWORD type = GetFileType(handle); type != FILE_TYPE_DISK) {
        CloseHandle(handle);
        const char* kind = type == FILE_TYPE_CHAR   ? "a character device"
                           : type == FILE_TYPE_PIPE ? "a pipe"
                                                    : "a special file";
        throw OpenError(path, "it is " + std::string(kind) + ", not " + std::string(expected));
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        throw OpenError(path, std::error_code(errno, std::generic_category()));
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        _close(fd);
        throw OpenError(path, std::error_code(error, std::generic_category()));
    }
    return file;
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
    return _fseeki64(file, offset, SEEK_SET) == 0;
}

std::int64_t SeekToEnd(std::FILE* file) {
    return _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
}

TDestination FollowLinks(const std::filesystem::path& path) {
    TDestination destination;
    destination.File = path;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (IsMissingFile(Win32Code(error)))
            return destination;
        ThrowWin32(error);
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link: the system follows it when the file is opened. One whose target is missing
        // cannot be opened, and is that error.
        destination.File = FinalPath(path);
        attributes = GetFileAttributesW(destination.File.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            ThrowWin32(GetLastError());
    }
    destination.Kind =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TEntryKind::Folder : TEntryKind::File;
    destination.What = destination.Kind == TEntryKind::Folder ? "a folder" : "";
    return destination;
}

TEntryKind EntryAt(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (IsMissingFile(Win32Code(error)))
            return TEntryKind::Missing;
        ThrowWin32(error);
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return TEntryKind::Link;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TEntryKind::Folder : TEntryKind::File;
}

std::error_code WriteAccess(const std::filesystem::path& file) {
    // Not even an administrator writes a read-only file; Wine run as root would let him.
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return Win32Code(ERROR_ACCESS_DENIED);
    const THandle probe(CreateFileW(file.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    const DWORD error = IsOpen(probe) ? ERROR_SUCCESS : GetLastError();
    // Held by another program at the moment says nothing about the right to write it: the
    // replacement waits for it (PlaceNewFile).
    if (error == ERROR_SUCCESS || error == ERROR_SHARING_VIOLATION)
        return {};
    return Win32Code(error);
}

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
    return {reinterpret_cast<TNativeFile>(handle), {}, true};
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
        // A target that another program holds a moment (a virus scanner, the game) is tried
        // again, 10 ms apart, for up to 2 s.
        const DWORD error = GetLastError();
        const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!held || std::chrono::steady_clock::now() - start >= std::chrono::seconds(2))
            ThrowWin32(error);
        Sleep(10);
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
    if (!IsOpen(handle))
        return Win32Code(GetLastError());
    const DWORD error = FlushFileBuffers(handle.get()) ? ERROR_SUCCESS : GetLastError();
    // A file system that cannot flush a folder.
    const bool synced =
        error == ERROR_SUCCESS || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
    return synced ? std::error_code() : Win32Code(error);
}

} // namespace bkw::files
