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

    const fs::path folder = FolderOf(FDestination);
    RemoveStaleTemporaries(folder);
    FFile = AsWriteError("create", target,
                         [&] { return CreateNewFile(folder, PendingFileSeams().NamedOnly); });
    if (replacingAFile && destination.Permissions != fs::perms::unknown)
        AsWriteError("create", target,
                     [&] { SetPermissions(FFile.File, destination.Permissions); });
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
                      [&] { return PlaceNewFile(FFile, FDestination, FReplacing); }))
        return false;
    // The name is the file's now: the handle goes, and with it the mark of a live file.
    CloseNewFile(FFile);
    const auto& sync = PendingFileSeams().SyncFolder;
    const fs::path folder = FolderOf(FDestination);
    if (const std::error_code error = sync ? sync(folder) : SyncFolder(folder))
        throw WriteError("write", FTarget, error);
    return true;
}

} // namespace bkw::files
