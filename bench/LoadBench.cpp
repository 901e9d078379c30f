// LoadSaveGame against reading the same file's bytes with one read call, in two memory regimes:
// - WarmHeap: memory freed by the previous pass may be handed out again. glibc does that for
//   blocks under its mmap threshold (at most 32 MiB), so the 1x tables reuse pages that are
//   already mapped while the 4x and 16x ones are always fresh mappings.
// - FreshPages: before each pass, with the clock stopped, the previous result is freed and the
//   free memory is given back to the kernel, so every size starts on fresh pages, as the first
//   load of a process does.
#include "bkwBenchmarks.h"

#include "savegame/bkwLoad.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/resource.h>

namespace bkw::bench {
namespace {

enum class TPages { WarmHeap, FreshPages };

long MinorFaultsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The minor page faults of the timed passes, per pass, as the counter "minor_faults".
class TFaultCounter {
public:
    void Resume() { FStart = MinorFaultsSoFar(); }
    void Pause() { FFaults += MinorFaultsSoFar() - FStart; }
    void Report(benchmark::State& state) const {
        if (state.iterations() > 0)
            state.counters["minor_faults"] =
                static_cast<double>(FFaults) / static_cast<double>(state.iterations());
    }

private:
    long FStart = 0;
    long FFaults = 0;
};

void GiveBackFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Runs `release` untimed before a FreshPages pass.
template <typename TRelease>
void PrepareFreshPass(benchmark::State& state, TPages pages, TRelease&& release) {
    if (pages != TPages::FreshPages)
        return;
    state.PauseTiming();
    release();
    GiveBackFreeMemory();
    state.ResumeTiming();
}

std::unique_ptr<std::uint8_t[]> ReadWholeFile(const std::filesystem::path& path, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file)
        throw std::runtime_error("cannot open " + path.string());
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    if (std::fread(bytes.get(), 1, size, file.get()) != size)
        throw std::runtime_error("short read from " + path.string());
    return bytes;
}

// The baseline: a new, uninitialised buffer of the file's size filled by one unbuffered read.
void ReadFileBytes(benchmark::State& state, const TWorkload& workload, TPages pages) {
    WarmPageCache(workload.SaveGame);
    const std::size_t size = std::filesystem::file_size(workload.SaveGame);
    std::unique_ptr<std::uint8_t[]> bytes;
    TFaultCounter faults;
    for (auto _ : state) {
        PrepareFreshPass(state, pages, [&] { bytes.reset(); });
        faults.Resume();
        bytes = ReadWholeFile(workload.SaveGame, size);
        benchmark::DoNotOptimize(bytes.get());
        benchmark::ClobberMemory();
        faults.Pause();
    }
    faults.Report(state);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The tables live outside the loop, as the window's do: each load replaces the last one's.
void LoadSaveGameBench(benchmark::State& state, const TWorkload& workload, TPages pages) {
    WarmPageCache(workload.SaveGame);
    TcmNations nations;
    TcmStaffs staffs;
    TFaultCounter faults;
    for (auto _ : state) {
        PrepareFreshPass(state, pages, [&] {
            nations = TcmNations();
            staffs = TcmStaffs();
        });
        faults.Resume();
        const TLoadResult result = LoadSaveGame(workload.SaveGame, nullptr, nations, staffs);
        if (result.Outcome != TLoadOutcome::loLoaded)
            throw std::runtime_error(workload.SaveGame.string() + " did not load");
        benchmark::DoNotOptimize(staffs.StaffItems.data());
        benchmark::ClobberMemory();
        faults.Pause();
    }
    faults.Report(state);
    const std::int64_t tableBytes = TableBytes(nations, staffs);
    state.SetBytesProcessed(state.iterations() * tableBytes);
    state.counters["table_bytes"] = static_cast<double>(tableBytes);
}

} // namespace

void RegisterLoadBenchmarks(const std::vector<TWorkload>& workloads) {
    const std::pair<const char*, TPages> regimes[] = {
        {"WarmHeap", TPages::WarmHeap},
        {"FreshPages", TPages::FreshPages},
    };
    for (const auto& [regime, pages] : regimes) {
        for (const TWorkload& workload : workloads) {
            const std::string suffix = std::string(regime) + "/" + workload.Label;
            RegisterGuarded("ReadFileBytes/" + suffix, &ReadFileBytes, workload, pages)
                ->Unit(benchmark::kMillisecond);
            RegisterGuarded("LoadSaveGame/" + suffix, &LoadSaveGameBench, workload, pages)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace bkw::bench
