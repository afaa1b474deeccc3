// The colours the main window's form gives its PHP highlighter on creation, before any stored
// settings are applied. Kept apart from TSynPHPSyn, whose own defaults have no colours.
#pragma once

#include "SynHighlighterTypes.h"

#include <array>
#include <string_view>

class TSynPHPSyn;

struct PhpFormColour {
    std::string_view attribute; // stored name of the attribute
    TColor background;          // clNone where the form leaves the background alone
    TColor foreground;
};

inline constexpr std::array<PhpFormColour, 8> phpFormColours{{
    {"Comment", clNone, 8090739},    // 0x7B7473
    {"Identifier", clNone, 7044583}, // 0x6B7DE7
    {"Invalid symbol", clYellow, clRed},
    {"Reserved word", clNone, 15975082}, // 0xF3C2AA
    {"Number", clNone, 7755473},         // 0x7656D1
    {"String", clNone, 8642815},         // 0x83E0FF
    {"Symbol", clNone, 16448250},        // 0xFAFAFA
    {"Variable", clNone, 7044583},       // 0x6B7DE7
}};

// Sets the form's colours on `highlighter` (each change is reported like any other). The
// recorded defaults stay those of the class.
void applyFormColours(TSynPHPSyn& highlighter);
