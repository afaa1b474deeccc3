// The matching rules of Find and Replace on plain bytes.

#include "editing/TextSearch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using textsearch::findBackward;
using textsearch::findForward;
using textsearch::Match;
using textsearch::Options;

namespace {

// One row serves both directions, so "from" changes meaning with the table: findForward reads it
// as the first offset where a match may start, findBackward as the offset that a match may not end
// beyond. The strings are plain C strings, so a row can't hold a zero byte: the text would end
// there.
struct Case {
    const char* text;
    const char* needle;
    bool matchCase;
    bool wholeWord;
    std::size_t from; // forward: start; backward: limit (npos: the text's end)
    std::optional<Match> expected;
};

// Both sides of a comparison go through this, so a failing row prints as "8+3" (offset 8, three
// bytes) or "none" instead of an opaque object. Offset and length are counted in bytes, not
// characters.
std::string show(const std::optional<Match>& m) {
    return m ? std::to_string(m->start) + "+" + std::to_string(m->length) : "none";
}

constexpr std::size_t kEnd = std::string::npos;

// Some literals are split because a hex escape takes in every hex digit after it: "\xA9" directly
// followed by "cat" would read on into "ca". Expected lengths come from the text, not the needle.
// In the sharp s rows the first word is M, a, two bytes and e, so 0+5; after the blank at 5 the
// second has a three-byte capital form, so 6+6, though the needle has five bytes both times.
const Case kForward[] = {
    {"one two one", "ONE", false, false, 0, Match{0, 3}},
    {"one two one", "ONE", false, false, 3, Match{8, 3}},
    {"one two one", "ONE", false, false, 11, std::nullopt},
    {"one two one", "ONE", true, false, 0, std::nullopt},
    {"aaaa", "aa", true, false, 2, Match{2, 2}},
    {"X", "x", true, false, 0, std::nullopt},
    {"X", "x", false, false, 0, Match{0, 1}},
    {"abc", "", false, false, 0, std::nullopt},
    // Whole words: identifier bytes are letters, digits, '_' and 128-255.
    {"concatenate cat", "cat", false, true, 0, Match{12, 3}},
    {"cat_1 cat1 cat", "cat", true, true, 0, Match{11, 3}},
    {"\xC3\xA9"
     "cat cat",
     "cat", true, true, 0, Match{6, 3}},
    {"(cat)", "cat", false, true, 0, Match{1, 3}},
    {"$cat;", "cat", false, true, 0, Match{1, 3}},
    // Case forms of different byte lengths: the match covers the text's bytes.
    {"Ma\xC3\x9F"
     "e MA\xE1\xBA\x9E"
     "E",
     "ma\xC3\x9F"
     "e",
     false, false, 0, Match{0, 5}},
    {"Ma\xC3\x9F"
     "e MA\xE1\xBA\x9E"
     "E",
     "ma\xC3\x9F"
     "e",
     false, false, 5, Match{6, 6}},
    {"x\xC3\x9F"
     "y",
     "\xE1\xBA\x9E", false, false, 0, Match{1, 2}},
    {"\xC3\x84pfel", "\xC3\xA4PFEL", false, false, 0, Match{0, 6}},
    {"\xCE\xA3\xCE\xB1", "\xCF\x83\xCE\x91", false, false, 0, Match{0, 4}}, // Σα / σΑ
    {"\xE2\x84\xAA"
     "elvin",
     "kelvin", false, false, 0, Match{0, 8}}, // Kelvin sign
    // Invalid bytes compare as themselves and never with a character.
    {"a\xFF"
     "b\xFE"
     "c",
     "\xFE"
     "C",
     false, false, 0, Match{3, 2}},
    {"\xC3"
     "A \xC3\xA1",
     "\xC3\xA1", false, false, 0, Match{3, 2}},
    {"\xC3"
     "A \xC3\xA1",
     "\xC3", false, false, 0, Match{0, 1}},
    // A match never starts inside a character.
    {"\xC3\xA9\xC3\xA9", "\xA9", false, false, 0, std::nullopt},
    {"\xE2\x82\xAC\x82", "\x82", false, false, 0, Match{3, 1}},
};

// The limit bounds the end of a match, not its start. In "one two one" the last word covers bytes
// 8 to 10 and ends at 11, so limit 10 rules it out and the answer is 0+3. Overlapping candidates
// count too: "aa" in "aaa" is found at 1, the place nearest the end, where a search from the front
// would stop at 0.
const Case kBackward[] = {
    {"one two one", "one", false, false, kEnd, Match{8, 3}},
    {"one two one", "ONE", false, false, 8, Match{0, 3}},
    {"one two one", "one", false, false, 10, Match{0, 3}}, // ends after the limit
    {"one two one", "one", true, false, 0, std::nullopt},
    {"aaaa", "aa", true, false, kEnd, Match{2, 2}},
    {"aaaa", "aa", false, false, 2, Match{0, 2}},
    {"aaa", "aa", false, false, kEnd, Match{1, 2}},
    {"cat concatenate", "cat", false, true, kEnd, Match{0, 3}},
    {"cat concatenate", "CAT", true, true, kEnd, std::nullopt},
    {"Ma\xC3\x9F"
     "e MA\xE1\xBA\x9E"
     "E",
     "ma\xC3\x9F"
     "e",
     false, false, kEnd, Match{6, 6}},
    {"\xC3\xA9\xC3\xA9x", "\xC3\x89", false, false, kEnd, Match{2, 2}},
    {"\xE2\x82\xAC\x82x", "\x82", false, false, kEnd, Match{3, 1}},
    {"a\xFF\xFF", "\xFF", false, false, kEnd, Match{2, 1}},
};

} // namespace

