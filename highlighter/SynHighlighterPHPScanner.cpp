// The PHP scanner: NextToken and the per-byte handlers of TSynPHPSyn.
//
// Every handler starts at scanPos (== tokenStart unless said otherwise), scans exactly one token,
// sets tokenKind and leaves scanPos at the token's end. The line's end reads as a zero byte (`at`)
// and every loop stops at it, so the text need not be followed by one.
#include "highlighter/PhpKeywords.h"
#include "highlighter/SynHighlighterPHP.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr unsigned char LF = 10;
constexpr unsigned char CR = 13;

// For each symbol lead byte, the second bytes it joins with. "<<=" is the one three-byte form.
constexpr std::array<std::string_view, 256> symbolSecondBytes = [] {
    std::array<std::string_view, 256> t{};
    t['!'] = "=";
    t['%'] = "=";
    t['&'] = "&=";
    t['*'] = "=";
    t['+'] = "+=";
    t['-'] = "-=>";
    t['<'] = "<=";
    t['='] = "=>";
    t['>'] = "=>";
    t['^'] = "=";
    t['|'] = "|=";
    return t;
}();

constexpr std::string_view symbolLeadBytes = "!%&()*+,-.:;<=>?[]^{}~|";

// Bytes that continue a number after its first digit.
constexpr std::array<bool, 256> isNumberByte = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("-.0123456789ABCDEFLXabcdeflx"))
        t[c] = true;
    return t;
}();

// Bytes that continue a white-space token: 1 to 9, 11, 12, 14 to 32.
constexpr std::array<bool, 256> isSpaceByte = [] {
    std::array<bool, 256> t{};
    for (int b = 1; b <= 32; ++b)
        t[b] = b != LF && b != CR;
    return t;
}();

// Bytes of ScanUnclassified: backslash, backquote, 127 to 255.
constexpr std::array<bool, 256> isUnclassifiedByte = [] {
    std::array<bool, 256> t{};
    t['\\'] = true;
    t['`'] = true;
    for (int b = 127; b < 256; ++b)
        t[b] = true;
    return t;
}();

// Bytes of code that may open a string or a comment: every other token of code is made of
// bytes that never do (symbols join no quote, slash or hash).
constexpr std::array<bool, 256> opensStringOrComment = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("'\"#/"))
        t[c] = true;
    return t;
}();

constexpr bool isLineBreakOrNul(unsigned char c) {
    return c == 0 || c == LF || c == CR;
}

} // namespace

void TSynPHPSyn::fillCharHandlers() {
    for (int b = 0; b < 256; ++b) {
        CharHandler h;
        if (b == 0)
            h = &TSynPHPSyn::ScanNul;
        else if (b == LF)
            h = &TSynPHPSyn::ScanLineFeed;
        else if (b == CR)
            h = &TSynPHPSyn::ScanCarriageReturn;
        else if (isSpaceByte[b])
            h = &TSynPHPSyn::ScanSpace;
        else if (b >= '0' && b <= '9')
            h = &TSynPHPSyn::ScanNumber;
        else if (php::isIdentChar[b])
            h = &TSynPHPSyn::ScanIdentifier;
        else if (isUnclassifiedByte[b])
            h = &TSynPHPSyn::ScanUnclassified;
        else if (symbolLeadBytes.find(static_cast<char>(b)) != std::string_view::npos)
            h = &TSynPHPSyn::ScanSymbol;
        else {
            switch (b) {
            case '"':
                h = &TSynPHPSyn::ScanDoubleQuote;
                break;
            case '\'':
                h = &TSynPHPSyn::ScanSingleQuote;
                break;
            case '#':
                h = &TSynPHPSyn::ScanHashComment;
                break;
            case '$':
                h = &TSynPHPSyn::ScanVariable;
                break;
            case '/':
                h = &TSynPHPSyn::ScanSlash;
                break;
            case '@':
                h = &TSynPHPSyn::ScanAt;
                break;
            default:
                // Every byte value is covered above; keep a safe handler regardless.
                h = &TSynPHPSyn::ScanUnclassified;
                break;
            }
        }
        charHandlers[static_cast<std::size_t>(b)] = h;
    }
}

