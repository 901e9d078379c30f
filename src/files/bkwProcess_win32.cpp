// The process on Windows.
#include "files/bkwProcess.h"

#include "files/bkwText.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace bkw::files {

// Gives descriptors 0-2 something to refer to, so a file opened later cannot take one of these
// numbers and receive standard output.
void PrepareProcess() {
    // A program started without standard handles (a window program, or one started so) has
    // descriptors 0-2 without a handle behind them.
    for (int fd = 0; fd <= 2; ++fd) {
        // _get_osfhandle gives -1 for a closed descriptor and -2 for one without a stream, so any
        // negative value means there is no handle.
        if (_get_osfhandle(fd) >= 0)
            continue;
        const int opened = _open("NUL", _O_RDONLY | _O_BINARY);
        // When _open picks another number, such as 3, _dup2 puts the NUL handle at `fd` and the
        // spare is closed.
        if (opened >= 0 && opened != fd) {
            _dup2(opened, fd);
            _close(opened);
        }
    }
}

// The narrow arguments are ignored because they may have lost characters to the process code page.
std::vector<std::string> CommandLineArguments(int, char*[]) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr)
        return arguments;
    // Entry 0 is the program name.
    for (int i = 1; i < count; ++i) {
        const std::wstring argument(wide[i]);
        arguments.push_back(Utf8FromUtf16(std::u16string_view(
            reinterpret_cast<const char16_t*>(argument.data()), argument.size())));
    }
    // The pointers and their strings share one block, so one call frees both.
    LocalFree(wide);
    return arguments;
}

bool StdinIsTerminal() {
    // _isatty is true for every character device, NUL among them; a console is what counts.
    DWORD mode = 0;
    const auto input = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    return input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) != 0;
}

// The code page belongs to the console and outlives the process, hence the restore in the
// destructor.
TUtf8Console::TUtf8Console() : FPreviousCodePage(GetConsoleOutputCP()) {
    SetConsoleOutputCP(CP_UTF8);
}

TUtf8Console::~TUtf8Console() {
    SetConsoleOutputCP(FPreviousCodePage);
}

namespace {

// A pipe whose reader has closed it, or whose server has disconnected it (as Wine reports a
// Linux pipe whose reader has ended).
bool IsPipeGone(unsigned long systemError) {
    return systemError == ERROR_NO_DATA || systemError == ERROR_BROKEN_PIPE ||
           systemError == ERROR_PIPE_NOT_CONNECTED;
}

// The error of a failed _write to `fd`: msvcrt's errno, except for a pipe whose reader has gone,
// which it reports as EINVAL. That is kept as the system's own error, which _doserrno holds.
std::error_code WriteFailure(int fd, int written) {
    if (written == 0)
        return {EIO, std::generic_category()};
    const int crtError = errno;
    const unsigned long systemError = _doserrno;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE &&
        IsPipeGone(systemError))
        return {static_cast<int>(systemError), std::system_category()};
    return {crtError, std::generic_category()};
}

} // namespace

std::error_code WriteToDescriptor(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int written = _write(fd, data, part);
        if (written <= 0)
            return WriteFailure(fd, written);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

bool IsClosedPipe(const std::error_code& error) {
    return error.category() == std::system_category() &&
           IsPipeGone(static_cast<unsigned long>(error.value()));
}

std::error_code CloseDescriptor(int fd) {
    // A descriptor that is already closed counts as success.
    if (_close(fd) == 0 || errno == EBADF)
        return {};
    return {errno, std::generic_category()};
}

} // namespace bkw::files
