// Opening big PHP files (100 MB and 1 GB of the real corpus, BigFiles.h) beside `cat` and
// `wc -l` reading the same file in the same run, the page cache warm for all of them.
//
//   BM_Cat/<MB>   cat FILE > /dev/null
//   BM_WcL/<MB>   wc -l FILE
//   BM_Load/<MB>  the editor's Open of the file, to the text in the control
//   BM_StyledAndKey/<MB>  the same Open with the PHP highlighter, then every line styled
//                 (as going to the end styles them) and a key typed at the end: what the
//                 memory estimate (files/DocumentSize) must cover
// Counters: `cpu_s` (the process's, or the child's, user and system time), `wall_s`; on
// BM_Load also `x_cat_wall`, `x_wc_wall` (its wall time over theirs) and `peak_x_file`
// (the peak memory the load added, over the file's size); on BM_StyledAndKey
// `peak_x_file` and `space_x_file` (the address space added, over the file's size).

#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QApplication>

#include "BigFiles.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

double cpuOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The 100 MB file ten times over: 1 GB.
std::string gigabyteFile() {
    static const std::string path =
        builtFile("big-1GB.php", 1000u << 20, [](std::ofstream& out, const auto&) {
            for (int i = 0; i < 10; ++i) {
                std::ifstream in(bigFile(), std::ios::binary);
                out << in.rdbuf();
            }
        });
    return path;
}

std::string fileOf(benchmark::State& state) {
    return state.range(0) >= 1000 ? gigabyteFile() : bigFile();
}

struct Times {
    double wall = 0;
    double cpu = 0;
};
std::map<std::pair<std::string, long>, Times> baselines; // (tool, MB) -> times

void report(benchmark::State& state, const Times& total, std::uintmax_t size) {
    const double n = static_cast<double>(state.iterations());
    state.counters["wall_s"] = total.wall / n;
    state.counters["cpu_s"] = total.cpu / n;
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
}

// Runs `command` on the file, timing its wall time and the child's CPU time.
void tool(benchmark::State& state, const std::string& name, const std::string& command) {
    const std::string path = fileOf(state);
    std::system(("cat '" + path + "' > /dev/null").c_str()); // the page cache warm
    Times total;
    for (auto _ : state) {
        const double cpu = cpuOf(RUSAGE_CHILDREN);
        const auto start = std::chrono::steady_clock::now();
        if (std::system((command + " '" + path + "' > /dev/null").c_str()) != 0)
            state.SkipWithError((name + " failed").c_str());
        total.wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total.cpu += cpuOf(RUSAGE_CHILDREN) - cpu;
    }
    baselines[{name, state.range(0)}] = {total.wall / static_cast<double>(state.iterations()),
                                         total.cpu / static_cast<double>(state.iterations())};
    report(state, total, fs::file_size(path));
}

void BM_Cat(benchmark::State& state) {
    tool(state, "cat", "cat");
}

void BM_WcL(benchmark::State& state) {
    tool(state, "wc", "wc -l");
}

void BM_Load(benchmark::State& state) {
    const std::string path = fileOf(state);
    const std::uintmax_t size = fs::file_size(path);
    Times total;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* edit = new TSynEdit;
        const long baseline = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        const double cpu = cpuOf(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        edit->Lines().LoadFromFile(path);
        total.wall +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total.cpu += cpuOf(RUSAGE_SELF) - cpu;
        state.PauseTiming();
        peak = std::max(peak, (statusKiB("VmHWM:") - baseline) * 1024.0);
        delete edit;
        state.ResumeTiming();
    }
    report(state, total, size);
    const double wall = total.wall / static_cast<double>(state.iterations());
    for (const char* name : {"cat", "wc"})
        if (const Times& base = baselines[{name, state.range(0)}]; base.wall > 0)
            state.counters[std::string("x_") + name + "_wall"] = wall / base.wall;
    state.counters["peak_x_file"] = peak / static_cast<double>(size);
}

void BM_StyledAndKey(benchmark::State& state) {
    const std::string path = fileOf(state);
    const std::uintmax_t size = fs::file_size(path);
    double peak = 0, space = 0;
    for (auto _ : state) {
        TSynPHPSyn highlighter;
        auto* edit = new TSynEdit;
        edit->SetHighlighter(&highlighter);
        const long baseline = statusKiB("VmRSS:");
        const long baseSpace = statusKiB("VmSize:");
        resetPeak();
        edit->Lines().LoadFromFile(path);
        edit->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
        edit->SetSelStart(static_cast<int>(edit->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)));
        edit->SetSelText("x");
        edit->followEdits();
        peak = std::max(peak, (statusKiB("VmHWM:") - baseline) * 1024.0);
        space = std::max(space, (statusKiB("VmSize:") - baseSpace) * 1024.0);
        edit->SetHighlighter(nullptr);
        delete edit;
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["peak_x_file"] = peak / static_cast<double>(size);
    state.counters["space_x_file"] = space / static_cast<double>(size);
}

// The tools first, so that each load can be set beside them.
BENCHMARK(BM_Cat)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WcL)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StyledAndKey)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
