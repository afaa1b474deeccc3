/*
 * Keeps one counted place between calls: new log entries first drop it if they made it void, then
 * the column is counted on from there or from the line start, and the place reached is stored for
 * the next call.
 */
#include "editor/CaretColumn.h"

#include "editor/EditorControl.h"
#include "editor/LineWidths.h"

namespace {
using Sci = QsciScintillaBase;
}

long CaretColumn::columnOf(long position, const EditLog& log) {
    follow(
        log, [this] { known_ = -1; },
        [this](const BufferEdit& e) {
            // The bytes before an edit, and so their columns, are as they were.
            if (e.kind == BufferEdit::Kind::Reset ||
                (e.kind == BufferEdit::Kind::Edit && e.position < known_))
                known_ = -1;
        });
    const long tab = edit_.SendScintilla(Sci::SCI_GETTABWIDTH);
    const long start = edit_.SendScintilla(
        Sci::SCI_POSITIONFROMLINE,
        static_cast<unsigned long>(edit_.SendScintilla(Sci::SCI_LINEFROMPOSITION, position)));
    // A known_ of -1 fails the first test, as start is at least 0.
    const bool onward = known_ >= start && known_ <= position && tab == tab_;
    const long column = onward ? columnAfter(edit_, known_, knownColumn_, position)
                               : columnAfter(edit_, start, 0, position);
    const auto before = [&] {
        return static_cast<unsigned char>(
            edit_.SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(position - 1)));
    };
    // After a byte of 0x80 or more the position may lie inside a character, so the older place is
    // kept.
    if (position == start || before() < 0x80) {
        known_ = position;
        knownColumn_ = column;
        tab_ = tab;
    }
    return column;
}
