/*
 * Keeps checkpoints sorted by position while the text changes, and finds where a scan may start
 * again. Lookups begin with a binary search, so every change has to leave that order intact. After
 * an edit, `edited` shifts the list into the new text's positions, which the other methods then
 * work in.
 */
#include "editor/ScanCheckpoints.h"

#include <algorithm>

namespace {

bool before(const ScanCheckpoint& point, long position) {
    return point.position < position;
}

} // namespace

void ScanCheckpoints::edited(long position, long removed, long inserted) {
    auto first = std::lower_bound(points_.begin(), points_.end(), position, before);
    // Before the edit: the bytes they stand on are as they were, but a scan that read
    // into the edited bytes to reach one may not resume there.
    for (auto it = first; it != points_.begin();) {
        // Stopping at the first reach that ends by the edit counts on reaches not shrinking from
        // one checkpoint to the next.
        --it;
        if (it->reach <= position)
            break;
        it->reach = kUnknownReach;
    }
    // In the bytes that went: dropped. After them: moved along.
    auto kept =
        points_.erase(first, std::lower_bound(first, points_.end(), position + removed, before));
    // With 10 bytes at 100 replaced by 3, a checkpoint at 105 is gone and one at 110 moves to 103.
    const long delta = inserted - removed;
    if (delta != 0)
        for (auto it = kept; it != points_.end(); ++it) {
            it->position += delta;
            // The unknown mark must stay exact: adding to it would overflow, and subtracting would
            // make it pass for a real reach.
            if (it->reach != kUnknownReach)
                it->reach += delta;
        }
}

void ScanCheckpoints::forgetFrom(long position) {
    points_.erase(std::lower_bound(points_.begin(), points_.end(), position, before),
                  points_.end());
}

void ScanCheckpoints::replace(long from, long to, std::span<const ScanCheckpoint> fresh) {
    auto first = std::lower_bound(points_.begin(), points_.end(), from, before);
    auto last = std::lower_bound(first, points_.end(), to, before);
    // A checkpoint exactly at `to` stays, and the fresh ones go in before it.
    const auto at = points_.erase(first, last);
    points_.insert(at, fresh.begin(), fresh.end());
}

const ScanCheckpoint* ScanCheckpoints::resumeBefore(long lineStart, long position) const {
    auto it =
        std::upper_bound(points_.begin(), points_.end(), position,
                         [](long p, const ScanCheckpoint& point) { return p < point.position; });
    while (it != points_.begin()) {
        // The pointer returned leads into the vector, so it holds only until the list next
        // changes.
        --it;
        if (it->position <= lineStart)
            return nullptr;
        if (!it->lineEnd && it->reach <= position)
            return &*it;
    }
    return nullptr;
}

const ScanCheckpoint* ScanCheckpoints::firstFrom(long position) const {
    auto it = std::lower_bound(points_.begin(), points_.end(), position, before);
    return it == points_.end() ? nullptr : &*it;
}
