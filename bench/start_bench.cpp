// A start at a moment of the show (--from): the time from a machine just started to the first
// frame at that moment, for moments spread over the whole show, headless on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "driver/sequence.h"
#include "driver/show.h"
#include "driver/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from the machine's start to its first tick at `milliseconds` of the show.
double secondsToMoment(int64_t milliseconds) {
    PlatformOptions options;
    options.headless = true;
    options.dataDir = SEVENTY_DATA_DIR;
    options.fromMs = milliseconds;
    options.stopAfterMs = milliseconds + 15;  // the run ends one tick after its start
    auto show = std::make_unique<Show>();
    Host host;
    if (startShow(*show, host, options, {}) != -1) return -1;
    startSceneChain(*show);
    const auto begin = Clock::now();
    while (machineRunsAhead(show->pc) && stepSceneChain(*show)) {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    while (stepSceneChain(*show)) {
    }
    endShow(*show, 0);
    return seconds;
}

// 24 moments from 1 s to 137 s; the counters give the median and the 95th percentile (ms).
void startAtMoments(benchmark::State& state) {
    std::vector<double> times;
    for (auto _ : state) {
        times.clear();
        for (int i = 0; i < 24; ++i) times.push_back(secondsToMoment(1000 + i * 5900));
    }
    std::sort(times.begin(), times.end());
    if (times.empty() || times.front() < 0) {
        state.SkipWithError("the show did not start");
        return;
    }
    state.counters["median_ms"] = 1000 * times[times.size() / 2];
    state.counters["p95_ms"] = 1000 * times[static_cast<size_t>(0.95 * static_cast<double>(times.size() - 1))];
    state.counters["max_ms"] = 1000 * times.back();
}
BENCHMARK(startAtMoments)->Name("start/from_moment")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