void TSynPHPSyn::NextToken() {
    tokenStart = scanPos;
    switch (scanState) {
    case PhpScanState::SingleQuoted:
    case PhpScanState::DoubleQuoted:
        ScanStringBody();
        break;
    case PhpScanState::BlockComment:
        ScanBlockCommentRest();
        break;
    case PhpScanState::StringVariable:
        ScanStringVariable();
        break;
    default:
        scanState = PhpScanState::Normal;
        (this->*charHandlers[at(scanPos)])();
        break;
    }
}

void TSynPHPSyn::ScanNul() {
    tokenKind = PhpTokenKind::Null;
    // A zero byte inside the line is a one-byte token; at the terminating zero scanPos stays,
    // so every further call gives the same empty token.
    if (scanPos < lineLength)
        ++scanPos;
}

void TSynPHPSyn::ScanSpace() {
    tokenKind = PhpTokenKind::Space;
    ++scanPos;
    while (isSpaceByte[at(scanPos)])
        ++scanPos;
}

void TSynPHPSyn::ScanLineFeed() {
    tokenKind = PhpTokenKind::Space;
    ++scanPos;
}

void TSynPHPSyn::ScanCarriageReturn() {
    tokenKind = PhpTokenKind::Space;
    ++scanPos;
    if (at(scanPos) == LF)
        ++scanPos;
}

void TSynPHPSyn::ScanIdentifier() {
    tokenKind = ClassifyWord(scanPos);
    scanPos += identLength;
}

void TSynPHPSyn::ScanVariable() {
    tokenKind = PhpTokenKind::Variable;
    ++scanPos;
    while (php::isIdentChar[at(scanPos)])
        ++scanPos;
}

void TSynPHPSyn::ScanNumber() {
    tokenKind = PhpTokenKind::Number;
    ++scanPos;
    while (isNumberByte[at(scanPos)]) {
        // "1..5" is a range-like pair of dots, not part of the number.
        if (at(scanPos) == '.' && at(scanPos + 1) == '.')
            break;
        ++scanPos;
    }
}

void TSynPHPSyn::ScanAt() {
    tokenKind = PhpTokenKind::InvalidSymbol;
    ++scanPos;
}

void TSynPHPSyn::ScanUnclassified() {
    tokenKind = PhpTokenKind::Unclassified;
    ++scanPos;
    while (isUnclassifiedByte[at(scanPos)])
        ++scanPos;
}

void TSynPHPSyn::scanToLineEnd() {
    while (!isLineBreakOrNul(at(scanPos)))
        ++scanPos;
}

void TSynPHPSyn::ScanHashComment() {
    tokenKind = PhpTokenKind::Comment;
    ++scanPos;
    scanToLineEnd();
}

void TSynPHPSyn::ScanSlash() {
    switch (at(scanPos + 1)) {
    case '*':
        scanState = PhpScanState::BlockComment;
        tokenKind = PhpTokenKind::Comment;
        scanPos += 2; // the opening "/*" never counts towards the closing "*/"
        scanBlockCommentBody();
        break;
    case '/':
        tokenKind = PhpTokenKind::Comment;
        scanPos += 2;
        scanToLineEnd();
        break;
    case '=':
        tokenKind = PhpTokenKind::Symbol;
        scanPos += 2;
        break;
    default:
        tokenKind = PhpTokenKind::Symbol;
        ++scanPos;
        break;
    }
}

void TSynPHPSyn::scanBlockCommentBody() {
    while (true) {
        unsigned char c = at(scanPos);
        if (isLineBreakOrNul(c))
            return;
        if (c == '*' && at(scanPos + 1) == '/') {
            scanPos += 2;
            scanState = PhpScanState::Normal;
            return;
        }
        ++scanPos;
    }
}

void TSynPHPSyn::handOverAtLineBreak() {
    switch (at(scanPos)) {
    case LF:
        ScanLineFeed();
        break;
    case CR:
        ScanCarriageReturn();
        break;
    default:
        ScanNul();
        break;
    }
}

