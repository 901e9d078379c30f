// A new file that takes the place of another only when it is complete, as a truncating write
// would, but atomically: its bytes go where a truncating write would put them (through links,
// into the file they lead to, whose mode, owner and group they keep), an existing file the user
// may not write is refused, and the file is written unseen beside it and renamed over it in one
// step. Where that cannot keep what a truncating write keeps, the existing file is written over
// in place, as a truncating write does: when its folder lets no new file in, and when the new
// file could take neither its owner nor its group.
#pragma once

#include "files/bkwFileCalls.h"
#include "files/bkwNewFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

namespace bkw::files {

// What every write guarantees, on every platform:
// - The caller hears that the file is placed only when the file at the name holds exactly its
//   bytes and the folder's entry for it is synced (in place: the file's bytes are synced).
// - No write removes, truncates or renames another live write's file: each new file has a name
//   unique to its run (or none at all), and is marked live until it is closed.
// - A write that is killed leaves nothing (the file is unnamed, Linux) or its own temporary file,
//   which a later write in that folder finds unmarked and removes. Killed while it writes in
//   place, it leaves the file holding what it had written so far.
class TPendingFile {
public:
    // A new file for `target`, whose name the messages give. With `replacing` the user has
    // agreed that what is at the target goes: an existing file there must be writable, and its
    // permission bits, owner and group carry over, or it is written in place. Raises
    // TWriteError, saying "replace" for an existing file and "create" otherwise.
    TPendingFile(const std::filesystem::path& target, bool replacing);
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Where the bytes go: the target, or the file its links lead to.
    const std::filesystem::path& Destination() const { return FDestination; }
    // True while the file has no name (Linux's O_TMPFILE).
    bool Unnamed() const { return FFile.Temporary.empty() && !FFile.InPlace; }
    // True when the existing file is written over in place.
    bool InPlace() const { return FFile.InPlace; }

    // Writes all of `size` bytes and makes them durable. Raises TWriteError.
    void Write(const std::uint8_t* data, std::size_t size);

    // Gives the file its name and syncs the folder. Replacing, whatever file is there goes;
    // otherwise an entry that is there (even one that appeared since) is left alone and false
    // is returned. Raises TWriteError.
    bool Place();

private:
    TNewFile NewFileBeside(const TDestination& destination, bool replacingAFile);
    void KeepWhatATruncatingWriteKeeps(const TDestination& destination);

    std::filesystem::path FTarget;
    std::filesystem::path FDestination;
    bool FReplacing;
    TNewFile FFile;
};

// Test seams of TPendingFile. The programs leave them at their defaults.
struct TPendingFileSeams {
    // Writes under a temporary name, as on a file system without unnamed files.
    bool NamedOnly = false;
    // Runs just before the new file is created in `folder`; what it raises, the creation does.
    std::function<void(const std::filesystem::path& folder)> BeforeCreate;
    // Runs after each block of bytes has reached the file, with the total written so far.
    std::function<void(std::size_t written)> AfterWrite;
    // Runs just before the file gets the target's name.
    std::function<void()> BeforePlace;
    // Runs when the file did not get the name because an entry was there.
    std::function<void()> AfterPlaceRefused;
    // Syncs a folder after a file got its name there; SyncFolder when unset.
    std::function<std::error_code(const std::filesystem::path& folder)> SyncFolder;
};
TPendingFileSeams& PendingFileSeams();

} // namespace bkw::files
