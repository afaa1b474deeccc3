#pragma once
// Plain-text search in bytes: the matching rules of Find and Replace.
//
// Case-sensitive search compares bytes. Case-insensitive search walks the text in units:
// a valid UTF-8 sequence is one unit and equals another when their code points agree
// under Unicode simple case folding; any other byte is a unit of its own and equals only
// the same byte. A case-insensitive match therefore covers whole characters of the text,
// and its length is counted in the text's bytes, which may differ from the needle's
// ("ß" against "ẞ").
//
// With `wholeWord`, a match counts only when the bytes just before and just after it are
// not identifier characters (the text's ends count as non-identifier).
//
// Matches never start in the middle of a unit: the search steps from `from` (or back from
// `limit`) unit by unit, so those offsets must lie on unit boundaries, as the start of the
// text, the ends of earlier matches and caret positions do.
//
// The text may lie in pieces (the editor's buffer on both sides of its gap, without the
// blanks it holds): `Text` reads them in order as one, where they lie, and a match may
// reach across the seams.

#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace textsearch {

// Bytes in pieces, read in order as one text; the pieces are not copied and must outlive it.
class Text {
public:
    struct Piece {
        std::size_t start = 0; // offset of its first byte in the text
        std::string_view bytes;
    };

    explicit Text(std::string_view whole) : Text(std::vector<std::string_view>{whole}) {}
    explicit Text(const std::vector<std::string_view>& pieces);

    std::size_t size() const { return size_; }
    unsigned char operator[](std::size_t at) const {
        if (at - last_.start >= last_.bytes.size())
            last_ = pieceAt(at);
        return static_cast<unsigned char>(last_.bytes[at - last_.start]);
    }
    // The non-empty pieces in text order.
    const std::vector<Piece>& pieces() const { return pieces_; }

private:
    const Piece& pieceAt(std::size_t at) const;

    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
    mutable Piece last_; // the piece read last: reads mostly stay in one
};

using IdentChars = std::bitset<256>;

// ASCII letters, digits, '_' and the bytes 128-255: what the PHP highlighter takes for
// identifier characters.
const IdentChars& defaultIdentChars();

struct Options {
    bool matchCase = false;
    bool wholeWord = false;
    // For `wholeWord`; nullptr stands for defaultIdentChars().
    const IdentChars* identChars = nullptr;
};

struct Match {
    std::size_t start = 0;  // byte offset into the text
    std::size_t length = 0; // bytes of the text it covers
    friend bool operator==(const Match&, const Match&) = default;
};

// The first match that starts at or after `from`. An empty needle never matches.
std::optional<Match> findForward(const Text& text, std::size_t from, std::string_view needle,
                                 const Options& options);
inline std::optional<Match> findForward(std::string_view text, std::size_t from,
                                        std::string_view needle, const Options& options) {
    return findForward(Text(text), from, needle, options);
}

// The match nearest before `limit`: the one with the latest start among those that end at
// or before `limit`. An empty needle never matches.
std::optional<Match> findBackward(const Text& text, std::size_t limit, std::string_view needle,
                                  const Options& options);
inline std::optional<Match> findBackward(std::string_view text, std::size_t limit,
                                         std::string_view needle, const Options& options) {
    return findBackward(Text(text), limit, needle, options);
}

// Bytes of the text that `needle` matches when it starts at `at`; nothing when it does
// not match there (whole-word rule included).
std::optional<std::size_t> matchAt(std::string_view text, std::size_t at, std::string_view needle,
                                   const Options& options);

} // namespace textsearch
