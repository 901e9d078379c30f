// CollectMatches under three sets of criteria against a scan of one 16-bit field per staff
// record.
#include "bkwBenchmarks.h"

#include "matching/bkwSearch.h"

#include <cstdint>
#include <string>

namespace bkw::bench {
namespace {

struct TNamedCriteria {
    const char* Name;
    TSearchCriteria Criteria;
};

// Switches a limit on. The text is moved in whole: assigning a literal to the string trips a
// false -Wrestrict in GCC 12 at -O3.
void SetLimit(bool& use, std::string& text, const char* limit) {
    use = true;
    text = std::string(limit);
}

// Age 21 or less with potential 150 or more: a search for young talent.
TSearchCriteria TypicalCriteria() {
    TSearchCriteria criteria;
    SetLimit(criteria.UseAgeBelow, criteria.AgeBelowText, "21");
    SetLimit(criteria.UsePotential, criteria.PotentialText, "150");
    return criteria;
}

// Every criterion switched on, with limits that let most staff past the age and ability tests.
TSearchCriteria AllOnCriteria() {
    TSearchCriteria criteria;
    SetLimit(criteria.UseAgeAbove, criteria.AgeAboveText, "16");
    SetLimit(criteria.UseAgeBelow, criteria.AgeBelowText, "40");
    criteria.FreeTransfer = true;
    criteria.CheckNation = true;
    criteria.AllowSecondNation = true;
    criteria.SelectedNation = 0;
    criteria.EUNation = true;
    SetLimit(criteria.UseAbility, criteria.AbilityText, "1");
    SetLimit(criteria.UsePotential, criteria.PotentialText, "1");
    criteria.Positions.fill(true);
    return criteria;
}

// The baseline: the cheapest pass that still touches every staff record once.
void ScanStaffAge(benchmark::State& state, const TWorkload& workload) {
    const TTables& tables = LoadedTables(workload);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const TStaffRecord& staff : tables.Staffs.StaffItems)
            sum += LoadU16(&staff.Bytes[TStaffRecord::AgeOffset]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(tables.Staffs.StaffItems.size()));
}

// For context: the two fields that a search with a staff criterion reads of every record. They
// lie on different cache lines, so this scan reads every line of the table where the one-field
// scan reads about every other one; at 1x that decides whether the lines fit in the cache.
void ScanStaffAgeAndPlayer(benchmark::State& state, const TWorkload& workload) {
    const TTables& tables = LoadedTables(workload);
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const TStaffRecord& staff : tables.Staffs.StaffItems)
            sum += LoadU16(&staff.Bytes[TStaffRecord::AgeOffset]) +
                   LoadU32(&staff.Bytes[TStaffRecord::PlayerIndexOffset]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(tables.Staffs.StaffItems.size()));
}

// The result array is kept between passes, as the window keeps its FoundStaff.
void CollectMatchesBench(benchmark::State& state, const TWorkload& workload,
                         const TSearchCriteria& criteria) {
    const TTables& tables = LoadedTables(workload);
    TFoundStaff found;
    for (auto _ : state) {
        const bool any = CollectMatches(criteria, tables.Nations, tables.Staffs, found);
        benchmark::DoNotOptimize(any);
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(tables.Staffs.StaffItems.size()));
    state.counters["matches"] = static_cast<double>(found.size());
}

} // namespace

void RegisterMatchBenchmarks(const std::vector<TWorkload>& workloads) {
    const TNamedCriteria searches[] = {
        {"AllOff", TSearchCriteria{}},
        {"Typical", TypicalCriteria()},
        {"AllOn", AllOnCriteria()},
    };
    for (const TWorkload& workload : workloads) {
        RegisterGuarded("ScanStaffAge/" + workload.Label, &ScanStaffAge, workload)
            ->Unit(benchmark::kMicrosecond);
        RegisterGuarded("ScanStaffAgeAndPlayer/" + workload.Label, &ScanStaffAgeAndPlayer, workload)
            ->Unit(benchmark::kMicrosecond);
        for (const TNamedCriteria& search : searches)
            RegisterGuarded("CollectMatches/" + std::string(search.Name) + "/" + workload.Label,
                            &CollectMatchesBench, workload, search.Criteria)
                ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace bkw::bench
