// Keyword recognition: every keyword in any letter case, and the words that share a bucket's
// hash without being keywords.
#include "ScanTestSupport.h"
#include "highlighter/PhpKeywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The kind of `word` scanned on its own; fails the test unless it is one token.
PhpTokenKind kindOfWord(const std::string& word) {
    hltest::LineScan scan = hltest::scanFrom(word);
    EXPECT_EQ(scan.tokens.size(), 1u) << word << ": " << hltest::render(scan.tokens);
    // EXPECT_EQ records a failure and carries on, so a scan that gave no tokens still gets here;
    // Null is returned then instead of reading a first token that does not exist.
    return scan.tokens.empty() ? PhpTokenKind::Null : scan.tokens[0].first;
}

// Flattens the buckets into one list, spelled as in the table. Empty entries are skipped, or they
// would be counted as keywords and scanned as words without a token.
std::vector<std::string> allKeywords() {
    std::vector<std::string> words;
    for (const auto& bucket : php::keywordTable)
        for (std::string_view w : bucket.words)
            if (!w.empty())
                words.emplace_back(w);
    return words;
}

// The byte goes to f as unsigned char because tolower and toupper are undefined for negative
// values other than EOF, and char may be signed.
std::string mapCase(std::string s, int (*f)(int)) {
    for (char& c : s)
        c = static_cast<char>(f(static_cast<unsigned char>(c)));
    return s;
}

// Even positions become upper case and odd ones lower, so echo turns into EcHo.
std::string alternatingCase(std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(i % 2 ? std::tolower(static_cast<unsigned char>(s[i]))
                                       : std::toupper(static_cast<unsigned char>(s[i])));
    return s;
}

// Both sides are lowered before they are compared, so the spelling in the table does not matter.
bool isKeyword(const std::string& word) {
    auto keywords = allKeywords();
    std::string lower = mapCase(word, [](int c) { return std::tolower(c); });
    return std::any_of(keywords.begin(), keywords.end(), [&](const std::string& k) {
        return mapCase(k, [](int c) { return std::tolower(c); }) == lower;
    });
}

TEST(PhpKeywords, EveryKeywordInAnyCaseIsKey) {
    const std::vector<std::string> keywords = allKeywords();
    // The words under test come from the table itself, so a keyword dropped from it would go
    // unnoticed without this count. Adding or removing a keyword means changing the number.
    ASSERT_EQ(keywords.size(), 55u);
    for (const std::string& k : keywords) {
        for (const std::string& word :
             {mapCase(k, [](int c) { return std::tolower(c); }),
              mapCase(k, [](int c) { return std::toupper(c); }), alternatingCase(k)}) {
            EXPECT_EQ(kindOfWord(word), PhpTokenKind::Key) << word;
        }
    }
}

TEST(PhpKeywords, WordsSharingABucketHashAreIdentifiers) {
    // Near misses such as if2 and _if stand beside PHP words such as foreach and null, which are
    // not in the table and are therefore expected as identifiers.
    std::vector<std::string> words = {"fi",
                                      "od",
                                      "if2",
                                      "do0",
                                      "foreach",
                                      "as",
                                      "null",
                                      "NULL",
                                      "try",
                                      "catch",
                                      "public",
                                      "private",
                                      "namespace",
                                      "use",
                                      "require_once",
                                      "include_once",
                                      "highlight_string_x",
                                      "__file",
                                      "FILE__",
                                      "_if",
                                      "i_f"};
    // Each keyword reversed has its hash; so does the keyword followed by a digit.
    for (const std::string& k : allKeywords()) {
        std::string reversed(k.rbegin(), k.rend());
        // A reversal that is itself a keyword, as a palindrome would be, is left out, or the
        // assertion below would stop the test.
        if (!isKeyword(reversed))
            words.push_back(reversed);
        words.push_back(k + "0");
    }
    for (const std::string& word : words) {
        // If one of these words is added to the table, this stops the test and names it, before
        // the scan can report it as a wrong kind.
        ASSERT_FALSE(isKeyword(word)) << word;
        EXPECT_EQ(kindOfWord(word), PhpTokenKind::Identifier) << word;
    }
    EXPECT_EQ(php::wordHash("fi"), php::wordHash("if"));
    // 261 does not fit in one byte: a hash narrowed to eight bits would give 5 here.
    EXPECT_EQ(php::wordHash("highlight_string_x"), 261);
}

// The \x7f literal is split before its b because a hex escape takes in every hex digit that
// follows, and b is one.
TEST(PhpKeywords, WordsRunOverIdentifierBytesOnly) {
    // What the scanner makes of a byte between two letters: part of one word, or a word
    // boundary; keywords are found whatever the letters' case.
    struct Case {
        std::string text;
        std::size_t firstToken; // bytes of the first token
        PhpTokenKind kind;
    } cases[] = {
        {"a_b", 3, PhpTokenKind::Identifier},
        {"a9b", 3, PhpTokenKind::Identifier},
        {"aZb", 3, PhpTokenKind::Identifier},
        {"a-b", 1, PhpTokenKind::Identifier},
        {"a.b", 1, PhpTokenKind::Identifier},
        {"a$b", 1, PhpTokenKind::Identifier},
        {"a\x7f"
         "b",
         1, PhpTokenKind::Identifier},
        {"a\xc3\xa9", 1, PhpTokenKind::Identifier},
        {"9+a", 1, PhpTokenKind::Number},
        {"_ab", 3, PhpTokenKind::Identifier},
        {"EcHo", 4, PhpTokenKind::Key},
        {"WHILE", 5, PhpTokenKind::Key},
        {"wHiLe_", 6, PhpTokenKind::Identifier},
        {"echo9", 5, PhpTokenKind::Identifier},
    };
    // Only the first token is compared. wHiLe_ gives 6 bytes and Identifier because the underscore
    // belongs to the word, while a-b stops after 1 byte.
    for (const Case& c : cases) {
        hltest::LineScan scan = hltest::scanFrom(c.text);
        ASSERT_FALSE(scan.tokens.empty()) << c.text;
        EXPECT_EQ(scan.tokens.front().second.size(), c.firstToken) << hltest::render(scan.tokens);
        EXPECT_EQ(scan.tokens.front().first, c.kind) << hltest::render(scan.tokens);
    }
}

// A word is judged by its own bytes: echo stays Key with a non-ASCII byte right behind it. After a
// dollar sign the letters belong to the variable, so $if is one Variable token while IF is Key.
TEST(PhpKeywords, WordsEndAtNonAsciiBytesAndAfterDollar) {
    hltest::LineScan scan = hltest::scanFrom("echo\xc3\xa9 $if IF");
    EXPECT_EQ(hltest::render(scan.tokens), hltest::render({{PhpTokenKind::Key, "echo"},
                                                           {PhpTokenKind::Unclassified, "\xc3\xa9"},
                                                           {PhpTokenKind::Space, " "},
                                                           {PhpTokenKind::Variable, "$if"},
                                                           {PhpTokenKind::Space, " "},
                                                           {PhpTokenKind::Key, "IF"}}));
}

} // namespace
