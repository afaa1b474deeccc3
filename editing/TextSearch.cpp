#include "editing/TextSearch.h"

#include "files/Utf8.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

namespace textsearch {

Text::Text(const std::vector<std::string_view>& pieces) {
    for (std::string_view bytes : pieces)
        if (!bytes.empty()) {
            pieces_.push_back({size_, bytes});
            size_ += bytes.size();
        }
}

const Text::Piece& Text::pieceAt(std::size_t at) const {
    auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), at,
                         [](std::size_t offset, const Piece& p) { return offset < p.start; });
    return *std::prev(after);
}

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

// Length of the well-formed sequence at `at` (0 when none starts there), read across
// pieces; its code point in `code`.
std::size_t sequenceAt(const Text& text, std::size_t at, char32_t& code) {
    std::array<char, 4> bytes{};
    const std::size_t n = std::min<std::size_t>(bytes.size(), text.size() - at);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>(text[at + i]);
    return torvane::utf8::sequenceAt({bytes.data(), n}, 0, code);
}

Unit unitAt(const Text& text, std::size_t at) {
    const unsigned char first = text[at];
    if (first < 0x80)
        return {fold(first), true, 1};
    char32_t code = 0;
    if (std::size_t length = sequenceAt(text, at, code))
        return {fold(code), true, length};
    return {first, false, 1};
}

// Start of the unit that ends at `at` (> 0, a unit boundary).
std::size_t previousBoundary(const Text& text, std::size_t at) {
    for (std::size_t length = 2; length <= 4 && length <= at; ++length) {
        char32_t code = 0;
        if (!isContinuation(text[at - length]) && sequenceAt(text, at - length, code) == length)
            return at - length;
    }
    return at - 1;
}

const IdentChars& identChars(const Options& options) {
    return options.identChars ? *options.identChars : defaultIdentChars();
}

bool isWholeWord(const Text& text, std::size_t start, std::size_t end, const Options& options) {
    const IdentChars& ident = identChars(options);
    if (start > 0 && ident[text[start - 1]])
        return false;
    return end >= text.size() || !ident[text[end]];
}

// The needle cut into folded units once per search.
class Pattern {
public:
    Pattern(std::string_view needle, const Options& options) : needle_(needle), options_(options) {
        if (!options.matchCase) {
            const Text whole(needle);
            for (std::size_t at = 0; at < needle.size();) {
                units_.push_back(unitAt(whole, at));
                at += units_.back().length;
            }
        }
        for (std::size_t b = 0; b < mayStart_.size(); ++b)
            mayStart_[b] = mayStartAt(static_cast<unsigned char>(b));
    }

    std::optional<std::size_t> at(const Text& text, std::size_t start) const {
        std::size_t end = start;
        if (options_.matchCase) {
            if (text.size() - start < needle_.size())
                return std::nullopt;
            for (char c : needle_)
                if (text[end++] != static_cast<unsigned char>(c))
                    return std::nullopt;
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

    // A cheap test that rules out most starts, by a table: the needle's first byte, or,
    // ignoring case, the first byte of an ASCII first unit in either case. Bytes from 0x80
    // up may start a code point that folds to anything.
    bool mayStart(unsigned char byte) const { return mayStart_[byte]; }

private:
    bool mayStartAt(unsigned char byte) const {
        if (options_.matchCase)
            return byte == static_cast<unsigned char>(needle_.front());
        if (byte >= 0x80 || units_.empty() || !units_.front().valid || units_.front().value >= 0x80)
            return true;
        return fold(byte) == units_.front().value;
    }

    std::string_view needle_;
    Options options_;
    std::vector<Unit> units_;
    std::array<bool, 256> mayStart_{};
};

// Case-sensitive: the C library's substring search skips ahead inside each piece; the
// few starts whose match would reach into the next piece are tried one by one.
std::optional<Match> findBytesForward(const Text& text, std::size_t from, std::string_view needle,
                                      const Pattern& pattern) {
    for (const Text::Piece& piece : text.pieces()) {
        const std::size_t end = piece.start + piece.bytes.size();
        if (end <= from)
            continue;
        std::size_t at = std::max(from, piece.start);
        while (at < end) {
            const void* hit = memmem(piece.bytes.data() + (at - piece.start), end - at,
                                     needle.data(), needle.size());
            if (!hit)
                break;
            at = piece.start +
                 static_cast<std::size_t>(static_cast<const char*>(hit) - piece.bytes.data());
            if (auto length = pattern.at(text, at))
                return Match{at, *length};
            ++at;
        }
        const std::size_t across = end >= needle.size() ? end - needle.size() + 1 : 0;
        for (at = std::max({from, piece.start, across}); at < end; ++at)
            if (auto length = pattern.at(text, at))
                return Match{at, *length};
    }
    return std::nullopt;
}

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
    return Pattern(needle, options).at(Text(text), at);
}

std::optional<Match> findForward(const Text& text, std::size_t from, std::string_view needle,
                                 const Options& options) {
    if (needle.empty() || from >= text.size())
        return std::nullopt;
    const Pattern pattern(needle, options);
    if (options.matchCase)
        return findBytesForward(text, from, needle, pattern);
    // Unit by unit: the bytes that cannot start a match are skipped in place, piece by
    // piece; an ASCII byte is always a unit of its own.
    std::size_t at = from;
    for (const Text::Piece& piece : text.pieces()) {
        const std::size_t end = piece.start + piece.bytes.size();
        const auto* bytes = reinterpret_cast<const unsigned char*>(piece.bytes.data());
        while (at < end) {
            std::size_t local = at - piece.start;
            const std::size_t size = piece.bytes.size();
            while (local < size && !pattern.mayStart(bytes[local]))
                ++local;
            at = piece.start + local;
            if (local == size)
                break;
            if (auto length = pattern.at(text, at))
                return Match{at, *length};
            at += bytes[local] < 0x80 ? 1 : unitAt(text, at).length;
        }
    }
    return std::nullopt;
}

std::optional<Match> findBackward(const Text& text, std::size_t limit, std::string_view needle,
                                  const Options& options) {
    limit = std::min(limit, text.size());
    if (needle.empty())
        return std::nullopt;
    const Pattern pattern(needle, options);
    if (options.matchCase) {
        if (needle.size() > limit)
            return std::nullopt;
        for (std::size_t at = limit - needle.size() + 1; at-- > 0;)
            if (pattern.mayStart(text[at]))
                if (auto length = pattern.at(text, at))
                    return Match{at, *length};
        return std::nullopt;
    }
    for (std::size_t at = limit; at > 0;) {
        at = previousBoundary(text, at);
        if (!pattern.mayStart(text[at]))
            continue;
        if (auto length = pattern.at(text, at); length && at + *length <= limit)
            return Match{at, *length};
    }
    return std::nullopt;
}

} // namespace textsearch
