#include "files/bkwFileError.h"

#include "files/bkwFileCalls.h"

namespace bkw {

std::string Quoted(const std::filesystem::path& path) {
    // With the platform's separators, whichever a path came with (Qt's dialogs give "C:/...").
    return "\"" + files::PathText(std::filesystem::path(path).make_preferred()) + "\"";
}

std::string ErrorText(const std::error_code& error) {
    if (!error)
        return "unknown error";
    std::string text = files::SystemErrorText(error);
    while (!text.empty() &&
           (text.back() == '.' || text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

TOpenError OpenError(const std::filesystem::path& file, const std::string& reason) {
    return TOpenError("Cannot open file " + Quoted(file) + ": " + reason + ".");
}

TOpenError OpenError(const std::filesystem::path& file, const std::error_code& error) {
    return TOpenError("Cannot open file " + Quoted(file) + ": " + ErrorText(error) + ".", error);
}

TReadError ReadError(const std::filesystem::path& file, const std::string& problem) {
    return TReadError("Stream read error in " + Quoted(file) + ": " + problem + ".");
}

TRangeError RangeError(const std::filesystem::path& file, const std::string& problem) {
    return TRangeError("Range check error in " + Quoted(file) + ": " + problem + ".");
}

TWriteError WriteError(std::string_view action, const std::filesystem::path& file,
                       const std::string& reason) {
    return TWriteError("Cannot " + std::string(action) + " file " + Quoted(file) + ": " + reason +
                       ".");
}

TWriteError WriteError(std::string_view action, const std::filesystem::path& file,
                       const std::error_code& error) {
    return TWriteError("Cannot " + std::string(action) + " file " + Quoted(file) + ": " +
                           ErrorText(error) + ".",
                       error);
}

TMemoryError MemoryError(const std::filesystem::path& file, const std::string& problem) {
    return TMemoryError("Out of memory for " + Quoted(file) + ": " + problem + ".");
}

} // namespace bkw
