/*
 * Checks line-end normalisation on small strings in memory and on files, where the output arrives
 * through a callback and is collected. The expected results set the rule: CR LF, lone CR and lone
 * LF each become one LF, and a single final line end is dropped. The file tests add a piece
 * boundary and paths that must be refused.
 */
#include "Errors.h"
#include "LineReader.h"

#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>

using torvane::normaliseLineEnds;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string joined; // lines joined by LF
    // Tells empty input from a lone line end, as both join to an empty string: "" gives false,
    // "\n" gives true.
    bool hasLines;
};

// The explicit lengths in the NUL case keep the bytes after the NUL, where a plain literal would
// stop at "x".
const Case kCases[] = {
    {"empty", "", "", false},
    {"one line end", "\n", "", true},
    {"no final line end", "a\nb", "a\nb", true},
    {"final LF dropped", "a\nb\n", "a\nb", true},
    {"two final line ends", "a\n\n", "a\n", true},
    {"CR LF", "a\r\nb\r\n", "a\nb", true},
    {"lone CR", "a\rb\r", "a\nb", true},
    {"CR CR LF is two ends", "a\r\r\nb", "a\n\nb", true},
    {"LF CR is two ends", "a\n\rb", "a\n\nb", true},
    {"mixed", "a\rb\r\nc\nd", "a\nb\nc\nd", true},
    {"NUL and invalid UTF-8 kept", std::string("x\0y\xff\xfe\n", 6), std::string("x\0y\xff\xfe", 5),
     true},
    {"byte-order mark kept", "\xef\xbb\xbf<?php\n", "\xef\xbb\xbf<?php", true},
};

std::string readAll(const std::string& path) {
    std::string out;
    torvane::readNormalisedLines(
        path, [](std::size_t) {}, [&](const char* p, std::size_t n) { out.append(p, n); });
    return out;
}

} // namespace

TEST(LineReader, NormalisesLineEnds) {
    for (const Case& c : kCases) {
        // Starts as the opposite of the expected value, so a call that never writes it fails the
        // check.
        bool hasLines = !c.hasLines;
        EXPECT_EQ(normaliseLineEnds(c.input, &hasLines), c.joined) << c.name;
        EXPECT_EQ(hasLines, c.hasLines) << c.name;
    }
}

TEST(LineReader, LineEndsSplitAcrossPieces) {
    // A CR LF cut by a piece boundary is still one line end, and a file ending in LF
    // right at a boundary still loses only that one LF.
    QTemporaryDir dir;
    const std::size_t piece = torvane::kReadPieceSize;
    struct Split {
        const char* name;
        std::string tail; // placed so that its first byte is the last of the first piece
        std::string expectedTail;
    } splits[] = {
        {"CR | LF", "\r\nz", "\nz"},
        {"CR | CR", "\r\rz", "\n\nz"},
        {"LF | end", "\n", ""},
        {"CR | LF end", "\r\n", ""},
    };
    for (const Split& s : splits) {
        std::string body(piece - 1, 'a');
        std::string path = dir.filePath("split").toStdString();
        // The temporary stream is destroyed when this statement ends, which flushes and closes the
        // file before readAll opens it.
        std::ofstream(path, std::ios::binary) << body << s.tail;
        EXPECT_EQ(readAll(path), body + s.expectedTail) << s.name;
    }
}

TEST(LineReader, MissingFileAndFolderCannotBeOpened) {
    QTemporaryDir dir;
    for (std::string path : {dir.filePath("missing.php").toStdString(), dir.path().toStdString()}) {
        // Set only by the size callback, so false afterwards shows the error came before any size
        // was reported.
        bool opened = false;
        try {
            torvane::readNormalisedLines(
                path, [&](std::size_t) { opened = true; }, [](const char*, std::size_t) {});
            ADD_FAILURE() << "no error for " << path;
        } catch (const torvane::EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to open file \"" + path + "\"");
        }
        EXPECT_FALSE(opened) << path;
    }
}
