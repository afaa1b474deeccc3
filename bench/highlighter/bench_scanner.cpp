// Scanner throughput over a real PHP corpus (Debian's wordpress package, about 16 MB).
// The corpus folder comes from TORVANE_CORPUS, or is fetched by scripts/corpus.sh into the
// build folder. All files are concatenated and split into lines; each line sits in one shared
// buffer followed by its zero byte, as the editor hands lines to the highlighter.
//
//   BM_Scanner       drives TSynPHPSyn over every line as the editor's painter does
//   BM_Skim          only the state at every line's end (SkimLine), as it is found far
//                    ahead of what is shown
//   BM_ByteBaseline  one state carried through every byte by a table lookup: the cost floor of
//                    any scanner that looks at each byte once
#include "PhpTokenDump.h"
#include "highlighter/SynHighlighterPHP.h"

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
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Corpus {
    std::string text;       // all files, concatenated
    std::string lineBuffer; // every line followed by a zero byte
    std::vector<std::int32_t> starts, lengths;
};

const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus c;
        const std::vector<fs::path> files = corpusFiles();
        for (const fs::path& p : files) {
            std::ifstream in(p, std::ios::binary);
            c.text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!c.text.empty() && c.text.back() != '\n')
                c.text += '\n';
        }
        c.lineBuffer.reserve(c.text.size() + 1);
        for (std::string_view line : phpdump::splitLines(c.text)) {
            c.starts.push_back(static_cast<std::int32_t>(c.lineBuffer.size()));
            c.lengths.push_back(static_cast<std::int32_t>(line.size()));
            c.lineBuffer.append(line);
            c.lineBuffer += '\0';
        }
        std::cerr << files.size() << " files, " << c.starts.size() << " lines, " << c.text.size()
                  << " bytes\n";
        return c;
    }();
    return c;
}

void BM_Scanner(benchmark::State& state) {
    const Corpus& c = corpus();
    TSynPHPSyn hl;
    std::int64_t tokens = 0;
    for (auto _ : state) {
        std::intptr_t lineState = 0;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            hl.SetLineState(lineState);
            hl.StartLine(c.lineBuffer.data() + c.starts[i], c.lengths[i],
                         static_cast<std::int32_t>(i));
            while (!hl.AtLineEnd()) {
                const char* text;
                std::int32_t length;
                hl.TokenSpan(text, length);
                benchmark::DoNotOptimize(text);
                benchmark::DoNotOptimize(length);
                benchmark::DoNotOptimize(hl.TokenKind());
                ++tokens;
                hl.NextToken();
            }
            lineState = hl.LineState();
        }
        benchmark::DoNotOptimize(lineState);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.text.size()));
    state.counters["tokens"] =
        benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scanner)->Unit(benchmark::kMillisecond);

void BM_Skim(benchmark::State& state) {
    const Corpus& c = corpus();
    TSynPHPSyn hl;
    for (auto _ : state) {
        PhpScanState lineState = PhpScanState::Normal;
        for (std::size_t i = 0; i < c.starts.size(); ++i)
            lineState = hl.SkimLine(c.lineBuffer.data() + c.starts[i], c.lengths[i], lineState);
        benchmark::DoNotOptimize(lineState);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.text.size()));
}
BENCHMARK(BM_Skim)->Unit(benchmark::kMillisecond);

void BM_ByteBaseline(benchmark::State& state) {
    const Corpus& c = corpus();
    // Four states (code, single-, double-quoted, escape) and a transition per byte.
    static const std::array<std::uint8_t, 4 * 256> next = [] {
        std::array<std::uint8_t, 4 * 256> t{};
        for (int b = 0; b < 256; ++b) {
            t[0 * 256 + b] = b == '\'' ? 1 : b == '"' ? 2 : 0;
            t[1 * 256 + b] = b == '\'' ? 0 : b == '\\' ? 3 : 1;
            t[2 * 256 + b] = b == '"' ? 0 : b == '\\' ? 3 : 2;
            t[3 * 256 + b] = 2;
        }
        return t;
    }();
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.text.data());
    const std::size_t size = c.text.size();
    for (auto _ : state) {
        unsigned s = 0;
        for (std::size_t i = 0; i < size; ++i)
            s = next[s * 256 + bytes[i]];
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ByteBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
