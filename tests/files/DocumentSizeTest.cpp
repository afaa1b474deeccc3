#include "files/DocumentSize.h"

#include <QTemporaryFile>

#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using torvane::fitsInMemory;
using torvane::memoryNeeded;
using torvane::mostMemoryNeeded;
using torvane::TextShape;

namespace torvane {
std::ostream& operator<<(std::ostream& out, const TextShape& s) {
    return out << "{" << s.bytes << " bytes, " << s.lines << " lines, longest " << s.longestLine
               << "}";
}
} // namespace torvane

namespace {

constexpr std::uint64_t kMB = 1000 * 1000;
constexpr std::uint64_t kGB = 1000 * kMB;

// Whether documents of each shape may be opened with so much memory free.
struct FitCase {
    const char* name;
    TextShape shape;
    std::uint64_t available;
    bool fits;
};

const FitCase kFitCases[] = {
    {"small file, little memory", {10'000, 300, 120}, 200 * kMB, true},
    {"typical 100 MB of PHP", {100 * kMB, 2'100'000, 200}, 2 * kGB, true},
    // Seen: under a 1.4 GB address-space limit this loaded, and the first key crashed.
    {"403 MB in 8.4 million lines, 1 GB free", {403 * kMB, 8'400'000, 300}, 1 * kGB, false},
    // Seen: accepted, then it took 20.9 GB of a 24 GB machine.
    {"2040 MB of NUL in one line, 21 GB free", {2040 * kMB, 1, 2040 * kMB}, 21 * kGB, false},
    {"the same in 48-byte lines fits", {2040 * kMB, 2040 * kMB / 48, 47}, 21 * kGB, true},
    {"100 MB in one line, 1 GB free", {100 * kMB, 1, 100 * kMB}, 1 * kGB, false},
    {"100 MB in one line, 4 GB free", {100 * kMB, 1, 100 * kMB}, 4 * kGB, true},
    {"100 MB of empty lines, 1 GB free", {100 * kMB, 100 * kMB, 0}, 1 * kGB, false},
    {"nothing free", {1, 1, 1}, 0, false},
};

std::string measured(const std::string& bytes, std::uint64_t maxBytes = UINT64_MAX) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.flush();
    int fd = ::open(file.fileName().toLocal8Bit().constData(), O_RDONLY);
    TextShape shape = torvane::measureText(fd, maxBytes);
    ::close(fd);
    std::ostringstream out;
    out << shape;
    return out.str();
}

} // namespace

TEST(DocumentSizeTest, RefusesWhatWouldNotFitWithRoomToSpare) {
    for (const FitCase& c : kFitCases)
        EXPECT_EQ(fitsInMemory(memoryNeeded(c.shape), c.available), c.fits)
            << c.name << ": " << c.shape << " needs " << memoryNeeded(c.shape) << " of "
            << c.available;
    // A quarter of the free memory stays free, however well the document would fit in
    // the rest.
    struct {
        std::uint64_t needed;
        bool fits;
    } margins[] = {{750 * kMB, true}, {751 * kMB, false}, {990 * kMB, false}, {1 * kGB, false}};
    for (const auto& m : margins)
        EXPECT_EQ(fitsInMemory(m.needed, 1 * kGB), m.fits) << m.needed << " of 1 GB free";
}

TEST(DocumentSizeTest, TheMostAFileCanNeedCoversEveryShape) {
    const std::uint64_t sizes[] = {0, 1, 1000, 100 * kMB, 2 * kGB};
    for (std::uint64_t size : sizes) {
        std::uint64_t most = mostMemoryNeeded(size);
        auto upTo = [size](std::uint64_t n) { return std::min(n, size); }; // no longer line
        for (TextShape shape :
             {TextShape{size, 1, size}, TextShape{size, size + 1, 0},
              TextShape{size, size / 2 + 1, upTo(1)}, TextShape{size, size / 80 + 1, upTo(79)}})
            EXPECT_LE(memoryNeeded(shape), most) << shape;
        EXPECT_GE(memoryNeeded({size, 1, 0}), 2 * size) << "text and styles at least";
    }
}

TEST(DocumentSizeTest, MeasuresLinesAsTheReaderSplitsThem) {
    const std::size_t piece = 1 << 20; // the measure reads a piece at a time
    struct {
        std::string bytes;
        const char* shape;
    } cases[] = {
        {"", "{0 bytes, 1 lines, longest 0}"},
        {"\n", "{1 bytes, 1 lines, longest 0}"},
        {"abc", "{3 bytes, 1 lines, longest 3}"},
        {"a\nbcd\n", "{6 bytes, 2 lines, longest 3}"},
        {"a\r\nbcd\r\n\r\n", "{7 bytes, 3 lines, longest 3}"},
        {"a\rbc\r\rd", "{7 bytes, 4 lines, longest 2}"},
        {std::string(piece - 1, 'x') + "\r\nyy", "{1048578 bytes, 2 lines, longest 1048575}"},
        {std::string(piece + 5, 'x') + "\nyy\n", "{1048585 bytes, 2 lines, longest 1048581}"},
        {std::string(piece, '\n'), "{1048576 bytes, 1048576 lines, longest 0}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measured(c.bytes), c.shape) << c.bytes.substr(0, 20);
}

TEST(DocumentSizeTest, SizesReadAsFileManagersShowThem) {
    struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},          {999, "999 bytes"},
                 {1000, "1 kB"},          {2'310'000'000, "2.31 GB"},
                 {2'000'000'000, "2 GB"}, {950'400'000, "950 MB"},
                 {12'345'678, "12.3 MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(torvane::readableSize(c.bytes), c.text);
}

// The reader loads no more than the size it checked; the measure covers just those bytes.
TEST(DocumentSizeTest, MeasuresNoMoreThanItIsGiven) {
    const std::size_t piece = 1 << 20;
    struct {
        std::string bytes;
        std::uint64_t maxBytes;
        const char* shape;
    } cases[] = {
        {"a\nbcd\n", 3, "{3 bytes, 2 lines, longest 1}"},
        {"a\nbcd\n", 0, "{0 bytes, 1 lines, longest 0}"},
        {std::string(piece + 5, 'x') + "\nyy\n", piece + 3,
         "{1048579 bytes, 1 lines, longest 1048579}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measured(c.bytes, c.maxBytes), c.shape) << c.maxBytes;
}
