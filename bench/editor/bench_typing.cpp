// Typing, clicking and opening in big documents, each beside its baseline in the same run.
// Times are CPU seconds of the whole process (getrusage), from the input until the editor
// is idle again (events processed, the screen painted on the offscreen platform), so other
// programs running on the machine do not count. Each case reports the median of its
// iterations (`median_ms`) and that median over its baseline's (`x_baseline`), with the
// first iteration apart (`first_ms`): the first edit of a document pays once for what the
// editor keeps per line from then on (the change bar's marks: 8 bytes a line).
//
//   BM_Key/empty, BM_Key/100MB     one key typed at the end of an empty document, and at
//                                  the end of 100 MB of PHP (the corpus concatenated)
//   BM_Key/5MB_lines, BM_Key/5MB_line  one key typed at the end of 5 MB in lines of about 80
//                                  bytes, and at the end of the same bytes on one line
//   BM_Key/20MB_lines, BM_Key/20MB_line  the same with 20 MB
//   BM_KeyAt/5MB_line_middle, BM_KeyAt/5MB_line_start  one key in the middle and at the start
//                                  of the 5 MB line, beside the same bytes in lines (a key
//                                  in the middle and at the start of that document)
//   BM_KeyAt/20MB_line_middle, BM_KeyAt/20MB_line_start  the same with 20 MB
//   BM_Click/100MB_in_text         a click in the text of 100 MB, after an edit
//   BM_Click/100MB                 a click past a line's end, after an edit that shortened
//                                  the text: the caret is clamped to the widest line
//                                  (baseline: the click in the text)
//   BM_PlainRead5MBLine, BM_Open/5MB_lines, BM_Open/5MB_line  reading the 5 MB line file
//                                  into fresh memory, and opening the same bytes in lines and
//                                  on one line in a shown editor until it is painted
//   BM_Open/20MB_lines, BM_Open/20MB_line  the same with 20 MB
//
// The editor is set up as the main window sets it up (PHP highlighter, colours, gutter).
//
// Variables for trying the editor control's settings on the same cases (not set: the
// editor's own settings):
//   TORVANE_PROBE_POSCACHE=N     SCI_SETPOSITIONCACHE N (entries of measured text pieces)
//   TORVANE_PROBE_LAYOUTCACHE=N  SCI_SETLAYOUTCACHE N (0 none, 1 caret line, 2 page, 3 all)
//   TORVANE_PROBE_PHASES=N       SCI_SETPHASESDRAW N
//   TORVANE_PROBE_NOHL=1         no highlighter: every byte in one style

#include "editor/EditorConfig.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTest>

#include "BigFiles.h"
#include "CpuAndIdle.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

struct Window {
    Window() {
        if (!std::getenv("TORVANE_PROBE_NOHL"))
            edit.SetHighlighter(&highlighter);
        configureEditor(edit);
        edit.resize(900, 700);
        edit.show();
        (void)QTest::qWaitForWindowExposed(&edit);
        edit.setFocus();
        if (const char* v = std::getenv("TORVANE_PROBE_POSCACHE"))
            edit.SendScintilla(Sci::SCI_SETPOSITIONCACHE, std::strtoul(v, nullptr, 10));
        if (const char* v = std::getenv("TORVANE_PROBE_LAYOUTCACHE"))
            edit.SendScintilla(Sci::SCI_SETLAYOUTCACHE, std::strtoul(v, nullptr, 10));
        if (const char* v = std::getenv("TORVANE_PROBE_PHASES"))
            edit.SendScintilla(Sci::SCI_SETPHASESDRAW, std::strtoul(v, nullptr, 10));
        QObject::connect(&edit, &Sci::SCN_PAINTED, [this] { ++paints; });
        settle();
    }
    ~Window() { edit.SetHighlighter(nullptr); }
    TSynPHPSyn highlighter;
    TSynEdit edit;
    long paints = 0; // screen updates the editor finished
};

// The file of a document name ("100MB", "5MB_line", "20MB_lines", ...), or "" for "empty".
std::string documentFile(const std::string& name) {
    if (name == "100MB")
        return bigFile();
    const std::size_t megabytes = std::stoul(name);
    if (name.ends_with("MB_line"))
        return longLineFile(megabytes);
    if (name.ends_with("MB_lines"))
        return shortLinesFile(megabytes);
    return "";
}

// One window per document, made on first use and kept for the whole run. Never destroyed:
// a static map would destroy its widgets after main's application object, which crashed
// at exit.
Window& window(const std::string& name) {
    static auto* windows = new std::map<std::string, std::unique_ptr<Window>>;
    auto& w = (*windows)[name];
    if (!w) {
        w = std::make_unique<Window>();
        if (name != "empty")
            w->edit.Lines().LoadFromFile(documentFile(name));
        settle();
        w->edit.SendScintilla(Sci::SCI_DOCUMENTEND);
        settle();
    }
    return *w;
}

