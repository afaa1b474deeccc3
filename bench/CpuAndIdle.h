#pragma once
// What the benchmarks on real widgets measure with: the CPU time of the whole process,
// an event loop run until nothing is left to do, and the median of a case's iterations
// beside a baseline's.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

// CPU seconds of the process so far, user and system, all threads.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processes events until none are left (or a bound is hit: the editor's idle work may
// keep one coming).
inline void settle() {
    QCoreApplication::sendPostedEvents();
    for (int round = 0; round < 100; ++round)
        if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents))
            break;
}

// Runs `prepare`, then `step` once per iteration, timing the step in CPU seconds. Reports
// its median (`median_ms`), the longest (`max_ms`) and the first (`first_ms`) iteration,
// and the median over the median recorded under `baseline` in the same run
// (`x_baseline`); records its own median under `name`.
template <typename Prepare, typename Step>
void measureCpu(benchmark::State& state, const std::string& name, const std::string& baseline,
                Prepare prepare, Step step) {
    static std::map<std::string, double> medians;
    std::vector<double> times;
    double first = 0;
    for (auto _ : state) {
        prepare();
        double start = cpuSeconds();
        step();
        double spent = cpuSeconds() - start;
        if (times.empty())
            first = spent;
        times.push_back(spent);
        state.SetIterationTime(std::max(spent, 1e-9));
    }
    std::sort(times.begin(), times.end());
    double median = times[times.size() / 2];
    medians[name] = median;
    state.counters["median_ms"] = median * 1e3;
    state.counters["max_ms"] = times.back() * 1e3;
    state.counters["first_ms"] = first * 1e3;
    if (!baseline.empty() && medians.count(baseline) && medians[baseline] > 0)
        state.counters["x_baseline"] = median / medians[baseline];
}
