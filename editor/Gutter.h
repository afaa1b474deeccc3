#pragma once
// The editor's left gutter: five parts, left to right, shown or hidden together.
//
//   marks        24 px   bookmarks 0-9 as numbered marks
//   line numbers digits x character width + 1, at least two digits, every line numbered
//   change bar    4 px   lines changed since load (yellow) or changed and saved (green)
//   separator     2 px   a white and a gray column
//   fold column  line height - 1, kept within 5..10 px; no marks (there are no folds)
//
// Widths are pixels at 96 dots per inch. Each part is one (the separator two) of the
// editor's margins; markers carry the marks.

class EditorControl;

namespace gutter {

// Margins, left to right.
enum Margin : int { Marks, LineNumbers, Changes, SeparatorLight, SeparatorDark, Folding, Count };

// Marker numbers: bookmark i is marker i; the change bar uses two more.
constexpr int kBookmarkCount = 10;
constexpr int kModifiedMarker = 10;
constexpr int kSavedMarker = 11;

constexpr int kMarksWidth = 24;
constexpr int kChangesWidth = 4;
constexpr int kSeparatorWidth = 2;

// Defines the margins and the markers. Call once, after the font is set; their colours
// come from EditorColours.
void setup(EditorControl& edit);

// Sets every part's width for `lines` lines (as the line list counts them) and the
// current font; all 0 when hidden.
void applyWidths(EditorControl& edit, bool visible, int lines);

// Makes the marks opaque while the gutter is shown, transparent while it is hidden. The
// control lays out every line anew after it: call it when the gutter is shown or hidden,
// not on every change of the line count.
void applyMarkAlpha(EditorControl& edit, bool visible);

// Width of the line number part for `lines` lines: digits x character width + 1.
int lineNumberWidth(EditorControl& edit, int lines);

} // namespace gutter
