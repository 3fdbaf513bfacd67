// Unpacking an update package of many small files (the staged, checked
// unpacker) against `unzip -q` on the same archive, over a series of sizes
// up to 50 MB. Each iteration runs both, in alternating order, into fresh
// directories; the figures are each side's median MB/s, their ratio, the
// spread of ours ((max - min) / median) and the load average at the end.
// Archives come from tools/make_update_zip.py (half random, half zero bytes).
#include "AssetsManager/PackageUnpacker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFileBytes = 4096;

std::string scratch() {
    static const std::string dir = [] {
        std::string pattern = (fs::temp_directory_path() / "velmo-bench-unpack-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        return pattern;
    }();
    return dir;
}

// The archive of files small files, made once per size.
std::string archive(int files) {
    const std::string path = scratch() + "/package-" + std::to_string(files) + ".zip";
    if (!fs::exists(path)) {
        const std::string spec = path + ".json";
        std::ofstream(spec) << R"({"generate": {"files": )" << files << R"(, "size": )" << kFileBytes
                            << R"(, "dirs": 64}})";
        const std::string command =
            "python3 '" + std::string(VELMO_SOURCE_ROOT) + "/tools/make_update_zip.py' '" + spec + "' '" + path + "'";
        if (std::system(command.c_str()) != 0) {
            return "";
        }
    }
    return path;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double loadAverage() {
    std::ifstream file("/proc/loadavg");
    double one = 0;
    file >> one;
    return one;
}

void BM_UnpackAgainstUnzip(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const std::string zip = archive(files);
    if (zip.empty()) {
        state.SkipWithError("the archive could not be written");
        return;
    }
    const double megabytes = static_cast<double>(files) * kFileBytes / 1e6;
    std::vector<double> ours, theirs;
    int iteration = 0;
    for (auto _ : state) {
        const std::string mine = scratch() + "/ours", peer = scratch() + "/unzip";
        fs::remove_all(mine);
        fs::remove_all(peer);
        fs::create_directories(mine);
        fs::create_directories(peer);
        const auto runOurs = [&] {
            const auto start = std::chrono::steady_clock::now();
            const bool ok = engine::extension::unpackPackage(zip, mine).ok;
            ours.push_back(seconds(std::chrono::steady_clock::now() - start));
            return ok;
        };
        const auto runUnzip = [&] {
            const std::string command = "unzip -q -o '" + zip + "' -d '" + peer + "'";
            const auto start = std::chrono::steady_clock::now();
            const bool ok = std::system(command.c_str()) == 0;
            theirs.push_back(seconds(std::chrono::steady_clock::now() - start));
            return ok;
        };
        const bool ok = (iteration++ % 2 == 0) ? (runOurs() && runUnzip()) : (runUnzip() && runOurs());
        if (!ok) {
            state.SkipWithError("an unpacking failed");
            return;
        }
        state.SetIterationTime(ours.back());
    }
    const double oursMedian = median(ours), theirsMedian = median(theirs);
    state.counters["ours_MBps"] = megabytes / oursMedian;
    state.counters["unzip_MBps"] = megabytes / theirsMedian;
    state.counters["ours_over_unzip"] = theirsMedian / oursMedian;
    state.counters["ours_spread"] =
        (*std::max_element(ours.begin(), ours.end()) - *std::min_element(ours.begin(), ours.end())) / oursMedian;
    state.counters["load"] = loadAverage();
    state.counters["MB"] = megabytes;
}

// 0.8, 3.3, 13 and 52 MB of 4 KiB files.
BENCHMARK(BM_UnpackAgainstUnzip)
    ->Arg(200)
    ->Arg(800)
    ->Arg(3200)
    ->Arg(12800)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

// Made after the scratch directory's name, so it goes first.
struct Cleanup {
    Cleanup() { scratch(); }
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(scratch(), ec);
    }
} s_cleanup;

} // namespace

BENCHMARK_MAIN();
