#pragma once
// Big documents built from the real PHP corpus (CorpusFolder.h), once, in the build folder:
//
//   bigFile()      the corpus's files concatenated until the result reaches 100 MB
//   longLineFile() 5 MB of the corpus on one line, the way minified PHP looks: each line's
//                  leading blanks dropped, lines joined by a blank; lines holding a `//` or
//                  `#` comment are left out, so that the rest of the line stays code.

#include "CorpusFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

// The file `name` in the corpus build folder, made once by `write(out, files)` from the
// corpus's files and made again when it is smaller than `size` bytes.
template <typename Write>
std::string builtFile(const std::string& name, std::uintmax_t size, Write write) {
    namespace fs = std::filesystem;
    std::string target = TORVANE_CORPUS_ROOT "/" + name;
    if (fs::exists(target) && fs::file_size(target) >= size)
        return target;
    const std::vector<fs::path> files = corpusFiles();
    fs::create_directories(TORVANE_CORPUS_ROOT);
    std::ofstream out(target, std::ios::binary);
    write(out, files);
    return target;
}

inline std::string bigFile() {
    namespace fs = std::filesystem;
    constexpr std::uintmax_t kSize = 100u << 20;
    static const std::string path = builtFile(
        "big-100MB.php", kSize, [](std::ofstream& out, const std::vector<fs::path>& files) {
            std::uintmax_t written = 0;
            while (written < kSize) {
                for (const fs::path& file : files) {
                    std::ifstream in(file, std::ios::binary);
                    out << in.rdbuf();
                    written += fs::file_size(file);
                    if (written >= kSize)
                        break;
                }
            }
        });
    return path;
}

inline std::string longLineFile() {
    namespace fs = std::filesystem;
    constexpr std::size_t kSize = 5u << 20;
    static const std::string path = builtFile(
        "line-5MB.php", kSize, [](std::ofstream& out, const std::vector<fs::path>& files) {
            std::string line;
            while (line.size() < kSize) {
                for (const fs::path& file : files) {
                    std::ifstream in(file, std::ios::binary);
                    std::string text;
                    while (std::getline(in, text) && line.size() < kSize) {
                        if (!text.empty() && text.back() == '\r')
                            text.pop_back();
                        std::size_t first = text.find_first_not_of(" \t");
                        if (first == std::string::npos || text.find("//") != std::string::npos ||
                            text.find('#') != std::string::npos)
                            continue;
                        line += text.substr(first);
                        line += ' ';
                    }
                    if (line.size() >= kSize)
                        break;
                }
            }
            out << line << '\n';
        });
    return path;
}

// Reads the file into fresh memory, as a load gets it, in 1 MB pieces: the baseline the
// load benchmarks compare with. Returns the bytes.
inline std::string readFresh(const std::string& path) {
    std::size_t size = std::filesystem::file_size(path);
    std::string bytes(size, '\0');
    int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t at = 0;
    while (at < size) {
        ssize_t n = ::read(fd, bytes.data() + at, std::min<std::size_t>(1 << 20, size - at));
        if (n <= 0)
            break;
        at += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}
