// Registration of the benchmark families; each one registers a benchmark per workload.
#pragma once

#include "bkwBenchData.h"

#include <benchmark/benchmark.h>

#include <exception>
#include <string>
#include <vector>

namespace bkw::bench {

void RegisterLoadBenchmarks(const std::vector<TWorkload>& workloads);
void RegisterMatchBenchmarks(const std::vector<TWorkload>& workloads);
void RegisterSearchFileBenchmarks(const std::vector<TWorkload>& workloads);

// Runs `body`, turning an exception into a skipped benchmark with its message.
template <typename TBody> void RunGuarded(benchmark::State& state, TBody&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

// Registers `run(state, args...)` under `name`, guarded by RunGuarded and timed in wall-clock
// time: loads and writes wait on the kernel, which process CPU time would misstate.
template <typename TRun, typename... TArgs>
benchmark::internal::Benchmark* RegisterGuarded(const std::string& name, TRun run, TArgs... args) {
    return benchmark::RegisterBenchmark(
               name.c_str(),
               [=](benchmark::State& state) { RunGuarded(state, [&] { run(state, args...); }); })
        ->UseRealTime();
}

} // namespace bkw::bench
