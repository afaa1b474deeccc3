#pragma once
// What each editor command does, as one table of functions indexed by the command.
//
// Moves keep the column where the text allows; Sel... moves extend the selection in the
// current selection mode (normal, column or line); ColSel... moves always extend a
// column block. The fold commands do nothing: the highlighter defines no fold regions.

#include "editor/Indicators.h"
#include "editor/Keystrokes.h"

class TSynEdit;

namespace editorcommands {

// Runs `command` on `edit`.
void run(TSynEdit& edit, EditorCommand command);

// Indicator that marks the occurrences of the word toggled with EcToggleMarkupWord.
constexpr int kMarkupIndicator = indicators::kMarkupWord;

} // namespace editorcommands
