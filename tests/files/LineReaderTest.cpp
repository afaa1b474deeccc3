#include "files/LineReader.h"
#include "ChildProcess.h"
#include "files/Errors.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using torvane::normaliseLineEnds;

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string joined; // lines joined by LF
    bool hasLines;
};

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
        std::ofstream(path, std::ios::binary) << body << s.tail;
        EXPECT_EQ(readAll(path), body + s.expectedTail) << s.name;
    }
}

// What each file that is no document gives. Each case runs in a child with a time limit:
// opening a FIFO used to wait for a writer forever, /dev/zero to read until memory ran out.
TEST(LineReader, FilesThatAreNoDocumentAreRefusedBeforeTheTextIsTouched) {
    QTemporaryDir dir;
    std::string fifo = dir.filePath("fifo").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string socketPath = dir.filePath("socket").toStdString();
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Unopenable {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.filePath("missing.php").toStdString(), "No such file or directory"},
        {dir.path().toStdString(), "Is a directory"},
        {fifo, "Not a regular file"},
        {socketPath, "No such device or address"},
        {"/dev/zero", "Not a regular file"},
        {"/dev/null", "Not a regular file"},
    };
    for (const Unopenable& c : cases) {
        std::string outcome = inChild(
            [&] {
                bool touched = false;
                try {
                    torvane::readNormalisedLines(
                        c.path, [&](std::size_t) { touched = true; },
                        [](const char*, std::size_t) {});
                } catch (const torvane::EFOpenError& e) {
                    return std::string(e.what()) + (touched ? " (after touching the text)" : "");
                }
                return std::string("opened");
            },
            10);
        EXPECT_EQ(outcome, "Unable to open file \"" + c.path + "\": " + c.reason);
    }
    ::close(sock);
}

TEST(LineReader, ProcFilesOfSizeZeroAreRead) {
    std::string text;
    torvane::readNormalisedLines(
        "/proc/self/status", [](std::size_t) {},
        [&](const char* p, std::size_t n) { text.append(p, n); });
    EXPECT_NE(text.find("Name:"), std::string::npos) << text;
}

TEST(LineReader, ReadFailureNamesItsReason) {
    // Reading a process's own memory file from offset 0 fails after it opened, for root too.
    try {
        torvane::readNormalisedLines(
            "/proc/self/mem", [](std::size_t) {}, [](const char*, std::size_t) {});
        ADD_FAILURE() << "no error";
    } catch (const torvane::EReadError& e) {
        EXPECT_EQ(std::string(e.what()), "Stream read error: Input/output error");
    }
}

// Another program appends to the file while it is read (a log being written): what is read
// stops at the size checked at the open, so the text never passes the memory estimate or
// the limit it was checked against (the control asserts past 2^31 bytes).
TEST(LineReader, AFileThatGrowsWhileReadIsReadAsFarAsChecked) {
    const std::size_t piece = torvane::kReadPieceSize;
    const struct {
        const char* name;
        std::size_t size;       // at the open
        std::uint64_t maxBytes; // the limit checked against
        std::size_t appended;   // by the other program, during the first piece
    } cases[] = {
        {"grows by a piece", 3 * piece + 10, torvane::kMaxDocumentBytes, piece},
        {"grows past the limit, at the limit when opened", 2 * piece, 2 * piece, 3 * piece},
        {"grows within its last piece", piece / 2, torvane::kMaxDocumentBytes, 100},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::string path = dir.filePath("growing.log").toStdString();
        std::string original;
        for (std::size_t i = 0; original.size() < c.size; ++i)
            original += "line " + std::to_string(i) + "\n";
        original.resize(c.size);
        std::ofstream(path, std::ios::binary) << original;
        std::size_t announced = 0;
        std::string text;
        bool appended = false;
        torvane::LineReadResult result = torvane::readNormalisedLines(
            path, [&](std::size_t size) { announced = size; },
            [&](const char* p, std::size_t n) {
                text.append(p, n);
                if (!appended) {
                    std::ofstream(path, std::ios::binary | std::ios::app)
                        << std::string(c.appended, 'z');
                    appended = true;
                }
            },
            c.maxBytes);
        EXPECT_EQ(announced, c.size) << c.name;
        EXPECT_EQ(result.fileSize, c.size) << c.name;
        const std::string expected = normaliseLineEnds(original);
        EXPECT_TRUE(text == expected)
            << c.name << ": " << text.size() << " bytes, not " << expected.size();
        EXPECT_EQ(result.identity->size, static_cast<std::int64_t>(c.size))
            << c.name << ": the next Save sees the file changed";
    }
}

// A file that tells no size (/proc) is read to its end, but not past the limit.
TEST(LineReader, AFileOfNoSizeIsNotReadPastTheLimit) {
    try {
        torvane::readNormalisedLines(
            "/proc/self/maps", [](std::size_t) {}, [](const char*, std::size_t) {}, 64);
        ADD_FAILURE() << "read past the limit";
    } catch (const torvane::EReadError& e) {
        EXPECT_EQ(std::string(e.what()), "Stream read error: File too large");
    }
}

// The limit a test gives is the one the open checks and names.
TEST(LineReader, TheLimitGivenIsTheOneNamed) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("big.php").toStdString();
    std::ofstream(path, std::ios::binary) << std::string(1500, 'x');
    EXPECT_THROW(
        {
            try {
                torvane::readNormalisedLines(
                    path, [](std::size_t) { ADD_FAILURE() << "the text was touched"; },
                    [](const char*, std::size_t) {}, 1000);
            } catch (const torvane::EFOpenError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Unable to open file \"" + path +
                              "\": The file is 1.5 kB; the editor holds files of up to 1 kB "
                              "(1000 bytes)");
                throw;
            }
        },
        torvane::EFOpenError);
}
