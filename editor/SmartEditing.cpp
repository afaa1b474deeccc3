/*
 * Carries out the editor's Tab, Shift+Tab, line break and block indent commands through Scintilla
 * messages. Columns are 1-based and count display cells, while positions are byte offsets, so the
 * commands convert between the two with `displayCells` and the caret's virtual space. Commands
 * that insert at the caret delete the selection first, then read the caret position, insert, and
 * place the caret themselves.
 */
#include "editor/SmartEditing.h"

#include "editor/TSynEdit.h"
#include "editor/UndoGroup.h"

#include <algorithm>

using Base = QsciScintillaBase;

namespace smartedit {

namespace {

constexpr int kTabWidth = TSynEdit::kTabWidth;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

long caretPosition(TSynEdit& edit) {
    return edit.SendScintilla(Base::SCI_GETCURRENTPOS);
}
long lineOf(TSynEdit& edit, long position) {
    return edit.SendScintilla(Base::SCI_LINEFROMPOSITION, position);
}

// On an empty selection SCI_CLEAR would delete the character after the caret, hence the test.
void deleteSelection(TSynEdit& edit) {
    if (edit.SendScintilla(Base::SCI_GETSELECTIONEMPTY) == 0)
        edit.SendScintilla(Base::SCI_CLEAR);
}

// The text is passed as a C string and would end at a NUL; callers pass only blanks and line
// feeds. An insertion at the caret leaves the caret in front of the new text.
void insertAt(TSynEdit& edit, long position, const std::string& text) {
    edit.SendScintilla(Base::SCI_INSERTTEXT, static_cast<unsigned long>(position), text.c_str());
}

// Caret's virtual space (columns past its line's end), which an insertion fills first.
long virtualSpace(TSynEdit& edit) {
    return edit.SendScintilla(Base::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
}

// A line of blanks only gives its full width, as the search then ends at `cells.end()`.
int leadingBlankWidth(const std::string& line) {
    std::string cells = displayCells(line);
    auto first = std::find_if(cells.begin(), cells.end(), [](char c) { return c != ' '; });
    return static_cast<int>(first - cells.begin());
}

} // namespace

// Gives one cell per display column, so an index into the result is a 0-based column. UTF-8
// continuation bytes add no cell. If kTabWidth were 4, "a", a tab and "b" would give an x, three
// blanks and an x.
std::string displayCells(const std::string& line) {
    std::string cells;
    for (char c : line) {
        if (c == '\t')
            cells.append(kTabWidth - cells.size() % kTabWidth, ' ');
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            cells.push_back(c == ' ' ? ' ' : 'x'); // only blank or not matters
    }
    return cells;
}

// Moves the caret under the start of the next word in the nearest line above that reaches the
// caret's column, or to the next tab stop if there is none. With the caret at column 3 under "foo
// bar", the scan starts at cell 2, passes the last "o" and both blanks, and stops at cell 5; the
// distance is 3 and the caret lands at column 6, under the "b".
void tab(TSynEdit& edit) {
    UndoGroup group(edit);
    deleteSelection(edit);
    // Read after the deletion, which may have moved the caret.
    int column = edit.CaretX();
    int distance = 0;
    for (int line = edit.CaretY() - 2; line >= 0; --line) {
        std::string cells = displayCells(edit.Lines().Get(line));
        auto width = static_cast<int>(cells.size());
        if (width < column)
            continue;
        int i = column - 1;
        while (i < width && cells[static_cast<std::size_t>(i)] != ' ')
            ++i; // the rest of the word there
        while (i < width && cells[static_cast<std::size_t>(i)] == ' ')
            ++i; // then the blanks
        distance = i + 1 - column;
        break;
    }
    // A line found above gives at least 1, so this is the case where none was long enough. With a
    // tab width of 4, column 6 gets 3 blanks and ends at column 9.
    if (distance < 1)
        distance = kTabWidth - (column - 1) % kTabWidth;
    long position = caretPosition(edit);
    std::string blanks(static_cast<std::size_t>(virtualSpace(edit) + distance), ' ');
    // Drops the virtual space, whose columns are now part of `blanks`.
    edit.SendScintilla(Base::SCI_SETEMPTYSELECTION, position);
    insertAt(edit, position, blanks);
    edit.SendScintilla(Base::SCI_GOTOPOS, position + static_cast<long>(blanks.size()));
}

// Goes back to the previous tab stop, deleting the characters on the way only if all of them are
// spaces; otherwise only the caret moves. A tab character counts as something other than a space
// here.
void shiftTab(TSynEdit& edit) {
    int column = edit.CaretX();
    if (column <= 1)
        return;
    // With a tab width of 4, column 6 goes to 5, and column 5 to 1.
    int target = ((column - 2) / kTabWidth) * kTabWidth + 1;
    long position = caretPosition(edit);
    long lineStart = edit.SendScintilla(Base::SCI_POSITIONFROMLINE, lineOf(edit, position));
    long virt = virtualSpace(edit);
    // Columns covered by virtual space are not in the text; the rest are bytes before the caret.
    long realColumns = std::max<long>(0, column - target - virt);
    // Each step back is one byte and one column, which holds because the walk stops at anything
    // but a space.
    long from = position;
    bool blanksOnly = true;
    for (long n = 0; n < realColumns && from > lineStart; ++n) {
        auto c = static_cast<char>(
            edit.SendScintilla(Base::SCI_GETCHARAT, static_cast<unsigned long>(from - 1)));
        if (c != ' ') {
            blanksOnly = false;
            break;
        }
        --from;
    }
    if (blanksOnly && from < position) {
        UndoGroup group(edit);
        edit.SendScintilla(Base::SCI_DELETERANGE, static_cast<unsigned long>(from),
                           position - from);
    }
    edit.SetCaretX(target);
}

// Breaks the line and indents the new one with spaces to the width of the leading blanks above it.
// Breaking after "foo" in a line indented by 4 gives 4 spaces; breaking after the second of those
// 4 blanks gives 2, and the other two follow them.
void lineBreak(TSynEdit& edit) {
    UndoGroup group(edit);
    deleteSelection(edit);
    long position = caretPosition(edit);
    long line = lineOf(edit, position);
    long lineStart = edit.SendScintilla(Base::SCI_POSITIONFROMLINE, line);
    // The nearest non-empty line above the new one: the part of the caret's line before
    // the caret, else the lines above.
    std::string above = edit.Lines()
                            .Get(static_cast<int>(line))
                            .substr(0, static_cast<std::size_t>(position - lineStart));
    // Only lines without any characters are skipped; one made of blanks sets the indent. If none
    // is found, the indent is 0.
    for (long l = line - 1; above.empty() && l >= 0; --l)
        above = edit.Lines().Get(static_cast<int>(l));
    std::string text = "\n" + std::string(static_cast<std::size_t>(leadingBlankWidth(above)), ' ');
    edit.SendScintilla(Base::SCI_SETEMPTYSELECTION, position);
    insertAt(edit, position, text);
    edit.SendScintilla(Base::SCI_GOTOPOS, position + static_cast<long>(text.size()));
}

void insertLine(TSynEdit& edit) {
    UndoGroup group(edit);
    deleteSelection(edit);
    long position = caretPosition(edit);
    edit.SendScintilla(Base::SCI_SETEMPTYSELECTION, position);
    insertAt(edit, position, "\n");
    // The caret stays before the new line feed, so the text after it moves down while the caret's
    // line remains.
    edit.SendScintilla(Base::SCI_GOTOPOS, position);
}

// Shifts every line the selection touches: a positive count inserts that many spaces, a negative
// one removes leading blanks up to that width. Without a selection, the caret's line is shifted.
void blockIndent(TSynEdit& edit, int columns) {
    const long start = edit.SendScintilla(Base::SCI_GETSELECTIONSTART);
    const long end = edit.SendScintilla(Base::SCI_GETSELECTIONEND);
    const bool caretFirst =
        edit.SendScintilla(Base::SCI_GETCURRENTPOS) < edit.SendScintilla(Base::SCI_GETANCHOR);
    const bool reselect = start != end && edit.SendScintilla(Base::SCI_SELECTIONISRECTANGLE) == 0;
    const long first = lineOf(edit, start);
    const long endLine = lineOf(edit, end);
    // Counted in bytes, like `lastShift`, so that the two can be added at the end.
    const long endColumn = end - edit.SendScintilla(Base::SCI_POSITIONFROMLINE, endLine);
    long last = endLine;
    // A selection ending at the start of a line does not take that line along.
    if (last > first && endColumn == 0)
        --last;
    long lastShift = 0; // bytes added to (or, negative, taken from) the last line
    UndoGroup group(edit);
    for (long line = first; line <= last; ++line) {
        long lineStart = edit.SendScintilla(Base::SCI_POSITIONFROMLINE, line);
        if (columns > 0) {
            insertAt(edit, lineStart, std::string(static_cast<std::size_t>(columns), ' '));
            lastShift = columns;
            continue;
        }
        long lineEnd = edit.SendScintilla(Base::SCI_GETLINEENDPOSITION, line);
        long p = lineStart;
        int removed = 0;
        while (p < lineEnd && removed < -columns) {
            auto c = static_cast<char>(
                edit.SendScintilla(Base::SCI_GETCHARAT, static_cast<unsigned long>(p)));
            if (!isBlank(c))
                break;
            // A tab is removed whole and counts as kTabWidth columns, though it is one byte; hence
            // `removed` and `p` advance separately.
            removed += c == '\t' ? kTabWidth : 1;
            ++p;
        }
        if (p > lineStart)
            edit.SendScintilla(Base::SCI_DELETERANGE, static_cast<unsigned long>(lineStart),
                               p - lineStart);
        // Zero or negative; the value left after the loop belongs to the last line.
        lastShift = lineStart - p;
    }
    if (!reselect)
        return;
    // The same lines stay selected, from the first one's start, so that the command can be
    // repeated; the end moves with its text and the caret keeps its side.
    const long newStart = edit.SendScintilla(Base::SCI_POSITIONFROMLINE, first);
    // An end inside the removed blanks is held at the line's start: with end column 2 and 4 bytes
    // removed, the offset is 0 rather than -2.
    const long newEnd = edit.SendScintilla(Base::SCI_POSITIONFROMLINE, endLine) +
                        (endLine > last ? 0 : std::max(0L, endColumn + lastShift));
    // SCI_SETSEL takes the anchor first and the caret second, so swapping the ends keeps the caret
    // at the front.
    if (caretFirst)
        edit.SendScintilla(Base::SCI_SETSEL, static_cast<unsigned long>(newEnd), newStart);
    else
        edit.SendScintilla(Base::SCI_SETSEL, static_cast<unsigned long>(newStart), newEnd);
}

} // namespace smartedit
