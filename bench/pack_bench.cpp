// Content packs: building a pack that replaces every picture, and checking the show's own folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "driver/datacheck.h"
#include "pack.h"

namespace fs = std::filesystem;

namespace {

// The show's pictures extracted as PNG sources, named without `exact`: each is decoded, fitted
// and quantised again. The objects and the module come from the show (generated).
fs::path everyPicturePack() {
    static const fs::path dir = fs::temp_directory_path() / ("seventy-bench-pack-" + std::to_string(getpid()));
    if (fs::exists(dir / "pictures.toml")) return dir;
    std::vector<std::string> lines;
    if (!extractPack(std::string(SEVENTY_DATA_DIR) + "/dati", dir.string(), lines)) return {};
    std::ifstream in(dir / "pack.toml");
    std::ofstream out(dir / "pictures.toml");
    for (std::string line; std::getline(in, line);) {
        if (line.find(".3dr\"") != std::string::npos || line.find(".s3m\"") != std::string::npos) continue;
        const size_t exact = line.find(", exact = true");
        if (exact != std::string::npos) line.erase(exact, 14);
        out << line << "\n";
    }
    return dir;
}

void packBuildEveryPicture(benchmark::State& state) {
    const fs::path dir = everyPicturePack();
    if (dir.empty()) return state.SkipWithError("the show's folder could not be extracted");
    for (auto _ : state) {
        std::vector<std::string> lines;
        if (!buildPack((dir / "pictures.toml").string(), (dir / "out").string(), lines)) state.SkipWithError("build failed");
    }
}
BENCHMARK(packBuildEveryPicture)->Unit(benchmark::kMillisecond);

void packCheckShowFolder(benchmark::State& state) {
    for (auto _ : state) {
        DataReport report = checkDataFolder(SEVENTY_DATA_DIR);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(packCheckShowFolder)->Unit(benchmark::kMillisecond);

}  // namespace
