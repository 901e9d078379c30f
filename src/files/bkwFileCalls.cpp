#include "files/bkwFileCalls.h"

#include "files/bkwFileError.h"

#include <algorithm>
#include <utility>

namespace bkw::files {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t WriteBlock = std::size_t{1} << 20;

// Closes the file on every way out; a new file not placed is removed.
struct TOpenFile {
    TNewFile File;
    ~TOpenFile() { CloseNewFile(File); }
};

// The new file beside the destination; the old file itself where its folder lets no new file in,
// or where the new one could take neither its owner nor its group (so whoever could use it can).
TNewFile NewFileBeside(const TDestination& destination) {
    const bool replacing = destination.Kind == TEntryKind::File;
    TOpenFile file;
    try {
        if (PendingFileSeams().BeforeCreate)
            PendingFileSeams().BeforeCreate(destination.File.parent_path());
        file.File = CreateNewFile(destination.File.parent_path(), PendingFileSeams().NamedOnly);
    } catch (const std::system_error& error) {
        if (!replacing || !RefusesNewFiles(error.code()))
            throw;
        return OpenInPlace(destination.File);
    }
    if (replacing && !KeepOwnerAndMode(file.File.File, destination)) {
        CloseNewFile(file.File);
        return OpenInPlace(destination.File);
    }
    return std::exchange(file.File, {});
}

// Writes the parts one after another in blocks of WriteBlock bytes.
void WriteParts(TNativeFile file, std::span<const std::span<const std::uint8_t>> parts) {
    const auto& afterWrite = PendingFileSeams().AfterWrite;
    std::size_t written = 0;
    for (const std::span<const std::uint8_t> part : parts)
        for (std::size_t done = 0; done < part.size();) {
            const std::size_t block =
                std::min(part.size() - done, WriteBlock - written % WriteBlock);
            const std::size_t wrote = WriteSome(file, part.data() + done, block);
            done += wrote;
            written += wrote;
            if (written % WriteBlock == 0 && afterWrite)
                afterWrite(written);
        }
    if (written % WriteBlock != 0 && afterWrite)
        afterWrite(written);
}

} // namespace

TPendingFileSeams& PendingFileSeams() {
    static TPendingFileSeams seams;
    return seams;
}

void SaveFile(const fs::path& target, std::span<const std::span<const std::uint8_t>> parts) {
    const TDestination destination =
        AsWriteError("create", target, [&] { return FollowLinks(target); });
    if (destination.Kind == TEntryKind::Folder || destination.Kind == TEntryKind::Special)
        throw WriteError("create", target,
                         "it is " + std::string(destination.What) + ", not a file");
    const bool replacing = destination.Kind == TEntryKind::File;
    if (replacing)
        if (const std::error_code denied = WriteAccess(destination.File))
            throw WriteError("replace", target, denied);

    const TPendingFileSeams& seams = PendingFileSeams();
    const std::string_view action = replacing ? "replace" : "create";
    TOpenFile file{AsWriteError(action, target, [&] { return NewFileBeside(destination); })};
    AsWriteError("write", target, [&] {
        WriteParts(file.File.File, parts);
        // Before the rename: a crash after it must not leave the name on bytes still in memory.
        seams.SyncFile ? seams.SyncFile(file.File.File) : FlushFile(file.File.File);
    });
    if (seams.BeforePlace)
        seams.BeforePlace();
    AsWriteError(action, target, [&] { PlaceNewFile(file.File, destination.File); });
    // A file written in place kept its entry: there is no new one to sync.
    if (file.File.InPlace)
        return;
    CloseNewFile(file.File);
    // The rename is durable only once the folder is: a crash could lose the entry, and both files.
    const fs::path folder = destination.File.parent_path();
    if (const std::error_code error =
            seams.SyncFolder ? seams.SyncFolder(folder) : SyncFolder(folder))
        throw WriteError("write", target, error);
}

} // namespace bkw::files
