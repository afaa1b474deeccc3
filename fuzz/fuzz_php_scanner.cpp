// libFuzzer target for the PHP scanner. The input is split into lines as the editor does and
// scanned three ways: with the state carried from line to line, with each line starting from
// a state picked by the input (out-of-range values included), and as one line that still holds
// its line breaks. Every line sits in an exactly sized buffer followed by its zero byte. Any
// broken invariant aborts.
#include "PhpTokenDump.h"
#include "highlighter/SynHighlighterPHP.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::int32_t at) {
    std::fprintf(stderr, "invariant broken: %s (offset %d)\n", what, at);
    std::abort();
}

#define CHECK(cond, at)                                                                            \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fail(#cond, at);                                                                       \
    } while (0)

constexpr std::intptr_t interestingStates[] = {
    0,
    1,
    2,
    3,
    4,
    5,
    -1,
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max(),
    static_cast<std::intptr_t>((std::uint64_t{1} << 32) | 4),
    static_cast<std::intptr_t>((std::uint64_t{7} << 33) | 2),
};

// Scans one line from the state already set and returns the state after it.
std::intptr_t scanChecked(TSynPHPSyn& hl, std::string_view line, std::int32_t index) {
    const auto length = static_cast<std::int32_t>(line.size());
    auto buffer = std::make_unique<char[]>(line.size() + 1);
    std::memcpy(buffer.get(), line.data(), line.size());
    buffer[line.size()] = 0;

    hl.StartLine(buffer.get(), length, index);
    std::int32_t expectedStart = 0;
    // Every token takes a byte except an empty string before an embedded variable.
    std::int64_t budget = 2 * static_cast<std::int64_t>(length) + 2;
    while (!hl.AtLineEnd()) {
        CHECK(--budget > 0, expectedStart);
        const char* text = nullptr;
        std::int32_t size = -1;
        hl.TokenSpan(text, size);
        CHECK(hl.TokenStart() == expectedStart, expectedStart);
        CHECK(text == buffer.get() + expectedStart, expectedStart);
        CHECK(size >= 0 && expectedStart + size <= length, expectedStart);
        const std::int32_t kind = hl.TokenKind();
        CHECK(kind >= 0 && kind <= static_cast<std::int32_t>(PhpTokenKind::Variable),
              expectedStart);
        CHECK((hl.TokenAttribute() == nullptr) ==
                  (kind == static_cast<std::int32_t>(PhpTokenKind::Null)),
              expectedStart);
        if (size == 0)
            CHECK(kind == static_cast<std::int32_t>(PhpTokenKind::String), expectedStart);
        expectedStart += size;
        hl.NextToken();
    }
    for (int again = 0; again < 2; ++again) {
        const char* text = nullptr;
        std::int32_t size = -1;
        hl.TokenSpan(text, size);
        CHECK(hl.TokenKind() == static_cast<std::int32_t>(PhpTokenKind::Null), expectedStart);
        CHECK(hl.TokenStart() == length && expectedStart == length, expectedStart);
        // An empty line may be served from a static empty text.
        CHECK(size == 0 && (length == 0 ? *text == 0 : text == buffer.get() + length),
              expectedStart);
        hl.NextToken(); // past the end nothing moves
        CHECK(hl.AtLineEnd(), expectedStart);
    }
    const std::intptr_t state = hl.LineState();
    CHECK(state >= 0 && state <= 3, static_cast<std::int32_t>(state));
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = phpdump::splitLines(text);
    TSynPHPSyn hl;

    // As the editor drives it.
    std::intptr_t state = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0)
            hl.ResetLineState();
        else
            hl.SetLineState(state);
        state = scanChecked(hl, lines[i], static_cast<std::int32_t>(i));
    }

    // Each line from a state the input picks.
    constexpr std::size_t stateCount = std::size(interestingStates);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint8_t pick = size ? data[(i * 7) % size] : 0;
        hl.SetLineState(interestingStates[(pick + i) % stateCount]);
        scanChecked(hl, lines[i], static_cast<std::int32_t>(i));
    }

    // The whole input as one line: CR, LF and zero bytes inside it.
    if (size <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        hl.SetLineState(interestingStates[(size ? data[0] : 0) % stateCount]);
        scanChecked(hl, text, 0);
    }
    return 0;
}
