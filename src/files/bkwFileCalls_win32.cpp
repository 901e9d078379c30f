// The file calls on Windows: wide paths and the system's own error texts.
#include "files/bkwFileCalls.h"

#include "files/bkwFileError.h"
#include "files/bkwFileNames.h"
#include "files/bkwText.h"
#include "files/bkwWin32.h"

#include <string>

#include <fcntl.h>
#include <io.h>

#include <windows.h>

namespace bkw::files {

using namespace win32;

namespace {

std::u16string_view Utf16Of(const std::wstring& text) {
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// The path the links at `path` end in, as the system names it (32,767 characters at most).
std::filesystem::path FinalPath(const std::filesystem::path& path) {
    const THandle file(CreateFileW(path.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    std::wstring text(32768, L'\0');
    const DWORD length =
        file.IsOpen() ? GetFinalPathNameByHandleW(file.Get(), text.data(), 32768, 0) : 0;
    if (length == 0 || length >= text.size())
        ThrowWin32(file.IsOpen() && length != 0 ? ERROR_FILENAME_EXCED_RANGE : GetLastError());
    text.resize(length);
    return text;
}

} // namespace

// --- Paths, names and errors ----------------------------------------------------------------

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

// --- The savegame -----------------------------------------------------------------------------

bool FileExists(const std::filesystem::path& path) {
    if (EntryExists(path))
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

// --- Where a write goes -----------------------------------------------------------------------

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
    const DWORD error = probe.IsOpen() ? ERROR_SUCCESS : GetLastError();
    // Held by another program at the moment says nothing about the right to write it: the
    // replacement waits for it (PlaceNewFile).
    if (error == ERROR_SUCCESS || error == ERROR_SHARING_VIOLATION)
        return {};
    return Win32Code(error);
}

} // namespace bkw::files
