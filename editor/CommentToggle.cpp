#include "CommentToggle.h"

#include "TSynEdit.h"

#include <string_view>

namespace comments {

namespace {

bool hasPrefix(std::string_view line) {
    return line.starts_with(kPrefix);
}

void removePrefix(TSynEdit& edit, int line) {
    edit.ReplaceRange({1, line}, {3, line}, ""); // a null text would trip Scintilla
}

} // namespace

void toggleLineComments(TSynEdit& edit) {
    const int first = edit.BlockBegin().y;
    const int last = edit.BlockEnd().y;
    if (first == last) {
        if (hasPrefix(edit.Lines()[first - 1])) {
            removePrefix(edit, edit.CaretY());
        } else {
            edit.SetCaretX(1);
            edit.InsertAtCaret(kPrefix);
        }
        return;
    }
    // Every line an edit of its own, kept together so that one Undo takes the whole
    // toggle back.
    edit.beginUndoAction();
    for (int line = first; line <= last; ++line) {
        if (hasPrefix(edit.Lines()[line - 1]))
            removePrefix(edit, line);
        else
            edit.ReplaceRange({1, line}, {1, line}, kPrefix);
    }
    edit.endUndoAction();
}

} // namespace comments
