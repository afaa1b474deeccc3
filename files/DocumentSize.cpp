#include "files/DocumentSize.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace torvane {
namespace {

// Costs in bytes, measured by loading documents of each shape, going to their end and
// typing a key (see DEVELOPERS.md), with a margin. Per byte: the text with an eighth more
// room for edits, and its style once every line was styled (going to the end styles them
// all), with up to a third more room left from growing as styling went on.
constexpr std::uint64_t kPerByteTimesFour = 10; // 2.5 bytes
// Per line: line start, line state, change-bar marks, the control's line records
// (measured: 16 to 24 bytes).
constexpr std::uint64_t kPerLine = 32;
// Per byte of the longest line, laid out: characters, styles, x positions (doubles), and
// what measuring it takes (measured: about 13 bytes).
constexpr std::uint64_t kPerLaidOutByte = 16;
// The program itself, with a document of any size.
constexpr std::uint64_t kBase = 64ull << 20;

} // namespace

std::uint64_t memoryNeeded(const TextShape& shape) {
    return kBase + shape.bytes * kPerByteTimesFour / 4 + shape.lines * kPerLine +
           shape.longestLine * kPerLaidOutByte;
}

std::uint64_t mostMemoryNeeded(std::uint64_t size) {
    // One long line, or nothing but line ends.
    return std::max(memoryNeeded({size, 1, size}), memoryNeeded({size, size + 1, 0}));
}

bool fitsInMemory(std::uint64_t needed, std::uint64_t available) {
    // A quarter of what is left stays free: the estimate is not exact, and the program,
    // the desktop and the undo history need memory as the document is edited.
    return needed <= available - available / 4;
}

void ShapeCounter::add(const char* text, std::size_t size) {
    bytes_ += size;
    const char* end = text + size;
    while (const char* lf = static_cast<const char*>(
               std::memchr(text, '\n', static_cast<std::size_t>(end - text)))) {
        longest_ = std::max(longest_, line_ + static_cast<std::uint64_t>(lf - text));
        line_ = 0;
        ++breaks_;
        text = lf + 1;
    }
    line_ += static_cast<std::uint64_t>(end - text);
}

TextShape ShapeCounter::shape() const {
    return {bytes_, breaks_ + 1, std::max(longest_, line_)};
}

std::string readableSize(std::uint64_t bytes) {
    const char* units[] = {"bytes", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, "%.3g %s", value, units[unit]); // "2.31 GB", "2 GB"
    return text;
}

} // namespace torvane
