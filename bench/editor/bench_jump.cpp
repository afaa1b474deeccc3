// A jump in a big document: Ctrl+End, and the caret put at the middle line, in a shown
// editor that was opened at its start, until it is idle again (the lines shown styled and
// painted on the offscreen platform). Each iteration opens the document afresh, so every
// jump meets a document styled only as far as its first screen, as after an Open.
//
//   BM_Jump/end/100   Ctrl+End in 100 MB of PHP (the corpus concatenated)
//   BM_Jump/middle/100  the caret to the middle line of the same, brought into view
//   BM_Jump/end/1000, BM_Jump/middle/1000  the same in 1,000 MB
//
// Counters: `cpu_ms`, the CPU time of the whole process from the key until idle; `more_MB`,
// how far the resident memory's peak rose above what it was before the jump.

#include "editor/EditorConfig.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QTest>

#include "BigFiles.h"
#include "CpuAndIdle.h"
#include "ProcessMemory.h"
#include "ShownEditor.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Sci = QsciScintillaBase;

void jump(TSynEdit& edit, bool toEnd) {
    if (toEnd) {
        QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    } else {
        const long lines = edit.SendScintilla(Sci::SCI_GETLINECOUNT);
        edit.SendScintilla(Sci::SCI_GOTOLINE, static_cast<unsigned long>(lines / 2));
    }
    settle();
}

void BM_Jump(benchmark::State& state, bool toEnd) {
    const std::string path = bigFile(static_cast<std::uintmax_t>(state.range(0)));
    double cpu = 0, more = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<ShownEditor>();
        w->edit.Lines().LoadFromFile(path);
        settle();
        const long before = statusKiB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        const double start = cpuSeconds();
        jump(w->edit, toEnd);
        cpu += cpuSeconds() - start;
        state.PauseTiming();
        more += static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
        w.reset();
        settle();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["more_MB"] = more / n;
}

} // namespace

BENCHMARK_CAPTURE(BM_Jump, end, true)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jump, middle, false)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
