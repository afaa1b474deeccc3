// Editing behaviour that follows from the editor's settings: smart Tab, auto-indent,
// trailing blanks held apart, the caret clamp, undo groups, bracket pairs.

#include "EditorFixture.h"
#include "editor/BracketMatcher.h"
#include "highlighter/SynHighlighterPHP.h"

#include <functional>
#include <sstream>
#include <utility>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(EditorTest, TabAdvancesToTheNextWordAboveOrTheNextTabStop) {
    struct Case {
        const char* what;
        const char* before;
        const char* after; // the buffer: blanks typed at a line end are still in it
        int caretX;
    } cases[] = {
        {"first line: next tab stop", "ab|c", "ab      |c", 9},
        {"second tab stop", "abcdefghij|", "abcdefghij      |", 17},
        {"only shorter lines above", "ab\nabc|", "ab\nabc     |", 9},
        {"under a longer line: the next word's start", "foo   bar\nx|", "foo   bar\nx     |", 7},
        {"at a word: its rest and the blanks", "if (a)  return\n|x", "if (a)  return\n   |x", 4},
        {"a shorter line between is passed over", "a   b   c\nab\nxy|", "a   b   c\nab\nxy  |", 5},
        {"a word ending the line above: one column on", "abc\n  |", "abc\n   |", 4},
        {"a selection is replaced, not indented", "a^bcd|ef\ngh", "a       |ef\ngh", 9},
    };
    for (const Case& c : cases) {
        load(c.before);
        key(Qt::Key_Tab);
        EXPECT_EQ(state(), c.after) << c.what;
        EXPECT_EQ(edit.CaretX(), c.caretX) << c.what;
    }
    // One undo step takes the whole Tab back, the selection's deletion included.
    load("a^bcd|ef");
    key(Qt::Key_Tab);
    edit.Undo();
    EXPECT_EQ(edit.Text(), "abcdef\n");
}

TEST_F(EditorTest, EnterIndentsLikeTheNearestNonEmptyLineAbove) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"    foo|", "    foo\n    |"}, {"  a\n\n|", "  a\n\n  |"},
        {"\tx|", "\tx\n        |"}, // a tab's width, written as blanks
        {"  ab|cd", "  ab\n  |cd"},     {"|  ab", "\n|  ab"},
    };
    for (const Case& c : cases) {
        load(c.before);
        key(Qt::Key_Return);
        EXPECT_EQ(state(), c.after) << "on \"" << c.before << "\"";
    }
}

TEST_F(EditorTest, BlanksTypedAtALineEndStayOutOfTheStoredText) {
    load("abc\nxyz|");
    type("  ");
    EXPECT_EQ(edit.Text(), "abc\nxyz\n") << "held apart while the caret is on the line";
    EXPECT_EQ(edit.Lines()[1], "xyz");
    EXPECT_EQ(edit.SelStart(), 10) << "the caret counts them";
    std::string path = dir.filePath("saved").toStdString();
    edit.Lines().SaveToFile(path);
    EXPECT_EQ(readFile(path), "abc\nxyz\n") << "saved without them";

    type("!");
    EXPECT_EQ(edit.Text(), "abc\nxyz  !\n") << "text after them makes them part of the line";

    type(" ");
    key(Qt::Key_Up);
    EXPECT_EQ(state(), "abc~~~|\nxyz  !") << "dropped once the caret leaves the line";

    // Blanks a loaded line ends with are the line's own.
    load("ab  \n|cd");
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_EQ(edit.Text(), "ab  \ncd\n");

    // Undo puts dropped blanks back as stored text, and redo still works after that.
    load("ab|\ncd");
    type(" ");
    key(Qt::Key_Down);
    edit.Undo();
    EXPECT_EQ(edit.Text(), "ab \ncd\n");
}

