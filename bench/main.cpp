// bkw-bench: the benchmarks over the savegames of a data folder.
//   bkw-bench --data=DIR [benchmark options]   (or BKW_BENCH_DATA=DIR bkw-bench ...)
// DIR holds savegame-1x.sav, savegame-4x.sav and savegame-16x.sav; bench/run.sh makes them.
#include "bkwBenchmarks.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view DataOption = "--data=";

// Takes "--data=DIR" out of the arguments, so that the benchmark library sees only its own.
std::optional<std::string> TakeDataFolder(int& argc, char** argv) {
    std::optional<std::string> folder;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, DataOption.size()) == DataOption)
            folder = std::string(argument.substr(DataOption.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (!folder) {
        if (const char* fromEnvironment = std::getenv("BKW_BENCH_DATA"))
            folder = fromEnvironment;
    }
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> folder = TakeDataFolder(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (!folder) {
        std::cerr << "bkw-bench: give the folder of the savegames with --data=DIR or "
                     "BKW_BENCH_DATA (bench/run.sh makes it).\n";
        return 2;
    }
    const std::vector<bkw::bench::TWorkload> workloads = bkw::bench::FindWorkloads(*folder);
    if (workloads.empty()) {
        std::cerr << "bkw-bench: " << *folder
                  << " holds none of savegame-1x.sav, savegame-4x.sav, savegame-16x.sav.\n";
        return 2;
    }
    bkw::bench::RegisterLoadBenchmarks(workloads);
    bkw::bench::RegisterMatchBenchmarks(workloads);
    bkw::bench::RegisterSearchFileBenchmarks(workloads);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
