/*
 * Numbers each change and keeps a bounded queue of consecutive generations, so that a follower's
 * place in it is found by subtraction instead of a search.
 */
#include "editor/EditLog.h"

#include <algorithm>

const BufferEdit& EditLog::record(BufferEdit edit) {
    edit.generation = ++generation_;
    if (edit.kind == BufferEdit::Kind::Reset) {
        // Nothing before a reset is of use to anyone: every follower starts over.
        entries_.clear();
        lastReset_ = edit.generation;
    }
    if (entries_.size() == kKept)
        entries_.pop_front();
    entries_.push_back(edit);
    return entries_.back();
}

EditLog::Changes EditLog::since(std::uint64_t seen) const {
    Changes changes;
    if (seen >= generation_)
        return changes;
    const std::uint64_t oldest = entries_.empty() ? generation_ + 1 : entries_.front().generation;
    std::uint64_t from = seen + 1;
    if (lastReset_ > seen || from < oldest) {
        changes.startOver = true;
        from = std::max(oldest, lastReset_ + 1);
    }
    // No number is skipped within the queue: with generations 5 to 10 kept and `seen` 7, `from` is
    // 8, so three entries are passed over and 8, 9 and 10 copied.
    changes.entries.assign(entries_.begin() + static_cast<long>(from - oldest), entries_.end());
    return changes;
}
