// The process around a program, one source per platform beside the shared bkwProcess.cpp: its
// start, its arguments, its checked standard streams, and the reading of the error that ends it.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace bkw::files {

// The first thing a program does. Each of the standard descriptors 0-2 that is closed is opened
// on the null device, so that no file the program opens takes its number (a new search file as
// descriptor 2 would get the messages meant for the user). Descriptors 1 and 2 get it read-only:
// a write to them still fails, as it would have on the closed descriptor, instead of vanishing.
// The file-size signal SIGXFSZ is ignored, so that a write past the limit (ulimit -f) is a write
// error that the program reports, not the end of the program.
void PrepareProcess();

// The arguments after the program's name, as UTF-8 on Windows: read as the UTF-16 text the user
// typed (the ANSI code page's best-fit mapping would turn characters it lacks into look-alikes,
// fullwidth digits into digits). Elsewhere argv's bytes.
std::vector<std::string> CommandLineArguments(int argc, char* argv[]);

// True when standard input is where the user can answer a question: a terminal, or on Windows a
// console (NUL, which is a character device too, and files are not).
bool StdinIsTerminal();

// While it lives, a Windows console shows the program's UTF-8 messages as UTF-8; then it gets its
// code page back. Nothing elsewhere.
class TUtf8Console {
public:
    TUtf8Console();
    ~TUtf8Console();
    TUtf8Console(const TUtf8Console&) = delete;
    TUtf8Console& operator=(const TUtf8Console&) = delete;

private:
    [[maybe_unused]] unsigned FPreviousCodePage = 0; // Windows only
};

// What a program's last resort tells of the error that ends it, read without taking memory, so
// that it can be told when memory ran out: std::bad_alloc is OutOfMemory, with the sentence "Out
// of memory."; any other standard exception is its own text; anything else, or no error, has no
// sentence.
struct TEndingError {
    bool OutOfMemory = false;
    const char* Sentence = nullptr; // lives as long as the error
};
TEndingError EndingError(const std::exception_ptr& error) noexcept;

inline constexpr int StandardOutput = 1;
inline constexpr int StandardError = 2;

// Writes all of `size` bytes to descriptor `fd`; the system's error when it cannot.
std::error_code WriteToDescriptor(int fd, const char* data, std::size_t size);

// True for the error of a write into a pipe whose reader has gone, where the system leaves that
// to the program: on Windows (a pipe, and ERROR_NO_DATA, ERROR_BROKEN_PIPE or
// ERROR_PIPE_NOT_CONNECTED; msvcrt's own errno for it is EINVAL). On POSIX never: there SIGPIPE
// ends the program, and a program that ignores it reports EPIPE as any other write error.
bool IsClosedPipe(const std::error_code& error);

// Closes descriptor `fd`, reporting an error the system kept for the close (a full disk on a
// network file system). A descriptor that was closed already is no error.
std::error_code CloseDescriptor(int fd);

// A standard stream's buffer that keeps the system's error of the first failed write for the
// message at the end (std::ostream and stdio keep only a flag; errno, and on Windows the error
// that tells a closed pipe, are gone by then). The stream goes bad at that failure and writes
// nothing more. The buffer is fixed, so no write needs memory: std::ostream would swallow the
// failure of one that did, and lose the output unseen.
class TCheckedOutput : public std::streambuf {
public:
    explicit TCheckedOutput(int fd);
    TCheckedOutput(const TCheckedOutput&) = delete;
    TCheckedOutput& operator=(const TCheckedOutput&) = delete;

    // Writes what is buffered and closes the descriptor; the first error of all the writes and
    // the close.
    std::error_code Close();

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Drain();

    int FFd;
    std::array<char, 4096> FBuffer{};
    std::error_code FError;
};

} // namespace bkw::files
