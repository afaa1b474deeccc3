// The UTF-8 check that find and the settings reader share: the edges of each sequence
// length, and every way a sequence can be ill-formed.

#include "files/Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The bytes as hex, for messages.
std::string hex(std::string_view bytes) {
    std::string out;
    char byte[4];
    for (char c : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
        out += byte;
    }
    return out;
}

struct Valid {
    std::string_view bytes;
    char32_t code;
};

const Valid kValid[] = {
    {std::string_view("\x00", 1), 0x0},
    {"\x7F", 0x7F},
    {"\xC2\x80", 0x80},             // the shortest two-byte form
    {"\xDF\xBF", 0x7FF},            // the longest
    {"\xE0\xA0\x80", 0x800},        // the shortest three-byte form
    {"\xED\x9F\xBF", 0xD7FF},       // just below the surrogates
    {"\xEE\x80\x80", 0xE000},       // just above them
    {"\xEF\xBF\xBF", 0xFFFF},       // the longest three-byte form
    {"\xF0\x90\x80\x80", 0x10000},  // the shortest four-byte form
    {"\xF4\x8F\xBF\xBF", 0x10FFFF}, // the last code point
};

const std::string_view kInvalid[] = {
    "\x80",             // a continuation byte with no lead
    "\xBF",             //
    "\xC0\x80",         // overlong two-byte forms
    "\xC1\xBF",         //
    "\xE0\x80\x80",     // overlong three-byte forms: U+0000 ...
    "\xE0\x9F\xBF",     // ... to U+07FF
    "\xF0\x80\x80\x80", // overlong four-byte forms
    "\xF0\x8F\xBF\xBF", //
    "\xED\xA0\x80",     // the surrogates, first ...
    "\xED\xBF\xBF",     // ... to last
    "\xF4\x90\x80\x80", // above U+10FFFF
    "\xF5\x80\x80\x80", // lead bytes that start nothing
    "\xFE",             //
    "\xFF",             //
    "\xC3",             // cut short
    "\xE2\x82",         //
    "\xF0\x9F\x90",     //
    "\xC3\x41",         // a lead byte followed by no continuation
    "\xE2\x41\xAC",     //
    "\xE2\x82\x41",     //
    "\xF0\x9F\x90\x41", //
};

} // namespace

TEST(Utf8, TakesEachWellFormedSequenceWhole) {
    for (const Valid& v : kValid) {
        SCOPED_TRACE(hex(v.bytes));
        char32_t code = 0xFFFFFFFF;
        EXPECT_EQ(torvane::utf8::sequenceAt(v.bytes, 0, code), v.bytes.size());
        EXPECT_EQ(code, v.code);
        // Found as well after other text, and before more.
        const std::string text = "a\xC3\xA9" + std::string(v.bytes) + "z";
        code = 0xFFFFFFFF;
        EXPECT_EQ(torvane::utf8::sequenceAt(text, 3, code), v.bytes.size());
        EXPECT_EQ(code, v.code);
        EXPECT_EQ(torvane::utf8::firstInvalid(text), std::string_view::npos);
    }
}

TEST(Utf8, RefusesEveryIllFormedSequenceAtItsFirstByte) {
    for (std::string_view bytes : kInvalid) {
        SCOPED_TRACE(hex(bytes));
        char32_t code = 0x41;
        EXPECT_EQ(torvane::utf8::sequenceAt(bytes, 0, code), 0u);
        EXPECT_EQ(code, 0x41u) << "the code point is left as it was";
        // The offset is that of the sequence's first byte, after well-formed text of each
        // length; text after it does not make it whole.
        const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x98" + std::string(bytes) + "z";
        EXPECT_EQ(torvane::utf8::firstInvalid(text), 10u);
    }
}

TEST(Utf8, ASequenceIsCutShortByTheEndOfTheTextItIsGiven) {
    const std::string_view whole = "\xE2\x82\xAC";
    char32_t code = 0;
    for (std::size_t length = 1; length < whole.size(); ++length) {
        EXPECT_EQ(torvane::utf8::sequenceAt(whole.substr(0, length), 0, code), 0u) << length;
        EXPECT_EQ(torvane::utf8::firstInvalid(whole.substr(0, length)), 0u) << length;
    }
    EXPECT_EQ(torvane::utf8::firstInvalid(""), std::string_view::npos);
}
