#pragma once
// The highlighter's state at points inside long lines, so that an edit in a line of megabytes
// is styled again from shortly before it rather than from the line's start, and only until
// the styles after it are known to be the old ones.
//
// A checkpoint is a token boundary: its buffer position and the scan state there, and how
// far the scan had read to decide the tokens before it (`reach`). A scan may resume there
// while no byte before `reach` changed. The end of each long line is a checkpoint too,
// holding the line's end state. Checkpoints move with the text as it is edited; those whose
// bytes an edit removed are dropped. What they say about the text after an edit is the old
// text's: only a scan that reaches one in the same state may take the styles after it as
// they are.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

struct ScanCheckpoint {
    long position = 0;       // buffer position of a token boundary (or of a line's end)
    long reach = 0;          // the tokens before `position` were decided on the bytes before it
    std::intptr_t state = 0; // the highlighter's state at `position`
    bool lineEnd = false;    // the end of a line: `state` is the line's end state
    friend bool operator==(const ScanCheckpoint&, const ScanCheckpoint&) = default;
};

class ScanCheckpoints {
public:
    // Bytes between checkpoints in a line, and the shortest line that gets any.
    static constexpr long kSpacing = 4096;
    static constexpr long kLongLine = 4 * kSpacing;
    // A reach that allows no resuming.
    static constexpr long kUnknownReach = std::numeric_limits<long>::max();

    // `removed` bytes at `position` were replaced by `inserted` ones.
    void edited(long position, long removed, long inserted);
    // Drops every checkpoint at or after `position`.
    void forgetFrom(long position);
    // Puts `fresh` (ordered, all in [from, to)) in place of the checkpoints in [from, to).
    void replace(long from, long to, std::span<const ScanCheckpoint> fresh);

    // The last checkpoint inside a line (after `lineStart`, not its end) at or before
    // `position` from which a scan may resume when the bytes from `position` on changed;
    // nullptr for none.
    const ScanCheckpoint* resumeBefore(long lineStart, long position) const;
    // The first checkpoint at or after `position`; nullptr for none.
    const ScanCheckpoint* firstFrom(long position) const;

    std::span<const ScanCheckpoint> all() const { return points_; }

private:
    std::vector<ScanCheckpoint> points_; // by position; a line's end after the points in it
};
