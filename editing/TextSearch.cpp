#include "editing/TextSearch.h"

#include "files/Utf8.h"

#include <QChar>

#include <cstring>
#include <vector>

namespace textsearch {

namespace {

// One unit of text: a code point (folded) or, for a byte that starts no valid UTF-8
// sequence, that byte, kept apart from code points by `valid`.
struct Unit {
    char32_t value = 0;
    bool valid = false;
    std::size_t length = 1;
    friend bool operator==(const Unit&, const Unit&) = default;
};

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

char32_t fold(char32_t code) {
    if (code < 0x80)
        return (code >= 'A' && code <= 'Z') ? code + ('a' - 'A') : code;
    return QChar::toCaseFolded(code);
}

Unit unitAt(std::string_view text, std::size_t at) {
    char32_t code = 0;
    if (std::size_t length = torvane::utf8::sequenceAt(text, at, code))
        return {fold(code), true, length};
    return {static_cast<unsigned char>(text[at]), false, 1};
}

// Start of the unit that ends at `at` (> 0, a unit boundary).
std::size_t previousBoundary(std::string_view text, std::size_t at) {
    for (std::size_t length = 2; length <= 4 && length <= at; ++length) {
        char32_t code = 0;
        if (!isContinuation(static_cast<unsigned char>(text[at - length])) &&
            torvane::utf8::sequenceAt(text, at - length, code) == length)
            return at - length;
    }
    return at - 1;
}

const IdentChars& identChars(const Options& options) {
    return options.identChars ? *options.identChars : defaultIdentChars();
}

bool isWholeWord(std::string_view text, std::size_t start, std::size_t end,
                 const Options& options) {
    const IdentChars& ident = identChars(options);
    if (start > 0 && ident[static_cast<unsigned char>(text[start - 1])])
        return false;
    return end >= text.size() || !ident[static_cast<unsigned char>(text[end])];
}

// The needle cut into folded units once per search.
class Pattern {
public:
    Pattern(std::string_view needle, const Options& options) : needle_(needle), options_(options) {
        if (!options.matchCase)
            for (std::size_t at = 0; at < needle.size();) {
                units_.push_back(unitAt(needle, at));
                at += units_.back().length;
            }
    }

    std::optional<std::size_t> at(std::string_view text, std::size_t start) const {
        std::size_t end = start;
        if (options_.matchCase) {
            if (text.size() - start < needle_.size() ||
                std::memcmp(text.data() + start, needle_.data(), needle_.size()) != 0)
                return std::nullopt;
            end += needle_.size();
        } else {
            for (const Unit& unit : units_) {
                if (end >= text.size())
                    return std::nullopt;
                Unit other = unitAt(text, end);
                if (other.value != unit.value || other.valid != unit.valid)
                    return std::nullopt;
                end += other.length;
            }
        }
        if (options_.wholeWord && !isWholeWord(text, start, end, options_))
            return std::nullopt;
        return end - start;
    }

    // A cheap test that rules out most starts: the first byte of an ASCII first unit in
    // either case. Bytes from 0x80 up may start a code point that folds to anything.
    bool mayStartAt(unsigned char byte) const {
        if (byte >= 0x80 || units_.empty() || !units_.front().valid || units_.front().value >= 0x80)
            return true;
        return fold(byte) == units_.front().value;
    }

private:
    std::string_view needle_;
    Options options_;
    std::vector<Unit> units_;
};

} // namespace

const IdentChars& defaultIdentChars() {
    static const IdentChars chars = [] {
        IdentChars set;
        for (std::size_t b = 0; b < 256; ++b)
            set[b] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                     b == '_' || b >= 128;
        return set;
    }();
    return chars;
}

std::optional<std::size_t> matchAt(std::string_view text, std::size_t at, std::string_view needle,
                                   const Options& options) {
    if (needle.empty() || at > text.size())
        return std::nullopt;
    return Pattern(needle, options).at(text, at);
}

std::optional<Match> findForward(std::string_view text, std::size_t from, std::string_view needle,
                                 const Options& options) {
    if (needle.empty() || from >= text.size())
        return std::nullopt;
    const Pattern pattern(needle, options);
    if (options.matchCase) {
        // Bytes match bytes: let the C library's substring search skip ahead.
        for (std::size_t at = from; at < text.size();) {
            const void* hit =
                memmem(text.data() + at, text.size() - at, needle.data(), needle.size());
            if (!hit)
                return std::nullopt;
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            if (auto length = pattern.at(text, at))
                return Match{at, *length};
            ++at;
        }
        return std::nullopt;
    }
    for (std::size_t at = from; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            // An ASCII byte is always a unit of its own.
            if (pattern.mayStartAt(byte))
                if (auto length = pattern.at(text, at))
                    return Match{at, *length};
            ++at;
            continue;
        }
        if (auto length = pattern.at(text, at))
            return Match{at, *length};
        at += unitAt(text, at).length;
    }
    return std::nullopt;
}

std::optional<Match> findBackward(std::string_view text, std::size_t limit, std::string_view needle,
                                  const Options& options) {
    limit = std::min(limit, text.size());
    if (needle.empty())
        return std::nullopt;
    const Pattern pattern(needle, options);
    if (options.matchCase) {
        if (needle.size() > limit)
            return std::nullopt;
        const std::string_view before = text.substr(0, limit);
        for (std::size_t at = limit - needle.size();;) {
            at = before.rfind(needle, at);
            if (at == std::string_view::npos)
                return std::nullopt;
            if (auto length = pattern.at(text, at))
                return Match{at, *length};
            if (at == 0)
                return std::nullopt;
            --at;
        }
    }
    for (std::size_t at = limit; at > 0;) {
        at = previousBoundary(text, at);
        if (!pattern.mayStartAt(static_cast<unsigned char>(text[at])))
            continue;
        if (auto length = pattern.at(text, at); length && at + *length <= limit)
            return Match{at, *length};
    }
    return std::nullopt;
}

} // namespace textsearch
