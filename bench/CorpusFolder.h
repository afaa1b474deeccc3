#pragma once
// Where the benchmarks find their real PHP corpus: $TORVANE_CORPUS, or the folder that
// scripts/corpus.sh fetches Debian's wordpress package into. Empty when neither works.
// Needs TORVANE_CORPUS_SCRIPT and TORVANE_CORPUS_ROOT defined by the build.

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

inline std::string corpusFolder() {
    if (const char* env = std::getenv("TORVANE_CORPUS"); env && *env)
        return env;
    const std::string command =
        std::string("'") + TORVANE_CORPUS_SCRIPT + "' '" + TORVANE_CORPUS_ROOT + "'";
    std::string folder;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk;
        while (fgets(chunk.data(), static_cast<int>(chunk.size()), pipe))
            folder += chunk.data();
        if (pclose(pipe) != 0)
            folder.clear();
    }
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
        folder.pop_back();
    return folder;
}

// The corpus's .php files in name order; ends the run when there is no corpus.
inline std::vector<std::filesystem::path> corpusFiles() {
    namespace fs = std::filesystem;
    const std::string folder = corpusFolder();
    if (folder.empty() || !fs::is_directory(folder)) {
        std::cerr << "no PHP corpus (set TORVANE_CORPUS or allow scripts/corpus.sh)\n";
        std::exit(1);
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".php")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every .php file of the corpus, in name order, CR LF and CR turned into LF, each file
// ending in a line end. Read once.
inline const std::string& corpusText() {
    static const std::string text = [] {
        std::string text;
        for (const std::filesystem::path& p : corpusFiles()) {
            std::ifstream in(p, std::ios::binary);
            const std::string file{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
            for (std::size_t i = 0; i < file.size(); ++i) {
                if (file[i] != '\r')
                    text += file[i];
                else if (i + 1 == file.size() || file[i + 1] != '\n')
                    text += '\n';
            }
            if (!text.empty() && text.back() != '\n')
                text += '\n';
        }
        return text;
    }();
    return text;
}
