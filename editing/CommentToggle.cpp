#include "editing/CommentToggle.h"

#include "editor/TSynEdit.h"

#include <string_view>
#include <vector>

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
    // Every line an edit of its own, all of them one undo step; the selection is set once
    // at the end rather than after each line.
    std::vector<TSynEdit::Replacement> edits;
    edits.reserve(static_cast<std::size_t>(last - first + 1));
    for (int line = first; line <= last; ++line) {
        if (hasPrefix(edit.Lines()[line - 1]))
            edits.push_back({{1, line}, {3, line}, ""});
        else
            edits.push_back({{1, line}, {1, line}, kPrefix});
    }
    edit.ReplaceRanges(edits);
}

} // namespace comments
