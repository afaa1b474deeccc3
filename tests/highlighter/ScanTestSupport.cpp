/*
 * Runs the PHP highlighter over single lines and turns what it finds into tokens, readable text or
 * a description of the first fault, where an empty string means that none was found. The line
 * state is set before a line is started, because the first token is already read in that state.
 * The resume check scans the whole line once, notes a boundary after each token but the last, and
 * then scans pieces of the line again from and up to those boundaries, with a new highlighter for
 * each piece so that nothing carries over but the state it is given.
 */
#include "ScanTestSupport.h"

#include <algorithm>
#include <memory>
#include <sstream>

namespace hltest {

LineScan scanFrom(std::string_view line, std::intptr_t state) {
    // Exactly sized, so that a read past the zero byte is a heap overflow under ASan.
    auto buffer = std::make_unique<char[]>(line.size() + 1);
    line.copy(buffer.get(), line.size());
    buffer[line.size()] = 0;

    TSynPHPSyn highlighter;
    highlighter.SetLineState(state);
    LineScan result;
    result.raw =
        phpdump::scanLine(highlighter, buffer.get(), static_cast<std::int32_t>(line.size()), 0);
    // Stops before the final Null token. Written as i + 1 < size because size - 1 would wrap
    // around on an empty list.
    for (std::size_t i = 0; i + 1 < result.raw.tokens.size(); ++i) {
        const phpdump::Token& t = result.raw.tokens[i];
        // The text is copied, so the result stays valid after `line` is gone.
        result.tokens.emplace_back(t.kind, std::string(line.substr(t.start, t.length)));
    }
    return result;
}

std::string render(const std::vector<KindText>& tokens) {
    std::string out;
    for (const auto& [kind, text] : tokens) {
        if (!out.empty())
            out += ", ";
        out += phpTokenKindName(kind);
        out += " `";
        // Unsigned, so that bytes from 0x80 up stay positive and both halves index the hex table:
        // 0xE9 gives \xe9. Backticks and backslashes are printed as they are.
        for (unsigned char c : text) {
            if (c >= 32 && c < 127) {
                out += static_cast<char>(c);
            } else {
                static constexpr char hex[] = "0123456789abcdef";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        out += '`';
    }
    return out;
}

std::string invariantViolation(const phpdump::ScannedLine& line, std::int32_t length) {
    std::int32_t expectedStart = 0;
    for (std::size_t i = 0; i < line.tokens.size(); ++i) {
        const phpdump::Token& t = line.tokens[i];
        const std::string where = "token " + std::to_string(i) + " at " + std::to_string(t.start);
        // Catches gaps and overlaps alike: after a token at 0 of length 2, a start of 3 or of 1 is
        // reported with "expected start 2".
        if (t.start != expectedStart)
            return where + ": expected start " + std::to_string(expectedStart);
        if (t.length < 0 || t.start + t.length > length)
            return where + ": length " + std::to_string(t.length) + " leaves the line";
        expectedStart = t.start + t.length;
    }
    // Has to come before back(), which is undefined on an empty list.
    if (line.tokens.empty())
        return "no tokens";
    const phpdump::Token& last = line.tokens.back();
    if (last.kind != PhpTokenKind::Null || last.start != length || last.length != 0)
        return "last token is not an empty Null at the line length";
    if (line.state < 0 || line.state > 3)
        return "state " + std::to_string(line.state) + " at the line end";
    return {};
}

namespace {

// A token's end, the state read after the token and the scan's reach there.
struct Boundary {
    std::int32_t offset;
    std::intptr_t state;
    std::int32_t reach;
};

// The tokens of the line started in `highlighter`, the final Null included, and the
// boundary after each.
std::vector<phpdump::Token> tokensOf(TSynPHPSyn& highlighter, std::vector<Boundary>* boundaries) {
    std::vector<phpdump::Token> tokens;
    // Starting the line has already read the first token, so each round records the current token
    // before moving on.
    for (;; highlighter.NextToken()) {
        const char* text = nullptr;
        std::int32_t size = 0;
        highlighter.TokenSpan(text, size);
        tokens.push_back(
            {highlighter.TokenStart(), size, static_cast<PhpTokenKind>(highlighter.TokenKind())});
        // The Null is stored before this return but gets no boundary, so there is one boundary
        // fewer than tokens and boundaries[i] is followed by tokens[i + 1].
        if (highlighter.AtLineEnd())
            return tokens;
        if (boundaries)
            boundaries->push_back({highlighter.TokenStart() + size, highlighter.LineState(),
                                   highlighter.ScanReach()});
    }
}

// Scans bytes [from, size) of `line`, copied into an exactly sized buffer (a read past it is
// a heap overflow under ASan) and read through a pointer to where the line's start would
// be, resuming at `resumeAt` in the state set in `highlighter`.
std::vector<phpdump::Token> scanPiece(std::string_view line, std::int32_t from, std::int32_t size,
                                      std::int32_t resumeAt, TSynPHPSyn& highlighter,
                                      std::vector<Boundary>* boundaries = nullptr) {
    // Offsets still count from the start of the line: with `from` 4 and `size` 10, six bytes are
    // copied and the first of them is offset 4.
    const auto bytes = static_cast<std::size_t>(size - from);
    auto buffer = std::make_unique<char[]>(bytes + 1);
    line.substr(static_cast<std::size_t>(from), bytes).copy(buffer.get(), bytes);
    buffer[bytes] = 0;
    highlighter.StartLineAt(buffer.get() - from, size, 0, resumeAt);
    return tokensOf(highlighter, boundaries);
}

} // namespace

std::string resumeMismatch(std::string_view line, std::intptr_t state, std::size_t everyFrom,
                           std::size_t every) {
    const auto length = static_cast<std::int32_t>(line.size());
    TSynPHPSyn whole;
    whole.SetLineState(state);
    std::vector<Boundary> boundaries;
    const std::vector<phpdump::Token> tokens = scanPiece(line, 0, length, 0, whole, &boundaries);
    const std::intptr_t endState = whole.LineState();
    std::ostringstream out;
    std::size_t mark = 0;
    for (std::size_t i = 0; i < boundaries.size(); ++i) {
        const Boundary& b = boundaries[i];
        if (line.size() >= everyFrom) {
            // With `every` 64, a token end at 70 is checked and moves the mark to 128; later ends
            // are skipped until one reaches 128. The mark starts at 0, so the first end is checked
            // in long lines too.
            if (static_cast<std::size_t>(b.offset) < mark)
                continue;
            mark = (static_cast<std::size_t>(b.offset) / every + 1) * every;
        }
        TSynPHPSyn resumed;
        resumed.SetLineState(b.state);
        const std::vector<phpdump::Token> rest =
            scanPiece(line, std::max(0, b.offset - 1), length, b.offset, resumed);
        // This form of std::equal also compares the lengths, so a missing or surplus token counts
        // as a difference.
        if (!std::equal(rest.begin(), rest.end(), tokens.begin() + static_cast<long>(i) + 1,
                        tokens.end()) ||
            resumed.LineState() != endState) {
            out << "resumed at byte " << b.offset << " in state " << b.state
                << ": the tokens after differ from the whole line's";
            return out.str();
        }
        // A reach at the line's end would cut nothing off, so there is nothing to compare.
        if (b.reach < length) {
            TSynPHPSyn cut;
            cut.SetLineState(state);
            const std::vector<phpdump::Token> head = scanPiece(line, 0, b.reach, 0, cut);
            // Tokens 0 to i and the cut line's own Null make i + 2 entries. The size test goes
            // first because this std::equal would otherwise read past the end of `head`.
            if (head.size() < i + 2 ||
                !std::equal(tokens.begin(), tokens.begin() + static_cast<long>(i) + 1,
                            head.begin())) {
                out << "cut at byte " << b.reach << ", the reach at byte " << b.offset
                    << ": the tokens before differ from the whole line's";
                return out.str();
            }
        }
    }
    return out.str();
}

} // namespace hltest
