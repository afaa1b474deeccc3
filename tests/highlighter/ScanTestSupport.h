// Helpers shared by the highlighter tests: scan one line from a given state, render tokens as
// readable text for failure messages, and check the token invariants of a scanned line.
#pragma once

#include "PhpTokenDump.h"
#include "highlighter/SynHighlighterPHP.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hltest {

// A token as kind and text.
using KindText = std::pair<PhpTokenKind, std::string>;

struct LineScan {
    std::vector<KindText> tokens; // without the final Null token
    phpdump::ScannedLine raw;     // every token, final Null included
};

// Scans `line` (copied into an exactly sized buffer plus a zero byte) from `state`.
LineScan scanFrom(std::string_view line, std::intptr_t state = 0);

// "Variable `$x`, Space ` `, ..." for failure messages.
std::string render(const std::vector<KindText>& tokens);

// Empty when the tokens of a line of `length` bytes are sound: they follow each other without
// gap or overlap from offset 0, every token but the last is read before the line end, the last
// is an empty Null at `length`, and the state after the line is 0 to 3. Otherwise a description.
std::string invariantViolation(const phpdump::ScannedLine& line, std::int32_t length);

// Empty when scanning `line` (from `state`) may resume at a token's end and be cut where the
// scan had read to there: for each token end checked (every one in lines shorter than
// `everyFrom` bytes, else the first past each multiple of `every` bytes), a scan resumed there
// in the state read after that token gives the same tokens and end state as the whole line,
// and a scan of the line cut at the reach read there gives the same tokens up to it; the
// resumed scan is handed only the bytes from the one before the token end on. Otherwise a
// description of the first disagreement.
std::string resumeMismatch(std::string_view line, std::intptr_t state, std::size_t everyFrom = 2000,
                           std::size_t every = 64);

} // namespace hltest
