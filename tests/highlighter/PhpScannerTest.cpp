// Token streams of single lines, grouped by construct. Each case gives the line, the state it
// starts in, the tokens before the end-of-line Null, and the state after the line.
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;
using hltest::KindText;

namespace {

constexpr auto C = PhpTokenKind::Comment;
constexpr auto I = PhpTokenKind::Identifier;
constexpr auto Inv = PhpTokenKind::InvalidSymbol;
constexpr auto K = PhpTokenKind::Key;
// In the token lists this stands for a zero byte inside the line, one token of one byte each; the
// empty Null at the line's end is not listed.
constexpr auto Nul = PhpTokenKind::Null;
constexpr auto Num = PhpTokenKind::Number;
constexpr auto Sp = PhpTokenKind::Space;
constexpr auto S = PhpTokenKind::String;
constexpr auto Sy = PhpTokenKind::Symbol;
constexpr auto U = PhpTokenKind::Unclassified;
constexpr auto V = PhpTokenKind::Variable;

// Written out as numbers rather than taken from the scanner's enum, so these tests also pin the
// values that are handed from line to line.
constexpr std::intptr_t Normal = 0, Single = 1, Double = 2, Block = 3, StrVar = 4;

struct LineCase {
    // A std::string, so that a line can hold zero bytes. Such a line needs the s suffix on its
    // literal: without it the conversion from a plain char pointer would stop at the first zero.
    std::string line;
    std::intptr_t stateIn;
    std::vector<KindText> tokens;
    std::intptr_t stateOut;
};

// Scans each line on its own from its stateIn and compares the tokens in rendered form, so a
// mismatch prints both streams. The checks are EXPECTs, so one wrong case does not hide those
// after it.
void checkCases(const std::vector<LineCase>& cases) {
    for (const LineCase& c : cases) {
        hltest::LineScan scan = hltest::scanFrom(c.line, c.stateIn);
        const std::string input =
            hltest::render({{S, c.line}}) + " from state " + std::to_string(c.stateIn);
        EXPECT_EQ(hltest::render(scan.tokens), hltest::render(c.tokens)) << input;
        EXPECT_EQ(scan.raw.state, c.stateOut) << input;
        // Run on the raw scan as well, since the list compared above leaves out the end-of-line
        // Null.
        EXPECT_EQ(hltest::invariantViolation(scan.raw, static_cast<std::int32_t>(c.line.size())),
                  "")
            << input;
    }
}

TEST(PhpScanner, Comments) {
    checkCases({
        {"// a comment", Normal, {{C, "// a comment"}}, Normal},
        {"x // y", Normal, {{I, "x"}, {Sp, " "}, {C, "// y"}}, Normal},
        {"#", Normal, {{C, "#"}}, Normal},
        {"# x", Normal, {{C, "# x"}}, Normal},
        {"# a\0b"s, Normal, {{C, "# a"}, {Nul, "\0"s}, {I, "b"}}, Normal},
        {"/* a", Normal, {{C, "/* a"}}, Block},
        {"b */ $c", Block, {{C, "b */"}, {Sp, " "}, {V, "$c"}}, Normal},
        {"", Block, {}, Block},
        {"*/", Block, {{C, "*/"}}, Normal},
        {"/**/x", Normal, {{C, "/**/"}, {I, "x"}}, Normal},
        {"/*/ x", Normal, {{C, "/*/ x"}}, Block},
        {"/* a */ b /* c",
         Normal,
         {{C, "/* a */"}, {Sp, " "}, {I, "b"}, {Sp, " "}, {C, "/* c"}},
         Block},
        {"x /* // */ y",
         Normal,
         {{I, "x"}, {Sp, " "}, {C, "/* // */"}, {Sp, " "}, {I, "y"}},
         Normal},
        {"a\0b */"s, Block, {{C, "a"}, {Nul, "\0"s}, {C, "b */"}}, Normal},
        {"/= 2 / x",
         Normal,
         {{Sy, "/="}, {Sp, " "}, {Num, "2"}, {Sp, " "}, {Sy, "/"}, {Sp, " "}, {I, "x"}},
         Normal},
    });
}

// Backslashes pair up from the left: after a, two of them are one escaped backslash and the quote
// behind closes the string, while a single one escapes the quote. A zero byte is cut out as its
// own token without closing the string, so an open string still ends in Double even when the zero
// is the last byte. Single quotes leave $a as plain text.
TEST(PhpScanner, QuotedStrings) {
    checkCases({
        {"'It\\'s'", Normal, {{S, "'It\\'s'"}}, Normal},
        {"'a\\\\' x", Normal, {{S, "'a\\\\'"}, {Sp, " "}, {I, "x"}}, Normal},
        {"'$a'", Normal, {{S, "'$a'"}}, Normal},
        {"''", Normal, {{S, "''"}}, Normal},
        {"'open", Normal, {{S, "'open"}}, Single},
        {"end' x", Single, {{S, "end'"}, {Sp, " "}, {I, "x"}}, Normal},
        {"no \" here", Single, {{S, "no \" here"}}, Single},
        {"\"a\\\"b\"", Normal, {{S, "\"a\\\"b\""}}, Normal},
        {"\"a\\\\\"", Normal, {{S, "\"a\\\\\""}}, Normal},
        // Continued from the line above: the quote after the backslash stays escaped.
        {"\\\" still open", Double, {{S, "\\\" still open"}}, Double},
        {"\\\\\" closed", Double, {{S, "\\\\\""}, {Sp, " "}, {I, "closed"}}, Normal},
        {"", Double, {}, Double},
        {"\"a\0b\""s, Normal, {{S, "\"a"}, {Nul, "\0"s}, {S, "b\""}}, Normal},
        {"\"a\0"s, Normal, {{S, "\"a"}, {Nul, "\0"s}}, Double},
        {"\"\xc3\xa9\" '\xe2\x82\xac'",
         Normal,
         {{S, "\"\xc3\xa9\""}, {Sp, " "}, {S, "'\xe2\x82\xac'"}},
         Normal},
    });
}

// The string text before a variable is handed out even when it is empty, as between $a and {$b} or
// at the start of a line in Double, so an empty token does not mean the end of the line. An
// accessor that cannot be completed goes back to the string: in $a[$i] the variable is $a alone,
// the bracket is string text and $i is a variable of its own. Braces are matched by depth, so
// {${x{1}}} ends at its third closing brace. A variable cut off by the line's end leaves Double,
// not StrVar.
TEST(PhpScanner, VariablesEmbeddedInStrings) {
    checkCases({
        {"\"Total: $sum\"", Normal, {{S, "\"Total: "}, {V, "$sum"}, {S, "\""}}, Normal},
        {"\"{$a['k']}\"", Normal, {{S, "\""}, {V, "{$a['k']}"}, {S, "\""}}, Normal},
        {"\"${name}s\"", Normal, {{S, "\""}, {V, "${name}"}, {S, "s\""}}, Normal},
        {"\"$a{$b}\"", Normal, {{S, "\""}, {V, "$a"}, {S, ""}, {V, "{$b}"}, {S, "\""}}, Normal},
        {"\"{${x{1}}}!\"", Normal, {{S, "\""}, {V, "{${x{1}}}"}, {S, "!\""}}, Normal},
        {"\"$a[0] $a['key'] $a->b->c $a[b][c]\"",
         Normal,
         {{S, "\""},
          {V, "$a[0]"},
          {S, " "},
          {V, "$a['key']"},
          {S, " "},
          {V, "$a->b->c"},
          {S, " "},
          {V, "$a[b][c]"},
          {S, "\""}},
         Normal},
        {"\"$a[$i]\"", Normal, {{S, "\""}, {V, "$a"}, {S, "["}, {V, "$i"}, {S, "]\""}}, Normal},
        {"\"$a-> x\"", Normal, {{S, "\""}, {V, "$a"}, {S, "-> x\""}}, Normal},
        {"\"$a['k'\"", Normal, {{S, "\""}, {V, "$a"}, {S, "['k'\""}}, Normal},
        // A quoted-key accessor completes the token even inside an open bracket.
        {"\"$a[b['k']]\"", Normal, {{S, "\""}, {V, "$a[b['k']"}, {S, "]\""}}, Normal},
        {"\"$ 5 $1\"", Normal, {{S, "\"$ 5 "}, {V, "$1"}, {S, "\""}}, Normal},
        {"\"\\$a\"", Normal, {{S, "\"\\$a\""}}, Normal},
        {"\"\\\\$a\"", Normal, {{S, "\"\\\\"}, {V, "$a"}, {S, "\""}}, Normal},
        {"\"\\{$a}\"", Normal, {{S, "\"\\{$a}\""}}, Normal},
        {"\"{$a", Normal, {{S, "\""}, {V, "{$a"}}, Double},
        {"\"$a", Normal, {{S, "\""}, {V, "$a"}}, Double},
        {"{$a} rest\"", Double, {{S, ""}, {V, "{$a}"}, {S, " rest\""}}, Normal},
        {"$x y", Double, {{S, ""}, {V, "$x"}, {S, " y"}}, Double},
    });
}

TEST(PhpScanner, Numbers) {
    checkCases({
        {"0x1F 1.5 1e10 10L 12abc",
         Normal,
         {{Num, "0x1F"},
          {Sp, " "},
          {Num, "1.5"},
          {Sp, " "},
          {Num, "1e10"},
          {Sp, " "},
          {Num, "10L"},
          {Sp, " "},
          {Num, "12abc"}},
         Normal},
        {"5-3", Normal, {{Num, "5-3"}}, Normal},
        {"a-3", Normal, {{I, "a"}, {Sy, "-"}, {Num, "3"}}, Normal},
        {"1..5", Normal, {{Num, "1"}, {Sy, "."}, {Sy, "."}, {Num, "5"}}, Normal},
        {"1.", Normal, {{Num, "1."}}, Normal},
        {"1E+5", Normal, {{Num, "1E"}, {Sy, "+"}, {Num, "5"}}, Normal},
        {".5", Normal, {{Sy, "."}, {Num, "5"}}, Normal},
        {"3.14.15;", Normal, {{Num, "3.14.15"}, {Sy, ";"}}, Normal},
        {"0b101 0o7", Normal, {{Num, "0b101"}, {Sp, " "}, {Num, "0"}, {I, "o7"}}, Normal},
    });
}

// The dollar sign is a Variable token even with no name behind it. In $$a the first one stands
// alone and the second starts $a; a non-ASCII byte is not taken into the name either.
TEST(PhpScanner, VariablesAndWords) {
    checkCases({
        {"$x += 1.0;",
         Normal,
         {{V, "$x"}, {Sp, " "}, {Sy, "+="}, {Sp, " "}, {Num, "1.0"}, {Sy, ";"}},
         Normal},
        {"$", Normal, {{V, "$"}}, Normal},
        {"$$a", Normal, {{V, "$"}, {V, "$a"}}, Normal},
        {"$if $_9x", Normal, {{V, "$if"}, {Sp, " "}, {V, "$_9x"}}, Normal},
        {"$\xc3\xa9", Normal, {{V, "$"}, {U, "\xc3\xa9"}}, Normal},
        {"if ($a) echo foo;",
         Normal,
         {{K, "if"},
          {Sp, " "},
          {Sy, "("},
          {V, "$a"},
          {Sy, ")"},
          {Sp, " "},
          {K, "echo"},
          {Sp, " "},
          {I, "foo"},
          {Sy, ";"}},
         Normal},
        {"foo_bar2 _x", Normal, {{I, "foo_bar2"}, {Sp, " "}, {I, "_x"}}, Normal},
    });
}

// Symbols are taken greedily from the left, and <<= is the one symbol of three bytes expected
// here: === splits into == and =, and >>= into >> and =. The long run depends on that order too:
// its last four bytes, =>>=, are read as => and then >=. Some pairs, such as ::, .= and ?>, stay
// two tokens.
TEST(PhpScanner, Symbols) {
    checkCases({
        {"<?php", Normal, {{Sy, "<"}, {Sy, "?"}, {I, "php"}}, Normal},
        {"?>", Normal, {{Sy, "?"}, {Sy, ">"}}, Normal},
        {"=== !== >>= :: .=",
         Normal,
         {{Sy, "=="},
          {Sy, "="},
          {Sp, " "},
          {Sy, "!="},
          {Sy, "="},
          {Sp, " "},
          {Sy, ">>"},
          {Sy, "="},
          {Sp, " "},
          {Sy, ":"},
          {Sy, ":"},
          {Sp, " "},
          {Sy, "."},
          {Sy, "="}},
         Normal},
        {"!==>", Normal, {{Sy, "!="}, {Sy, "=>"}}, Normal},
        {"<<= <<< <= <>",
         Normal,
         {{Sy, "<<="},
          {Sp, " "},
          {Sy, "<<"},
          {Sy, "<"},
          {Sp, " "},
          {Sy, "<="},
          {Sp, " "},
          {Sy, "<"},
          {Sy, ">"}},
         Normal},
        {"&&&=||||=^=%=*=++--+=-=->=>>=",
         Normal,
         {{Sy, "&&"},
          {Sy, "&="},
          {Sy, "||"},
          {Sy, "||"},
          {Sy, "="},
          {Sy, "^="},
          {Sy, "%="},
          {Sy, "*="},
          {Sy, "++"},
          {Sy, "--"},
          {Sy, "+="},
          {Sy, "-="},
          {Sy, "->"},
          {Sy, "=>"},
          {Sy, ">="}},
         Normal},
        {"(){}[];,~?:.",
         Normal,
         {{Sy, "("},
          {Sy, ")"},
          {Sy, "{"},
          {Sy, "}"},
          {Sy, "["},
          {Sy, "]"},
          {Sy, ";"},
          {Sy, ","},
          {Sy, "~"},
          {Sy, "?"},
          {Sy, ":"},
          {Sy, "."}},
         Normal},
        {"!", Normal, {{Sy, "!"}}, Normal},
        {"|", Normal, {{Sy, "|"}}, Normal},
        {"@foo()", Normal, {{Inv, "@"}, {I, "foo"}, {Sy, "("}, {Sy, ")"}}, Normal},
        {"@@", Normal, {{Inv, "@"}, {Inv, "@"}}, Normal},
    });
}

// A line feed closes the space token it is in, so a space and two line feeds give three tokens,
// while \r\n stays one. Inside a string or comment the \r remains part of the text, but the line
// feed is cut out as Space and the string or comment goes on behind it.
TEST(PhpScanner, SpaceControlAndLineBreakBytes) {
    checkCases({
        {"\t  x", Normal, {{Sp, "\t  "}, {I, "x"}}, Normal},
        {"a\x01\x1f b", Normal, {{I, "a"}, {Sp, "\x01\x1f "}, {I, "b"}}, Normal},
        {"a\nb", Normal, {{I, "a"}, {Sp, "\n"}, {I, "b"}}, Normal},
        {"a\r\nb\rc", Normal, {{I, "a"}, {Sp, "\r\n"}, {I, "b"}, {Sp, "\r"}, {I, "c"}}, Normal},
        {" \n\n", Normal, {{Sp, " "}, {Sp, "\n"}, {Sp, "\n"}}, Normal},
        {"'a\r\nb'", Normal, {{S, "'a\r"}, {Sp, "\n"}, {S, "b'"}}, Normal},
        {"a\nb", Block, {{C, "a"}, {Sp, "\n"}, {C, "b"}}, Block},
    });
}

// Backslash, backquote, \x7f and the bytes from \x80 up share one kind and run together into a
// single token, whatever their mix. Zero bytes do not run together: two in a row are two tokens,
// so a token of kind Null alone does not mean that the line is over.
TEST(PhpScanner, NonAsciiBackslashBackquoteAndNul) {
    checkCases({
        {"\xc3\xa9t\xc3\xa9", Normal, {{U, "\xc3\xa9"}, {I, "t"}, {U, "\xc3\xa9"}}, Normal},
        {"caf\xc3\xa9s", Normal, {{I, "caf"}, {U, "\xc3\xa9"}, {I, "s"}}, Normal},
        {"if\xc3\xa9", Normal, {{K, "if"}, {U, "\xc3\xa9"}}, Normal},
        {"a\\b", Normal, {{I, "a"}, {U, "\\"}, {I, "b"}}, Normal},
        {"\\\\\\Foo", Normal, {{U, "\\\\\\"}, {I, "Foo"}}, Normal},
        {"`ls`", Normal, {{U, "`"}, {I, "ls"}, {U, "`"}}, Normal},
        {"\x7f\xff\\`\x80", Normal, {{U, "\x7f\xff\\`\x80"}}, Normal},
        {"a\0b"s, Normal, {{I, "a"}, {Nul, "\0"s}, {I, "b"}}, Normal},
        {"\0\0"s, Normal, {{Nul, "\0"s}, {Nul, "\0"s}}, Normal},
        // A zero byte as the last byte is still handed out before the line-end Null.
        {"a\0"s, Normal, {{I, "a"}, {Nul, "\0"s}}, Normal},
    });
}

TEST(PhpScanner, LineStatesOutsideTheCarriedRange) {
    checkCases({
        // StringVariable only holds inside a line; set from outside it still never reads past
        // the zero byte and leaves the string state behind.
        {"", StrVar, {}, Double},
        {"{", StrVar, {{V, "{"}}, Double},
        {"$", StrVar, {{V, "$"}}, Double},
        {"$a b\"", StrVar, {{V, "$a"}, {S, " b\""}}, Normal},
        {"{$a}\"", StrVar, {{V, "{$a}"}, {S, "\""}}, Normal},
        // Any other value is Normal; only the low 32 bits count.
        {"'x", -1, {{S, "'x"}}, Single},
        {"a", 5, {{I, "a"}}, Normal},
        {"", 77, {}, Normal},
        {"x */", (std::intptr_t{1} << 40) | 3, {{C, "x */"}}, Normal},
    });
}

// Several lines in a row, each starting from the state of the line above.
TEST(PhpScanner, LineStateCarriesOverLines) {
    struct DocCase {
        // The two lists run in parallel: states[i] is the state after lines[i]. They must be
        // equally long, since the loop below indexes states by the position in lines.
        std::vector<std::string> lines;
        std::vector<std::intptr_t> states;
    };
    // Only the state passes between lines, not how deep a brace was: after "{$a the next line
    // starts in Double, so its } is plain string text and the quote behind it closes the string.
    // In the last case the single quote and the escaped quote on the second line leave the string
    // open; the third line closes it and opens a comment.
    const std::vector<DocCase> cases = {
        {{"$s = \"open", "", "still $x", "done\";"}, {Double, Double, Double, Normal}},
        {{"$s = 'it", "\\'s", "'"}, {Single, Single, Normal}},
        {{"/**", " * doc", " */", "x"}, {Block, Block, Normal, Normal}},
        {{"/* a */", "b"}, {Normal, Normal}},
        {{"\"{$a", "}\" x"}, {Double, Normal}},
        {{"'a' . \"b", "c' \\\" ", "\" /*", "*/"}, {Double, Double, Block, Normal}},
    };
    for (const DocCase& c : cases) {
        // Each document starts in Normal; nothing is carried over from the one before.
        std::intptr_t state = 0;
        std::string doc;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            // The separator is a visible backslash and n, which keeps the document on one line in
            // a failure message.
            doc += c.lines[i] + "\\n";
            hltest::LineScan scan = hltest::scanFrom(c.lines[i], state);
            // The state found is carried on, not the expected one, so one wrong state can make
            // later lines of the same document fail too; look at the first failure.
            state = scan.raw.state;
            EXPECT_EQ(state, c.states[i]) << "line " << i << " of " << doc;
        }
    }
}

} // namespace
