/*
 * Finds where the selection lies on the screen and where a window can go to leave such an area
 * free. clearOf tries four one-way moves, pushes each back into the room and takes the shortest
 * that still clears the area. Nothing is moved here: the caller gets a corner to apply.
 */
#include "app/DialogPlacement.h"

#include "editor/TSynEdit.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace placement {
namespace {

// `frame` moved by the least distance into `room`; `room` must be at least as large.
QRect inside(QRect frame, const QRect& room) {
    // QRect's right() is left + width - 1, hence the + 1: in a room from 0 to 99, a frame 30 wide
    // has its left at most at 70.
    frame.moveLeft(std::clamp(frame.left(), room.left(), room.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), room.top(), room.bottom() + 1 - frame.height()));
    return frame;
}

} // namespace

QRect selectionOnScreen(const TSynEdit& edit) {
    const QWidget* view = edit.viewport();
    const QRect area = edit.selectionRect().intersected(view->rect());
    if (area.isEmpty())
        return {};
    return QRect(view->mapToGlobal(area.topLeft()), area.size());
}

QPoint clearOf(const QRect& frame, const QRect& area, const QRect& room) {
    const QRect keep = area.adjusted(-kClearance, -kClearance, kClearance, kClearance);
    if (area.isEmpty() || !frame.intersects(keep))
        return frame.topLeft();
    // Otherwise std::clamp in inside() would get a lower bound above its upper one, which is
    // undefined.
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
        // Pushing it back into the room can cover the area again.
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
