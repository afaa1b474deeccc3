#pragma once
// Big documents built from the real PHP corpus (CorpusFolder.h), once, in the build folder:
//
//   bigFile(N)       the corpus's files concatenated until the result reaches N MB (100 if
//                    not given)
//   longLineFile(N)  N MB (5 if not given) of the corpus on one line, the way minified PHP
//                    looks: each line's leading blanks dropped, lines joined by a blank;
//                    lines holding a `//` or `#` comment are left out, so that the rest of
//                    the line stays code
//   shortLinesFile(N) the same bytes in lines of about 80: the first blank after every 80
//                    bytes of the long line is a line end instead

#include "CorpusFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

inline std::string bigFile(std::uintmax_t megabytes = 100) {
    namespace fs = std::filesystem;
    const std::uintmax_t size = megabytes << 20;
    return builtFile("big-" + std::to_string(megabytes) + "MB.php", size,
                     [size](std::ofstream& out, const std::vector<fs::path>& files) {
                         std::uintmax_t written = 0;
                         while (written < size) {
                             for (const fs::path& file : files) {
                                 std::ifstream in(file, std::ios::binary);
                                 out << in.rdbuf();
                                 written += fs::file_size(file);
                                 if (written >= size)
                                     break;
                             }
                         }
                     });
}

inline std::string longLineFile(std::size_t megabytes = 5) {
    namespace fs = std::filesystem;
    const std::size_t size = megabytes << 20;
    return builtFile("line-" + std::to_string(megabytes) + "MB.php", size,
                     [size](std::ofstream& out, const std::vector<fs::path>& files) {
                         std::string line;
                         line.reserve(size + 4096);
                         while (line.size() < size) {
                             for (const fs::path& file : files) {
                                 std::ifstream in(file, std::ios::binary);
                                 std::string text;
                                 while (std::getline(in, text) && line.size() < size) {
                                     if (!text.empty() && text.back() == '\r')
                                         text.pop_back();
                                     std::size_t first = text.find_first_not_of(" \t");
                                     if (first == std::string::npos ||
                                         text.find("//") != std::string::npos ||
                                         text.find('#') != std::string::npos)
                                         continue;
                                     line += text.substr(first);
                                     line += ' ';
                                 }
                                 if (line.size() >= size)
                                     break;
                             }
                         }
                         out << line << '\n';
                     });
}

inline std::string shortLinesFile(std::size_t megabytes = 5) {
    namespace fs = std::filesystem;
    const std::string source = longLineFile(megabytes);
    return builtFile("lines-" + std::to_string(megabytes) + "MB.php", fs::file_size(source),
                     [&source](std::ofstream& out, const std::vector<fs::path>&) {
                         std::ifstream in(source, std::ios::binary);
                         std::string text{std::istreambuf_iterator<char>(in), {}};
                         std::size_t lineStart = 0;
                         for (std::size_t i = 0; i + 1 < text.size(); ++i)
                             if (text[i] == ' ' && i - lineStart >= 80) {
                                 text[i] = '\n';
                                 lineStart = i + 1;
                             }
                         out << text;
                     });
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
