// Runs a program as a child process and captures its output and exit status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bkwtest {

// How long a child may run before it is killed: far beyond any run of the tests' savegames.
inline constexpr int ChildTimeLimitSeconds = 120;

struct TChildResult {
    int ExitCode = -1; // -1 when a signal ended the child, -2 when it was killed past the limit
    std::string Out;
    std::string Err;
};

// Where a standard output stream of the child goes.
enum class TChildStream {
    csCaptured,   // a file, read back into the result
    csClosed,     // nowhere: the descriptor is closed
    csFull,       // /dev/full, where every write fails with ENOSPC
    csBrokenPipe, // a pipe whose reading end is closed
};

// What the child runs under besides its arguments.
struct TChildOptions {
    // The file-size limit (ulimit -f) in bytes, with SIGXFSZ at its default action.
    std::optional<std::uint64_t> FileSizeBytes;
    // The address-space limit (ulimit -v) in bytes.
    std::optional<std::uint64_t> AddressSpaceBytes;
    TChildStream Out = TChildStream::csCaptured;
    TChildStream Err = TChildStream::csCaptured;
    // When given, the child's LC_ALL, LC_CTYPE and LANG are unset and these "NAME=VALUE" set.
    std::optional<std::vector<std::string>> Locale;
    bool InputClosed = false;    // standard input closed instead of /dev/null (no terminal)
    bool IgnoresSigpipe = false; // started with SIGPIPE ignored
};

// Runs `program` with `arguments` in `workDir`. Without `terminalInput` the child's standard
// input is /dev/null; with it, standard input is a pseudo-terminal that has been sent those
// bytes. Standard output and error are captured through files unless `options` say otherwise.
TChildResult RunChild(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& workDir,
                      const std::optional<std::string>& terminalInput = std::nullopt,
                      const TChildOptions& options = {});

} // namespace bkwtest
