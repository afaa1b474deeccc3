#include "files/DocumentSize.h"

#include <algorithm>
#include <sstream>

#include <gtest/gtest.h>
#include <string>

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

// The shape of `text` counted in pieces of `piece` bytes.
std::string counted(const std::string& text, std::size_t piece) {
    torvane::ShapeCounter counter;
    for (std::size_t at = 0; at < text.size(); at += piece)
        counter.add(text.data() + at, std::min(piece, text.size() - at));
    std::ostringstream out;
    out << counter.shape();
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

// Counted over the reader's text (lines end at LF; the file's last line end is gone), in
// pieces that may cut a line anywhere.
TEST(DocumentSizeTest, CountsLinesHoweverTheTextIsCut) {
    struct {
        std::string text;
        const char* shape;
    } cases[] = {
        {"", "{0 bytes, 1 lines, longest 0}"},
        {"abc", "{3 bytes, 1 lines, longest 3}"},
        {"a\nbcd", "{5 bytes, 2 lines, longest 3}"},
        {"abcd\n\nx", "{7 bytes, 3 lines, longest 4}"},
        {"\n\n", "{2 bytes, 3 lines, longest 0}"},
        {std::string(5000, 'x') + "\nyy\n" + std::string(4000, 'z'),
         "{9004 bytes, 3 lines, longest 5000}"},
    };
    for (const auto& c : cases)
        for (std::size_t piece : {1, 2, 3, 7, 4096, 100000})
            EXPECT_EQ(counted(c.text, piece), c.shape) << c.text.substr(0, 20) << " by " << piece;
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
