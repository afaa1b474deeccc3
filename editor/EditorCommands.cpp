/*
 * Carries out the editor's commands, mostly by sending Scintilla messages through small functions
 * that share one signature. A single table, filled from EditorCommandTable.def, ties a command to
 * its name, its function and up to two shortcuts; the key list is derived from it at compile time,
 * and static assertions stop the build when order or numbering is off. `run` indexes the table by
 * the command's value and compares the caret before and after, to settle the column that later
 * vertical moves aim for. Selecting commands consult the edit's selection mode, so the same
 * command can extend a stream, line or column selection.
 */
#include "editor/EditorCommands.h"

#include "editor/BracketMatcher.h"
#include "editor/SmartEditing.h"
#include "editor/TSynEdit.h"
#include "editor/WordBreaker.h"

#include <algorithm>
#include <array>
#include <string_view>

using Base = QsciScintillaBase;
using enum EditorCommand;

namespace editorcommands {
namespace {

using Command = void (*)(TSynEdit&);

long send(TSynEdit& e, unsigned int message, unsigned long w = 0, long l = 0) {
    return e.SendScintilla(message, w, l);
}

// A plain move ends any selection mode's extending and clears the selection.
template <unsigned int Message> void move(TSynEdit& e) {
    if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_STREAM) {
        // Back to stream selections; the cancel stops later moves from extending.
        send(e, Base::SCI_SETSELECTIONMODE, Base::SC_SEL_STREAM);
        send(e, Base::SCI_CANCEL);
    }
    send(e, Message);
}

// A selecting move in the current selection mode.
template <unsigned int StreamMessage, unsigned int RectMessage> void select(TSynEdit& e) {
    switch (e.SelectionMode()) {
    case SelectionKind::Column:
        send(e, RectMessage);
        break;
    case SelectionKind::Line:
        // Sending Scintilla the mode it is already in would cancel it, so the mode is sent only
        // when it differs.
        if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_LINES)
            send(e, Base::SCI_SETSELECTIONMODE, Base::SC_SEL_LINES);
        send(e, StreamMessage);
        break;
    case SelectionKind::Normal:
        send(e, StreamMessage);
        break;
    }
}

// Sends the message as it is, neither leaving nor consulting the selection mode.
template <unsigned int Message> void plain(TSynEdit& e) {
    send(e, Message);
}

// Caret to `line` at the caret's display column, extending the selection or a column block.
enum class Extend { No, Stream, Column };
void caretToLine(TSynEdit& e, long line, Extend extend) {
    long count = send(e, Base::SCI_GETLINECOUNT);
    line = std::clamp<long>(line, 0, count - 1);
    // CaretX counts from 1 and Scintilla's columns from 0, so CaretX 9 asks for column 8. On a
    // line too short for that column the position found is the line's end. Read before the caret
    // moves, as it depends on where the caret is.
    long column = e.CaretX() - 1;
    long position = send(e, Base::SCI_FINDCOLUMN, static_cast<unsigned long>(line), column);
    switch (extend) {
    case Extend::No:
        // SCI_CANCEL moves nothing; it is passed for what `move` does first, which is to leave a
        // line or column mode. Otherwise the jump below could extend the old selection.
        move<Base::SCI_CANCEL>(e);
        send(e, Base::SCI_GOTOPOS, position);
        break;
    case Extend::Stream:
        // Moves the caret end alone; the anchor stays, so the selection runs from it to the new
        // position.
        send(e, Base::SCI_SETCURRENTPOS, position);
        break;
    case Extend::Column:
        // A block starts at the present anchor. Once the selection is rectangular its anchor is
        // left alone, so repeated commands stretch the same block from the same corner.
        if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_RECTANGLE) {
            long anchor = send(e, Base::SCI_GETANCHOR);
            send(e, Base::SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(anchor));
        }
        send(e, Base::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(position));
        break;
    }
    // Setting a position or a rectangular caret does not scroll by itself.
    send(e, Base::SCI_SCROLLCARET);
}

// Scintilla counts screen lines apart from document lines, and the two differ once lines are
// folded or wrapped, hence the conversion.
long pageTopLine(TSynEdit& e) {
    return send(e, Base::SCI_DOCLINEFROMVISIBLE,
                static_cast<unsigned long>(send(e, Base::SCI_GETFIRSTVISIBLELINE)));
}
long pageBottomLine(TSynEdit& e) {
    long visible = send(e, Base::SCI_GETFIRSTVISIBLELINE) + send(e, Base::SCI_LINESONSCREEN) - 1;
    return send(e, Base::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(std::max(0L, visible)));
}

