// Styling a real PHP corpus (Debian's wordpress package, about 16 MB) in the editor, beside
// QScintilla's own HTML lexer, which lexes embedded PHP, styling the same text. The corpus
// folder comes from TORVANE_CORPUS, or is fetched by scripts/corpus.sh into the build folder.
// All files are concatenated with LF line ends, as the editor holds a loaded document.
//
//   BM_Scanner        the highlighter alone over every line, as the bridge drives it
//   BM_BridgeStyleAll the whole document styled through the editor by the bridge
//   BM_QsciLexerHTML  the whole document styled by QsciLexerHTML in a plain QsciScintilla
// The last two style a document that is already styled (/0) and a freshly loaded one (/1).
//
// At the end the two speed-ups over QsciLexerHTML are printed.
#include "editor/HighlighterBridge.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QApplication>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "CorpusFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Sci = QsciScintillaBase;

namespace {

// The corpus text; its size is told once.
const std::string& corpus() {
    static const std::string& text = []() -> const std::string& {
        const std::string& text = corpusText();
        std::cerr << corpusFiles().size() << " files, " << text.size() << " bytes\n";
        return text;
    }();
    return text;
}

void load(QsciScintillaBase& editor, const std::string& text) {
    editor.SendScintilla(Sci::SCI_CLEARALL);
    editor.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0ul);
    editor.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(corpus().size()));
}

void BM_Scanner(benchmark::State& state) {
    // Lines laid out as the bridge hands them over: each followed by a zero byte.
    std::string buffer = corpus();
    std::vector<std::pair<std::int32_t, std::int32_t>> lines; // start, length
    for (std::size_t from = 0; from < buffer.size();) {
        const std::size_t end = buffer.find('\n', from);
        lines.emplace_back(static_cast<std::int32_t>(from), static_cast<std::int32_t>(end - from));
        buffer[end] = '\0';
        from = end + 1;
    }
    TSynPHPSyn hl;
    for (auto _ : state) {
        std::intptr_t lineState = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            hl.SetLineState(lineState);
            hl.StartLine(buffer.data() + lines[i].first, lines[i].second,
                         static_cast<std::int32_t>(i));
            for (; !hl.AtLineEnd(); hl.NextToken()) {
                const char* text;
                std::int32_t length;
                hl.TokenSpan(text, length);
                benchmark::DoNotOptimize(text);
                benchmark::DoNotOptimize(length);
                benchmark::DoNotOptimize(hl.TokenKind());
            }
            lineState = hl.LineState();
        }
        benchmark::DoNotOptimize(lineState);
    }
    setBytes(state);
}
BENCHMARK(BM_Scanner)->Unit(benchmark::kMillisecond)->MinTime(3);

// Styles the whole document once per iteration. Argument 0: the document is already styled
// (its styles come out the same again); 1: a freshly loaded document, as after opening a file
// (loading is not timed).
void styleAll(benchmark::State& state, QsciScintillaBase& editor) {
    const bool fresh = state.range(0) != 0;
    load(editor, corpus());
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            load(editor, corpus());
            state.ResumeTiming();
        }
        editor.SendScintilla(Sci::SCI_COLOURISE, 0ul, -1l); // styles from the first line on
    }
    setBytes(state);
}

void BM_BridgeStyleAll(benchmark::State& state) {
    TSynPHPSyn hl;
    TSynEdit edit;
    edit.SetHighlighter(&hl);
    const HighlighterBridge& bridge = *edit.highlighterBridge();
    styleAll(state, edit);
    state.counters["lines/iter"] =
        static_cast<double>(bridge.linesScanned()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BridgeStyleAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_QsciLexerHTML(benchmark::State& state) {
    QsciScintilla editor;
    QsciLexerHTML lexer;
    editor.setLexer(&lexer);
    editor.SendScintilla(Sci::SCI_SETCODEPAGE, Sci::SC_CP_UTF8);
    if (editor.SendScintilla(Sci::SCI_GETLEXER) != Sci::SCLEX_HTML)
        state.SkipWithError("the HTML lexer is not active");
    styleAll(state, editor);
}
BENCHMARK(BM_QsciLexerHTML)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);

// Prints as usual and keeps each benchmark's bytes per second (the median of repetitions)
// for the speed-ups.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median speaks for them.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            if (auto it = run.counters.find("bytes_per_second"); it != run.counters.end())
                speed[run.run_name.function_name +
                      (run.run_name.args.empty() ? "" : "/" + run.run_name.args)] =
                    it->second.value;
        }
    }
    std::map<std::string, double> speed;
};

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each against the HTML lexer styling the same way (already styled, freshly loaded).
    for (const char* arg : {"/0", "/1"}) {
        const double html = reporter.speed[std::string("BM_QsciLexerHTML") + arg];
        if (html <= 0)
            continue;
        for (const std::string& name :
             {std::string("BM_Scanner"), std::string("BM_BridgeStyleAll") + arg})
            if (reporter.speed.count(name))
                std::printf("%s: %.1f MB/s, %.2f x BM_QsciLexerHTML%s (%.1f MB/s)\n", name.c_str(),
                            reporter.speed[name] / 1e6, reporter.speed[name] / html, arg,
                            html / 1e6);
    }
    benchmark::Shutdown();
}