TEST_F(EditorTest, CaretStaysWithinOneColumnPastTheLongestLine) {
    load("0123456789\nab|\n\tc");
    for (int i = 0; i < 20; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(edit.CaretX(), 11);
    EXPECT_EQ(edit.CaretY(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(edit.CaretX(), 11) << "kept past the end of the tab line too";
    key(Qt::Key_End);
    EXPECT_EQ(edit.CaretX(), 10);
    edit.SetCaretXY({40, 1});
    EXPECT_EQ(edit.CaretX(), 11);

    // The limit follows the text: shortening the longest line lowers it.
    edit.SetCaretXY({1, 1});
    for (int i = 0; i < 5; ++i)
        key(Qt::Key_Delete);
    edit.SetCaretXY({1, 2});
    for (int i = 0; i < 20; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(edit.CaretX(), 10) << "longest line now the tab line, 9 columns";

    // Typing past a line's end fills the gap with blanks.
    load("0123456789\nab|");
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    type("x");
    EXPECT_EQ(edit.Text(), "0123456789\nab  x\n");
}

TEST_F(EditorTest, TypingReplacesTheSelectionAndUndoGoesByGroups) {
    load("one ^two| three");
    type("2");
    EXPECT_EQ(state(), "one 2| three");
    type("22");
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(edit.Text(), "one 2 three\n");
    edit.Undo(); // the two deletions
    EXPECT_EQ(edit.Text(), "one 222 three\n");
    edit.Undo(); // the two characters typed after the first
    EXPECT_EQ(edit.Text(), "one 2 three\n");
    edit.Undo(); // the selection replaced by the first
    EXPECT_EQ(edit.Text(), "one two three\n");

    key(Qt::Key_Insert); // overwrite mode
    edit.SetSelStart(1);
    type("ONE");
    EXPECT_EQ(edit.Text(), "ONE two three\n");
    key(Qt::Key_Insert);
    type("!");
    EXPECT_EQ(edit.Text(), "ONE! two three\n");
}

class BracketTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        edit.SetHighlighter(&php);
    }
    void TearDown() override { edit.SetHighlighter(nullptr); }
    TSynPHPSyn php;
};

TEST_F(BracketTest, PairsOnlyWithinOneTokenKind) {
    // ( at 7, the string ")" at 8-10, [ at 15, ] at 17, ) at 18, the string 'x' at 21-23.
    const char* text = "<?php f(\")\", $a[1]); 'x'";
    struct Case {
        const char* what;
        long caret;
        brackets::Pair pair;
    } cases[] = {
        {"left of the caret first; the ) in the string is skipped", 8, {7, 18}},
        {"then right of it", 15, {15, 17}},
        {"the ) in the string has no partner: the quote right of the caret", 10, {10, 8}},
        {"an opening quote pairs forward", 9, {8, 10}},
        {"a closing bracket pairs backward", 19, {18, 7}},
        {"a single-quoted string", 24, {23, 21}},
        {"no bracket at the caret", 13, {}},
    };
    load(text);
    for (const Case& c : cases) {
        edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, c.caret);
        brackets::Pair pair = brackets::atCaret(edit);
        EXPECT_EQ(pair, c.pair) << c.what << ": got " << pair.first << "," << pair.second;
    }
    EXPECT_EQ(brackets::partnerOf(edit, 9), -1) << "the ) in the string";

    edit.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 7L);
    key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 18) << "match bracket";
}

TEST_F(EditorTest, SelectionModesShapeTheSelectingMoves) {
    load("a|bc\ndef\nghi");
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); // column mode
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit.SendScintilla(Base::SCI_SELECTIONISRECTANGLE), 1);
    EXPECT_EQ(edit.SendScintilla(Base::SCI_GETSELECTIONS), 2) << "one piece per line";

    key(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier); // line mode
    key(Qt::Key_Left);                                       // a plain move ends the block
    EXPECT_EQ(edit.SendScintilla(Base::SCI_GETSELECTIONEMPTY), 1);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(edit.SendScintilla(Base::SCI_GETSELECTIONMODE), Base::SC_SEL_LINES);
    EXPECT_EQ(edit.BlockBegin(), (TextPoint{1, 2})) << "whole lines";

    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier); // normal mode
    key(Qt::Key_Home);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit.SendScintilla(Base::SCI_GETSELECTIONMODE), Base::SC_SEL_STREAM);
    EXPECT_EQ(edit.SelText(), "g");
}

