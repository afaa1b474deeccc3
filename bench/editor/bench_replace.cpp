// Replace all of a frequent word ("function") in the real PHP corpus (about 16 MB), beside
// GNU sed doing the same replacement on the same bytes in the same run. Half the corpus and
// all of it show how the time grows with the number of matches.
//
//   BM_Sed/<half|all>/<case>         sed 's/function/method/g' (case 0: with the I flag)
//   BM_ReplaceAll/<half|all>/<case>  the editor's Replace all on the loaded document
// Argument <case>: 1 case-sensitive, 0 not (the dialog's default).
// Counters: `matches`; on BM_ReplaceAll `x_sed`, its time over sed's for the same input.

#include "editing/FindReplace.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QApplication>

#include "CorpusFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const kWord = "function";
const char* const kReplacement = "method";

const std::string& corpus() {
    return corpusText();
}

// The first half of the corpus (cut at a line end) or all of it.
std::string input(bool all) {
    const std::string& text = corpus();
    if (all)
        return text;
    return text.substr(0, text.find('\n', text.size() / 2) + 1);
}

// Input files for sed, written once per size.
std::string inputFile(bool all) {
    static std::map<bool, std::string> files;
    auto& path = files[all];
    if (path.empty()) {
        path =
            (fs::temp_directory_path() / (all ? "torvane-bench-all.php" : "torvane-bench-half.php"))
                .string();
        std::ofstream(path, std::ios::binary) << input(all);
    }
    return path;
}

std::map<std::pair<bool, bool>, double> sedSeconds; // (all, matchCase) -> seconds

// sed's output for the input, kept for comparing the editor's result with.
std::string sedOutput(bool all) {
    std::ifstream in(inputFile(all) + ".out", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string label(bool all, bool matchCase) {
    return std::string(all ? "all" : "half") + (matchCase ? "/case-sensitive" : "/ignoring case");
}

void BM_Sed(benchmark::State& state) {
    const bool all = state.range(0) != 0;
    const bool matchCase = state.range(1) != 0;
    const std::string in = inputFile(all);
    const std::string out = in + ".out";
    const std::string command = std::string("sed 's/") + kWord + "/" + kReplacement + "/g" +
                                (matchCase ? "" : "I") + "' '" + in + "' > '" + out + "'";
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("sed failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    sedSeconds[{all, matchCase}] = total / static_cast<double>(state.iterations());
    state.SetLabel(label(all, matchCase));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input(all).size()));
}

void BM_ReplaceAll(benchmark::State& state) {
    const bool all = state.range(0) != 0;
    const bool matchCase = state.range(1) != 0;
    const std::string text = input(all);
    const std::string path = inputFile(all);
    TSynPHPSyn highlighter;
    TSynEdit edit;
    edit.SetHighlighter(&highlighter);
    edit.resize(800, 600);
    edit.show();
    findreplace::Query query;
    query.findText = kWord;
    query.replaceText = kReplacement;
    query.matchCase = matchCase;
    double total = 0;
    int matches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        edit.Lines().LoadFromFile(path);
        int searchOffset = 0;
        bool foundMatch = false;
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        matches = findreplace::replaceAll(edit, {searchOffset, foundMatch}, query).replacements;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The same replacement as sed's, byte for byte, once saved as the editor saves.
    edit.Lines().SaveToFile(path + ".editor");
    std::ifstream saved(path + ".editor", std::ios::binary);
    const std::string result{std::istreambuf_iterator<char>(saved),
                             std::istreambuf_iterator<char>()};
    fs::remove(path + ".editor");
    if (result != sedOutput(all))
        state.SkipWithError("the editor's result differs from sed's");
    const double seconds = total / static_cast<double>(state.iterations());
    const double sed = sedSeconds[{all, matchCase}];
    state.SetLabel(label(all, matchCase));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["matches"] = matches;
    state.counters["x_sed"] = sed > 0 ? seconds / sed : 0;
    std::cerr << "Replace all, " << label(all, matchCase) << ": " << matches << " matches, "
              << seconds * 1e3 << " ms, sed " << sed * 1e3 << " ms, ratio "
              << (sed > 0 ? seconds / sed : 0) << "\n";
}

// The input files go when the program ends.
struct RemoveInputs {
    ~RemoveInputs() {
        for (bool all : {false, true}) {
            fs::remove(inputFile(all) + ".out");
            fs::remove(inputFile(all));
        }
    }
} removeInputs;

// sed first, so that each Replace all can be set beside it.
BENCHMARK(BM_Sed)->ArgsProduct({{0, 1}, {1, 0}})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReplaceAll)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