// Line mode counts as Stream here: the caret end is moved and the mode itself stays unchanged.
Extend selecting(TSynEdit& e) {
    return e.SelectionMode() == SelectionKind::Column ? Extend::Column : Extend::Stream;
}

// Starts or stretches a block as the column case of `caretToLine` does, but towards a byte
// position instead of a line at the caret's column.
void columnToPosition(TSynEdit& e, long position) {
    if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_RECTANGLE)
        send(e, Base::SCI_SETRECTANGULARSELECTIONANCHOR,
             static_cast<unsigned long>(send(e, Base::SCI_GETANCHOR)));
    send(e, Base::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(position));
    send(e, Base::SCI_SCROLLCARET);
}

void toggleMode(TSynEdit& e) {
    e.SetInsertMode(!e.InsertMode());
}

// Without a bookmark N the caret stays where it is.
template <int N> void gotoMarker(TSynEdit& e) {
    TextPoint at;
    if (e.GetBookMark(N, at))
        e.SetCaretXY(at);
}

// Pressed again on the bookmark's line, whatever the column, it clears the bookmark; on another
// line it moves the bookmark there.
template <int N> void setMarker(TSynEdit& e) {
    TextPoint at;
    if (e.GetBookMark(N, at) && at.y == e.CaretY())
        e.ClearBookMark(N);
    else
        e.SetBookMark(N, {e.CaretX(), e.CaretY()});
}

void nothing(TSynEdit&) {}