TEST_F(EditorTest, BlockIndentKeepsItsLinesSelectedSoThatItRepeats) {
    struct Case {
        const char* before;
        Qt::Key key; // with Ctrl+Shift
        int times;
        const char* after;
    } cases[] = {
        {"^ab\nc|d", Qt::Key_I, 2, "^    ab\n    c|d"},
        {"a^b\nc|d", Qt::Key_I, 1, "^  ab\n  c|d"},             // from the first line's start
        {"a|b\nc^d", Qt::Key_I, 2, "|    ab\n    c^d"},         // the caret keeps its side
        {"^ab\ncd\n|ef", Qt::Key_I, 2, "^    ab\n    cd\n|ef"}, // the line after stays out
        {"^    ab\n    c|d", Qt::Key_U, 2, "^ab\nc|d"},
        {"^ ab\n |  cd", Qt::Key_U, 1, "^ab\n| cd"}, // the end inside the blanks removed
        {"a|b\ncd", Qt::Key_I, 2, "    a|b\ncd"},    // no selection: the caret's line
    };
    for (const Case& c : cases) {
        load(c.before);
        for (int i = 0; i < c.times; ++i)
            key(c.key, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(state(), c.after) << c.before << " x" << c.times;
    }
}

TEST_F(EditorTest, EveryMoveButUpAndDownSetsTheColumnTheyKeep) {
    // Each case leaves the caret with a stale remembered column (load() remembers the
    // mark's), moves it by a command or a setter, and Shift+Up must keep the column the
    // caret was moved to, as the control does after its own moves.
    const std::string lines = "abcdefghijklmnopqrst\nabcdefghijklmnopqrst\nabcdefghijklmnopqrst";
    struct Case {
        const char* what;
        std::string before;
        std::function<void()> move;
    } cases[] = {
        {"Select All", "abcd|" + lines.substr(4), [&] { key(Qt::Key_A, Qt::ControlModifier); }},
        {"Match Bracket", "|(bcdefghijklmnopqrst\nabcdefghijklmnopqrst\nabcdefghi)",
         [&] { key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Go to Bookmark", "abcdefghijklmnopq|rst\nabcdefghijklmnopqrst\nabcdefghijklmnopqrst",
         [&] {
             edit.SetBookMark(1, {7, 3});
             key(Qt::Key_1, Qt::ControlModifier);
         }},
        {"Delete Line", "abcdefghijklmnopqrst\nabcdefghijklmnopqrst\nabcdefghijklmnopq|rst\nab",
         [&] { key(Qt::Key_Y, Qt::ControlModifier); }},
        {"Redo", "abcdefghijklmnopqrst\nabcdefghijklmnopqrst\nabcdef|",
         [&] {
             type("xyz");
             key(Qt::Key_Z, Qt::ControlModifier);
             key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         }},
        {"SetSelStart (Find)", "|" + lines, [&] { edit.SetSelStart(55); }},
        {"SetSelEnd with the caret at the far end", "^ab|" + lines.substr(2),
         [&] { edit.SetSelEnd(55); }},
        {"SetCaretX", lines.substr(0, 44) + "|" + lines.substr(44), [&] { edit.SetCaretX(9); }},
        {"InsertAtCaret", "abcdefghijklmnopqrst\nabcdefghijklmnopqrst\n|abc",
         [&] { edit.InsertAtCaret("1234567"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.before);
        c.move();
        // (column, line)
        const std::pair moved{edit.CaretX(), edit.CaretY()};
        ASSERT_GT(moved.second, 1);
        key(Qt::Key_Up, Qt::ShiftModifier);
        EXPECT_EQ(std::pair(edit.CaretX(), edit.CaretY()),
                  std::pair(moved.first, moved.second - 1));
    }
}
