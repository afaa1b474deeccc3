// Opening a 100 MB PHP file, beside a plain read of the same bytes in the same run.
// Counters: `x_plain_read` is the load time over the plain read time; `peak_x_file` is
// the peak memory the load added, over the file size.

#include "editor/TSynEdit.h"

#include <QApplication>

#include "BigFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double plainReadSeconds = 0;

void BM_PlainRead(benchmark::State& state) {
    std::string path = bigFile();
    std::size_t size = fs::file_size(path);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string bytes = readFresh(path);
        benchmark::DoNotOptimize(bytes.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    plainReadSeconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void BM_Load(benchmark::State& state) {
    std::string path = bigFile();
    std::size_t size = fs::file_size(path);
    double total = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* edit = new TSynEdit;
        long baseline = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        edit->Lines().LoadFromFile(path);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        peak = std::max(peak, (statusKiB("VmHWM:") - baseline) * 1024.0);
        delete edit;
        state.ResumeTiming();
    }
    double seconds = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["x_plain_read"] = plainReadSeconds > 0 ? seconds / plainReadSeconds : 0;
    state.counters["peak_x_file"] = peak / static_cast<double>(size);
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
