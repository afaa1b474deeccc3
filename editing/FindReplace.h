#pragma once
// Find and Replace on the editor's text, without the dialogs: the find step, Replace and
// Replace all. The window keeps the search state between button presses and shows the
// messages; everything here works through the editor's own operations.
//
// Offsets are bytes of Text() (held blanks at the end of the caret's line are not part of
// it): `searchOffset` is the number of those bytes before the point where the next
// forward search begins.
//
// Forward (the default) searches from `searchOffset` to the end. Backward searches
// towards the top from the start of the current match, or from the caret when there is
// none, and takes the nearest occurrence that ends at or before that point; right after a
// search found nothing (searchOffset 0, no match) it starts at the end of the text.

#include "editing/TextSearch.h"

#include <cstdint>
#include <functional>
#include <string>

class TSynEdit;

namespace findreplace {

// What the user asked for in a dialog.
struct Query {
    std::string findText;
    std::string replaceText;
    bool matchCase = false;
    bool wholeWord = false;
    bool backward = false;
};

// The window's search state, shared by both dialogs.
struct SearchState {
    int& searchOffset;
    bool& foundMatch; // the selection is the match the last search found
};

// Sets the editor's SelEnd to its SelStart plus `length`.
void setSelLength(TSynEdit& edit, int length);

// The find step: selects the next occurrence, with the caret at its start, scrolls the
// whole of it into view (its start when it is wider than the view), and returns true; or, when
// there is none, leaves the selection alone, resets `searchOffset` to 0 and returns false (the
// caller reports it).
bool findStep(TSynEdit& edit, SearchState state, const Query& query);

struct ReplaceResult {
    bool notFound = false; // the find step found nothing (reported unless Replace all)
    int replacements = 0;
};

// "Replace": replaces the current match, or finds the next occurrence and replaces that.
// The text is changed only where a match was found. The next search goes on after the
// inserted text (forward) or before it (backward).
ReplaceResult replaceOne(TSynEdit& edit, SearchState state, const Query& query);

// "Replace all": the current match and every following occurrence (starting again at the
// top when the find step found nothing), as one undoable edit. Never reports "not found".
// `progress`, when given, is told as the replacing goes on how many bytes of the text it
// covers are done, of how many; an exception it raises ends the edit there (the undo
// step then holds what was replaced so far).
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
ReplaceResult replaceAll(TSynEdit& edit, SearchState state, const Query& query,
                         const Progress& progress = {});

} // namespace findreplace
