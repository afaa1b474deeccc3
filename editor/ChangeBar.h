#pragma once
// The change bar: which lines were changed by editing since the text was loaded or
// cleared, and whether those changes have been saved since.
//
// A line touched by an edit (typing, deleting, pasting, undo, ...) gets the "modified"
// mark; saving turns every modified mark into "saved"; a later edit of a saved line
// makes it modified again. Loading and clearing remove all marks. The marks are editor
// markers, so they move with their lines as lines are inserted or deleted above them.
//
// The bar follows the document's edit log (`catchUp`): edits that change the stored text
// mark lines, save points turn marks into saved ones, a reset removes them all. Like the
// markers it sets, it must follow each edit right after it.

#include "editor/EditLog.h"

class EditorControl;

class ChangeBar : private LogFollower {
public:
    enum class State { Unchanged, Modified, Saved };

    explicit ChangeBar(EditorControl& edit) : edit_(edit) {}

    // Follows the entries of `log` not yet seen. The buffer must be as after its last
    // entry, and no entry but the last may be an edit not yet followed.
    void catchUp(const EditLog& log);

    // State of line `line` (0-based).
    State state(long line) const;

    // Marks the lines an edit at byte `position` touched, adding `linesAdded` lines
    // (negative when lines were removed), as changed. After the buffer changed; the log's
    // edits are marked this way, and the editor marks lines itself where one edit stands
    // for several (a replacement that keeps each line's marks).
    void edited(long position, long linesAdded);

private:
    // The text was saved: modified lines become saved lines.
    void saved();
    // The text was loaded or cleared: no line is changed.
    void reset();

    EditorControl& edit_;
};
