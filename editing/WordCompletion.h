#pragma once
// Word completion without a pop-up: the vocabulary, the filter that picks the entries
// fitting a word, the word before the caret that is completed, and the range an
// accepted entry replaces. All of it works on a line's bytes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace completion {

// The words offered, in the order shown. Function names carry their "()".
extern const std::array<std::string_view, 126> kVocabulary;

// Characters that end the word before the caret on its left, besides bytes <= 32.
inline constexpr std::string_view kEndOfTokenChr = "()[].";

// The vocabulary entries that begin with `word`, ignoring the case of ASCII letters, in
// vocabulary order and spelled as listed. An empty word fits nothing.
std::vector<std::string> filter(std::string_view word);

// The word being completed: the bytes left of `caret` (a byte offset into `line`) back to
// the nearest byte <= 32 or one of kEndOfTokenChr, or to the line's start. Empty when the
// caret stands past the line's end (`pastEnd`, or `caret` beyond the line's length).
std::string currentWord(std::string_view line, std::size_t caret, bool pastEnd);

// Identifier bytes: ASCII letters, digits, "_" and every byte from 128 to 255.
bool isIdentifierByte(unsigned char byte);

// The bytes [start, end) of a line that an accepted entry replaces: from the caret left
// over identifier bytes, and right over identifier bytes, or only up to the caret when
// `toCaret` (Shift held).
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Range&, const Range&) = default;
};
Range replacedRange(std::string_view line, std::size_t caret, bool toCaret);

// The line after accepting `entry` at `caret`, and the caret's byte offset after it.
struct Accepted {
    std::string line;
    std::size_t caret = 0;
};
Accepted accept(std::string_view line, std::size_t caret, std::string_view entry, bool toCaret);

// Moving the selected row of a list of `count` entries. No wrap-around: a move stops at
// the first or last entry. -1 stands for no selection (an empty list).
enum class Move { Previous, Next, First, Last, PageBack, PageForward };
int moveSelection(int position, int count, Move move, int pageSize);

} // namespace completion
