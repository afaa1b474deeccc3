#pragma once
// Every colour the editor shows, named in one place: the text area and its caret, the right
// margin line, selected text, bracket pairs, the marked word, the gutter parts and the
// change bar, and the colours the main window gives its PHP highlighter.
//
// Colours are TColor values: 0x00BBGGRR, clNone for "the part's own default", or a system
// colour (top bit set), which is taken from the application's palette when shown.
//
// The values that change at run time (the text area background, the highlighter's
// attributes: themes and the settings file) live in the editor and the highlighter; the
// functions here apply everything else around them and may run at any time, as often as
// wanted, with the same result.

#include "highlighter/SynHighlighterTypes.h"

#include <array>
#include <string_view>

class EditorControl;
class TSynPHPSyn;

namespace editorcolours {

// System colours beyond those of the highlighter's types.
inline constexpr TColor clHighlightText = static_cast<TColor>(0x8000000E);
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005);

// Text area.
inline constexpr TColor kBackground = 3087904;        // #201E2F, the form's editor colour
inline constexpr TColor kRightEdge = 3087904;         // #201E2F, unseen on the form's background
inline constexpr TColor kSelectionBack = clHighlight; // the system's selection colours
inline constexpr TColor kSelectionFore = clHighlightText;
inline constexpr TColor kBracketMatchBack = 7501089;  // #217572
inline constexpr TColor kBracketMatchFore = 16448250; // #FAFAFA, drawn bold
inline constexpr TColor kMarkupWord = 0x00C0C0;       // #C0C000, a box under the word
inline constexpr int kMarkupWordAlpha = 90;

// Gutter.
inline constexpr TColor kGutter = clBtnFace;
inline constexpr TColor kLineNumbers = clNone;   // in the text colour
inline constexpr TColor kChangeModified = 59900; // #FCE900
inline constexpr TColor kChangeSaved = clGreen;
inline constexpr TColor kSeparatorLight = clWhite;
inline constexpr TColor kSeparatorDark = clGray;

// The colours the main window's form gives its PHP highlighter on creation. Kept apart
// from TSynPHPSyn, whose own defaults have no colours.
struct FormAttributeColours {
    std::string_view attribute; // stored name of the attribute
    TColor background;          // clNone where the form leaves the background alone
    TColor foreground;
};
inline constexpr std::array<FormAttributeColours, 8> kHighlighterForm{{
    {"Comment", clNone, 8090739},    // #73747B
    {"Identifier", clNone, 7044583}, // #E77D6B
    {"Invalid symbol", clYellow, clRed},
    {"Reserved word", clNone, 15975082}, // #AAC2F3
    {"Number", clNone, 7755473},         // #D15676
    {"String", clNone, 8642815},         // #FFE083
    {"Symbol", clNone, 16448250},        // #FAFAFA
    {"Variable", clNone, 7044583},       // #E77D6B
}};

// The colour to draw for `colour` as 0x00BBGGRR: a fixed colour as it is, a system colour
// from the palette, `fallback` for clNone and for anything that is no colour.
int shown(TColor colour, int fallback);

// The text area background as drawn: the editor's Color, clNone showing the system's
// window colour.
int shownBackground(const EditorControl& edit);

// Applies every colour of the editor apart from the highlighter's: the text area background
// (the editor's current Color) in every style, caret, right edge, selection, bracket pair,
// marked word, gutter parts and change bar marks. Sets everything it touches, so it may
// follow a reset of all styles.
void applyEditorColours(EditorControl& edit);

// Sets the form's colours on `highlighter` (each change is reported like any other). The
// recorded defaults stay those of the class.
void applyFormColours(TSynPHPSyn& highlighter);

} // namespace editorcolours
