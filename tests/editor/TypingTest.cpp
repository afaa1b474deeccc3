// What typing and inserting do where the caret stands: past a line's end, over a column
// block, in overwrite mode; which chords type nothing; where words break.

#include "EditorFixture.h"
#include "editor/BracketMatcher.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

#include <functional>

namespace {

// A key press with the text the keyboard layout gives it, as X11 delivers it.
void press(TSynEdit& edit, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&edit, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(&edit, &up);
}

} // namespace

TEST_F(EditorTest, InsertingPastTheLineEndFillsBlanksUpToTheCaret) {
    struct Way {
        const char* name;
        std::function<void(TSynEdit&)> insert;
    } ways[] = {
        {"typing", [](TSynEdit& e) { QTest::keyClicks(&e, "X"); }},
        {"InsertAtCaret", [](TSynEdit& e) { e.InsertAtCaret("X"); }},
        {"SelText", [](TSynEdit& e) { e.SetSelText("X"); }},
        {"Paste",
         [](TSynEdit& e) {
             QApplication::clipboard()->setText("X");
             e.PasteFromClipboard();
         }},
    };
    for (const Way& way : ways) {
        load("ab\nlonger line");
        edit.SetCaretXY({6, 1});
        EXPECT_EQ(edit.BlockBegin(), (TextPoint{6, 1})) << way.name << ": no selection, the caret";
        EXPECT_EQ(edit.BlockEnd(), (TextPoint{6, 1})) << way.name;
        way.insert(edit);
        EXPECT_EQ(edit.Text(), "ab   X\nlonger line\n") << way.name;
        EXPECT_EQ(edit.BlockBegin(), (TextPoint{7, 1})) << way.name << ": caret after the text";
    }
}

TEST_F(EditorTest, TypingOrPastingOverAColumnBlockReplacesTheWholeBlock) {
    struct Way {
        const char* name;
        std::function<void()> replace;
    } ways[] = {
        {"typing", [&] { type("X"); }},
        {"Ctrl+V",
         [&] {
             QApplication::clipboard()->setText("X");
             key(Qt::Key_V, Qt::ControlModifier);
         }},
    };
    for (const Way& way : ways) {
        load("a|bcd\nefgh\nij");
        key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
        key(Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
        key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
        key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
        way.replace();
        EXPECT_EQ(edit.Text(), "aXd\neh\ni\n") << way.name;
        EXPECT_EQ(edit.BlockBegin(), (TextPoint{3, 1})) << way.name << ": after the text";
        edit.Undo();
        EXPECT_EQ(edit.Text(), "abcd\nefgh\nij\n") << way.name << ": one undo step";
    }

    // A block whose top-left corner lies past its line's end.
    load("ab\n|abcdef");
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    edit.SetCaretXY({4, 1});
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    type("Z");
    EXPECT_EQ(edit.Text(), "ab Z\nabcef\n");
}

TEST_F(EditorTest, OverwriteModeTypesOverCharactersWithABlockCaret) {
    struct Case {
        const char* before;
        const char* typed;
        const char* after;
    } cases[] = {
        {"|abc", "XY", "XY|c"},
        {"a|b", "XYZ", "aXYZ|"},                    // past the line's end it appends
        {"|\xc3\xa9t\xc3\xa9", "x", "x|t\xc3\xa9"}, // a whole character goes
        {"ab|\ncd", "X", "abX|\ncd"},               // never over the line break
    };
    key(Qt::Key_Insert);
    EXPECT_EQ(edit.SendScintilla(Base::SCI_GETCARETSTYLE), Base::CARETSTYLE_BLOCK);
    EXPECT_EQ(edit.SendScintilla(Base::SCI_GETOVERTYPE), 0)
        << "Scintilla's overtype would draw a bar under the character";
    for (const Case& c : cases) {
        load(c.before);
        type(c.typed);
        EXPECT_EQ(state(), c.after) << c.before << " typed " << c.typed;
    }
    key(Qt::Key_Insert);
}

TEST_F(EditorTest, ChordsThatNothingTakesTypeNothing) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        const char* typed; // what the document gains
    } cases[] = {
        {"Alt+Q", Qt::Key_Q, Qt::AltModifier, "q", ""},
        {"Ctrl+;", Qt::Key_Semicolon, Qt::ControlModifier, ";", ""},
        {"Ctrl+=", Qt::Key_Equal, Qt::ControlModifier, "=", ""},
        {"Alt+1", Qt::Key_1, Qt::AltModifier, "1", ""},
        {"Shift+Alt+Q", Qt::Key_Q, Qt::ShiftModifier | Qt::AltModifier, "Q", ""},
        {"AltGr+Q reported as Ctrl+Alt", Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@",
         "@"},
        {"AltGr+7 as a group switch", Qt::Key_BraceLeft, Qt::GroupSwitchModifier, "{", "{"},
        {"plain q", Qt::Key_Q, Qt::NoModifier, "q", "q"},
    };
    for (const Case& c : cases) {
        load("x|");
        press(edit, c.key, c.mods, QString::fromUtf8(c.text));
        EXPECT_EQ(edit.Text(), "x" + std::string(c.typed) + "\n") << c.name;
    }
}

