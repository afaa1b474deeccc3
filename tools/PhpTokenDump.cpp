/*
 * Cuts text into lines, runs the highlighter over them in order and formats the tokens found. One
 * highlighter serves the whole text, and the state each line ends in is set again before the next
 * line, so lines cannot be scanned out of order. Formatting works from the stored results alone
 * and needs no highlighter.
 */
#include "PhpTokenDump.h"

namespace phpdump {

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        lines.push_back(text.substr(begin, i - begin));
        // CR LF is one line end: in "a\r\nb" the CR at 1 moves i to 3, giving "a" and "b". In
        // "a\n\rb" the two count separately, with an empty line between.
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        begin = i;
    }
    if (begin < text.size())
        lines.push_back(text.substr(begin));
    return lines;
}

ScannedLine scanLine(TSynPHPSyn& highlighter, const char* line, std::int32_t length,
                     std::int32_t index) {
    ScannedLine result;
    auto current = [&] {
        const char* text = nullptr;
        std::int32_t size = 0;
        highlighter.TokenSpan(text, size);
        return Token{highlighter.TokenStart(), size,
                     static_cast<PhpTokenKind>(highlighter.TokenKind())};
    };
    highlighter.StartLine(line, length, index);
    while (!highlighter.AtLineEnd()) {
        result.tokens.push_back(current());
        highlighter.NextToken();
    }
    // Added even when the loop never ran, so an empty line still has one token.
    result.tokens.push_back(current());
    result.state = highlighter.LineState();
    return result;
}

std::vector<ScannedLine> scanText(std::string_view text) {
    TSynPHPSyn highlighter;
    std::vector<ScannedLine> result;
    // Overwritten for each line, which leaves earlier results intact because a Token holds a start
    // and a length, not a pointer.
    std::string line;
    std::int32_t index = 0;
    for (std::string_view view : splitLines(text)) {
        // The first line has no result above it to take a state from.
        if (index == 0)
            highlighter.ResetLineState();
        else
            highlighter.SetLineState(result.back().state);
        line.assign(view); // a std::string keeps a zero byte after its last character
        result.push_back(
            scanLine(highlighter, line.c_str(), static_cast<std::int32_t>(line.size()), index));
        ++index;
    }
    return result;
}

void appendDump(std::string& out, std::int32_t index, const ScannedLine& line) {
    const std::string prefix = std::to_string(index) + ' ';
    for (const Token& t : line.tokens) {
        out += prefix;
        out += std::to_string(t.start);
        out += ' ';
        out += std::to_string(t.length);
        out += ' ';
        out += phpTokenKindName(t.kind);
        out += '\n';
    }
    out += prefix;
    out += "state ";
    out += std::to_string(line.state);
    out += '\n';
}

// Lines are numbered from 0 by their place in the vector; no lines give an empty string.
std::string dump(const std::vector<ScannedLine>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        appendDump(out, static_cast<std::int32_t>(i), lines[i]);
    return out;
}

} // namespace phpdump
