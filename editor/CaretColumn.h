#pragma once
// The caret's column, shown after every key. Counting it from the line's start costs
// milliseconds on a line of many megabytes, so it is counted on from the last place
// counted on the same line, as long as no edit since came before that place.

#include "editor/EditLog.h"

class EditorControl;

class CaretColumn : private LogFollower {
public:
    explicit CaretColumn(const EditorControl& edit) : edit_(edit) {}

    // Column (0-based, as `columnOf` counts it) of `position`. `log` is the buffer's log,
    // with every edit made so far.
    long columnOf(long position, const EditLog& log);

private:
    const EditorControl& edit_;
    // A place counted before and its column; -1 when none is known. The byte before it
    // ends a character, so its column depends on no byte after it.
    long known_ = -1;
    long knownColumn_ = 0;
    long tab_ = 0; // the tab width it was counted with
};
