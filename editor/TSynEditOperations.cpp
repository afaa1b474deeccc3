// The operations the editing tools and the window use (find and replace, completion, the
// dialogs' placement, recovery copies): each is a few messages to the control, kept here
// so that nothing outside the editor talks to the control itself.

#include "editor/TSynEdit.h"

#include <QKeySequence>

#include <utility>

long TSynEdit::caretPosition() const {
    return SendScintilla(SCI_GETCURRENTPOS);
}

TSynEdit::CaretLine TSynEdit::caretLine() const {
    const long caret = caretPosition();
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    CaretLine result;
    result.start = SendScintilla(SCI_POSITIONFROMLINE, line);
    result.text = byteRange(result.start, SendScintilla(SCI_GETLINEENDPOSITION, line));
    result.caret = static_cast<std::size_t>(caret - result.start);
    result.pastEnd = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) > 0;
    return result;
}

QRect TSynEdit::caretRect() const {
    const long caret = caretPosition();
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    return QRect(static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret)),
                 static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, caret)), 1,
                 static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line))));
}

QRect TSynEdit::selectionRect() const {
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, start);
    const long lastLine = SendScintilla(SCI_LINEFROMPOSITION, end);
    auto x = [&](long position) {
        return static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, position));
    };
    auto y = [&](long position) {
        return static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, position));
    };
    const int lineHeight =
        static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
    if (line == lastLine)
        return QRect(QPoint(x(start), y(start)), QPoint(x(end) - 1, y(end) + lineHeight - 1));
    return QRect(QPoint(0, y(start)), QPoint(viewport()->width() - 1, y(end) + lineHeight - 1));
}

void TSynEdit::showRange(long from, long to) {
    // The second position is the one that must be seen.
    SendScintilla(SCI_SCROLLRANGE, static_cast<unsigned long>(to), from);
}

void TSynEdit::replaceBytes(long from, long to, std::string_view text) {
    SendScintilla(SCI_SETTARGETRANGE, from, to);
    replaceTarget(text);
    followEdits();
}

void TSynEdit::replaceWithinLines(long from, long to, std::string_view text,
                                  const std::vector<long>& changedAt) {
    const long firstLine = SendScintilla(SCI_LINEFROMPOSITION, from);
    const long lastLine = SendScintilla(SCI_LINEFROMPOSITION, to);
    std::vector<long> marks; // every marker of each line, as the control's marker masks
    marks.reserve(static_cast<std::size_t>(lastLine - firstLine + 1));
    for (long line = firstLine; line <= lastLine; ++line)
        marks.push_back(SendScintilla(SCI_MARKERGET, static_cast<unsigned long>(line)));
    std::vector<long> changedLines;
    changedLines.reserve(changedAt.size());
    for (long position : changedAt)
        changedLines.push_back(SendScintilla(SCI_LINEFROMPOSITION, position));

    // One edit over many lines: the control gathers their markers on the first of them
    // and the change bar marks them all. The lines' own marks are put back.
    replaceBytes(from, to, text);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto line = static_cast<unsigned long>(firstLine + static_cast<long>(i));
        if (SendScintilla(SCI_MARKERGET, line) != marks[i]) {
            SendScintilla(SCI_MARKERDELETE, line, -1L);
            SendScintilla(SCI_MARKERADDSET, line, marks[i]);
        }
    }
    for (std::size_t i = 0; i < changedLines.size(); ++i)
        if (i == 0 || changedLines[i] != changedLines[i - 1])
            changeBar_.edited(
                SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(changedLines[i])),
                0);
}

void TSynEdit::SetMenuShortcutTest(MenuShortcutTest test) {
    menuShortcutTest_ = std::move(test);
}
