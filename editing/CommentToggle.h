#pragma once
// Comment/Uncomment: toggles PHP line comments on the caret's line, or on every line the
// selection touches (its last line always included, even when the selection ends at that
// line's first column).
//
// Each line is toggled on its own: a line whose first two bytes are "//" loses them, any
// other line gets "//" in front (leading blanks, "#" and "/*" count as ordinary text).
// On a single line the caret stands after an inserted "//". Over several lines the caret
// and the selection keep their places in the text. One toggle is one undoable edit.

class TSynEdit;

namespace comments {

// The line comment marker.
inline constexpr char kPrefix[] = "//";

void toggleLineComments(TSynEdit& edit);

} // namespace comments
