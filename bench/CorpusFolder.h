#pragma once
// Where the benchmarks find their real PHP corpus: $TORVANE_CORPUS, or the folder that
// scripts/corpus.sh fetches Debian's wordpress package into. Empty when neither works.
// Needs TORVANE_CORPUS_SCRIPT and TORVANE_CORPUS_ROOT defined by the build.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <iostream>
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
