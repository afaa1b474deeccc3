#pragma once
// Where the benchmarks find their real PHP corpus: $TORVANE_CORPUS, or the folder that
// scripts/corpus.sh fetches Debian's wordpress package into. Empty when neither works.
// Needs TORVANE_CORPUS_SCRIPT and TORVANE_CORPUS_ROOT defined by the build.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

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
