// The platform's file calls, for the core's own use: wide paths on Windows, 64-bit offsets, and
// new files that appear under their name only when complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace bkw::filecalls {

// An existing file opened for reading without waiting for a writer or a device: a FIFO, a
// device or a folder is not opened. On failure File is null and either NotAFile says what the
// path names ("a FIFO", "a folder", ...) or Error holds the errno value.
struct TReadOpen {
    std::FILE* File = nullptr;
    const char* NotAFile = nullptr;
    int Error = 0;
};
TReadOpen OpenRegularFileForReading(const std::filesystem::path& path);

bool SeekTo(std::FILE* file, std::int64_t offset);

// The file's length, leaving it positioned at its start; -1 when it cannot be positioned.
std::int64_t Length(std::FILE* file);

// The text of an error the calls below raise, in UTF-8, without a closing full stop.
std::string ErrorText(const std::error_code& error);

// The name under which a new file for `target` is written where it cannot stay unnamed, in the
// same folder. Every write of one target uses the same name, so that one left by a run that was
// killed is found and removed by the next; it is short, so it fits wherever the target fits.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& target);

// A new file written beside `target` that gets the target's name only when it is complete.
// On Linux it has no name until then (O_TMPFILE). Elsewhere, and where the file system has no
// unnamed files, it is written as TemporaryPathFor(target), created exclusively after a stale
// one of that name is removed; a run still writing that name is waited for on POSIX and makes
// the creation fail on Windows. A pending file that is not placed is removed when destroyed.
// Every call raises std::system_error on failure.
class TPendingFile {
public:
    explicit TPendingFile(const std::filesystem::path& target);
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // True while the file has no name (O_TMPFILE).
    bool Unnamed() const { return FUnnamed; }

    // Writes all of `size` bytes.
    void Write(const std::uint8_t* data, std::size_t size);
    // Makes the bytes written so far durable.
    void Flush();
    // The file's permission bits (POSIX; Windows has none to set).
    void SetPermissions(std::filesystem::perms permissions);
    // Gives the file the target's name. With `replace`, whatever entry is at the target is
    // replaced in one step. Without it an entry at the target is left alone and false is
    // returned, even one that appeared since the caller looked.
    bool Place(bool replace);

private:
    void Placed() noexcept;
    void Discard() noexcept;

    std::filesystem::path FTarget;
    std::filesystem::path FTemporary; // empty while the file is unnamed
    bool FUnnamed = false;
    bool FPlaced = false;
#ifdef _WIN32
    void* FHandle = nullptr;
#else
    int FFd = -1;
#endif
};

// Test seams of TPendingFile. The programs leave them at their defaults.
struct TPendingFileSeams {
    // Writes under TemporaryPathFor, as on a file system without unnamed files.
    bool NamedOnly = false;
    // Runs after each block of bytes has reached the file, with the total written so far.
    std::function<void(std::size_t written)> AfterWrite;
    // Runs just before the file gets the target's name.
    std::function<void()> BeforePlace;
};
TPendingFileSeams& PendingFileSeams();

} // namespace bkw::filecalls
