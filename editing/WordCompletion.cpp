/*
 * Works out what a completion offers and what accepting it does to a line, in functions that keep
 * no state between calls. The word left of the caret goes through the vocabulary filter, the
 * selection moves within the resulting count, and the chosen entry is spliced into a copy of the
 * line. Lookup and replacement use different word boundaries: with "$ec" before the caret the
 * lookup word is "$ec", which fits nothing, while the range to replace covers just "ec".
 */
#include "editing/WordCompletion.h"

#include <algorithm>

namespace completion {

// clang-format off
const std::array<std::string_view, 126> kVocabulary = {
    "addcslashes()", "addslashes()", "array_keys()", "array_key_exists()", "array_merge()",
    "array_pop()", "array_shift()", "array_values()", "bin2hex()", "bool", "ceil()", "chop()",
    "chunk_split()", "convert_cyr_str()", "convert_uudecode()", "convert_uuencode()", "count()",
    "count_chars()", "crc32()", "crypt()", "date()", "die()", "dirname()", "defined()", "echo",
    "else", "elseif", "empty()", "enddeclare", "endfor", "endforeach", "endif", "endswitch",
    "endwhile", "eval()", "exit()", "explode()", "extends", "false", "file_get_contents()",
    "file_put_contents()", "final", "finally", "float", "for", "foreach", "fprintf()", "function",
    "function_exists()", "getenv()", "get_html_translation_table()", "getrandmax()", "gettype()",
    "global", "goto", "header()", "hebrev()", "hebrevc()", "hex2bin()", "html_entity_decode()",
    "htmlentities()", "htmlspecialchars_decode", "htmlspecialchars()", "implements", "implode()",
    "include", "include_once", "ini_set()", "instanceof", "insteadof", "interface", "in_array()",
    "is_array()", "is_dir()", "is_null()", "is_numeric()", "is_object()", "isset()", "iterable",
    "json_encode()", "json_decode()", "list()", "ltrim()", "mail", "method_exists()", "mkdir",
    "namespace", "new", "null", "object", "phpinfo", "preg_match()", "print", "print_r()",
    "private", "protected", "public", "rand()", "require", "require_once", "return", "rtrim()",
    "sprintf()", "static", "string", "strlen()", "str_pad()", "strpos()", "str_repeat()",
    "str_replace()", "strrev()", "strtolower()", "strtoupper()", "substr()", "substr_count()",
    "switch", "throw", "time()", "trait", "trim()", "true", "unset()", "void", "while", "yield",
    "yield_from"
};
// clang-format on

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The size test must come first: std::equal reads as many bytes of `text` as `prefix` has.
bool beginsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return lowerAscii(a) == lowerAscii(b); });
}

// Taking the byte unsigned keeps UTF-8 bytes in the word; as negative chars they would pass the <=
// 32 test.
bool endsWord(unsigned char byte) {
    return byte <= 32 || kEndOfTokenChr.find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

std::vector<std::string> filter(std::string_view word) {
    std::vector<std::string> fitting;
    if (word.empty())
        return fitting;
    // The whole list is scanned because its order is not strictly alphabetical; "INC" yields
    // "include" and "include_once".
    for (std::string_view entry : kVocabulary)
        if (beginsWithIgnoringAsciiCase(entry, word))
            fitting.emplace_back(entry);
    return fitting;
}

std::string currentWord(std::string_view line, std::size_t caret, bool pastEnd) {
    if (pastEnd || caret > line.size())
        return {};
    // Walks left from the caret, so "foo(st" with the caret at 6 gives "st", and a caret right
    // after "(" gives an empty word.
    std::size_t start = caret;
    while (start > 0 && !endsWord(static_cast<unsigned char>(line[start - 1])))
        --start;
    return std::string(line.substr(start, caret - start));
}

bool isIdentifierByte(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') || byte == '_' || byte >= 128;
}

Range replacedRange(std::string_view line, std::size_t caret, bool toCaret) {
    // A caret past the end counts as the line's end here, which also keeps the substr() calls in
    // accept() within range.
    caret = std::min(caret, line.size());
    Range range{caret, caret};
    while (range.start > 0 && isIdentifierByte(static_cast<unsigned char>(line[range.start - 1])))
        --range.start;
    // In "a strfoo;" with the caret at 5 the range is [2, 8), or [2, 5) with `toCaret`.
    if (!toCaret)
        while (range.end < line.size() &&
               isIdentifierByte(static_cast<unsigned char>(line[range.end])))
            ++range.end;
    return range;
}

Accepted accept(std::string_view line, std::size_t caret, std::string_view entry, bool toCaret) {
    Range range = replacedRange(line, caret, toCaret);
    Accepted result;
    result.line.append(line.substr(0, range.start)).append(entry).append(line.substr(range.end));
    // Accepting "strlen()" in that line gives "a strlen();" and caret 10, just after the
    // parentheses.
    result.caret = range.start + entry.size();
    return result;
}

int moveSelection(int position, int count, Move move, int pageSize) {
    // Must precede the clamp, whose upper bound would otherwise fall below 0, which std::clamp
    // does not allow.
    if (count <= 0)
        return -1;
    int last = count - 1;
    switch (move) {
    case Move::Previous:
        position -= 1;
        break;
    case Move::Next:
        position += 1;
        break;
    case Move::First:
        position = 0;
        break;
    case Move::Last:
        position = last;
        break;
    case Move::PageBack:
        position -= pageSize;
        break;
    case Move::PageForward:
        position += pageSize;
        break;
    }
    // Steps may overshoot until here: a page of 6 forward from row 4 of 8 gives 10, cut to 7.
    return std::clamp(position, 0, last);
}

} // namespace completion
