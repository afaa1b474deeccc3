// Comment/Uncomment on the real window: the text each toggle gives, the caret, the
// caption, and Undo.

#include "WindowFixture.h"

namespace {

// Runs the comment toggle on a real window and checks the text, caret, caption and undo that
// follow. The table-driven test opens a new window for each case, loads the document, sets a
// selection by line and column, and triggers the menu command; then a single Undo must bring the
// loaded bytes back. Points are (column, line), both counted from 1. The other tests reach the
// toggle by the context menu and the keyboard, and run it over thousands of lines.
struct Case {
    const char* name;
    const char* document;
    TextPoint from, to; // selection; from == to: the caret, nothing selected
    const char* expected;
    TextPoint caret; // after the toggle; {0, 0}: not checked
};

class CommentToggleTest : public WindowTest {
protected:
    // Selects from `from` to `to`, the caret staying at `from`.
    void select(TextPoint from, TextPoint to) {
        TSynEdit* e = form->editWindow;
        // positionOf counts from 0 while SetSelStart and SetSelEnd count from 1, hence the + 1 on
        // both.
        e->SetSelStart(static_cast<int>(e->positionOf(from)) + 1);
        e->SetSelEnd(static_cast<int>(e->positionOf(to)) + 1);
    }
    TextPoint caret() const {
        TSynEdit* e = form->editWindow;
        return e->pointOf(e->SendScintilla(TSynEdit::SCI_GETCURRENTPOS));
    }
};

std::string show(TextPoint p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

} // namespace

TEST_F(CommentToggleTest, TogglesEachLineOnItsOwnAndUndoesInOneStep) {
    const Case cases[] = {
        {"caret in a plain line", "echo 1;", {4, 1}, {4, 1}, "//echo 1;\n", {3, 1}},
        {"only the two slashes go", "// note", {5, 1}, {5, 1}, " note\n", {3, 1}},
        {"indented comment is plain text",
         "    // note",
         {1, 1},
         {1, 1},
         "//    // note\n",
         {3, 1}},
        {"three slashes", "///x", {1, 1}, {1, 1}, "/x\n", {}},
        {"one slash", "/", {2, 1}, {2, 1}, "///\n", {3, 1}},
        {"the empty document", "", {1, 1}, {1, 1}, "//\n", {3, 1}},
        {"the caret's line only", "a\nb\nc", {1, 2}, {1, 2}, "a\n//b\nc\n", {3, 2}},
        {"a selection inside one line", "abc\ndef", {2, 2}, {3, 2}, "abc\n//def\n", {3, 2}},
        {"several lines toggled each", "a\n//b\nc", {1, 1}, {2, 3}, "//a\nb\n//c\n", {1, 1}},
        {"selection ending at column 1 includes that line",
         "x\nline two\nthree\nfour\nfive",
         {5, 2},
         {1, 4},
         "x\n//line two\n//three\n//four\nfive\n",
         {7, 2}},
        {"an empty line inside the selection", "a\n\nb", {1, 1}, {2, 3}, "//a\n//\n//b\n", {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newWindow();
        load(c.document);
        select(c.from, c.to);
        ASSERT_EQ(caption(), "Torvane");
        trigger("mnuCommentLine");
        EXPECT_EQ(text(), c.expected) << c.name;
        // Columns start at 1, so an x of 0 can't be a real caret and marks a case that leaves it
        // out.
        if (c.caret.x > 0) {
            EXPECT_EQ(show(caret()), show(c.caret)) << c.name;
        }
        EXPECT_EQ(caption(), "Torvane *") << c.name;
        trigger("mnuUndo");
        TSynEdit* e = form->editWindow;
        // Compares the raw buffer, since text() ends the last line with a line feed that documents
        // such as "/" don't have.
        EXPECT_EQ(e->byteRange(0, e->bufferLength()), c.document) << c.name << ": one Undo";
    }
}

TEST_F(CommentToggleTest, ContextMenuAndCtrlSlashToggleToo) {
    load("a\nb");
    trigger("rcComment");
    EXPECT_EQ(text(), "//a\nb\n");
    QTest::keyClick(form->editWindow, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(text(), "a\nb\n");
    // The text is as loaded again, but the second toggle was a new edit and not an Undo, so the
    // document still counts as changed.
    EXPECT_EQ(caption(), "Torvane *");
}

TEST_F(CommentToggleTest, ManyLinesKeepTheirSelectionAndUndoInOneStep) {
    // 3000 lines, every third one a comment, selected from inside the second line to the
    // second column of the last one, whose "//" goes: the selection keeps its text.
    std::string document;
    std::string expected;
    for (int i = 1; i <= 3000; ++i) {
        const std::string line = "line " + std::to_string(i);
        const bool comment = i % 3 == 0;
        document += (comment ? "//" : "") + line + "\n";
        if (i == 1)
            expected += line + "\n";
        else
            expected += (comment ? "" : "//") + line + "\n";
    }
    load(document);
    select({3, 2}, {2, 3000});
    trigger("mnuCommentLine");
    EXPECT_EQ(text(), expected);
    TSynEdit* e = form->editWindow;
    EXPECT_EQ(show(e->BlockBegin()), show({5, 2}));
    EXPECT_EQ(show(e->BlockEnd()), show({1, 3000}));
    EXPECT_EQ(show(caret()), show({5, 2}));
    EXPECT_EQ(caption(), "Torvane *");
    trigger("mnuUndo");
    EXPECT_EQ(text(), document) << "one Undo";
}
