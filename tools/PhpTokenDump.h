// Drives a TSynPHPSyn over text the way the editor does and writes the tokens as text, one
// line per token: "I START LENGTH KIND", then "I state S" after the last token of line I.
// Shared by the phptokens tool, the tests, the fuzz target and the benchmark.
#pragma once

#include "highlighter/SynHighlighterPHP.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phpdump {

// Splits at LF, CR LF and CR as the editor does; a final line end adds no empty line, so empty
// text has no lines.
std::vector<std::string_view> splitLines(std::string_view text);

struct Token {
    std::int32_t start;
    std::int32_t length;
    PhpTokenKind kind;
    friend bool operator==(const Token&, const Token&) = default;
};

struct ScannedLine {
    std::vector<Token> tokens; // every token read, then the current token at the line end
    std::intptr_t state;       // LineState after the line
};

// Scans one line whose state the caller has already set (ResetLineState or SetLineState).
// `line` must be followed by a zero byte: pass the data of a std::string, for instance.
ScannedLine scanLine(TSynPHPSyn& highlighter, const char* line, std::int32_t length,
                     std::int32_t index);

// The text in one pass, each line starting from the state of the line above.
std::vector<ScannedLine> scanText(std::string_view text);

// Appends the dump lines of line `index`.
void appendDump(std::string& out, std::int32_t index, const ScannedLine& line);
std::string dump(const std::vector<ScannedLine>& lines);

} // namespace phpdump