TEST_F(EditorTest, WordsBreakAtTheIdentifierCharacters) {
    TSynPHPSyn php;
    edit.SetHighlighter(&php);
    constexpr auto C = Qt::ControlModifier;
    constexpr auto CS = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* before;
        int key;
        Qt::KeyboardModifiers mods;
        const char* after;
    } cases[] = {
        {"|a\xc3\x97"
         "b c",
         Qt::Key_Right, C,
         "a\xc3\x97"
         "b |c"}, // a×b is one word
        {"x\xe2\x80\x94y z|", Qt::Key_Left, C, "x\xe2\x80\x94y |z"},
        {"x\xe2\x80\x94y |z", Qt::Key_Left, C, "|x\xe2\x80\x94y z"}, // x—y too
        {"|$foo_1->bar", Qt::Key_Right, C, "$|foo_1->bar"},
        {"$|foo_1->bar", Qt::Key_Right, C, "$foo_1|->bar"},
        {"$foo_1|->bar", Qt::Key_Right, C, "$foo_1->|bar"},
        {"ab  |\ncd", Qt::Key_Right, C, "ab  \n|cd"},
        {"|a\xc3\x97"
         "b c",
         Qt::Key_Right, CS,
         "^a\xc3\x97"
         "b |c"},
        {"a\xc3\x97"
         "b c|",
         Qt::Key_Left, CS,
         "a\xc3\x97"
         "b |c^"},
        {"a\xc3\x97"
         "b c|",
         Qt::Key_Backspace, C,
         "a\xc3\x97"
         "b |"},
        {"x a\xc3\x97"
         "b|",
         Qt::Key_Backspace, C, "x |"},
        {"|a\xc3\x97"
         "b c",
         Qt::Key_T, C, "|c"},
    };
    for (const Case& c : cases) {
        load(c.before);
        key(c.key, c.mods);
        EXPECT_EQ(state(), c.after) << c.before << " key " << c.key << " mods " << c.mods;
    }
    edit.SetHighlighter(nullptr);
}

TEST_F(EditorTest, BracketPartnerFoundAfterAnEditFarDown) {
    // A pair around 100 KB of code. Finding the partner styles text on the way; styling
    // reads the buffer and may move its gap, which must not leave the search reading
    // stale bytes. Long comment lines on top make the lines shown cover some 10 KB.
    TSynPHPSyn php;
    edit.SetHighlighter(&php);
    std::string text = "<?php f(\n";
    for (int i = 0; i < 12; ++i)
        text += "// " + std::string(1000, 'c') + "\n";
    long editAt = 0;
    for (int i = 0; i < 3500; ++i) {
        if (editAt == 0 && text.size() > 69000)
            editAt = static_cast<long>(text.size());
        text += "  $a[" + std::to_string(i) + "] = 'x' . \"y\";\n";
    }
    text += ");\n";
    load(text);
    edit.repaint(); // styles the lines shown
    long close = static_cast<long>(text.rfind(')'));
    // An edit out of view moves the buffer's gap there, past the search's first window.
    TextPoint at = edit.pointOf(editAt);
    edit.ReplaceRange(at, at, "z");
    edit.SendScintilla(Base::SCI_GOTOPOS, 8UL); // right after the (
    brackets::Pair pair = brackets::atCaret(edit);
    EXPECT_EQ(pair, (brackets::Pair{7, close + 1})) << pair.first << "," << pair.second;
    edit.SetHighlighter(nullptr);
}
