// BuildSearchFile and WriteSearchFile of 10,000 matches from the large savegame.
#include "bkwBenchmarks.h"

#include "matching/bkwSearch.h"
#include "searchfile/bkwSearchFile.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace bkw::bench {
namespace {

constexpr std::size_t MatchCount = 10000;

// MatchCount players spread evenly over the staff table.
TFoundStaff SpreadMatches(const TTables& tables) {
    TFoundStaff everyPlayer;
    CollectMatches(TSearchCriteria{}, tables.Nations, tables.Staffs, everyPlayer);
    if (everyPlayer.size() < MatchCount)
        throw std::runtime_error("the savegame holds fewer than 10000 players");
    TFoundStaff spread;
    spread.reserve(MatchCount);
    const std::size_t step = everyPlayer.size() / MatchCount;
    for (std::size_t i = 0; i < MatchCount; ++i)
        spread.push_back(everyPlayer[i * step]);
    return spread;
}

void BuildSearchFileBench(benchmark::State& state, const TWorkload& workload) {
    const TTables& tables = LoadedTables(workload);
    const TFoundStaff found = SpreadMatches(tables);
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes =
            BuildSearchFile(TSearchFileKind::skPlayerSearch, found, tables.Staffs);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(SearchFileSize(MatchCount)));
}

// Every pass after the first replaces the file, so the overwrite question is answered yes.
void WriteSearchFileBench(benchmark::State& state, const TWorkload& workload) {
    const TTables& tables = LoadedTables(workload);
    const TFoundStaff found = SpreadMatches(tables);
    const TSearchDirectory directory;
    TSearchFilePrompts prompts;
    prompts.Confirm = [](const std::string&) { return true; };
    for (auto _ : state) {
        const bool written = WriteSearchFile(TSearchFileKind::skPlayerSearch, "bench", found,
                                             tables.Staffs, prompts);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(SearchFileSize(MatchCount)));
}

} // namespace

void RegisterSearchFileBenchmarks(const std::vector<TWorkload>& workloads) {
    const auto large =
        std::find_if(workloads.begin(), workloads.end(),
                     [](const TWorkload& workload) { return workload.Label == "1x"; });
    if (large == workloads.end())
        return;
    RegisterGuarded("BuildSearchFile/10000", &BuildSearchFileBench, *large)
        ->Unit(benchmark::kMicrosecond);
    RegisterGuarded("WriteSearchFile/10000", &WriteSearchFileBench, *large)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace bkw::bench