void toggleMarkupWord(TSynEdit& e) {
    long caret = send(e, Base::SCI_GETCURRENTPOS);
    long start = words::wordStart(e, caret);
    long end = words::wordEnd(e, caret);
    std::string word = e.byteRange(start, end);
    // Clearing and filling both act on the current indicator, so it is chosen before either.
    send(e, Base::SCI_SETINDICATORCURRENT, kMarkupIndicator);
    send(e, Base::SCI_INDICATORCLEARRANGE, 0, e.bufferLength());
    // The old boxes are gone by now, so the same word again, or no word at the caret, just turns
    // the marking off. The return also guarantees a non-empty word for the loop below, which would
    // not advance otherwise.
    if (word.empty() || word == e.MarkupWord()) {
        e.SetMarkupWord({});
        return;
    }
    e.SetMarkupWord(word);
    // Every whole-word occurrence in the lines shown.
    long from = send(e, Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(pageTopLine(e)));
    // The range is fixed at the time of the command: occurrences outside the lines then on screen
    // get no box.
    long to = send(e, Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(pageBottomLine(e)));
    send(e, Base::SCI_SETSEARCHFLAGS, Base::SCFIND_MATCHCASE | Base::SCFIND_WHOLEWORD);
    while (from < to) {
        send(e, Base::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
        long found = e.SendScintilla(Base::SCI_SEARCHINTARGET, word.size(), word.c_str());
        if (found < 0)
            break;
        send(e, Base::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(found),
             static_cast<long>(word.size()));
        // Goes on behind the match, counted in bytes: a three-byte word found at 10 makes the next
        // search start at 13.
        from = found + static_cast<long>(word.size());
    }
}

// The whole text, caret at its end.
void selectAll(TSynEdit& e) {
    send(e, Base::SCI_SETSEL, 0, e.bufferLength());
}

// With no pair at the caret nothing moves.
void matchBracket(TSynEdit& e) {
    brackets::Pair pair = brackets::atCaret(e);
    if (pair.found())
        send(e, Base::SCI_GOTOPOS, pair.second);
}

template <SelectionKind Mode> void selectionMode(TSynEdit& e) {
    e.SetSelectionMode(Mode);
}

void pageBottom(TSynEdit& e) {
    caretToLine(e, pageBottomLine(e), Extend::No);
}
void selPageBottom(TSynEdit& e) {
    caretToLine(e, pageBottomLine(e), selecting(e));
}
void pageTop(TSynEdit& e) {
    caretToLine(e, pageTopLine(e), Extend::No);
}
void selPageTop(TSynEdit& e) {
    caretToLine(e, pageTopLine(e), selecting(e));
}
// The column variants make a block whatever the selection mode, where the plain selecting ones ask
// `selecting`.
void colSelPageBottom(TSynEdit& e) {
    caretToLine(e, pageBottomLine(e), Extend::Column);
}
void colSelPageTop(TSynEdit& e) {
    caretToLine(e, pageTopLine(e), Extend::Column);
}
void colSelEditorTop(TSynEdit& e) {
    columnToPosition(e, 0);
}
void colSelEditorBottom(TSynEdit& e) {
    columnToPosition(e, e.bufferLength());
}

// The 0 given to `select` as rectangular message is not sent, because column mode has already
// taken the other branch. The same holds for `selEditorBottom`.
void selEditorTop(TSynEdit& e) {
    if (e.SelectionMode() == SelectionKind::Column)
        columnToPosition(e, 0);
    else
        select<Base::SCI_DOCUMENTSTARTEXTEND, 0>(e);
}

void selEditorBottom(TSynEdit& e) {
    if (e.SelectionMode() == SelectionKind::Column)
        columnToPosition(e, e.bufferLength());
    else
        select<Base::SCI_DOCUMENTENDEXTEND, 0>(e);
}

void copy(TSynEdit& e) {
    e.CopyToClipboard();
}
void paste(TSynEdit& e) {
    e.PasteFromClipboard();
}
void cut(TSynEdit& e) {
    e.CutToClipboard();
}
void undo(TSynEdit& e) {
    e.Undo();
}
void redo(TSynEdit& e) {
    e.Redo();
}
void blockIndent(TSynEdit& e) {
    smartedit::blockIndent(e, smartedit::kBlockIndent);
}
void blockUnindent(TSynEdit& e) {
    smartedit::blockIndent(e, -smartedit::kBlockIndent);
}

// Word moves and deletions break words at the highlighter's identifier characters.
void caretTo(TSynEdit& e, long position) {
    move<Base::SCI_CANCEL>(e);
    send(e, Base::SCI_GOTOPOS, static_cast<unsigned long>(position));
    send(e, Base::SCI_CHOOSECARETX);
}

// Outside column mode the anchor is passed back unchanged, so only the caret end moves, and the
// selection can shrink or turn around when the caret crosses the anchor.
void extendTo(TSynEdit& e, long position) {
    if (e.SelectionMode() == SelectionKind::Column) {
        columnToPosition(e, position);
    } else {
        send(e, Base::SCI_SETSEL, static_cast<unsigned long>(send(e, Base::SCI_GETANCHOR)),
             position);
        send(e, Base::SCI_CHOOSECARETX);
    }
}

long caret(TSynEdit& e) {
    return send(e, Base::SCI_GETCURRENTPOS);
}

void wordLeft(TSynEdit& e) {
    caretTo(e, words::previousWordStart(e, caret(e)));
}
void wordRight(TSynEdit& e) {
    caretTo(e, words::nextWordStart(e, caret(e)));
}
void selWordLeft(TSynEdit& e) {
    extendTo(e, words::previousWordStart(e, caret(e)));
}
void selWordRight(TSynEdit& e) {
    extendTo(e, words::nextWordStart(e, caret(e)));
}

// SCI_DELETERANGE takes a length, not an end: 5 to 9 sends 4. An empty or reversed range is
// ignored, which covers a caret with no further word boundary.
void deleteRange(TSynEdit& e, long from, long to) {
    if (to > from)
        send(e, Base::SCI_DELETERANGE, static_cast<unsigned long>(from), to - from);
}
void deleteLastWord(TSynEdit& e) {
    deleteRange(e, words::previousWordStart(e, caret(e)), caret(e));
}
void deleteWord(TSynEdit& e) {
    deleteRange(e, caret(e), words::nextWordStart(e, caret(e)));
}

// One slot of a command's two; a slot the table leaves out keeps entry 0 and is skipped wherever
// bindings are gathered.
struct Binding {
    int entry = 0; // place in the stored key table, from 1; 0 for none
    int shortCut = 0;
};

struct CommandRow {
    EditorCommand command;
    std::string_view name;
    Command run;
    std::array<Binding, 2> keys;
};

constexpr int S = kShiftValue;
constexpr int C = kCtrlValue;
constexpr int A = kAltValue;

#define KEY(entry, shortCut)                                                                       \
    Binding {                                                                                      \
        entry, shortCut                                                                            \
    }
// `#name` turns the enumerator into its own text, so a command's name can't drift from its
// spelling in the enumeration. The trailing comma lets the table's lines follow one another as
// array elements.
#define COMMAND(name, run, ...) CommandRow{name, #name, run, {__VA_ARGS__}},
constexpr CommandRow kRows[] = {
#include "editor/EditorCommandTable.def"
};
#undef COMMAND
#undef KEY

// Taken from the rows, so the key list's size follows the table without a number to keep up by
// hand.
constexpr std::size_t kBindingCount = [] {
    std::size_t n = 0;
    for (const CommandRow& row : kRows)
        for (Binding b : row.keys)
            n += b.entry > 0 ? 1 : 0;
    return n;
}();

// The bindings laid out by their entry numbers.
constexpr std::array<KeyStroke, kBindingCount> kKeystrokes = [] {
    // Rows stand in command order, keys in entry order: entry 3 lands at index 2, whichever row
    // holds it.
    std::array<KeyStroke, kBindingCount> strokes{};
    for (const CommandRow& row : kRows)
        for (Binding b : row.keys)
            if (b.entry > 0)
                strokes[static_cast<std::size_t>(b.entry - 1)] = {row.command, b.shortCut};
    return strokes;
}();

// `run` and `commandName` use a command's value as the row index, so a row out of place would run
// the wrong function. Comparing the size with `Count` also catches missing rows at the end.
constexpr bool rowsFollowTheEnumeration() {
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<std::size_t>(kRows[i].command) != i)
            return false;
    return std::size(kRows) == static_cast<std::size_t>(EditorCommand::Count);
}

