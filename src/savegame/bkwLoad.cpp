#include "savegame/bkwLoad.h"

#include "files/bkwFileCalls.h"

namespace bkw {

std::vector<std::string> BuildNationNames(const TcmNations& nations) {
    std::vector<std::string> names;
    names.reserve(nations.Items.size());
    for (const TNationRecord& nation : nations.Items)
        names.push_back(nation.Name());
    return names;
}

TLoadResult LoadSaveGame(const std::filesystem::path& path, const TLoadProgress& progress,
                         TcmNations& nations, TcmStaffs& staffs) {
    TLoadResult result;
    // Only a missing file is no file: any other failure to look is the open error.
    if (!files::FileExists(path)) {
        result.Outcome = TLoadOutcome::loNoFile;
        return result;
    }

    TSaveStream SaveStream = OpenSaveGame(path);
    std::uint8_t formatWord[4];
    SaveStream.Seek(FormatWordOffset);
    SaveStream.ReadExact(formatWord, sizeof formatWord, "the format word");
    if (LoadI32(formatWord) != UncompressedFormat) {
        result.Outcome = TLoadOutcome::loCompressed;
        return result;
    }

    const auto report = [&progress](const std::string& stage) {
        if (progress)
            progress(stage);
    };
    report(StageNations);
    TcmNations newNations;
    newNations.Load(SaveStream);

    report(StageStaff);
    TcmStaffs newStaffs;
    newStaffs.Load(SaveStream);

    report(StageInitializing);
    result.NationNames = BuildNationNames(newNations);

    nations = std::move(newNations);
    staffs = std::move(newStaffs);
    result.Outcome = TLoadOutcome::loLoaded;
    return result;
}

} // namespace bkw
