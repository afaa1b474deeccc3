/*
 * Keeps the state of lines in two markers of the control, with no list here. catchUp passes the
 * log's edits to edited and its save points to saved; state reads the markers back.
 */
#include "editor/ChangeBar.h"

#include "editor/EditorControl.h"
#include "editor/Gutter.h"

using Base = QsciScintillaBase;

void ChangeBar::edited(long position, long linesAdded) {
    long first = edit_.SendScintilla(Base::SCI_LINEFROMPOSITION, position);
    long last = first + (linesAdded > 0 ? linesAdded : 0);
    for (long line = first; line <= last; ++line) {
        auto l = static_cast<unsigned long>(line);
        long markers = edit_.SendScintilla(Base::SCI_MARKERGET, l);
        if (markers & (1 << gutter::kSavedMarker))
            edit_.SendScintilla(Base::SCI_MARKERDELETE, l, gutter::kSavedMarker);
        // A line can hold the same marker more than once and one delete takes off one copy, so a
        // second would outlast saved().
        if (!(markers & (1 << gutter::kModifiedMarker)))
            edit_.SendScintilla(Base::SCI_MARKERADD, l, gutter::kModifiedMarker);
    }
}

void ChangeBar::catchUp(const EditLog& log) {
    follow(
        log, [this] { reset(); },
        [this](const BufferEdit& e) {
            if (e.kind == BufferEdit::Kind::Saved)
                saved();
            else if (e.kind == BufferEdit::Kind::Edit && !e.silent)
                edited(e.position, e.linesAdded - e.linesRemoved);
        });
}

void ChangeBar::saved() {
    // Lines are found with the marker search, so saving costs what the changed lines cost.
    long line = edit_.SendScintilla(Base::SCI_MARKERNEXT, 0UL, 1L << gutter::kModifiedMarker);
    while (line >= 0) {
        auto l = static_cast<unsigned long>(line);
        edit_.SendScintilla(Base::SCI_MARKERDELETE, l, gutter::kModifiedMarker);
        edit_.SendScintilla(Base::SCI_MARKERADD, l, gutter::kSavedMarker);
        // Searching from l + 1 moves past the line just handled; -1 ends the loop.
        line = edit_.SendScintilla(Base::SCI_MARKERNEXT, l + 1, 1L << gutter::kModifiedMarker);
    }
}

void ChangeBar::reset() {
    edit_.SendScintilla(Base::SCI_MARKERDELETEALL, gutter::kModifiedMarker);
    edit_.SendScintilla(Base::SCI_MARKERDELETEALL, gutter::kSavedMarker);
}

ChangeBar::State ChangeBar::state(long line) const {
    long markers = edit_.SendScintilla(Base::SCI_MARKERGET, static_cast<unsigned long>(line));
    // Modified is asked first, so a line with both marks counts as not yet saved.
    if (markers & (1 << gutter::kModifiedMarker))
        return State::Modified;
    if (markers & (1 << gutter::kSavedMarker))
        return State::Saved;
    return State::Unchanged;
}
