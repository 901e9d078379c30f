#include "ChildProcess.h"

#include "SaveGameBuilder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bkwtest {
namespace {

// Everything the child needs, prepared before the fork.
struct TChildSetup {
    std::string Program;
    std::vector<std::string> Arguments;
    std::string WorkDir;
    std::string OutPath;
    std::string ErrPath;
    TChildOptions Options;
};

bool RedirectTo(const std::string& path, int flags, int targetFd) {
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0 || dup2(fd, targetFd) < 0)
        return false;
    close(fd);
    return true;
}

// Points descriptor `fd` where `stream` says; the captured file is `path`.
bool SetUpStream(TChildStream stream, const std::string& path, int fd) {
    switch (stream) {
    case TChildStream::csCaptured:
        return RedirectTo(path, O_WRONLY | O_CREAT | O_TRUNC, fd);
    case TChildStream::csClosed:
        return close(fd) == 0;
    case TChildStream::csFull:
        return RedirectTo("/dev/full", O_WRONLY, fd);
    case TChildStream::csBrokenPipe: {
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], fd) < 0)
            return false;
        close(ends[0]);
        close(ends[1]);
        return true;
    }
    }
    return false;
}

[[noreturn]] void ExecChild(TChildSetup& setup, bool stdinFromNull) {
    const TChildOptions& options = setup.Options;
    const bool inputReady =
        !stdinFromNull || (options.InputClosed ? close(STDIN_FILENO) == 0
                                               : RedirectTo("/dev/null", O_RDONLY, STDIN_FILENO));
    // Standard error last: a failure before can still be seen.
    if (!inputReady || !SetUpStream(options.Out, setup.OutPath, STDOUT_FILENO) ||
        chdir(setup.WorkDir.c_str()) != 0 ||
        !SetUpStream(options.Err, setup.ErrPath, STDERR_FILENO))
        _exit(126);
    if (options.IgnoresSigpipe)
        std::signal(SIGPIPE, SIG_IGN);
    if (options.Locale) {
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
            unsetenv(variable);
        for (const std::string& setting : *options.Locale) {
            const std::size_t equals = setting.find('=');
            if (setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1) !=
                0)
                _exit(126);
        }
    }
    if (options.FileSizeBytes) {
        // The program itself must deal with the signal; the test runner may be ignoring it.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
        limit.rlim_cur = static_cast<rlim_t>(*options.FileSizeBytes);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }
    if (options.AddressSpaceBytes) {
        rlimit limit{};
        if (getrlimit(RLIMIT_AS, &limit) != 0)
            _exit(126);
        limit.rlim_cur = static_cast<rlim_t>(*options.AddressSpaceBytes);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(126);
    }
    std::vector<char*> argv;
    argv.push_back(setup.Program.data());
    for (std::string& argument : setup.Arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(setup.Program.c_str(), argv.data());
    _exit(127);
}

using TClock = std::chrono::steady_clock;

TClock::time_point Deadline() {
    return TClock::now() + std::chrono::seconds(ChildTimeLimitSeconds);
}

// The child's exit status; a child still running at the deadline is killed and gives -2.
int WaitForExit(pid_t child, TClock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error("waitpid failed");
        if (TClock::now() >= deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends the input, then reads the terminal's echo until the child has closed its side, or
// until the deadline.
void FeedTerminal(int master, const std::string& input, TClock::time_point deadline) {
    if (write(master, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("cannot write to the pseudo-terminal");
    char buffer[256];
    pollfd echo{master, POLLIN, 0};
    while (TClock::now() < deadline) {
        if (poll(&echo, 1, 100) == 1 && read(master, buffer, sizeof buffer) <= 0)
            return;
    }
}

std::string ReadText(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path))
        return {};
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TChildResult RunChild(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& workDir,
                      const std::optional<std::string>& terminalInput,
                      const TChildOptions& options) {
    TTempDir capture;
    TChildSetup setup{program.string(),           arguments,
                      workDir.string(),           (capture / "out").string(),
                      (capture / "err").string(), options};
    TChildResult result;
    const TClock::time_point deadline = Deadline();
    if (terminalInput) {
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child < 0)
            throw std::runtime_error("forkpty failed");
        if (child == 0)
            ExecChild(setup, false);
        FeedTerminal(master, *terminalInput, deadline);
        result.ExitCode = WaitForExit(child, deadline);
        close(master);
    } else {
        const pid_t child = fork();
        if (child < 0)
            throw std::runtime_error("fork failed");
        if (child == 0)
            ExecChild(setup, true);
        result.ExitCode = WaitForExit(child, deadline);
    }
    result.Out = ReadText(setup.OutPath);
    result.Err = ReadText(setup.ErrPath);
    return result;
}

} // namespace bkwtest
