// The recovery copy's cost in a 100 MB document (the corpus concatenated, BigFiles.h):
//
//   BM_KeyRecovery/off, BM_KeyRecovery/on   one key typed at the end, without and with the
//                  recovery watch (unsaved document, default timing: keys typed one after
//                  another wait for no copy, but one may be written while they are typed
//                  when the run is slow). CPU time of the GUI thread, median of the
//                  iterations (`process_median_ms`: of the whole process, the writer
//                  thread included); `x_off` is on over off.
//   BM_RecoveryCopy  a copy taken and written: `longest_block_ms` is the longest the GUI
//                  thread was kept from its event loop from the start until the copy was
//                  written (wall clock, from a timer that fires on every turn of the
//                  loop), `longest_block_cpu_ms` the most CPU time the GUI thread spent in
//                  one such turn (what other programs on the machine cannot inflate),
//                  `total_ms` the wall time until the copy was written. Beside them
//                  `one_copy_ms` / `one_copy_cpu_ms`: the same bytes copied in one go into
//                  fresh memory, the block a single copy would cause. Maxima over the
//                  iterations.
//   BM_PauseAfterKeys/100/0, /1000/0   the copy of a typing pause after 20 keys typed at
//                  the end of a document of 100 MB and of 1000 MB, once the copy's base was
//                  written (/100/1, /1000/1: the document keeps the name of the file it was
//                  loaded from, which then stands as the base): `pause_cpu_ms` the CPU time of the whole process (the writer
//                  thread included) from the pause until the copy was written,
//                  `pause_bytes` what the copy grew by, `pause_wchar` the bytes the
//                  process wrote meanwhile (/proc/self/io), medians of the iterations;
//                  `base_cpu_ms`, `base_bytes` and `base_wall_ms` the base's cost, once.
//
// The copies go to a temporary folder.

#include "app/RecoveryWatch.h"
#include "editor/EditorConfig.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>

#include "BigFiles.h"
#include "CpuAndIdle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// CPU milliseconds of the calling thread: what the GUI thread itself spent, whatever else
// runs on the machine.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A shown editor set up as the main window sets it up, holding the document `file` (the
// 100 MB one by default), with the recovery watch on an unsaved document.
struct Window {
    explicit Window(const std::string& file = bigFile()) {
        edit.SetHighlighter(&highlighter);
        configureEditor(edit);
        edit.resize(900, 700);
        edit.show();
        (void)QTest::qWaitForWindowExposed(&edit);
        edit.setFocus();
        edit.Lines().LoadFromFile(file);
        edit.SendScintilla(Sci::SCI_DOCUMENTEND);
        settle();
    }
    ~Window() { edit.SetHighlighter(nullptr); }
    // `onFile`: the document keeps the name of its file, which can stand as the copy's base.
    void watch(bool on, bool onFile = false) {
        watcher.reset();
        if (!on)
            return;
        if (!onFile)
            edit.document().setFileName("/home/user/big.php");
        watcher = std::make_unique<RecoveryWatch>(edit, folder.path().toStdString());
        watcher->setUnsaved(true);
    }
    TSynPHPSyn highlighter;
    TSynEdit edit;
    QTemporaryDir folder;
    std::unique_ptr<RecoveryWatch> watcher;
};

// Made on first use and never destroyed: it must not outlive the application object.
Window& window() {
    static Window* w = new Window;
    return *w;
}

std::map<std::string, double> medians;

void BM_KeyRecovery(benchmark::State& state, bool on) {
    Window& w = window();
    w.watch(on);
    std::vector<double> times, process;
    for (auto _ : state) {
        const double start = threadCpuMs() / 1e3, processStart = cpuSeconds();
        QTest::keyClick(&w.edit, Qt::Key_X);
        settle();
        const double spent = threadCpuMs() / 1e3 - start;
        times.push_back(spent);
        process.push_back(cpuSeconds() - processStart);
        state.SetIterationTime(std::max(spent, 1e-9));
    }
    std::sort(process.begin(), process.end());
    state.counters["process_median_ms"] = process[process.size() / 2] * 1e3;
    w.watch(false);
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    medians[on ? "on" : "off"] = median;
    state.counters["median_ms"] = median * 1e3;
    state.counters["max_ms"] = times.back() * 1e3;
    if (on && medians["off"] > 0)
        state.counters["x_off"] = median / medians["off"];
}

