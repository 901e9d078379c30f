#include "files/bkwPendingFile.h"

#include "files/bkwFileError.h"

#include <algorithm>

namespace bkw::files {
namespace {

namespace fs = std::filesystem;

// Bytes go to the file in blocks of this size.
constexpr std::size_t WriteBlock = std::size_t{1} << 20;

// Runs `step`; a system error it raises becomes the TWriteError of `action` on the target.
template <typename TStep>
auto AsWriteError(std::string_view action, const fs::path& target, TStep&& step) {
    try {
        return step();
    } catch (const std::system_error& error) {
        throw WriteError(action, target, error.code());
    }
}

} // namespace

TPendingFileSeams& PendingFileSeams() {
    static TPendingFileSeams seams;
    return seams;
}

TPendingFile::TPendingFile(const fs::path& target, bool replacing)
    : FTarget(target), FReplacing(replacing) {
    const TDestination destination =
        AsWriteError("create", target, [&] { return FollowLinks(target); });
    FDestination = destination.File;
    if (destination.Kind == TEntryKind::Folder || destination.Kind == TEntryKind::Special)
        throw WriteError("create", target,
                         "it is " + std::string(destination.What) + ", not a file");
    const bool replacingAFile = replacing && destination.Kind == TEntryKind::File;
    if (replacingAFile)
        if (const std::error_code denied = WriteAccess(FDestination))
            throw WriteError("replace", target, denied);

    RemoveStaleTemporaries(FolderOf(FDestination));
    const std::string_view action = replacingAFile ? "replace" : "create";
    FFile =
        AsWriteError(action, target, [&] { return NewFileBeside(destination, replacingAFile); });
    try {
        if (replacingAFile && !FFile.InPlace)
            AsWriteError(action, target, [&] { KeepWhatATruncatingWriteKeeps(destination); });
    } catch (...) {
        CloseNewFile(FFile);
        throw;
    }
}

// The new file in the destination's folder; the existing file itself where that folder lets no
// new file in, as a truncating write would still write it.
TNewFile TPendingFile::NewFileBeside(const TDestination& destination, bool replacingAFile) {
    const fs::path folder = FolderOf(destination.File);
    try {
        if (PendingFileSeams().BeforeCreate)
            PendingFileSeams().BeforeCreate(folder);
        return CreateNewFile(folder, PendingFileSeams().NamedOnly);
    } catch (const std::system_error& error) {
        if (!replacingAFile || !RefusesNewFiles(error.code()))
            throw;
    }
    return OpenInPlace(destination.File);
}

// The replaced file's owner and group, then its permission bits (a change of owner clears the
// set-user-ID bits). Where the new file can take neither owner nor group, it is given up for the
// existing file, written in place: so the file stays its owner's, and whoever could read or
// write it still can.
void TPendingFile::KeepWhatATruncatingWriteKeeps(const TDestination& destination) {
    if (!KeepOwnership(FFile.File, destination.Owner)) {
        CloseNewFile(FFile);
        FFile = OpenInPlace(destination.File);
        return;
    }
    if (destination.Permissions != fs::perms::unknown)
        SetPermissions(FFile.File, destination.Permissions);
}

TPendingFile::~TPendingFile() {
    CloseNewFile(FFile);
}

void TPendingFile::Write(const std::uint8_t* data, std::size_t size) {
    AsWriteError("write", FTarget, [&] {
        for (std::size_t done = 0; done < size;) {
            done += WriteSome(FFile.File, data + done, std::min(WriteBlock, size - done));
            if (PendingFileSeams().AfterWrite)
                PendingFileSeams().AfterWrite(done);
        }
        FlushFile(FFile.File);
    });
}

bool TPendingFile::Place() {
    if (PendingFileSeams().BeforePlace)
        PendingFileSeams().BeforePlace();
    const std::string_view action = FReplacing ? "replace" : "create";
    if (!AsWriteError(action, FTarget,
                      [&] { return PlaceNewFile(FFile, FDestination, FReplacing); })) {
        if (PendingFileSeams().AfterPlaceRefused)
            PendingFileSeams().AfterPlaceRefused();
        return false;
    }
    // The name is the file's now: the handle goes, and with it the mark of a live file. A file
    // written in place kept its entry, which needs no sync.
    const bool inPlace = FFile.InPlace;
    CloseNewFile(FFile);
    if (inPlace)
        return true;
    const auto& sync = PendingFileSeams().SyncFolder;
    const fs::path folder = FolderOf(FDestination);
    if (const std::error_code error = sync ? sync(folder) : SyncFolder(folder))
        throw WriteError("write", FTarget, error);
    return true;
}

} // namespace bkw::files
