#pragma once
// Bracket matching: parentheses, square and curly brackets, single and double quotes.
//
// A partner is searched only among characters of the same token kind, told apart by
// their style bytes (the highlighter paints token kind k with style k): a bracket in a
// string pairs only with a bracket in that string kind, never with one in code. A quote
// pairs within its own token: an opening quote (first character of its token) forward,
// a closing one backward; an escaped quote is skipped. Without a highlighter, quotes
// pair within their line, counting from the line start.

class EditorControl;

namespace brackets {

struct Pair {
    long first = -1; // byte positions; -1 for none
    long second = -1;
    bool found() const { return first >= 0 && second >= 0; }
    friend bool operator==(const Pair&, const Pair&) = default;
};

// Partner of the bracket or quote at byte `position`; -1 when it is none or has none.
long partnerOf(EditorControl& edit, long position);

// The pair the caret touches: the character left of it first, then the one right of it.
Pair atCaret(EditorControl& edit);

// Draws the caret's pair in the bracket pair's look (EditorColours), or nothing when
// there is none.
void highlight(EditorControl& edit);

} // namespace brackets
