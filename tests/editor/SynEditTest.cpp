// The editor's operations on the real widget.

#include "editor/TSynEdit.h"
#include "editor/UndoGroup.h"
#include "files/ErrorReporting.h"
#include "files/Errors.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// An editor holding `text` (lines joined by LF) as if loaded from a file.
class SynEditTest : public ::testing::Test {
protected:
    // Goes through a real file so that the text arrives by LoadFromFile, which leaves no undo step
    // and raises no change event.
    void load(const std::string& text) {
        std::string path = dir.filePath("doc").toStdString();
        std::ofstream(path, std::ios::binary) << text;
        edit.Lines().LoadFromFile(path);
    }
    // Column and line count from 1, and columns count bytes, not characters. positionOf gives an
    // offset from 0 while SetSelStart counts from 1, hence the + 1.
    void caretAt(int column, int line) {
        edit.SetSelStart(static_cast<int>(edit.positionOf({column, line})) + 1);
    }

    QTemporaryDir dir;
    TSynEdit edit;
};

} // namespace

TEST_F(SynEditTest, ChangeEventOnlyWhenAnUndoStepIsRecorded) {
    QSignalSpy changes(&edit, &TSynEdit::OnChange);
    load("abc\ndef");
    edit.Lines().Clear();
    load("abc\ndef");
    EXPECT_EQ(changes.count(), 0) << "clear and load are silent";

    // The order matters: undo needs an edit before it, and redo needs that undo. All steps work on
    // the one document loaded above.
    struct Step {
        const char* name;
        std::function<void()> run;
    } steps[] = {
        {"InsertAtCaret", [&] { edit.InsertAtCaret("x"); }},
        {"SelText", [&] { edit.SetSelText("y"); }},
        {"ReplaceRange",
         [&] {
             edit.ReplaceRange({1, 2}, {2, 2}, "z");
         }},
        {"line set", [&] { edit.Lines().Set(0, "new"); }},
        {"undo", [&] { edit.Undo(); }},
        {"redo", [&] { edit.Redo(); }},
        {"typing", [&] { QTest::keyClicks(&edit, "q"); }},
    };
    for (const Step& s : steps) {
        // Drops the signals of earlier steps, so that each step has to raise its own.
        changes.clear();
        s.run();
        EXPECT_GE(changes.count(), 1) << s.name;
    }
}

TEST_F(SynEditTest, ClearAndLoadDropUndoHistory) {
    load("abc");
    edit.InsertAtCaret("x");
    load("abc");
    // With the history gone there is nothing to take back, so the loaded text stays. A surviving
    // step would alter it.
    edit.Undo();
    EXPECT_EQ(edit.Text(), "abc\n");
    edit.InsertAtCaret("x");
    edit.Lines().Clear();
    edit.Undo();
    EXPECT_EQ(edit.Text(), "");
    EXPECT_EQ(edit.Lines().Count(), 0);
}

TEST_F(SynEditTest, LineSetIsUndoableAndChecksItsIndex) {
    edit.Lines().Set(0, "first"); // index 0 of an empty document adds the line
    EXPECT_EQ(edit.Text(), "first\n");
    load("a\nb");
    edit.Lines().Set(1, "B");
    EXPECT_EQ(edit.Text(), "a\nB\n");
    edit.Undo();
    EXPECT_EQ(edit.Text(), "a\nb\n");
    // Indexes count from 0, so 2 is the first one past this two-line document. Writing there
    // throws, whereas reading a line out of range gives an empty string.
    for (int bad : {2, -1}) {
        try {
            edit.Lines().Set(bad, "x");
            ADD_FAILURE() << "no error for index " << bad;
        } catch (const torvane::EStringListError& e) {
            EXPECT_EQ(std::string(e.what()), "Invalid stringlist index " + std::to_string(bad));
        }
    }
}

