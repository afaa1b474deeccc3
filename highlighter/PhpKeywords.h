// The PHP keyword table and the byte tables that the scanner and the keyword hash share.
//
// A word's hash is the sum of charValue over its bytes (letters count their place in the
// alphabet regardless of case, '_' counts 31, digits 0). Words with the same hash share a
// bucket; a bucket holds at most two keywords, compared case-insensitively in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace php {

// True for 0-9, A-Z, _ and a-z; false for every other byte, including all from 128 up.
inline constexpr std::array<bool, 256> isIdentChar = [] {
    std::array<bool, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || b == '_' || (b >= 'a' && b <= 'z');
    return t;
}();

// A=a=1 ... Z=z=26, '_' = 31; every other byte, digits included, 0.
inline constexpr std::array<std::int32_t, 256> charValue = [] {
    std::array<std::int32_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int upper = (b >= 'a' && b <= 'z') ? b - 'a' + 'A' : b;
        if ((upper >= 'A' && upper <= 'Z') || upper == '_')
            t[b] = upper - 64;
    }
    return t;
}();

struct KeywordBucket {
    std::int32_t hash;
    std::array<std::string_view, 2> words; // second one empty when the bucket holds one
};

// The 55 keywords in 46 buckets, by hash.
inline constexpr std::array<KeywordBucket, 46> keywordTable{{
    {15, {"if"}},
    {18, {"die"}},
    {19, {"and", "do"}},
    {28, {"case"}},
    {31, {"echo"}},
    {33, {"or"}},
    {36, {"real"}},
    {37, {"break"}},
    {38, {"endif"}},
    {39, {"for"}},
    {40, {"eval"}},
    {41, {"var", "else"}},
    {42, {"new"}},
    {43, {"false", "int"}},
    {49, {"global"}},
    {54, {"float", "class"}},
    {55, {"object"}},
    {56, {"elseif"}},
    {57, {"while", "xor"}},
    {58, {"exit"}},
    {59, {"double"}},
    {60, {"list"}},
    {62, {"endfor"}},
    {63, {"array"}},
    {64, {"true"}},
    {68, {"include"}},
    {69, {"default"}},
    {71, {"const"}},
    {72, {"isset", "static"}},
    {77, {"print"}},
    {78, {"integer"}},
    {79, {"empty", "unset"}},
    {80, {"endwhile"}},
    {82, {"switch"}},
    {87, {"string"}},
    {91, {"extends"}},
    {93, {"require"}},
    {96, {"return"}},
    {101, {"continue"}},
    {102, {"function"}},
    {105, {"cfunction", "endswitch"}},
    {151, {"highlight_file"}},
    {156, {"__FILE__"}},
    {164, {"old_function", "__LINE__"}},
    {177, {"show_source"}},
    {206, {"highlight_string"}},
}};

// Slots of the per-highlighter bucket table: hashes 0 to the largest keyword hash.
inline constexpr std::int32_t keywordSlotCount = 207;

// The hash of a whole word (every byte counted); for checking the table and for tests.
constexpr std::int32_t wordHash(std::string_view word) {
    std::int32_t sum = 0;
    for (char c : word)
        sum += charValue[static_cast<unsigned char>(c)];
    return sum;
}

} // namespace php
