// The savegame load sequence: format check, nations, staff and players, nation names.
#pragma once

#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bkw {

enum class TLoadOutcome { loLoaded, loNoFile, loCompressed };

using TLoadProgress = std::function<void(const std::string& stage)>;

// What the user is told: the stages of a load as they begin, then its outcome.
inline const std::string StageNations = "Loading Nations...";
inline const std::string StageStaff = "Loading Staff...";
inline const std::string StageInitializing = "Initializing...";
inline const std::string LoadedText = "Savegame Loaded.";
inline const std::string NoFileText = "Some problem occured. Try again.";
inline const std::string CompressedText = "SaveGame MUST be uncompressed.";

struct TLoadResult {
    TLoadOutcome Outcome = TLoadOutcome::loNoFile;
    std::vector<std::string> NationNames; // filled only for loLoaded, in nation-table order
};

// Loads the savegame at `path` into `nations` and `staffs`. The tables change only when the
// whole load succeeds; open and read errors are raised as TFileError exceptions.
TLoadResult LoadSaveGame(const std::filesystem::path& path, const TLoadProgress& progress,
                         TcmNations& nations, TcmStaffs& staffs);

std::vector<std::string> BuildNationNames(const TcmNations& nations);

} // namespace bkw
