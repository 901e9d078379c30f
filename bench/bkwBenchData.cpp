#include "bkwBenchData.h"

#include "savegame/bkwLoad.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace bkw::bench {
namespace {

constexpr std::array<const char*, 3> Labels = {"1x", "4x", "16x"};

std::filesystem::path SaveGameIn(const std::filesystem::path& folder, const std::string& label) {
    return folder / ("savegame-" + label + ".sav");
}

} // namespace

std::vector<TWorkload> FindWorkloads(const std::filesystem::path& folder) {
    std::vector<TWorkload> workloads;
    for (const char* label : Labels) {
        const std::filesystem::path path = SaveGameIn(folder, label);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            workloads.push_back({label, path});
    }
    return workloads;
}

void WarmPageCache(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + path.string());
    std::vector<char> chunk(1 << 20);
    while (std::fread(chunk.data(), 1, chunk.size(), file.get()) == chunk.size()) {
    }
}

const TTables& LoadedTables(const TWorkload& workload) {
    static std::map<std::filesystem::path, TTables> loaded;
    const auto found = loaded.find(workload.SaveGame);
    if (found != loaded.end())
        return found->second;

    TTables tables;
    const TLoadResult result =
        LoadSaveGame(workload.SaveGame, nullptr, tables.Nations, tables.Staffs);
    if (result.Outcome != TLoadOutcome::loLoaded)
        throw std::runtime_error(workload.SaveGame.string() + " is not an uncompressed savegame");
    return loaded.emplace(workload.SaveGame, std::move(tables)).first->second;
}

std::int64_t TableBytes(const TcmNations& nations, const TcmStaffs& staffs) {
    return static_cast<std::int64_t>(nations.Items.size() * TNationRecord::Size +
                                     staffs.StaffItems.size() * TStaffRecord::Size +
                                     staffs.PlayerItems.size() * TPlayerRecord::Size);
}

TSearchDirectory::TSearchDirectory() : FInRoot(FRoot.Path()) {
    std::filesystem::create_directory("search");
}

} // namespace bkw::bench
