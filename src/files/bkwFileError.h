// Errors of the file layer: one sentence that names the file, with the system's error code kept
// beside it when the system gave one.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace bkw {

class TFileError : public std::runtime_error {
public:
    explicit TFileError(const std::string& message, std::error_code code = {})
        : std::runtime_error(message), FCode(code) {}

    // The system's error behind the message; empty when the program found the fault itself.
    const std::error_code& Code() const noexcept { return FCode; }

private:
    std::error_code FCode;
};
class TOpenError : public TFileError {
public:
    using TFileError::TFileError;
};
class TReadError : public TFileError {
public:
    using TFileError::TFileError;
};
class TRangeError : public TFileError {
public:
    using TFileError::TFileError;
};
class TWriteError : public TFileError {
public:
    using TFileError::TFileError;
};
// A table too large for the memory the program may have.
class TMemoryError : public TFileError {
public:
    using TFileError::TFileError;
};

// A path in quotes, for the errors' messages, with the platform's separators.
std::string Quoted(const std::filesystem::path& path);

// The system's text for an error, in UTF-8, without a closing full stop.
std::string ErrorText(const std::error_code& error);

// The errors' messages, one form per kind:
//   Cannot open file "<file>": <reason>.
//   Stream read error in "<file>": <problem>.
//   Range check error in "<file>": <problem>.
//   Cannot <action> file "<file>": <reason>.
//   Out of memory for "<file>": <problem>.
// Where the reason is a system error, its text is the reason and its code is kept.
TOpenError OpenError(const std::filesystem::path& file, const std::string& reason);
TOpenError OpenError(const std::filesystem::path& file, const std::error_code& error);
TReadError ReadError(const std::filesystem::path& file, const std::string& problem);
TRangeError RangeError(const std::filesystem::path& file, const std::string& problem);
TWriteError WriteError(std::string_view action, const std::filesystem::path& file,
                       const std::string& reason);
TWriteError WriteError(std::string_view action, const std::filesystem::path& file,
                       const std::error_code& error);
TMemoryError MemoryError(const std::filesystem::path& file, const std::string& problem);

// Runs `step`; a std::system_error it raises becomes the TWriteError of `action` on `file`.
template <typename TStep>
auto AsWriteError(std::string_view action, const std::filesystem::path& file, TStep&& step)
    -> decltype(step()) {
    try {
        return step();
    } catch (const std::system_error& error) {
        throw WriteError(action, file, error.code());
    }
}

} // namespace bkw
