// The editor's keyboard and mouse input, and the rules every command ends with: held
// blanks dropped off the caret's line, the caret kept within one column past the longest
// line, the caret's bracket pair shown. Also the editor's small modes (insert or
// overwrite, selection mode) and its bookmarks.

#include "editor/TSynEdit.h"

#include "editor/BracketMatcher.h"
#include "editor/HighlighterBridge.h"
#include "editor/SelectionData.h"
#include "editor/UndoGroup.h"
#include "files/ErrorReporting.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

void TSynEdit::ExecuteCommand(EditorCommand command) {
    if (commandRunner_)
        commandRunner_(*this, command);
    afterCaretMove();
}

void TSynEdit::afterCaretMove() {
    followEdits();
    document_.dropHeldBlanks();
    followEdits();
    clampCaret();
    brackets::highlight(*this);
}

int TSynEdit::longestLineWidth() {
    followEdits();
    return lineWidths_.longest();
}

void TSynEdit::clampCaret() {
    // Only a caret in virtual space can be past the longest line; measuring the text is
    // left until then.
    long caretVirtual = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
    long anchorVirtual = SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, 0UL);
    if (caretVirtual == 0 && anchorVirtual == 0)
        return;
    long limit = longestLineWidth(); // 0-based column one past the longest line
    auto clampAt = [&](long position, long virtualSpace) {
        long column = SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(position));
        return std::clamp(limit - column, 0L, virtualSpace);
    };
    long caret = SendScintilla(SCI_GETSELECTIONNCARET, 0UL);
    long anchor = SendScintilla(SCI_GETSELECTIONNANCHOR, 0UL);
    long newCaret = clampAt(caret, caretVirtual);
    long newAnchor = clampAt(anchor, anchorVirtual);
    if (newCaret != caretVirtual)
        SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, newCaret);
    if (newAnchor != anchorVirtual)
        SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, newAnchor);
}

void TSynEdit::SetInsertMode(bool insert) {
    // Overwriting is done here (selectOverwritten), not by Scintilla's overtype mode,
    // which would draw its caret as a bar under the character instead of a block.
    insertMode_ = insert;
    SendScintilla(SCI_SETCARETSTYLE, insert ? CARETSTYLE_LINE : CARETSTYLE_BLOCK);
}

void TSynEdit::selectOverwritten(const QString& text) {
    if (SendScintilla(SCI_GETSELECTIONEMPTY) == 0 ||
        SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) > 0)
        return;
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long lineEnd =
        SendScintilla(SCI_GETLINEENDPOSITION, SendScintilla(SCI_LINEFROMPOSITION, caret));
    long end = caret;
    for (qsizetype i = 0; i < text.size() && end < lineEnd; ++i) {
        if (text.at(i).isLowSurrogate())
            continue; // one character, already counted with its high half
        end = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(end));
    }
    if (end > caret)
        SendScintilla(SCI_SETSEL, static_cast<unsigned long>(caret), end);
}

void TSynEdit::SetSelectionMode(SelectionKind mode) {
    selectionMode_ = mode;
    if (mode == SelectionKind::Normal && SendScintilla(SCI_GETSELECTIONMODE) != SC_SEL_STREAM) {
        SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_STREAM);
        SendScintilla(SCI_CANCEL);
    }
}

void TSynEdit::SetBookMark(int number, TextPoint at) {
    ClearBookMark(number);
    long line = std::clamp<long>(at.y, 1, SendScintilla(SCI_GETLINECOUNT)) - 1;
    SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line), number);
    bookmarkColumns_[static_cast<std::size_t>(number)] = at.x;
}

bool TSynEdit::GetBookMark(int number, TextPoint& at) const {
    long line = SendScintilla(SCI_MARKERNEXT, 0UL, 1L << number);
    if (line < 0)
        return false;
    at = {bookmarkColumns_[static_cast<std::size_t>(number)], static_cast<int>(line) + 1};
    return true;
}

void TSynEdit::ClearBookMark(int number) {
    SendScintilla(SCI_MARKERDELETEALL, number);
}

void TSynEdit::SetCaretXY(TextPoint at) {
    long line = std::clamp<long>(at.y, 1, SendScintilla(SCI_GETLINECOUNT)) - 1;
    SendScintilla(SCI_GOTOLINE, static_cast<unsigned long>(line));
    SetCaretX(at.x);
    clampCaret();
    SendScintilla(SCI_CHOOSECARETX);
}

bool TSynEdit::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride) {
        // A bound key and plain typing belong to the editor; any other key with Ctrl or
        // Alt is left to the window's shortcuts.
        auto* key = static_cast<QKeyEvent*>(e);
        bool typing =
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && typesText(*key);
        if (boundStroke(*key) || typing)
            e->accept();
        else
            e->ignore();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        // Tab and Shift+Tab are editor commands, never focus moves.
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QsciScintilla::event(e);
}

const KeyStroke* TSynEdit::boundStroke(const QKeyEvent& e) const {
    const KeyStroke* stroke = findKeystroke(shortCutOf(e));
    if (!stroke)
        return nullptr;
    // A digit key whose layout gives it a symbol with Shift (the "/" of Shift+7 on a
    // German keyboard) is the window's when the menu binds that symbol (Ctrl+/).
    bool symbol = e.key() < Qt::Key_0 || (e.key() > Qt::Key_9 && e.key() < Qt::Key_A) ||
                  (e.key() > Qt::Key_Z && e.key() <= Qt::Key_ydiaeresis);
    if (!symbol)
        return stroke;
    QKeySequence asTyped(QKeyCombination(e.modifiers() & ~Qt::ShiftModifier, Qt::Key(e.key())));
    if (menuShortcutTest_ && menuShortcutTest_(asTyped))
        return nullptr;
    return stroke;
}

