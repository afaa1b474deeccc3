#pragma once
// The log of the buffer's changes: every edit of the buffer is recorded once, as the
// control announces it, with what the parts that follow the text need to catch up.
//
// Each entry has a generation, one more than the entry before it. A follower keeps the
// generation it has seen and asks for what came since (`since`); it never asks the
// log's owner to do anything. Besides edits the log records two events that change what
// every follower holds: the text was replaced as a whole (`Reset`: loaded, recovered or
// cleared) and the text was saved (`Saved`).
//
// Only the last kKept entries are kept: a follower further behind is told so and starts
// over from the text as it is (as after a reset).

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

struct BufferEdit {
    enum class Kind : std::uint8_t { Edit, Reset, Saved };
    Kind kind = Kind::Edit;
    std::uint64_t generation = 0; // the log's generation once this entry is in
    long position = 0;            // byte offset of the edit
    long removed = 0;             // bytes that went
    long inserted = 0;            // bytes that came
    long line = 0;                // line holding `position`, before the edit
    long linesRemoved = 0;        // line breaks among the bytes that went
    long linesAdded = 0;          // line breaks among the bytes that came (known once made)
    bool typed = false;           // the user's edit, not undo or redo
    bool silent = false;          // not a change of the stored text (loading, held blanks dropped)
};

class EditLog {
public:
    static constexpr std::size_t kKept = 4096;

    // Generation of the last entry; 0 before any.
    std::uint64_t generation() const { return generation_; }

    // Records `edit` (its generation is set here) and returns it as recorded.
    const BufferEdit& record(BufferEdit edit);
    // Sets the line breaks the last entry, an insertion, brought: the control announces
    // an insertion without its bytes, so they are counted once it is made.
    void setLinesAdded(long linesAdded) { entries_.back().linesAdded = linesAdded; }
    // Records that the whole text was replaced, or saved.
    void recordReset() { record({.kind = BufferEdit::Kind::Reset}); }
    void recordSaved() { record({.kind = BufferEdit::Kind::Saved}); }

    // What came after generation `seen`, oldest first.
    struct Changes {
        // The follower must start over from the text as it is: the text was replaced
        // after `seen`, or entries it has not seen are no longer kept. `entries` then
        // holds what followed the last reset, as far as it is kept.
        bool startOver = false;
        std::vector<BufferEdit> entries;
    };
    Changes since(std::uint64_t seen) const;

    // Generation of the last reset; 0 when none.
    std::uint64_t lastReset() const { return lastReset_; }

private:
    std::deque<BufferEdit> entries_;
    std::uint64_t generation_ = 0;
    std::uint64_t lastReset_ = 0;
};

// A part that follows the text by the log. `caughtUp` is the generation it has seen.
class LogFollower {
public:
    std::uint64_t caughtUp() const { return seen_; }

protected:
    LogFollower() = default;
    ~LogFollower() = default;
    // Hands each entry after the last one seen to `apply`, or calls `startOver` once
    // first when the follower must start over (then only what followed is applied).
    template <typename StartOver, typename Apply>
    void follow(const EditLog& log, StartOver&& startOver, Apply&& apply) {
        if (seen_ == log.generation())
            return;
        EditLog::Changes changes = log.since(seen_);
        if (changes.startOver)
            startOver();
        for (const BufferEdit& entry : changes.entries)
            apply(entry);
        seen_ = log.generation();
    }

private:
    std::uint64_t seen_ = 0;
};
