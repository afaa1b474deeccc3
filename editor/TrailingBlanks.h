#pragma once
// Blanks typed at the end of a line, held apart from the stored text while the caret
// stays on that line.
//
// The blanks live in the buffer (so the caret and SelStart/SelEnd count them), but the
// stored text - Text(), Lines and saving - leaves them out. Once the caret is on
// another line they are deleted. Blanks a loaded text already had are never held.
//
// A held run is the last `count` bytes of a line. Edits move and shrink runs as they
// change the buffer: the runs follow the document's edit log (`catchUp`), one edit at a
// time, right after each edit (the bytes an edit put in are read from the buffer).
// `dropAway` deletes the runs off the caret's line, which must not happen inside a
// modification notice, so the editor calls it after a command.

#include "editor/EditLog.h"

#include <string_view>
#include <vector>

class EditorControl;

class TrailingBlanks : private LogFollower {
public:
    struct Run {
        long line;  // 0-based
        long count; // bytes at the line's end
    };

    explicit TrailingBlanks(EditorControl& edit) : edit_(edit) {}

    // Follows the edits of `log` not yet seen. The buffer must be as after its last entry,
    // and no entry but the last may be an edit not yet followed.
    void catchUp(const EditLog& log);
    using LogFollower::caughtUp;

    // Deletes the held blanks of every line but the caret's.
    void dropAway();

    // Held bytes at the end of line `line`; 0 when none.
    long heldOn(long line) const;
    // The held runs as byte ranges [from, to) in text order.
    std::vector<std::pair<long, long>> heldRanges() const;

private:
    // Text was inserted at byte `position`, adding `linesAdded` lines. After the change.
    // `typed`: an edit of the user's, not undo or redo.
    void inserted(long position, std::string_view text, long linesAdded, bool typed);
    // Text was deleted at byte `position`, removing -`linesAdded` lines. After the change.
    void deleted(long position, long linesAdded);

    long trailingBlanks(long line) const;
    long lineEnd(long line) const;
    void add(long line, long count);

    EditorControl& edit_;
    std::vector<Run> runs_;
};
