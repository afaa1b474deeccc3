// The completion rules without a pop-up: vocabulary, filter, the word before the caret,
// the replaced range and moving through the list.

#include "editing/WordCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Words = std::vector<std::string>;

namespace {

// A line with "|" at the caret: the line's bytes and the caret's offset.
std::pair<std::string, std::size_t> caretLine(std::string marked) {
    // The marked line must contain a bar: without one, find gives npos and erase throws. The
    // offset of the bar is also the caret's offset once the bar is gone, so "a.str|.b" becomes
    // "a.str.b" with the caret at 5.
    std::size_t caret = marked.find('|');
    marked.erase(caret, 1);
    return {marked, caret};
}

} // namespace

TEST(WordCompletion, VocabularyIsKeptAsWritten) {
    const auto& v = completion::kVocabulary;
    // This pins the number of entries written with parentheses, so adding or removing such an
    // entry means changing the number here as well.
    EXPECT_EQ(
        std::count_if(v.begin(), v.end(), [](std::string_view w) { return w.ends_with("()"); }),
        74);
    EXPECT_EQ(v.front(), "addcslashes()");
    EXPECT_EQ(v.back(), "yield_from");
    // These entries carry no parentheses. The search compares whole entries, so adding "()" to one
    // of them in the table fails here.
    for (std::string_view bare : {"htmlspecialchars_decode", "mail", "mkdir", "phpinfo"})
        EXPECT_NE(std::find(v.begin(), v.end(), bare), v.end()) << bare;
    // Not sorted: the table's order is the order shown.
    auto at = [&](std::string_view w) { return std::find(v.begin(), v.end(), w) - v.begin(); };
    // Both pairs are the reverse of alphabetical order ("defined" sorts before "dirname",
    // "json_decode" before "json_encode"), so sorting the table would fail here.
    EXPECT_LT(at("dirname()"), at("defined()"));
    EXPECT_LT(at("json_encode()"), at("json_decode()"));
}

