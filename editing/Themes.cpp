/*
 * Pairs each theme colour with the highlighter attribute at the same index, calling its getter
 * through a member pointer.
 */
#include "editing/Themes.h"

#include "editor/TSynEdit.h"

namespace themes {

void applyTheme(const Theme& theme, TSynEdit& edit, TSynPHPSyn& highlighter) {
    edit.SetColor(theme.editorColor);
    for (std::size_t i = 0; i < kThemedAttributes.size(); ++i)
        (highlighter.*kThemedAttributes[i])()->SetForeground(theme.foregrounds[i]);
}

} // namespace themes