TEST(TextSearch, ForwardCases) {
    for (const Case& c : kForward) {
        // The null pointer means that no identifier set is given, so the whole-word rows test the
        // built-in one.
        Options options{c.matchCase, c.wholeWord, nullptr};
        EXPECT_EQ(show(findForward(c.text, c.from, c.needle, options)), show(c.expected))
            << "'" << c.needle << "' in '" << c.text << "' from " << c.from
            << (c.matchCase ? " case-sensitive" : "") << (c.wholeWord ? " whole words" : "");
    }
}

TEST(TextSearch, BackwardTakesTheNearestMatchEndingBeforeTheLimit) {
    for (const Case& c : kBackward) {
        Options options{c.matchCase, c.wholeWord, nullptr};
        EXPECT_EQ(show(findBackward(c.text, c.from, c.needle, options)), show(c.expected))
            << "'" << c.needle << "' in '" << c.text << "' before " << c.from
            << (c.matchCase ? " case-sensitive" : "") << (c.wholeWord ? " whole words" : "");
    }
}

// The text is chosen so that the two sets disagree. With only a to z as identifier bytes, the "1"
// after the first "cat" is a word boundary and the match is 0+3; under the built-in set "cat1" is
// one word and the search would go on to 5+3.
TEST(TextSearch, WholeWordsUseTheGivenIdentifierCharacters) {
    textsearch::IdentChars letters;
    for (unsigned char b = 'a'; b <= 'z'; ++b)
        letters[b] = true;
    // Options holds a pointer to the set, so "letters" has to live until the search is done.
    Options options{true, true, &letters};
    EXPECT_EQ(show(findForward("cat1 cat", 0, "cat", options)), "0+3")
        << "digits are no identifier characters here";
}

// The editor's text lies in pieces (its buffer on both sides of the gap, without held
// blanks): every cut of each case's text into three pieces finds what the whole text finds,
// matches across the seams and whole-word neighbours in the next piece included.
TEST(TextSearch, TextInPiecesAnswersAsTheWholeText) {
    // Runs the check for each pair of cuts with first <= second, which is (n+1)(n+2)/2 splits for
    // n bytes: 78 for the 11 bytes of "one two one". Equal cuts and cuts at the ends give empty
    // pieces, and a cut may also fall inside a multi-byte character, so neither may change the
    // answer.
    auto each = [](const Case& c, auto check) {
        const std::string_view text = c.text;
        for (std::size_t first = 0; first <= text.size(); ++first)
            for (std::size_t second = first; second <= text.size(); ++second)
                check(textsearch::Text({text.substr(0, first), text.substr(first, second - first),
                                        text.substr(second)}),
                      std::to_string(first) + "|" + std::to_string(second));
    };
    for (const Case& c : kForward) {
        Options options{c.matchCase, c.wholeWord, nullptr};
        // The expected offsets stay those of the uncut text: positions count through the pieces
        // and don't start again at a seam.
        each(c, [&](const textsearch::Text& text, const std::string& cut) {
            EXPECT_EQ(show(findForward(text, c.from, c.needle, options)), show(c.expected))
                << "'" << c.needle << "' in '" << c.text << "' cut at " << cut;
        });
    }
    for (const Case& c : kBackward) {
        Options options{c.matchCase, c.wholeWord, nullptr};
        each(c, [&](const textsearch::Text& text, const std::string& cut) {
            EXPECT_EQ(show(findBackward(text, c.from, c.needle, options)), show(c.expected))
                << "'" << c.needle << "' in '" << c.text << "' before " << c.from << " cut at "
                << cut;
        });
    }
}
