// The benchmark workloads: generated savegames in a data folder, and their loaded tables.
#pragma once

#include "SaveGameBuilder.h"
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bkw::bench {

// One savegame of the data folder; `Label` is its size against the large savegame ("1x").
struct TWorkload {
    std::string Label;
    std::filesystem::path SaveGame;
};

// The savegames "savegame-1x.sav", "savegame-4x.sav" and "savegame-16x.sav" that exist in
// `folder`, smallest first.
std::vector<TWorkload> FindWorkloads(const std::filesystem::path& folder);

// Reads the whole file once, so that the timed reads come from the page cache.
void WarmPageCache(const std::filesystem::path& path);

struct TTables {
    TcmNations Nations;
    TcmStaffs Staffs;
};

// The tables of a workload, loaded on first use and kept for the rest of the run.
const TTables& LoadedTables(const TWorkload& workload);

// The bytes the three record arrays hold.
std::int64_t TableBytes(const TcmNations& nations, const TcmStaffs& staffs);

// A fresh temporary directory holding an empty "search" directory, made the current working
// directory for the object's lifetime; removed with everything in it afterwards.
class TSearchDirectory {
public:
    TSearchDirectory();

private:
    bkwtest::TTempDir FRoot;
    bkwtest::TCurrentDir FInRoot;
};

} // namespace bkw::bench
