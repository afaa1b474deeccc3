#pragma once
// Where words begin and end for the word moves and deletions (Ctrl+Left/Right,
// Ctrl+Backspace, Ctrl+T) and the word markup. A word is a run of the editor's word
// characters (the highlighter's identifier characters: ASCII letters, digits, "_" and
// every byte from 128, so a UTF-8 character is never split); blanks, line breaks and
// every other byte make runs of their own kind.

class TSynEdit;

namespace words {

// The start of the next word right of `position`: past the run `position` is in, then
// past blanks. The buffer's length at the end.
long nextWordStart(const TSynEdit& edit, long position);

// The start of the word left of `position`: back over blanks, then over the run before
// them. 0 at the start.
long previousWordStart(const TSynEdit& edit, long position);

// Bounds of the run of word characters touching `position` (left or right of it);
// both equal `position` when no word character touches it.
long wordStart(const TSynEdit& edit, long position);
long wordEnd(const TSynEdit& edit, long position);

} // namespace words