TEST_F(SynEditTest, SelectionOffsetsCountOneBytePerLineBreak) {
    load("ab\n\xc3\xa9tre\nxyz");
    caretAt(3, 2); // after the two bytes of the accented letter
    EXPECT_EQ(edit.SelStart(), 3 + 2 + 1);
    edit.SetSelStart(3); // the line end of line 1 stays on line 1
    EXPECT_EQ(edit.BlockBegin(), (TextPoint{3, 1}));
    // The end offset is exclusive. From 3 to 12 are 9 bytes: the LF, 5 for the accented word,
    // another LF and "xy".
    edit.SetSelEnd(12);
    EXPECT_EQ(edit.SelStart(), 3);
    EXPECT_EQ(edit.SelEnd(), 12);
    EXPECT_EQ(edit.SendScintilla(TSynEdit::SCI_GETCURRENTPOS), 2) << "the caret stays at the start";
    EXPECT_EQ(edit.SelText(), "\n\xc3\xa9tre\nxy");
    EXPECT_EQ(edit.BlockBegin(), (TextPoint{3, 1}));
    EXPECT_EQ(edit.BlockEnd(), (TextPoint{3, 3}));
    edit.SetSelText("-");
    EXPECT_EQ(edit.Text(), "ab-z\n");
    EXPECT_EQ(edit.SelStart(), 4) << "caret after the new text";
    EXPECT_EQ(edit.SelText(), "");
}

// CaretX is a display column with tab stops every 8, unlike the byte columns of TextPoint. In
// "ab\tc" the caret before the tab is at 3, and after it at 9, although the byte column is only 4.
TEST_F(SynEditTest, CaretXExpandsTabs) {
    load("\tx\nab\tc");
    struct {
        TextPoint at;
        int caretX;
    } cases[] = {{{1, 1}, 1}, {{2, 1}, 9}, {{3, 1}, 10}, {{3, 2}, 3}, {{4, 2}, 9}};
    for (const auto& c : cases) {
        caretAt(c.at.x, c.at.y);
        EXPECT_EQ(edit.CaretX(), c.caretX) << "at " << c.at.x << "," << c.at.y;
        EXPECT_EQ(edit.CaretY(), c.at.y);
    }
    edit.SetCaretX(0);
    EXPECT_EQ(edit.CaretX(), 1);
}

TEST_F(SynEditTest, InsertAndReplaceRange) {
    load("hello\nworld");
    caretAt(6, 1);
    edit.InsertAtCaret(", you");
    EXPECT_EQ(edit.Text(), "hello, you\nworld\n");
    EXPECT_EQ(edit.BlockBegin(), (TextPoint{11, 1}));

    caretAt(1, 1);
    edit.ReplaceRange({-3, 2}, {99, 9}, "W"); // column below 1 and lines clamped
    EXPECT_EQ(edit.Text(), "hello, you\nW\n");
    // A default string_view has a null data pointer and size 0, so the replacement must work as a
    // plain deletion of the 5 bytes in ", you".
    edit.ReplaceRange({6, 1}, {11, 1}, std::string_view{}); // an empty view with no bytes
    EXPECT_EQ(edit.Text(), "hello\nW\n");
    EXPECT_EQ(edit.BlockBegin(), (TextPoint{1, 1})) << "caret not moved";
}

TEST_F(SynEditTest, ClipboardKeepsBytesAndNeedsSelection) {
    load(std::string("a\0\xff b", 5));
    QApplication::clipboard()->setText("untouched");
    edit.CopyToClipboard(); // no selection: nothing copied
    EXPECT_EQ(QApplication::clipboard()->text(), "untouched");
    // Offsets 1 to 4 select the first three bytes: "a", the NUL and the invalid UTF-8 byte 0xff.
    // Copying them as ordinary text could lose the last two.
    edit.SetSelStart(1);
    edit.SetSelEnd(4);
    edit.CutToClipboard();
    EXPECT_EQ(edit.Text(), " b\n");
    caretAt(3, 1);
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(), std::string(" ba\0\xff\n", 6));
    edit.Undo();
    EXPECT_EQ(edit.Text(), " b\n");

    QApplication::clipboard()->clear();
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(), " b\n") << "no clipboard text, no change";
}

