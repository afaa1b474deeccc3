// Find in a 100 MB PHP document (BigFiles.h) beside `grep -c -i -F` over the same file in
// the same run. The editor searches its buffer where it lies, on both sides of its gap
// (an edit in the middle of the text puts the gap there first).
//
//   BM_Grep/<case>        grep -c -F (case 0: with -i) for a word the file does not hold
//   BM_Find/<hit>/<case>  the find step from the top: <hit> 0 finds nothing, 1 finds the
//                         word once, at the very end of the text
// Argument <case>: 1 case-sensitive, 0 not (the dialog's default).
// Counters: `x_grep`, the find step's time over grep's for the same case.

#include "editing/FindReplace.h"
#include "editor/TSynEdit.h"

#include <QApplication>

#include "BigFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

const char* const kWord = "Torvane_Needle_Absent";

std::map<bool, double> grepSeconds; // matchCase -> seconds

double secondsOf(const auto& step) {
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Grep(benchmark::State& state) {
    const bool matchCase = state.range(0) != 0;
    const std::string command = std::string("grep -c -F ") + (matchCase ? "" : "-i ") + "'" +
                                kWord + "' '" + bigFile() + "' > /dev/null";
    double total = 0;
    for (auto _ : state)
        total += secondsOf([&] {
            // grep's status is 1 when it finds nothing, as it should here.
            if (std::system(command.c_str()) == -1)
                state.SkipWithError("grep did not run");
        });
    grepSeconds[matchCase] = total / static_cast<double>(state.iterations());
    state.SetLabel(matchCase ? "case-sensitive" : "ignoring case");
}

// One editor holding the big file, the word at its end when `hit`, the gap in the middle.
// Never destroyed: widgets must not outlive main's application object.
TSynEdit& editor(bool hit) {
    static auto* editors = new std::map<bool, std::unique_ptr<TSynEdit>>;
    auto& edit = (*editors)[hit];
    if (!edit) {
        edit = std::make_unique<TSynEdit>();
        edit->Lines().LoadFromFile(bigFile());
        if (hit) {
            edit->SetSelStart(static_cast<int>(edit->bufferLength()) + 1);
            edit->SetSelText(kWord);
        }
        edit->SetSelStart(static_cast<int>(edit->bufferLength() / 2));
        edit->SetSelText(" ");
        edit->SetSelStart(1);
    }
    return *edit;
}

void BM_Find(benchmark::State& state) {
    const bool hit = state.range(0) != 0;
    const bool matchCase = state.range(1) != 0;
    TSynEdit& edit = editor(hit);
    findreplace::Query query;
    query.findText = kWord;
    query.matchCase = matchCase;
    double total = 0;
    bool found = false;
    for (auto _ : state) {
        int searchOffset = 0;
        bool foundMatch = false;
        edit.SetSelStart(1);
        total += secondsOf([&] {
            found = findreplace::findStep(edit, {searchOffset, foundMatch}, query);
        });
    }
    if (found != hit)
        state.SkipWithError("the find step's answer is wrong");
    const double seconds = total / static_cast<double>(state.iterations());
    const double grep = grepSeconds[matchCase];
    state.SetLabel(std::string(hit ? "hit at the end" : "no hit") +
                   (matchCase ? ", case-sensitive" : ", ignoring case"));
    state.counters["x_grep"] = grep > 0 ? seconds / grep : 0;
    std::cerr << "Find, " << (hit ? "hit at the end" : "no hit")
              << (matchCase ? ", case-sensitive: " : ", ignoring case: ") << seconds * 1e3
              << " ms, grep " << grep * 1e3 << " ms, ratio " << (grep > 0 ? seconds / grep : 0)
              << "\n";
}

// grep first, so that each find can be set beside it.
BENCHMARK(BM_Grep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Find)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
