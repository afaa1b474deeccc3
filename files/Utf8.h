#pragma once
// Well-formed UTF-8, the one definition the program checks text against (find, the
// settings file): each code point in its shortest form (no overlong sequences such as
// C0 80 or E0 80 80), no surrogates (ED A0 80..ED BF BF), nothing above U+10FFFF (F4 90
// and up, F5..FF), no continuation byte without a lead byte, no sequence cut short.

#include <cstddef>
#include <string_view>

namespace torvane::utf8 {

// Length (1 to 4) of the well-formed sequence that starts at `at` (< text.size()), with
// its code point in `code`; 0 when the bytes there start none (`code` is then unchanged).
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& code);

// Offset of the first byte of `text` that does not start or continue a well-formed
// sequence; npos when the whole text is well-formed.
std::size_t firstInvalid(std::string_view text);

} // namespace torvane::utf8
