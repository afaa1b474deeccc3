#pragma once
// Blanks typed at the end of a line, held apart from the stored text while the caret
// stays on that line.
//
// The blanks live in the buffer (so the caret and SelStart/SelEnd count them), but the
// stored text - Text(), Lines and saving - leaves them out. Once the caret is on
// another line they are deleted. Blanks a loaded text already had are never held.
//
// A held run is the last `count` bytes of a line. Edits move and shrink runs as they
// change the buffer; `dropAway` deletes the runs off the caret's line, which must not
// happen inside a modification notice, so the editor calls it after a command.

#include <string_view>
#include <vector>

class EditorControl;

class TrailingBlanks {
public:
    struct Run {
        long line;  // 0-based
        long count; // bytes at the line's end
    };

    explicit TrailingBlanks(EditorControl& edit) : edit_(edit) {}

    // Text was inserted at byte `position`, adding `linesAdded` lines. After the change.
    // `typed`: an edit of the user's, not undo or redo.
    void inserted(long position, std::string_view text, long linesAdded, bool typed);
    // Text was deleted at byte `position`, removing -`linesAdded` lines. After the change.
    void deleted(long position, long linesAdded);

    // Deletes the held blanks of every line but the caret's.
    void dropAway();
    // Forgets every run (the text was loaded or cleared).
    void reset() { runs_.clear(); }

    // Held bytes at the end of line `line`; 0 when none.
    long heldOn(long line) const;
    // The held runs as byte ranges [from, to) in text order.
    std::vector<std::pair<long, long>> heldRanges() const;

private:
    long trailingBlanks(long line) const;
    long lineEnd(long line) const;
    void add(long line, long count);

    EditorControl& edit_;
    std::vector<Run> runs_;
};
