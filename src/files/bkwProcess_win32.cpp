// The process on Windows.
#include "files/bkwProcess.h"

#include "files/bkwText.h"

#include <cerrno>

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
    return _isatty(0) != 0;
}

// The code page belongs to the console and outlives the process, hence the restore in the
// destructor.
TUtf8Console::TUtf8Console() : FPreviousCodePage(GetConsoleOutputCP()) {
    SetConsoleOutputCP(CP_UTF8);
}

TUtf8Console::~TUtf8Console() {
    SetConsoleOutputCP(FPreviousCodePage);
}

std::error_code WriteToDescriptor(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        // _write returns an int, so 1 GiB parts keep its result in range.
        const unsigned part = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
        const int written = _write(fd, data, part);
        // Zero bytes written would repeat the loop forever; errno is not set then, so EIO stands
        // in.
        if (written <= 0)
            return {written < 0 ? errno : EIO, std::generic_category()};
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

std::error_code CloseDescriptor(int fd) {
    // A descriptor that is already closed counts as success.
    if (_close(fd) == 0 || errno == EBADF)
        return {};
    return {errno, std::generic_category()};
}

} // namespace bkw::files
