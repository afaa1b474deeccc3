#include "app/DialogPlacement.h"

#include "editor/TSynEdit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace placement {
namespace {

// `frame` moved by the least distance into `room`; `room` must be at least as large.
QRect inside(QRect frame, const QRect& room) {
    frame.moveLeft(std::clamp(frame.left(), room.left(), room.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), room.top(), room.bottom() + 1 - frame.height()));
    return frame;
}

} // namespace

QRect selectionOnScreen(const TSynEdit& edit) {
    using Sci = QsciScintillaBase;
    const long start = edit.SendScintilla(Sci::SCI_GETSELECTIONSTART);
    const long end = edit.SendScintilla(Sci::SCI_GETSELECTIONEND);
    const long line = edit.SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
    const long lastLine = edit.SendScintilla(Sci::SCI_LINEFROMPOSITION, end);
    auto x = [&](long position) {
        return static_cast<int>(edit.SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position));
    };
    auto y = [&](long position) {
        return static_cast<int>(edit.SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position));
    };
    const int lineHeight =
        static_cast<int>(edit.SendScintilla(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    const QWidget* view = edit.viewport();
    QRect area;
    if (line == lastLine)
        area = QRect(QPoint(x(start), y(start)), QPoint(x(end) - 1, y(end) + lineHeight - 1));
    else
        area = QRect(QPoint(0, y(start)), QPoint(view->width() - 1, y(end) + lineHeight - 1));
    area = area.intersected(view->rect());
    if (area.isEmpty())
        return {};
    return QRect(view->mapToGlobal(area.topLeft()), area.size());
}

QPoint clearOf(const QRect& frame, const QRect& area, const QRect& room) {
    const QRect keep = area.adjusted(-kClearance, -kClearance, kClearance, kClearance);
    if (area.isEmpty() || !frame.intersects(keep))
        return frame.topLeft();
    if (frame.width() > room.width() || frame.height() > room.height())
        return frame.topLeft();
    const QRect candidates[] = {
        frame.translated(0, keep.top() - 1 - frame.bottom()), // above
        frame.translated(0, keep.bottom() + 1 - frame.top()), // below
        frame.translated(keep.left() - 1 - frame.right(), 0), // left
        frame.translated(keep.right() + 1 - frame.left(), 0), // right
    };
    std::optional<QRect> best;
    double bestDistance = 0;
    for (const QRect& candidate : candidates) {
        const QRect placed = inside(candidate, room);
        if (placed.intersects(keep))
            continue;
        const QPoint moved = placed.topLeft() - frame.topLeft();
        const double distance = std::hypot(moved.x(), moved.y());
        if (!best || distance < bestDistance) {
            best = placed;
            bestDistance = distance;
        }
    }
    return best ? best->topLeft() : frame.topLeft();
}

} // namespace placement