void TSynPHPSyn::ScanBlockCommentRest() {
    if (isLineBreakOrNul(at(scanPos))) {
        handOverAtLineBreak(); // the state stays BlockComment
        return;
    }
    tokenKind = PhpTokenKind::Comment;
    scanBlockCommentBody();
}

void TSynPHPSyn::ScanSymbol() {
    tokenKind = PhpTokenKind::Symbol;
    unsigned char lead = at(scanPos);
    ++scanPos;
    unsigned char second = at(scanPos);
    if (second == 0 ||
        symbolSecondBytes[lead].find(static_cast<char>(second)) == std::string_view::npos)
        return;
    ++scanPos;
    if (lead == '<' && second == '<' && at(scanPos) == '=')
        ++scanPos;
}

void TSynPHPSyn::ScanSingleQuote() {
    scanState = PhpScanState::SingleQuoted;
    ++scanPos;
    ScanStringBody();
}

void TSynPHPSyn::ScanDoubleQuote() {
    scanState = PhpScanState::DoubleQuoted;
    ++scanPos;
    ScanStringBody();
}

bool TSynPHPSyn::IsEscaped(std::int32_t p) const {
    std::int32_t backslashes = 0;
    while (p - backslashes > 0 && at(p - backslashes - 1) == '\\')
        ++backslashes;
    return backslashes % 2 == 1;
}

void TSynPHPSyn::ScanStringBody() {
    if (scanPos == tokenStart && isLineBreakOrNul(at(scanPos))) {
        handOverAtLineBreak(); // the string goes on after the line break
        return;
    }
    tokenKind = PhpTokenKind::String;
    const bool doubleQuoted = scanState != PhpScanState::SingleQuoted;
    const unsigned char quote = doubleQuoted ? '"' : '\'';
    while (!isLineBreakOrNul(at(scanPos))) {
        unsigned char c = at(scanPos);
        if (c == quote && !IsEscaped(scanPos))
            break;
        if (doubleQuoted && c == '$' && startsStringVariable()) {
            scanState = PhpScanState::StringVariable;
            return; // this string token ends here, possibly empty
        }
        ++scanPos;
    }
    if (at(scanPos) == quote)
        scanState = PhpScanState::Normal;
    if (at(scanPos) != 0)
        ++scanPos; // the closing quote, or the CR or LF that ended the loop
}

bool TSynPHPSyn::startsStringVariable() {
    if (at(scanPos + 1) != '{' && !php::isIdentChar[at(scanPos + 1)])
        return false;
    // "{$" starts the variable at the brace.
    const std::int32_t start = scanPos >= 1 && at(scanPos - 1) == '{' ? scanPos - 1 : scanPos;
    if (IsEscaped(start))
        return false;
    scanPos = start;
    return true;
}

void TSynPHPSyn::ScanStringVariable() {
    scanState = PhpScanState::DoubleQuoted;
    // The state can be set from outside (SetLineState) so that no variable starts here at
    // all; at the terminating zero there is nothing to take.
    if (at(scanPos) == 0) {
        ScanNul();
        return;
    }
    tokenKind = PhpTokenKind::Variable;

    bool braced;
    if (at(scanPos) == '{') {
        // "{$": two bytes, but never past the end of the line.
        ++scanPos;
        if (at(scanPos) != 0)
            ++scanPos;
        braced = true;
    } else {
        ++scanPos; // the '$'
        braced = at(scanPos) == '{';
        if (braced)
            ++scanPos;
    }

    if (braced) {
        // Up to the matching '}', or to the end of the line.
        int depth = 1;
        while (at(scanPos) != 0) {
            unsigned char c = at(scanPos++);
            if (c == '}' && --depth == 0)
                return;
            if (c == '{')
                ++depth;
        }
        return;
    }

    // Plain form: the name, then accessors [name], ['key'] and ->name. The look-ahead q runs
    // ahead of scanPos, which moves to q only where a complete accessor chain ends; it reads
    // up to the byte after q.
    while (php::isIdentChar[at(scanPos)])
        ++scanPos;
    std::int32_t q = scanPos;
    struct NoteReach {
        const std::int32_t& q;
        std::int32_t& end;
        ~NoteReach() { end = std::max(end, q + 2); }
    } noteReach{q, lookAheadEnd};
    std::int32_t openBrackets = 0;
    while (at(q) != 0) {
        if (at(q) == '[') {
            ++q;
            if (at(q) == '\'') {
                ++q;
                while (at(q) != '\'' && at(q) != 0)
                    ++q;
                if (at(q) == '\'' && at(q + 1) == ']') {
                    q += 2;
                    scanPos = q;
                    continue;
                }
                return;
            }
            ++openBrackets;
        } else if (at(q) == '-' && at(q + 1) == '>') {
            q += 2;
        } else {
            return;
        }
        // Name step.
        if (!php::isIdentChar[at(q)])
            return;
        while (php::isIdentChar[at(q)])
            ++q;
        while (at(q) == ']' && openBrackets > 0) {
            ++q;
            --openBrackets;
        }
        if (openBrackets == 0)
            scanPos = q;
    }
}