void typeKey(TSynEdit& edit) {
    QTest::keyClick(&edit, Qt::Key_X);
    settle();
}

// One key at the end of `document`, beside the same in `baseline` ("" for none).
void BM_Key(benchmark::State& state, const char* document, const char* baseline) {
    Window& w = window(document);
    const long paintsBefore = w.paints;
    measureCpu(
        state, std::string("key/") + document, *baseline ? std::string("key/") + baseline : "",
        [] {}, [&] { typeKey(w.edit); });
    // Each key must have been painted, or the times would leave the screen update out.
    state.counters["paints_per_key"] =
        static_cast<double>(w.paints - paintsBefore) / static_cast<double>(state.iterations());
}

// Where a key goes in a document: "end", "middle" (its middle byte) or "start".
long placeOf(TSynEdit& edit, const std::string& where) {
    const long length = edit.SendScintilla(Sci::SCI_GETLENGTH);
    return where == "start" ? 0 : where == "middle" ? length / 2 : length;
}

// One key at `where` in `document`, beside the same in `baseline` ("" for none, measured
// before). The caret is put there first (not measured); each key moves it on by one.
void BM_KeyAt(benchmark::State& state, const char* document, const char* baseline,
              const char* where) {
    Window& w = window(document);
    w.edit.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(placeOf(w.edit, where)));
    settle();
    const std::string suffix = std::string("_") + where;
    measureCpu(
        state, std::string("key/") + document + suffix,
        *baseline ? std::string("key/") + baseline + suffix : "", [] {}, [&] { typeKey(w.edit); });
}

// A click on the second visible line: far right, past its end (the caret is clamped), or
// just right of the gutter, in the text (the baseline that needs no clamp).
void BM_Click(benchmark::State& state, const char* document, bool pastEnd) {
    TSynEdit& edit = window(document).edit;
    const std::string name = std::string(pastEnd ? "click/" : "click_in_text/") + document;
    measureCpu(
        state, name, pastEnd ? std::string("click_in_text/") + document : "",
        [&] {
            // Typing a character and deleting it again leaves the longest line unknown
            // to a tracker that only learns from insertions.
            edit.SendScintilla(Sci::SCI_DOCUMENTEND);
            QTest::keyClick(&edit, Qt::Key_X);
            QTest::keyClick(&edit, Qt::Key_Backspace);
            settle();
        },
        [&] {
            int gutter = 0;
            for (unsigned long margin = 0; margin < 6; ++margin)
                gutter += static_cast<int>(edit.SendScintilla(Sci::SCI_GETMARGINWIDTHN, margin));
            QPoint at(pastEnd ? edit.viewport()->width() - 10 : gutter + 12, 25);
            QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            settle();
        });
}

void readFreshOnce(const std::string& path) {
    std::string bytes = readFresh(path);
    benchmark::DoNotOptimize(bytes.data());
}

void BM_PlainRead5MBLine(benchmark::State& state) {
    const std::string path = longLineFile();
    measureCpu(
        state, "read/5MB_line", "", [] {}, [&] { readFreshOnce(path); });
}

// Opening `document` in a fresh shown editor until it is painted, beside `baseline`.
void BM_Open(benchmark::State& state, const char* document, const char* baseline) {
    const std::string path = documentFile(document);
    std::unique_ptr<Window> w;
    measureCpu(
        state, std::string("open/") + document, baseline,
        [&] {
            w.reset();
            w = std::make_unique<Window>();
        },
        [&] {
            w->edit.Lines().LoadFromFile(path);
            settle();
        });
}

BENCHMARK_CAPTURE(BM_Key, empty, "empty", "")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Key, 100MB, "100MB", "empty")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Key, 5MB_lines, "5MB_lines", "empty")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Key, 5MB_line, "5MB_line", "5MB_lines")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_Key, 20MB_lines, "20MB_lines", "empty")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_Key, 20MB_line, "20MB_line", "20MB_lines")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_KeyAt, 5MB_lines_middle, "5MB_lines", "", "middle")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_KeyAt, 5MB_line_middle, "5MB_line", "5MB_lines", "middle")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_KeyAt, 5MB_lines_start, "5MB_lines", "", "start")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_KeyAt, 5MB_line_start, "5MB_line", "5MB_lines", "start")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_KeyAt, 20MB_lines_middle, "20MB_lines", "", "middle")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_KeyAt, 20MB_line_middle, "20MB_line", "20MB_lines", "middle")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_KeyAt, 20MB_lines_start, "20MB_lines", "", "start")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_KeyAt, 20MB_line_start, "20MB_line", "20MB_lines", "start")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Click, 100MB_in_text, "100MB", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(BM_Click, 100MB, "100MB", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_PlainRead5MBLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Open, 5MB_lines, "5MB_lines", "read/5MB_line")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Open, 5MB_line, "5MB_line", "open/5MB_lines")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Open, 20MB_lines, "20MB_lines", "")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_Open, 20MB_line, "20MB_line", "open/20MB_lines")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
