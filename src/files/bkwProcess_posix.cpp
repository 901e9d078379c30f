// The process on POSIX systems.
#include "files/bkwProcess.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace bkw::files {

void PrepareProcess() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is `fd` itself: the ones below it are open by now.
        const int opened = open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            // Where even that fails the descriptor stays closed, as it came.
            (void)dup2(opened, fd);
            close(opened);
        }
    }
    (void)std::signal(SIGXFSZ, SIG_IGN); // fails only for a signal that does not exist
}

std::vector<std::string> CommandLineArguments(int argc, char* argv[]) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool StdinIsTerminal() {
    return isatty(STDIN_FILENO) != 0;
}

TUtf8Console::TUtf8Console() = default;
TUtf8Console::~TUtf8Console() = default;

std::error_code WriteToDescriptor(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return {written < 0 ? errno : EIO, std::generic_category()};
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

bool IsClosedPipe(const std::error_code&) {
    return false;
}

std::error_code CloseDescriptor(int fd) {
    if (close(fd) == 0 || errno == EBADF || errno == EINTR)
        return {};
    return {errno, std::generic_category()};
}

} // namespace bkw::files