void BM_RecoveryCopy(benchmark::State& state) {
    Window& w = window();
    double longest = 0, longestCpu = 0, total = 0, oneCopy = 0, oneCopyCpu = 0;
    for (auto _ : state) {
        w.watch(true);
        // Marked unsaved afresh with no pause: the copy starts at the next turn of the loop.
        w.watcher->setTiming(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        w.watcher->setUnsaved(false);
        w.watcher->setUnsaved(true);
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QObject::connect(w.watcher.get(), &RecoveryWatch::written, &loop, &QEventLoop::quit);
        // Fires on every turn of the event loop: the gaps between its calls are the blocks.
        double last = 0, lastCpu = threadCpuMs();
        QTimer heartbeat;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const double now = clock.nsecsElapsed() / 1e6, nowCpu = threadCpuMs();
            longest = std::max(longest, now - last);
            longestCpu = std::max(longestCpu, nowCpu - lastCpu);
            last = now;
            lastCpu = nowCpu;
        });
        heartbeat.start(0);
        loop.exec();
        const double spent = clock.nsecsElapsed() / 1e6;
        total = std::max(total, spent);
        heartbeat.stop();
        state.SetIterationTime(spent / 1e3);
        w.watch(false);

        // The alternative: one copy of the whole text into fresh memory.
        const long size = w.edit.bufferLength();
        const char* text = reinterpret_cast<const char*>(w.edit.SendScintilla(
            Sci::SCI_GETRANGEPOINTER, 0UL, w.edit.SendScintilla(Sci::SCI_GETGAPPOSITION)));
        QElapsedTimer one;
        one.start();
        const double oneCpu = threadCpuMs();
        std::unique_ptr<char[]> copy(new char[static_cast<std::size_t>(size)]);
        const long before = w.edit.SendScintilla(Sci::SCI_GETGAPPOSITION);
        std::memcpy(copy.get(), text, static_cast<std::size_t>(before));
        const char* rest = reinterpret_cast<const char*>(w.edit.SendScintilla(
            Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(before), size - before));
        std::memcpy(copy.get() + before, rest, static_cast<std::size_t>(size - before));
        benchmark::DoNotOptimize(copy.get());
        oneCopy = std::max(oneCopy, one.nsecsElapsed() / 1e6);
        oneCopyCpu = std::max(oneCopyCpu, threadCpuMs() - oneCpu);
    }
    state.counters["longest_block_ms"] = longest;
    state.counters["longest_block_cpu_ms"] = longestCpu;
    state.counters["one_copy_cpu_ms"] = oneCopyCpu;
    state.counters["total_ms"] = total;
    state.counters["one_copy_ms"] = oneCopy;
}

// Bytes the process has written so far (write calls of any kind).
double writtenBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    double value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

double fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

void BM_PauseAfterKeys(benchmark::State& state) {
    const std::string file = bigFile(static_cast<std::uintmax_t>(state.range(0)));
    Window w(file);
    if (state.range(1) != 0)
        w.edit.document().setFileName(file);
    w.watch(true, state.range(1) != 0);
    TSynEdit& edit = w.edit;
    RecoveryWatch& watcher = *w.watcher;
    constexpr std::chrono::hours kNever{1};
    watcher.setTiming(kNever, kNever);
    watcher.setUnsaved(true);
    // Waits until the copy due is written; the CPU seconds and bytes it took.
    auto pause = [&] {
        QEventLoop loop;
        QObject::connect(&watcher, &RecoveryWatch::written, &loop, &QEventLoop::quit);
        const double cpu = cpuSeconds(), bytes = writtenBytes();
        const double size = fileSize(watcher.copy().path());
        QElapsedTimer clock;
        clock.start();
        watcher.setTiming(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        loop.exec();
        watcher.setTiming(kNever, kNever);
        return std::array<double, 4>{cpuSeconds() - cpu, fileSize(watcher.copy().path()) - size,
                                     writtenBytes() - bytes, clock.nsecsElapsed() / 1e6};
    };
    QTest::keyClick(&edit, Qt::Key_X);
    const auto base = pause();
    std::vector<double> cpu, bytes, wchar;
    for (auto _ : state) {
        for (int key = 0; key < 20; ++key)
            QTest::keyClick(&edit, Qt::Key(Qt::Key_A + key));
        const auto spent = pause();
        cpu.push_back(spent[0] * 1e3);
        bytes.push_back(spent[1]);
        wchar.push_back(spent[2]);
        state.SetIterationTime(std::max(spent[0], 1e-9));
    }
    auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["pause_cpu_ms"] = median(cpu);
    state.counters["pause_bytes"] = median(bytes);
    state.counters["pause_wchar"] = median(wchar);
    state.counters["base_cpu_ms"] = base[0] * 1e3;
    state.counters["base_bytes"] = base[1];
    state.counters["base_wall_ms"] = base[3];
    watcher.setUnsaved(false);
}

BENCHMARK_CAPTURE(BM_KeyRecovery, off, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_KeyRecovery, on, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_RecoveryCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PauseAfterKeys)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
