/*
 * Sets up the PHP highlighter, maps token kinds and the editor's slots to its attributes, and
 * places the scanner on a line. StartLine goes through StartLineAt, which sets text, length and
 * position and then scans the first token, so the line state must already be set. The current
 * token is the bytes from tokenStart up to scanPos, and the token getters read it in place.
 */
#include "highlighter/SynHighlighterPHP.h"

#include "highlighter/PhpKeywords.h"

#include <algorithm>
#include <memory>

namespace {

// Line text of an empty line.
constexpr char emptyLine[] = "";

// Indexed by the numeric value of PhpTokenKind, so the order must follow that enumeration. These
// are not stored names: "Key" here is the attribute "Reserved word".
constexpr std::array<std::string_view, 11> tokenKindNames{
    "Comment", "Identifier", "InvalidSymbol", "Key",          "Null",    "Number",
    "Space",   "String",     "Symbol",        "Unclassified", "Variable"};

constexpr std::string_view sampleSource = "// Syntax highlighting\r\n"
                                          "function printNumber()\r\n"
                                          "{\r\n"
                                          "  $number = 1234;\r\n"
                                          "  print \"The number is $number\";\r\n"
                                          "  for ($i = 0; $i <= $number; $i++)\r\n"
                                          "  {\r\n"
                                          "    $x++;\r\n"
                                          "    $x--;\r\n"
                                          "    $x += 1.0;\r\n"
                                          "  }\r\n"
                                          "  $number += @; // illegal character\r\n"
                                          "}";

} // namespace

std::string_view phpTokenKindName(PhpTokenKind kind) {
    // A kind outside the table yields an empty view instead of a read past its end.
    auto index = static_cast<std::size_t>(kind);
    return index < tokenKindNames.size() ? tokenKindNames[index] : std::string_view{};
}

TSynPHPSyn::TSynPHPSyn() : lineText(emptyLine) {
    // One string serves as caption and stored name. AttributeByName and the form's colour table
    // depend on the exact spelling, spaces included.
    auto add = [this](const char* name) {
        return AddAttribute(std::make_unique<TSynHighlighterAttributes>(name, name));
    };
    commentAttri_ = add("Comment");
    commentAttri_->SetStyle({fsItalic});
    identifierAttri_ = add("Identifier");
    invalidSymbolAttri_ = add("Invalid symbol");
    keyAttri_ = add("Reserved word");
    keyAttri_->SetStyle({fsBold});
    numberAttri_ = add("Number");
    spaceAttri_ = add("Space");
    stringAttri_ = add("String");
    symbolAttri_ = add("Symbol");
    variableAttri_ = add("Variable");
    // Must follow the SetStyle calls: italic comments and bold keywords then count as defaults.
    // Recorded earlier, a new highlighter would already show Style as differing.
    for (std::size_t i = 0; i < AttrCount(); ++i)
        Attribute(i)->SaveDefaultValues();

    fillKeywordBuckets();
    fillCharHandlers();

    SetDefaultFilter("PHP Files (*.php,*.php3,*.phtml,*.inc)|*.php;*.php3;*.phtml;*.inc");
    scanState = PhpScanState::Normal;
}

// Slots 7 and 8 are empty, and the invalid symbol attribute has no slot; it is found by name, by
// registry index or through TokenAttribute.
TSynHighlighterAttributes* TSynPHPSyn::DefaultAttribute(std::int32_t index) const {
    switch (index) {
    case 0:
        return commentAttri_;
    case 1:
        return identifierAttri_;
    case 2:
        return keyAttri_;
    case 3:
        return stringAttri_;
    case 4:
        return spaceAttri_;
    case 5:
        return symbolAttri_;
    case 6:
        return numberAttri_;
    case 9:
        return variableAttri_;
    default:
        return nullptr;
    }
}

// Bytes from 128 up are added to the scanner's identifier bytes, so the multibyte characters of
// UTF-8 text count as parts of words.
TSynIdentChars TSynPHPSyn::IdentifierChars() const {
    TSynIdentChars set;
    for (std::size_t b = 0; b < 256; ++b)
        set[b] = php::isIdentChar[b] || b >= 128;
    return set;
}

std::string TSynPHPSyn::SampleSource() const {
    return std::string(sampleSource);
}

// In a five-byte line ending in a zero byte, that byte's token starts at 4 and is handed out; the
// Null token starting at 5 ends the line.
bool TSynPHPSyn::AtLineEnd() const {
    // The empty Null token at the line's length, not a Null token for a zero byte that happens
    // to be the line's last byte: that one must still be handed out like any other token.
    return tokenKind == PhpTokenKind::Null && tokenStart >= lineLength;
}

std::string TSynPHPSyn::TokenText() const {
    return std::string(lineText + tokenStart, static_cast<std::size_t>(scanPos - tokenStart));
}

void TSynPHPSyn::TokenSpan(const char*& text, std::int32_t& length) const {
    text = lineText + tokenStart;
    length = scanPos - tokenStart;
}

TSynHighlighterAttributes* TSynPHPSyn::TokenAttribute() const {
    switch (tokenKind) {
    case PhpTokenKind::Comment:
        return commentAttri_;
    case PhpTokenKind::Identifier:
    case PhpTokenKind::Unclassified:
        return identifierAttri_;
    case PhpTokenKind::InvalidSymbol:
        return invalidSymbolAttri_;
    case PhpTokenKind::Key:
        return keyAttri_;
    case PhpTokenKind::Number:
        return numberAttri_;
    case PhpTokenKind::Space:
        return spaceAttri_;
    case PhpTokenKind::String:
        return stringAttri_;
    case PhpTokenKind::Symbol:
        return symbolAttri_;
    case PhpTokenKind::Variable:
        return variableAttri_;
    // A zero byte inside the line also has this kind, so callers can get nullptr before AtLineEnd
    // is true.
    case PhpTokenKind::Null:
        break;
    }
    return nullptr;
}

void TSynPHPSyn::SetLineState(std::intptr_t value) {
    // The low 32 bits are taken as they are, so pass a value that LineState gave.
    scanState = static_cast<PhpScanState>(static_cast<std::int32_t>(value & 0xFFFFFFFF));
}

void TSynPHPSyn::StartLine(const char* text, std::int32_t length, std::int32_t index) {
    StartLineAt(text, length, index, 0);
}

void TSynPHPSyn::StartLineAt(const char* text, std::int32_t length, std::int32_t index,
                             std::int32_t from) {
    // The qualified call is needed: a virtual one would reach the override above, which calls back
    // here without end. The base keeps the pointer as given, even when null.
    TSynCustomHighlighter::StartLine(text, length, index);
    // A null or empty line is replaced by the static empty string, so the scanner has a readable
    // zero byte.
    if (text == nullptr || length <= 0) {
        lineText = emptyLine;
        lineLength = 0;
    } else {
        lineText = text;
        lineLength = length;
    }
    // With a 20-byte line, a from of 50 becomes 20, leaving no bytes to scan, and a negative one
    // becomes 0.
    scanPos = std::clamp(from, 0, lineLength);
    // Cleared so that look-ahead from the previous line cannot enlarge this line's ScanReach.
    lookAheadEnd = 0;
    lineIndex = index;
    // Comes last because it scans from the position, text and length set above.
    NextToken();
}

// The result can exceed the line's length: with scanPos at 20 in a 20-byte line it is at least 23.
std::int32_t TSynPHPSyn::ScanReach() const {
    // A token reads at most the three bytes after it (a string's "{$" and the name's first
    // byte, a number's ".."), the line's end included.
    return std::max(scanPos + 3, lookAheadEnd);
}
