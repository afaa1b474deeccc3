// TSynPHPSyn: cuts lines of PHP source into tokens for the editor's painting.
//
// Every byte of the document is scanned by the same PHP rules (there is no HTML mode and the
// open and close tags are plain symbols and identifiers). The only state carried from one line
// to the next is the PhpScanState value that LineState returns and SetLineState takes back.
// Text is bytes: offsets and lengths are in bytes; nothing is allocated per token.
#pragma once

#include "highlighter/SynCustomHighlighter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace php {
struct KeywordBucket;
}

// The ordinal is what TokenKind returns.
enum class PhpTokenKind : std::int32_t {
    Comment,       // // and # to end of line, /* ... */
    Identifier,    // a word that is not a keyword
    InvalidSymbol, // @
    Key,           // a keyword
    Null,          // the end of the line, or a zero byte inside it
    Number,
    Space,        // white space, control bytes, CR, LF
    String,       // quoted string text (may be empty)
    Symbol,       // operators and punctuation
    Unclassified, // backslash, backquote, bytes 127 to 255
    Variable,     // $name, and variables embedded in double-quoted strings
};

// "Comment", "Variable", ...; empty for a value outside the enumeration.
std::string_view phpTokenKindName(PhpTokenKind kind);

// The line state. Values 0 to 3 can be the state at a line end; StringVariable only holds
// between a string token and the embedded variable after it. Any other value reads as Normal.
enum class PhpScanState : std::int32_t {
    Normal,
    SingleQuoted,
    DoubleQuoted,
    BlockComment,
    StringVariable,
};

class TSynPHPSyn : public TSynCustomHighlighter {
public:
    // Creates the nine attributes (italic comments, bold keywords; these are the recorded
    // defaults), the handler tables, the default filter, and starts in state Normal.
    TSynPHPSyn();

    TSynHighlighterAttributes* CommentAttri() const { return commentAttri_; }
    TSynHighlighterAttributes* IdentifierAttri() const { return identifierAttri_; }
    TSynHighlighterAttributes* InvalidSymbolAttri() const { return invalidSymbolAttri_; }
    TSynHighlighterAttributes* KeyAttri() const { return keyAttri_; }
    TSynHighlighterAttributes* NumberAttri() const { return numberAttri_; }
    TSynHighlighterAttributes* SpaceAttri() const { return spaceAttri_; }
    TSynHighlighterAttributes* StringAttri() const { return stringAttri_; }
    TSynHighlighterAttributes* SymbolAttri() const { return symbolAttri_; }
    TSynHighlighterAttributes* VariableAttri() const { return variableAttri_; }

    TSynHighlighterAttributes* DefaultAttribute(std::int32_t index) const override;
    TSynIdentChars IdentifierChars() const override;
    std::string SampleSource() const override;
    std::string LanguageName() const override { return "PHP"; }
    // True once the current token is the empty Null token at the line's length.
    bool AtLineEnd() const override;
    std::intptr_t LineState() const override { return static_cast<std::int32_t>(scanState); }
    std::string TokenText() const override;
    void TokenSpan(const char*& text, std::int32_t& length) const override;
    TSynHighlighterAttributes* TokenAttribute() const override;
    std::int32_t TokenKind() const override { return static_cast<std::int32_t>(tokenKind); }
    std::int32_t TokenStart() const override { return tokenStart; }
    void NextToken() override;
    // Takes the low 32 bits.
    void SetLineState(std::intptr_t value) override;
    void ResetLineState() override { scanState = PhpScanState::Normal; }
    // Reads `length` bytes of `text` and none after (see TSynCustomHighlighter::StartLine). A
    // null text or a length <= 0 is an empty line. Scans the first token; leaves the line
    // state as it is.
    void StartLine(const char* text, std::int32_t length, std::int32_t lineIndex) override;
    // The scan reads back from a token's start only within the token and to the byte before
    // it, and ahead at most three bytes past its end, or as far as a string's embedded
    // variable looks for its accessors.
    void StartLineAt(const char* text, std::int32_t length, std::int32_t lineIndex,
                     std::int32_t from) override;
    std::int32_t ScanReach() const override;

