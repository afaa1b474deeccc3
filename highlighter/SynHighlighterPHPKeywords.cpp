// Keyword lookup of TSynPHPSyn: the word hash, the bucket handlers and their table.
#include "highlighter/PhpKeywords.h"
#include "highlighter/SynHighlighterPHP.h"

namespace {

// Evaluated only by the static_assert below, so a bad keyword table stops the build instead of
// misclassifying words at run time.
constexpr bool bucketsAreSound() {
    std::size_t words = 0;
    std::int32_t previous = -1;
    for (const auto& bucket : php::keywordTable) {
        // Strictly rising hashes give each bucket its own slot, so fillKeywordBuckets never
        // overwrites one; starting from -1 admits hash 0 and rejects negatives.
        if (bucket.hash <= previous || bucket.hash >= php::keywordSlotCount)
            return false;
        previous = bucket.hash;
        for (const std::string_view& w : bucket.words) {
            if (w.empty())
                continue;
            if (php::wordHash(w) != bucket.hash)
                return false;
            for (char c : w)
                if (php::charValue[static_cast<unsigned char>(c)] == 0)
                    return false; // MatchesKeyword relies on every keyword byte counting
            ++words;
        }
    }
    // Adding or removing a keyword means changing this count, and the slot count must stay one
    // above the highest hash.
    return words == 55 && previous == php::keywordSlotCount - 1;
}
static_assert(bucketsAreSound(), "every keyword must sit in the bucket of its hash");

} // namespace

void TSynPHPSyn::fillKeywordBuckets() {
    // Every slot gets a callable handler first, so ClassifyWord needs no null check.
    keywordBuckets.fill({&TSynPHPSyn::keywordDefault, nullptr});
    for (const php::KeywordBucket& bucket : php::keywordTable)
        keywordBuckets[bucket.hash] = {&TSynPHPSyn::keywordMatch, &bucket};
}

// HashWord must run before either return: it sets identLength, by which ScanIdentifier then
// advances scanPos.
PhpTokenKind TSynPHPSyn::ClassifyWord(std::int32_t p) {
    identStart = p;
    std::int64_t hash = HashWord();
    // A long word can sum past the table, so this test has to precede the indexing.
    if (hash >= php::keywordSlotCount)
        return PhpTokenKind::Identifier;
    const KeywordSlot& slot = keywordBuckets[static_cast<std::size_t>(hash)];
    return (this->*slot.handler)(slot.bucket);
}

// A sum ignores byte order, so anagrams collide and a hash hit still needs MatchesKeyword.
std::int64_t TSynPHPSyn::HashWord() {
    // 64 bits: a word of tens of millions of underscores must not overflow the sum.
    std::int64_t sum = 0;
    std::int32_t p = identStart;
    while (php::isIdentChar[at(p)]) {
        sum += php::charValue[at(p)];
        ++p;
    }
    identLength = p - identStart;
    return sum;
}

bool TSynPHPSyn::MatchesKeyword(std::string_view keyword) const {
    if (static_cast<std::size_t>(identLength) != keyword.size())
        return false;
    // Compares charValue entries, not bytes, so different bytes with equal values match.
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (php::charValue[static_cast<unsigned char>(keyword[i])] !=
            php::charValue[at(identStart + static_cast<std::int32_t>(i))])
            return false;
    return true;
}

PhpTokenKind TSynPHPSyn::keywordDefault(const php::KeywordBucket* /*bucket*/) const {
    return PhpTokenKind::Identifier;
}

PhpTokenKind TSynPHPSyn::keywordMatch(const php::KeywordBucket* bucket) const {
    for (std::string_view keyword : bucket->words)
        if (!keyword.empty() && MatchesKeyword(keyword))
            return PhpTokenKind::Key;
    return PhpTokenKind::Identifier;
}
