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

#include <bitset>
#include <cstddef>
#include <optional>
#include <string_view>

namespace textsearch {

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
std::optional<Match> findForward(std::string_view text, std::size_t from, std::string_view needle,
                                 const Options& options);

// The match nearest before `limit`: the one with the latest start among those that end at
// or before `limit`. An empty needle never matches.
std::optional<Match> findBackward(std::string_view text, std::size_t limit, std::string_view needle,
                                  const Options& options);

// Bytes of the text that `needle` matches when it starts at `at`; nothing when it does
// not match there (whole-word rule included).
std::optional<std::size_t> matchAt(std::string_view text, std::size_t at, std::string_view needle,
                                   const Options& options);

} // namespace textsearch