    // The state at the end of the line `text` (`length` bytes, its line break included)
    // scanned from `state`: the line state the tokens would leave, found without making
    // them. Outside strings and comments only the bytes that open one are looked at, so it
    // is several times faster than the tokens; for knowing the state far ahead of what is
    // shown. Replaces the current line: StartLine again before NextToken.
    PhpScanState SkimLine(const char* text, std::int32_t length, PhpScanState state);

    PhpTokenKind CurrentTokenKind() const { return tokenKind; }
    PhpScanState ScanState() const { return scanState; }

private:
    using CharHandler = void (TSynPHPSyn::*)();
    using KeywordHandler = PhpTokenKind (TSynPHPSyn::*)(const php::KeywordBucket*) const;
    struct KeywordSlot {
        KeywordHandler handler;
        const php::KeywordBucket* bucket;
    };

    // The line's byte at `p`; its end reads as a zero byte.
    unsigned char at(std::int32_t p) const {
        return p < lineLength ? static_cast<unsigned char>(lineText[p]) : 0;
    }

    // Keyword lookup (SynHighlighterPHPKeywords.cpp).
    void fillKeywordBuckets();
    PhpTokenKind ClassifyWord(std::int32_t p);
    std::int64_t HashWord();
    bool MatchesKeyword(std::string_view keyword) const;
    PhpTokenKind keywordDefault(const php::KeywordBucket* bucket) const;
    PhpTokenKind keywordMatch(const php::KeywordBucket* bucket) const;

    // Scanner (SynHighlighterPHPScanner.cpp). Each handler starts at scanPos and scans one token.
    void fillCharHandlers();
    void ScanNul();
    void ScanSpace();
    void ScanLineFeed();
    void ScanCarriageReturn();
    void ScanIdentifier();
    void ScanVariable();
    void ScanNumber();
    void ScanAt();
    void ScanUnclassified();
    void ScanHashComment();
    void ScanSlash();
    void ScanSymbol();
    void ScanSingleQuote();
    void ScanDoubleQuote();
    void ScanBlockCommentRest();
    void ScanStringBody();
    void ScanStringVariable();
    void scanBlockCommentBody();
    void scanToLineEnd();
    void handOverAtLineBreak();
    bool IsEscaped(std::int32_t p) const;
    // At a '$' in a double-quoted string's text: true, with scanPos moved to the start of
    // the embedded variable (the brace of "{$"), when one starts there; else scanPos stays.
    bool startsStringVariable();
    // SkimLine's steps from scanPos, each in the state its name says.
    void skimCode();
    void skimString();
    void skimBlockComment();

    TSynHighlighterAttributes* commentAttri_;
    TSynHighlighterAttributes* identifierAttri_;
    TSynHighlighterAttributes* invalidSymbolAttri_;
    TSynHighlighterAttributes* keyAttri_;
    TSynHighlighterAttributes* numberAttri_;
    TSynHighlighterAttributes* spaceAttri_;
    TSynHighlighterAttributes* stringAttri_;
    TSynHighlighterAttributes* symbolAttri_;
    TSynHighlighterAttributes* variableAttri_;

    const char* lineText;
    std::int32_t lineLength = 0;
    std::int32_t lineIndex = 0; // kept for the caller; the scanner does not use it
    std::int32_t scanPos = 0;
    std::int32_t tokenStart = 0;
    PhpTokenKind tokenKind = PhpTokenKind::Null;
    PhpScanState scanState = PhpScanState::Normal;
    std::int32_t lookAheadEnd = 0; // one past the farthest byte an embedded variable read
    std::int32_t identStart = 0;
    std::int32_t identLength = 0;
    std::array<CharHandler, 256> charHandlers;
    std::array<KeywordSlot, 207> keywordBuckets;
};
