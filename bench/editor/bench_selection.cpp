// Selecting and commenting in big documents on a real X display, where every change of a
// selection claims the X11 primary selection (the offscreen platform has none, so it
// would hide that cost). The program runs itself again under xvfb-run, on a display of its
// own.
// Times are CPU seconds of the whole process (getrusage) from the keys until the editor
// is idle again; each case reports its median (`median_ms`), its worst (`max_ms`), its
// first iteration (`first_ms`) and the median over its baseline's (`x_baseline`).
//
//   BM_SelectAll/100MB         Ctrl+A from the start of the 100 MB document, just loaded;
//                              the first iteration styles the whole text (the caret ends
//                              at the end, which is brought into view): counters
//                              `styled_before_MB`, `styled_after_MB`
//   BM_SelectionChange/line    Shift+Down or Shift+Up (by turns) with one line of the
//                              100 MB document selected
//   BM_SelectionChange/100MB   the same with all of it selected (baseline: line)
//   BM_PasteSelection/100MB    another program's paste of that selection, as Qt hands it
//                              over: the bytes of text/plain (counter `bytes`)
//   BM_ToggleComments/<size>   Ctrl+A, then Comment/Uncomment over the first <size> bytes
//                              of the corpus (0.1, 1 and 10 MB); Undo between iterations
//                              (baseline: the size before; linear work gives x_baseline
//                              about 10)

#include "editing/CommentToggle.h"
#include "editor/EditorConfig.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include "BigFiles.h"
#include "CpuAndIdle.h"
#include "ShownEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// The first `size` bytes of the corpus, cut after a line end, as a file.
std::string corpusPart(std::size_t size) {
    const std::string& text = corpusText();
    const std::string path = TORVANE_CORPUS_ROOT "/part-" + std::to_string(size) + ".php";
    if (!std::filesystem::exists(path)) {
        std::ofstream(path, std::ios::binary) << text.substr(0, text.find('\n', size) + 1);
    }
    return path;
}

// The 100 MB document, loaded on first use, kept until the benchmarks end.
std::unique_ptr<ShownEditor> big;

ShownEditor& bigWindow() {
    std::unique_ptr<ShownEditor>& w = big;
    if (!w) {
        w = std::make_unique<ShownEditor>();
        w->edit.Lines().LoadFromFile(bigFile());
        settle();
    }
    return *w;
}

void key(TSynEdit& edit, Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(&edit, k, modifiers);
    settle();
}

bool ownsSelection() {
    return QApplication::clipboard()->ownsSelection();
}

void BM_SelectionChange(benchmark::State& state, bool all) {
    TSynEdit& edit = bigWindow().edit;
    if (all) {
        key(edit, Qt::Key_A, Qt::ControlModifier);
    } else {
        edit.SendScintilla(Sci::SCI_GOTOLINE, 1000UL);
        key(edit, Qt::Key_Down, Qt::ShiftModifier);
    }
    if (!ownsSelection())
        state.SkipWithError("the selection was not claimed");
    bool up = true;
    measureCpu(
        state, all ? "change/100MB" : "change/line", all ? "change/line" : "", [] {},
        [&] {
            key(edit, up ? Qt::Key_Up : Qt::Key_Down, Qt::ShiftModifier);
            up = !up;
        });
}

void BM_SelectAll(benchmark::State& state) {
    TSynEdit& edit = bigWindow().edit;
    // How much of the text was styled before the first Ctrl+A, and after it (MB).
    const double styledBefore = static_cast<double>(edit.SendScintilla(Sci::SCI_GETENDSTYLED));
    measureCpu(
        state, "select_all/100MB", "", [&] { edit.SendScintilla(Sci::SCI_DOCUMENTSTART); },
        [&] { key(edit, Qt::Key_A, Qt::ControlModifier); });
    state.counters["styled_before_MB"] = styledBefore / 1e6;
    state.counters["styled_after_MB"] =
        static_cast<double>(edit.SendScintilla(Sci::SCI_GETENDSTYLED)) / 1e6;
}

void BM_PasteSelection(benchmark::State& state) {
    TSynEdit& edit = bigWindow().edit;
    key(edit, Qt::Key_A, Qt::ControlModifier);
    qsizetype size = 0;
    measureCpu(
        state, "paste/100MB", "", [] {},
        [&] {
            const QMimeData* data = QApplication::clipboard()->mimeData(QClipboard::Selection);
            size = data ? data->data("text/plain").size() : 0;
        });
    state.counters["bytes"] = static_cast<double>(size);
    if (size != edit.bufferLength())
        state.SkipWithError("the selection's bytes were not all there");
}

void BM_ToggleComments(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    ShownEditor w;
    w.edit.Lines().LoadFromFile(corpusPart(size));
    settle();
    key(w.edit, Qt::Key_A, Qt::ControlModifier);
    const std::string name = "comments/" + std::to_string(size);
    static std::string previous;
    const std::string before = w.edit.byteRange(0, w.edit.bufferLength());
    measureCpu(
        state, name, previous,
        [&] {
            w.edit.Undo();
            key(w.edit, Qt::Key_A, Qt::ControlModifier);
        },
        [&] {
            comments::toggleLineComments(w.edit);
            settle();
        });
    w.edit.Undo();
    if (w.edit.byteRange(0, w.edit.bufferLength()) != before)
        state.SkipWithError("Undo did not give the text back");
    state.counters["lines"] = static_cast<double>(w.edit.SendScintilla(Sci::SCI_GETLINECOUNT));
    previous = name;
}

BENCHMARK(BM_SelectAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_SelectionChange, line, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK_CAPTURE(BM_SelectionChange, 100MB, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_PasteSelection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ToggleComments)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The primary selection needs an X server (the offscreen platform has none): a private
    // one, so that the benchmarks neither show windows on the user's screen nor take the
    // user's primary selection.
    if (!std::getenv("TORVANE_BENCH_XVFB")) {
        setenv("TORVANE_BENCH_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1280x1024x24")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        perror("xvfb-run");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    big.reset(); // widgets go before the application object
    return 0;
}
