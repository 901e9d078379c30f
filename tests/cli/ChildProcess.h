// Runs a program as a child process and captures its output and exit status.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bkwtest {

struct TChildResult {
    int ExitCode = -1; // -1 when the child did not exit normally
    std::string Out;
    std::string Err;
};

// What the child runs under besides its arguments.
struct TChildLimits {
    // The file-size limit (ulimit -f) in bytes, with SIGXFSZ at its default action.
    std::optional<std::uint64_t> FileSizeBytes;
};

// Runs `program` with `arguments` in `workDir`. Without `terminalInput` the child's standard
// input is /dev/null; with it, standard input is a pseudo-terminal that has been sent those
// bytes. Standard output and error are captured through files in either case.
TChildResult RunChild(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments,
                      const std::filesystem::path& workDir,
                      const std::optional<std::string>& terminalInput = std::nullopt,
                      const TChildLimits& limits = {});

} // namespace bkwtest