PhpScanState TSynPHPSyn::SkimLine(const char* text, std::int32_t length, PhpScanState state) {
    const bool empty = text == nullptr || length <= 0;
    lineText = empty ? "" : text;
    lineLength = empty ? 0 : length;
    scanPos = 0;
    tokenStart = 0;
    lookAheadEnd = 0;
    scanState = state;
    // Line breaks and zero bytes inside the line end a token but change no state, so they
    // are passed over like any other byte.
    do {
        switch (scanState) {
        case PhpScanState::SingleQuoted:
        case PhpScanState::DoubleQuoted:
            skimString();
            break;
        case PhpScanState::BlockComment:
            skimBlockComment();
            break;
        case PhpScanState::StringVariable:
            ScanStringVariable(); // goes back to DoubleQuoted, at the line's end too
            break;
        default:
            scanState = PhpScanState::Normal;
            skimCode();
            break;
        }
    } while (scanPos < lineLength);
    return scanState;
}

void TSynPHPSyn::skimCode() {
    while (scanPos < lineLength && !opensStringOrComment[at(scanPos)])
        ++scanPos;
    switch (at(scanPos)) {
    case '\'':
        scanState = PhpScanState::SingleQuoted;
        ++scanPos;
        break;
    case '"':
        scanState = PhpScanState::DoubleQuoted;
        ++scanPos;
        break;
    case '#':
        ++scanPos;
        scanToLineEnd(); // a zero byte ends the comment; code goes on after it
        break;
    case '/':
        if (at(scanPos + 1) == '*') {
            scanState = PhpScanState::BlockComment;
            scanPos += 2;
        } else if (at(scanPos + 1) == '/') {
            scanPos += 2;
            scanToLineEnd();
        } else {
            ++scanPos;
        }
        break;
    default:
        break; // the line's end
    }
}

void TSynPHPSyn::skimString() {
    // As ScanStringBody, over the line breaks and zero bytes that end its tokens.
    const bool doubleQuoted = scanState != PhpScanState::SingleQuoted;
    const unsigned char quote = doubleQuoted ? '"' : '\'';
    for (; scanPos < lineLength; ++scanPos) {
        const unsigned char c = at(scanPos);
        if (c == quote && !IsEscaped(scanPos)) {
            scanState = PhpScanState::Normal;
            ++scanPos;
            return;
        }
        if (doubleQuoted && c == '$' && startsStringVariable()) {
            scanState = PhpScanState::StringVariable;
            return;
        }
    }
}

void TSynPHPSyn::skimBlockComment() {
    const std::string_view rest(lineText + scanPos, static_cast<std::size_t>(lineLength - scanPos));
    const std::size_t close = rest.find("*/");
    if (close == std::string_view::npos) {
        scanPos = lineLength;
        return;
    }
    scanPos += static_cast<std::int32_t>(close) + 2;
    scanState = PhpScanState::Normal;
}