bool TSynEdit::typesText(const QKeyEvent& e) {
    if (e.modifiers() & Qt::MetaModifier)
        return false;
    // Ctrl or Alt alone make a chord; both together are how some layouts report AltGr,
    // which types the character the layout gives.
    bool ctrl = e.modifiers() & Qt::ControlModifier;
    bool alt = e.modifiers() & Qt::AltModifier;
    if (ctrl != alt)
        return false;
    return !e.text().isEmpty() && e.text().at(0).isPrint();
}

void TSynEdit::keyPressEvent(QKeyEvent* e) {
    hideMousePointer();
    e->accept();
    torvane::runReported([&] {
        if (const KeyStroke* stroke = boundStroke(*e)) {
            ExecuteCommand(stroke->command);
            return;
        }
        if (typesText(*e)) {
            typeText(*e);
        } else if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            // A chord that no binding, menu or mnemonic took does nothing.
            e->ignore();
            return;
        } else {
            torvane::intoControl([&] { QsciScintilla::keyPressEvent(e); });
        }
        afterCaretMove();
    });
}

void TSynEdit::typeText(QKeyEvent& e) {
    bool block =
        SendScintilla(SCI_SELECTIONISRECTANGLE) != 0 && SendScintilla(SCI_GETSELECTIONS) > 1;
    if (block) {
        QByteArray bytes = e.text().toUtf8();
        replaceSelection(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return;
    }
    if (!insertMode_)
        selectOverwritten(e.text());
    if (SendScintilla(SCI_GETSELECTIONS) > 1) {
        // Several selections: the control types into each. The text is passed without
        // modifiers, so that an AltGr character reported with Ctrl and Alt is typed too.
        QKeyEvent plain(e.type(), e.key(), Qt::NoModifier, e.text(), e.isAutoRepeat(),
                        static_cast<ushort>(e.count()));
        torvane::intoControl([&] { QsciScintilla::keyPressEvent(&plain); });
        return;
    }
    QByteArray bytes = e.text().toUtf8();
    typeAtCaret(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void TSynEdit::typeAtCaret(std::string_view text) {
    // Not left to the control: it brings the caret into view before the new text is
    // styled, and to place the caret it lays out the caret's whole line. Styled a moment
    // later, the line is measured all over again, which on a long line costs as much as
    // the first time.
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long caretVirtual = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
    const long anchorVirtual = SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, 0UL);
    const bool overSelection = caret != anchor || caretVirtual != anchorVirtual;
    const long at = std::min(caret, anchor);
    // Selected text goes with any virtual space around it; a selection within virtual
    // space is typed over from its near end, which gets blanks up to it.
    const auto blanks =
        static_cast<std::size_t>(caret != anchor ? 0 : std::min(caretVirtual, anchorVirtual));
    std::string typed;
    typed.reserve(blanks + text.size());
    typed.append(blanks, ' ');
    typed.append(text.data(), text.size());

    {
        // Inserted at the caret without an undo group of its own, so that it joins the
        // keys typed just before it, as the control's typing does; typed over a
        // selection, the deletion and the text are one step.
        std::optional<UndoGroup> group;
        if (overSelection)
            group.emplace(*this);
        if (caret != anchor)
            SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(at),
                          std::abs(caret - anchor));
        SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
        SendScintilla(SCI_ADDTEXT, typed.size(), typed.data());
    }

    if (bridge_)
        bridge_->styleNeeded(static_cast<int>(SendScintilla(
            SCI_GETLINEENDPOSITION, static_cast<unsigned long>(SendScintilla(
                                        SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS))))));
    SendScintilla(SCI_SCROLLCARET);
    SendScintilla(SCI_CHOOSECARETX);
    // The caret shows steadily while typing, as after any key.
    if (hasFocus())
        SendScintilla(SCI_SETFOCUS, 1UL);
}

void TSynEdit::hideMousePointer() {
    if (pointerHidden_)
        return;
    pointerBeforeHiding_ = viewport()->cursor();
    viewport()->setCursor(Qt::BlankCursor);
    pointerHidden_ = true;
}

void TSynEdit::mouseMoveEvent(QMouseEvent* e) {
    if (pointerHidden_) {
        viewport()->setCursor(pointerBeforeHiding_);
        pointerHidden_ = false;
    }
    QsciScintilla::mouseMoveEvent(e);
}

void TSynEdit::mousePressEvent(QMouseEvent* e) {
    clickStarted_ = e->button() == Qt::LeftButton;
    // A middle click pastes the X11 primary selection where it lands. The control's own
    // paste would end the text at its first NUL byte; a column block is left to it, as
    // only it pastes one as a block.
    QClipboard* clipboard = QApplication::clipboard();
    if (e->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
        if (data && !data->hasFormat(SelectionData::kRectangularMime)) {
            const QPoint at = e->position().toPoint();
            SendScintilla(SCI_SETEMPTYSELECTION,
                          SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(at.x()),
                                        static_cast<long>(at.y())));
            torvane::runReported([&] { paste(data); });
            return;
        }
    }
    QsciScintilla::mousePressEvent(e);
}

void TSynEdit::mouseReleaseEvent(QMouseEvent* e) {
    QsciScintilla::mouseReleaseEvent(e);
    torvane::runReported([&] {
        afterCaretMove();
        if (e->button() == Qt::LeftButton && clickStarted_) {
            clickStarted_ = false;
            emit OnClick();
        }
    });
}

void TSynEdit::keyReleaseEvent(QKeyEvent* e) {
    QsciScintilla::keyReleaseEvent(e);
    emit OnKeyUp(e->key(), e->modifiers());
}

void TSynEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (popupMenu_)
        popupMenu_->exec(e->globalPos());
}