// An entry fits when it begins with the typed word. "count(" still fits because the parenthesis is
// part of the entry, while "strlenx" runs past what "strlen()" has in common with it. An empty
// word gives an empty list, not the whole vocabulary, and "$str" gives none since the "$" is
// compared like any other byte.
TEST(WordCompletion, FilterKeepsTableOrderAndIgnoresAsciiCase) {
    static const struct {
        const char* word;
        Words fitting;
    } cases[] = {
        {"ech", {"echo"}},
        {"strre", {"strrev()"}},
        {"e",
         {"echo", "else", "elseif", "empty()", "enddeclare", "endfor", "endforeach", "endif",
          "endswitch", "endwhile", "eval()", "exit()", "explode()", "extends"}},
        {"in",
         {"include", "include_once", "ini_set()", "instanceof", "insteadof", "interface",
          "in_array()"}},
        {"ECHO", {"echo"}},
        {"EcH", {"echo"}},
        {"yield", {"yield", "yield_from"}},
        {"str",
         {"string", "strlen()", "str_pad()", "strpos()", "str_repeat()", "str_replace()",
          "strrev()", "strtolower()", "strtoupper()"}},
        {"count(", {"count()"}},
        {"mail", {"mail"}},
        {"", {}},
        {"$str", {}},
        {"x=str", {}},
        {"a->str", {}},
        {"strlenx", {}},
        {"\xc3\xa9", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(completion::filter(c.word), c.fitting) << "word '" << c.word << "'";
}

// The word taken here is wider than the identifier that accept replaces: "x=str" comes back whole,
// and filter then finds nothing for it, so text after "=" or "$" isn't matched by its last part.
TEST(WordCompletion, CurrentWordRunsBackToABlankOrABracketOrADot) {
    static const struct {
        const char* line; // "|" marks the caret
        const char* word;
    } cases[] = {
        {"ech|", "ech"},
        {"|echo", ""},      // start of the line
        {"echo |", ""},     // after a blank
        {"a\tstr|", "str"}, // a tab ends the word too
        {"$str|", "$str"},  // "$", "=", "-", ">" and ";" belong to the word
        {"x=str|", "x=str"},
        {"a->str|", "a->str"},
        {"a;str|", "a;str"},
        {"(str|", "str"},
        {"a.str|", "str"},
        {"a[str|", "str"},
        {"a]str|", "str"},
        {"a)str|", "str"},
        {"st|r", "st"}, // only what is left of the caret
        {"\xc3\xa9t|", "\xc3\xa9t"},
    };
    for (const auto& c : cases) {
        auto [line, caret] = caretLine(c.line);
        EXPECT_EQ(completion::currentWord(line, caret, false), c.word) << "line '" << c.line << "'";
    }
    // Offset 3 is the end of "str" and would normally give the whole word, as "ech|" does above.
    // Here the flag alone says that the caret stands beyond the text, and the word must be empty.
    // In the next check the offset itself exceeds the length, with the same result.
    EXPECT_EQ(completion::currentWord("str", 3, true), "") << "caret past the line's end";
    EXPECT_EQ(completion::currentWord("str", 5, false), "") << "caret past the line's end";
}

// Identifier bytes are replaced on both sides of the caret, even if there are none on its left: "a
// |b" loses the "b". With toCaret set, the right side stays, so "str|xyz" keeps "xyz" after the
// inserted entry. The caret ends up right behind the entry, parentheses included.
TEST(WordCompletion, AcceptReplacesTheIdentifierAroundTheCaret) {
    static const struct {
        const char* line; // "|" marks the caret
        const char* entry;
        bool toCaret;
        const char* after; // "|" marks the caret after accepting
    } cases[] = {
        {"strl|", "strlen()", false, "strlen()|"},
        {"str|xyz", "strlen()", false, "strlen()|"},
        {"str|xyz", "strlen()", true, "strlen()|xyz"},
        {"ECHO|", "echo", false, "echo|"},
        {"a.str|.b", "strrev()", false, "a.strrev()|.b"},
        {"(cou|nt)", "count()", false, "(count()|)"},
        {"$str|", "strlen()", false, "$strlen()|"}, // "$" is no identifier byte
        {"x=str|", "strlen()", false, "x=strlen()|"},
        {"\xc3\xa9st|r_1 b", "string", false, "string| b"}, // bytes 128-255 are identifier bytes
        {"a |b", "echo", false, "a echo|"},
        {"a |b", "echo", true, "a echo|b"},
    };
    for (const auto& c : cases) {
        auto [line, caret] = caretLine(c.line);
        completion::Accepted result = completion::accept(line, caret, c.entry, c.toCaret);
        std::string marked = result.line;
        // Putting the bar back at the returned caret lets one string comparison check both the
        // line and the caret.
        marked.insert(result.caret, "|");
        EXPECT_EQ(marked, c.after)
            << "line '" << c.line << "' entry " << c.entry << (c.toCaret ? " with Shift" : "");
    }
}

TEST(WordCompletion, MovingStopsAtTheEnds) {
    using completion::Move;
    // With the page size of 6 passed below, a page from 6 would reach 12 and stops at 8, the last
    // of 9 entries; a page back from 2 would reach -4 and stops at 0. An empty list has position
    // -1, and even Last must leave it there instead of selecting an entry.
    static const struct {
        int position;
        int count;
        Move move;
        int after;
    } cases[] = {
        {0, 9, Move::Previous, 0}, {8, 9, Move::Next, 8},        {3, 9, Move::Next, 4},
        {3, 9, Move::Previous, 2}, {0, 9, Move::PageForward, 6}, {6, 9, Move::PageForward, 8},
        {8, 9, Move::PageBack, 2}, {2, 9, Move::PageBack, 0},    {4, 9, Move::First, 0},
        {4, 9, Move::Last, 8},     {-1, 0, Move::Next, -1},      {-1, 0, Move::Last, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(completion::moveSelection(c.position, c.count, c.move, 6), c.after)
            << "from " << c.position << " of " << c.count << " move " << static_cast<int>(c.move);
}