// As many entries as there are places, all within 1..N and none repeated, leave no gap. Three
// bindings numbered 1, 2 and 4 fail because 4 is above the count.
constexpr bool entriesNumberedOnceEach() {
    std::array<int, kBindingCount> seen{};
    for (const CommandRow& row : kRows)
        for (Binding b : row.keys) {
            if (b.entry == 0)
                continue;
            if (b.entry < 0 || static_cast<std::size_t>(b.entry) > kBindingCount ||
                seen[static_cast<std::size_t>(b.entry - 1)]++ > 0)
                return false;
        }
    return true;
}

// Looks at each pair of strokes once, across commands and within one command's two slots.
constexpr bool noShortcutBoundTwice() {
    for (std::size_t i = 0; i < kKeystrokes.size(); ++i)
        for (std::size_t j = i + 1; j < kKeystrokes.size(); ++j)
            if (kKeystrokes[i].shortCut == kKeystrokes[j].shortCut)
                return false;
    return true;
}

static_assert(rowsFollowTheEnumeration(), "one row per command, in the enumeration's order");
static_assert(entriesNumberedOnceEach(), "key table entries are numbered 1..N, each once");
static_assert(noShortcutBoundTwice(), "a shortcut runs one command");

// The vertical moves go to the column the caret last took by any other move; they and
// scrolling leave that column as it is.
constexpr EditorCommand kKeepRememberedColumn[] = {
    ecUp,           ecSelUp,         ecColSelUp,    ecScrollUp,       ecDown,
    ecSelDown,      ecColSelDown,    ecScrollDown,  ecPageUp,         ecSelPageUp,
    ecColSelPageUp, ecPageDown,      ecSelPageDown, ecColSelPageDown, ecPageTop,
    ecSelPageTop,   ecColSelPageTop, ecPageBottom,  ecSelPageBottom,  ecColSelPageBottom};

// Position alone would miss a caret moving in the virtual space past a line's end, where the byte
// offset stays the same.
struct CaretSpot {
    long position;
    long virtualSpace;
    bool operator==(const CaretSpot&) const = default;
};

CaretSpot caretSpot(TSynEdit& e) {
    return {caret(e), send(e, Base::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0)};
}

} // namespace

void run(TSynEdit& edit, EditorCommand command) {
    auto i = static_cast<std::size_t>(command);
    // Values without a row, `Count` among them, are ignored.
    if (i >= std::size(kRows))
        return;
    // Taken before the command runs, since the test below needs the caret's old place.
    const CaretSpot before = caretSpot(edit);
    kRows[i].run(edit);
    // Any other command that moves the caret sets the column Up and Down keep: the control
    // does so for its own moves and typing, not for a selection or a position set.
    if (std::ranges::find(kKeepRememberedColumn, command) == std::end(kKeepRememberedColumn) &&
        caretSpot(edit) != before)
        send(edit, Base::SCI_CHOOSECARETX);
}

} // namespace editorcommands

// The view refers to a compile-time array with static storage, so callers may keep it.
std::span<const KeyStroke> Keystrokes() {
    return editorcommands::kKeystrokes;
}

// A value without a row gives an empty name.
std::string_view commandName(EditorCommand command) {
    auto i = static_cast<std::size_t>(command);
    return i < std::size(editorcommands::kRows) ? editorcommands::kRows[i].name
                                                : std::string_view{};
}
