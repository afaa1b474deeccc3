#pragma once
// The display width of the document's widest line, kept up to date edit by edit.
//
// Widths are display columns as the editor counts them (tabs to the next tab stop,
// one column per character). The first ask measures every line once; after that each
// edit re-measures only the lines it touched: the editor hands over each edit as it is
// announced (`beforeEdit`, the old lines still readable), and the widths follow the
// document's edit log once it is made (`catchUp`). A count of lines per width tells the
// widest one, so shortening the widest line costs no scan.

#include "editor/EditLog.h"

#include <map>

class EditorControl;

// Column (0-based, as the editor counts it) of `position` in its line, counted here as the
// editor reads UTF-8 (the editor's own count walks the line from its start one character
// at a time: seconds on a line of many megabytes); runs of plain ASCII eight bytes at a
// time.
long columnOf(const EditorControl& edit, long position);
// The same, counted on from `from` on the same line, whose column is `fromColumn`: the
// bytes before `from` must end a character (`from` is a line's start, or the byte before
// it is ASCII).
long columnAfter(const EditorControl& edit, long from, long fromColumn, long position);

class LineWidths : private LogFollower {
public:
    explicit LineWidths(const EditorControl& edit) : edit_(edit) {}

    // Width of the widest line; measures the whole document when not yet known.
    int longest() const;

    // `edit` is about to be made: the lines it changes are still as before.
    void beforeEdit(const BufferEdit& edit);
    // Follows the entries of `log` not yet seen. The buffer must be as after its last
    // entry, and no entry but the last may be an edit not yet followed.
    void catchUp(const EditLog& log);

    // Width of one line, measured now.
    int measure(long line) const;

private:
    // The same; `oneEach` tells whether every byte of the line is one column.
    int measure(long line, bool* oneEach) const;
    // `edit` is made.
    void afterEdit(const BufferEdit& edit);
    // Lines [first, last] (0-based) are about to change. Before the edit.
    void beforeChange(long first, long last);
    // Lines [first, last] hold the edited text. After the edit.
    void afterChange(long first, long last);
    // Forgets every width (the text was replaced); the next ask measures again.
    void reset();
    void add(int width, long lines);

    const EditorControl& edit_;
    mutable std::map<int, long> linesOfWidth_; // width -> number of lines that wide
    mutable bool known_ = false;
    // The last line measured after an edit and its width, valid until the next edit.
    long lastLine_ = -1;
    int lastWidth_ = 0;
    bool lastOneEach_ = false; // every byte of it one column
    // The one line the edit announced last changes, with its width before it; -1 for none.
    long editedLine_ = -1;
    int editedWidth_ = 0;
    bool editedOneEach_ = false;
};