TEST_F(SynEditTest, ClickAndKeyReleaseEvents) {
    load("abc");
    edit.resize(300, 200);
    edit.show();
    QSignalSpy clicks(&edit, &TSynEdit::OnClick);
    QSignalSpy keyUps(&edit, &TSynEdit::OnKeyUp);
    // Mouse events go to the viewport, the child widget that shows the text, while key events go
    // to the editor itself.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyRelease(&edit, Qt::Key_Shift);
    EXPECT_EQ(keyUps.count(), 1);
}

TEST_F(SynEditTest, ErrorsInKeyAndMouseHandlingAreReportedThere) {
    // An error raised while the editor handles a key or a click ends that handler and
    // goes to the error report; it never unwinds through the toolkit's event dispatch.
    static std::vector<std::string> reported;
    // The vector is static so that the lambda can use it without a capture. It therefore outlives
    // the test and must be emptied in case the test runs again in the same process.
    reported.clear();
    torvane::setErrorReporter([](const std::string& message) { reported.push_back(message); });
    load("abc");
    edit.resize(300, 200);
    edit.show();
    auto failOnce = [](const char* what) { return [what] { throw std::runtime_error(what); }; };
    auto change = QObject::connect(&edit, &TSynEdit::OnChange, failOnce("from a key"));
    QTest::keyClick(&edit, Qt::Key_X);
    // Disconnected before the click, so that the second half can only report the click handler's
    // error.
    QObject::disconnect(change);
    auto click = QObject::connect(&edit, &TSynEdit::OnClick, failOnce("from a click"));
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, QPoint(60, 5));
    QObject::disconnect(click);
    // The reporter is not part of the fixture, so it has to be reset here or it would stay set for
    // later tests.
    torvane::setErrorReporter(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"from a key", "from a click"}));
}

TEST_F(SynEditTest, AnUndoGroupEndsItsStepAlsoWhenAnExceptionLeavesIt) {
    load("abc");
    caretAt(4, 1);
    try {
        // Declared inside the try block so that unwinding destroys it before the catch is entered.
        // If the group were still open when "z" is inserted, the first undo would take back all
        // three letters.
        UndoGroup group(edit);
        edit.InsertAtCaret("x");
        edit.InsertAtCaret("y");
        throw std::runtime_error("failed half way");
    } catch (const std::runtime_error&) {
    }
    edit.InsertAtCaret("z");
    edit.Undo();
    EXPECT_EQ(edit.Text(), "abcxy\n") << "the edit after the group is a step of its own";
    edit.Undo();
    EXPECT_EQ(edit.Text(), "abc\n") << "the group's edits are one step";
}

TEST_F(SynEditTest, ReplacingWithinLinesKeepsEveryLinesMarks) {
    // One edit over lines 1 to 3 puts back the marks each line had (the control would
    // gather their bookmarks on line 1, the change bar would mark all three) and marks
    // only the lines named as changed.
    load("a x\nb\nc x\nd");
    edit.Lines().Set(1, "B");
    edit.Lines().SaveToFile(dir.filePath("saved").toStdString());
    for (int line = 1; line <= 4; ++line)
        edit.SetBookMark(line, {1, line});
    const long from = edit.positionOf({3, 1});
    const long to = edit.positionOf({4, 3});
    const long secondMatch = edit.positionOf({3, 3});
    edit.replaceWithinLines(from, to, "yy\nB\nc yy", {from, secondMatch});
    EXPECT_EQ(edit.Text(), "a yy\nB\nc yy\nd\n");
    for (int line = 1; line <= 4; ++line) {
        TextPoint at;
        EXPECT_TRUE(edit.GetBookMark(line, at) && at.y == line) << "bookmark " << line;
    }
    using State = ChangeBar::State;
    // Change bar lines count from 0, while bookmark lines count from 1.
    const State expected[] = {State::Modified, State::Saved, State::Modified, State::Unchanged};
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(edit.changeBar().state(line), expected[line]) << "line " << line + 1;
}
