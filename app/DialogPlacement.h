#pragma once
// Keeping a non-modal dialog off what it was opened for: where on the screen the editor's
// selection is, and the nearest place for a dialog that leaves an area of the screen
// uncovered.

#include <QPoint>
#include <QRect>

class TSynEdit;

namespace placement {

// Space kept between the dialog and the area it uncovers.
inline constexpr int kClearance = 8;

// The editor's selection on the screen (global coordinates), cut to the visible text
// area: from its start to its end on one line, the text area's whole width when it spans
// lines. Empty when nothing of it is visible.
QRect selectionOnScreen(const TSynEdit& edit);

// The top-left corner for a window whose frame is `frame` so that it leaves `area`
// uncovered (with kClearance between them) and stays wholly within `room`: `frame`'s own
// corner when it covers nothing of `area`; otherwise the nearest corner above, below, left
// or right of `area` that fits; `frame`'s own corner when none does.
QPoint clearOf(const QRect& frame, const QRect& area, const QRect& room);

} // namespace placement
