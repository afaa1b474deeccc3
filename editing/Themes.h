#pragma once
// The two colour themes of the View menu. A theme sets the editor's background and then
// the text colour of seven highlighter attributes, in the order of `kThemedAttributes`, and
// nothing else: the invalid-symbol and space attributes, every background, font style and
// frame, the gutter, the right edge, bracket pairs and the selection keep their colours.
// The editor repaints at once. No theme name is kept anywhere; the colours themselves are.

#include "highlighter/SynHighlighterPHP.h"

#include <array>

class TSynEdit;

namespace themes {

struct Theme {
    TColor editorColor;
    std::array<TColor, 7> foregrounds; // by kThemedAttributes
};

using AttributeOf = TSynHighlighterAttributes* (TSynPHPSyn::*)() const;
inline constexpr std::array<AttributeOf, 7> kThemedAttributes{
    &TSynPHPSyn::CommentAttri,  &TSynPHPSyn::IdentifierAttri, &TSynPHPSyn::KeyAttri,
    &TSynPHPSyn::NumberAttri,   &TSynPHPSyn::StringAttri,     &TSynPHPSyn::SymbolAttri,
    &TSynPHPSyn::VariableAttri,
};

// "Dark - Academy": identifiers and numbers share one colour.
inline constexpr Theme kAcademy{
    3087904, // #201E2F
    {8090739, 7755473, 15975082, 7755473, 8642815, 16448250, 7044583},
};

// "Light - PeaGreen".
inline constexpr Theme kPeaGreen{
    16448250, // #FAFAFA
    {5996636, 10637354, 7480948, 1462894, 3435317, 3683122, 3226008},
};

// Sets `theme`'s colours on the editor and its highlighter.
void applyTheme(const Theme& theme, TSynEdit& edit, TSynPHPSyn& highlighter);

} // namespace themes
