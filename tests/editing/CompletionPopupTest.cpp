// Word completion in the real window: Ctrl+Space and the pop-up's keys arrive as key
// events through the window, as the window system delivers them.

#include "WindowFixture.h"
#include "editing/TSynCompletion.h"

#include <QListWidget>
#include <QSignalSpy>

namespace {

using Words = std::vector<std::string>;

// Documents and expected results share one notation, the text with "|" at the caret: load() takes
// it apart and state() puts it together again, so a single comparison covers both text and caret.
class CompletionTest : public WindowTest {
protected:
    TSynEdit* edit() const { return form->editWindow; }
    TSynCompletion* completion() const { return form->SynCompletion1; }
    QListWidget* popup() const { return completion()->popup(); }

    // Loads `marked` as the document, the caret at its "|" (the end without one).
    void load(std::string marked) {
        // The first "|" is the marker and is cut out before the file is written. Its index is also
        // the caret's byte offset, the unit SCI_GOTOPOS takes: "x = ech|;" puts "x = ech;" into
        // the file and the caret at 7. This load() hides the fixture's, which leaves the caret
        // alone.
        std::size_t caret = marked.find('|');
        if (caret == std::string::npos)
            caret = marked.size();
        else
            marked.erase(caret, 1);
        std::string p = path("doc.php");
        writeFile(p, marked);
        edit()->Lines().LoadFromFile(p);
        edit()->SendScintilla(TSynEdit::SCI_GOTOPOS, static_cast<unsigned long>(caret));
    }
    // The buffer with "|" at the caret.
    std::string state() const {
        // The bytes come straight from the buffer, since Text() ends with a line end the loaded
        // file need not have. The caret is a byte position too, so the insertion also fits behind
        // letters of several bytes.
        std::string text = edit()->byteRange(0, edit()->bufferLength());
        text.insert(static_cast<std::size_t>(edit()->SendScintilla(TSynEdit::SCI_GETCURRENTPOS)),
                    "|");
        return text;
    }
    Words rows() const {
        Words out;
        for (int i = 0; i < popup()->count(); ++i)
            out.push_back(popup()->item(i)->text().toStdString());
        return out;
    }

    // A key as the window system delivers it: to the focus widget, or to the open pop-up.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The key goes to the native window, not to a widget, so that Qt picks the receiver
        // itself. A key that reached the wrong widget would go unnoticed if the test named the
        // widget.
        QTest::keyClick(form->windowHandle(), k, mods);
    }
    void typeKeys(const char* text) {
        // One click per char, so this suits ASCII text; a letter such as é has to be sent as an
        // event carrying its own text.
        for (const char* c = text; *c; ++c)
            QTest::keyClick(form->windowHandle(), *c);
    }
    void ctrlSpace() { key(Qt::Key_Space, Qt::ControlModifier); }
    // Opens the pop-up on `marked`, asserting that it opened.
    void openOn(const char* marked) {
        // The text before the caret must fit several words, as a single fitting word is inserted
        // at once and opens no pop-up. A failed ASSERT here leaves this helper, not the calling
        // test.
        load(marked);
        ctrlSpace();
        ASSERT_TRUE(completion()->isOpen()) << marked;
        ASSERT_EQ(QApplication::focusWidget(), popup()) << "the pop-up has the keys";
    }
    void expectClosedWithEditorFocus() {
        EXPECT_FALSE(completion()->isOpen());
        // Events still queued run first, so that a focus change on its way counts.
        QApplication::processEvents();
        EXPECT_TRUE(edit()->hasFocus()) << "the editor has the focus back";
    }
};

} // namespace

// One fitting word is inserted without a pop-up, several open it and leave the text alone, and
// none does nothing. "strre" fits strrev() alone, while "yield" is complete but still opens the
// list because yield_from fits as well. Case is ignored when matching, so "ECHO" becomes "echo".
// What stands before the word matters too: nothing is offered after "$", "->" or "x=", but the
// list opens after "(" and ".".
TEST_F(CompletionTest, CtrlSpaceCompletesOrOffersOrDoesNothing) {
    static const struct {
        const char* before; // "|" marks the caret
        const char* after;  // the text after Ctrl+Space, "|" at the caret
        Words offered;      // the pop-up's rows; none: no pop-up
    } cases[] = {
        {"ech", "echo|", {}},
        {"strre", "strrev()|", {}},
        {"ECHO", "echo|", {}},
        {"x = ech|;", "x = echo|;", {}},
        {"e",
         "e|",
         {"echo", "else", "elseif", "empty()", "enddeclare", "endfor", "endforeach", "endif",
          "endswitch", "endwhile", "eval()", "exit()", "explode()", "extends"}},
        {"in",
         "in|",
         {"include", "include_once", "ini_set()", "instanceof", "insteadof", "interface",
          "in_array()"}},
        {"yield", "yield|", {"yield", "yield_from"}},
        {"|echo", "|echo", {}},
        {"echo |", "echo |", {}},
        {"$str", "$str|", {}},
        {"x=str", "x=str|", {}},
        {"a->str", "a->str|", {}},
        {"f(str",
         "f(str|",
         {"string", "strlen()", "str_pad()", "strpos()", "str_repeat()", "str_replace()",
          "strrev()", "strtolower()", "strtoupper()"}},
        {"a.str",
         "a.str|",
         {"string", "strlen()", "str_pad()", "strpos()", "str_repeat()", "str_replace()",
          "strrev()", "strtolower()", "strtoupper()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        load(c.before);
        ctrlSpace();
        EXPECT_EQ(state(), c.after);
        // An empty list of offered words stands for a pop-up that must stay closed.
        EXPECT_EQ(completion()->isOpen(), !c.offered.empty());
        if (completion()->isOpen()) {
            // The order of the rows is compared as well, and it is not plain alphabetical:
            // str_pad() stands between strlen() and strpos(), and in_array() follows interface.
            EXPECT_EQ(rows(), c.offered);
            EXPECT_EQ(popup()->currentRow(), 0) << "the first entry is selected";
            // Escape closes the list without touching the text, so the focus check below holds for
            // cases with and without a pop-up.
            key(Qt::Key_Escape);
        }
        expectClosedWithEditorFocus();
    }
}

TEST_F(CompletionTest, NothingHappensWithTheCaretPastTheLinesEnd) {
    load("str\nlonger line");
    edit()->SetCaretXY({6, 1}); // two columns right of "str"
    // Columns count from 1, so column 4 is right behind "str". A caret pulled back there would
    // have words to offer, and the test would no longer be about the space past the end.
    ASSERT_EQ(edit()->CaretX(), 6);
    ctrlSpace();
    EXPECT_FALSE(completion()->isOpen());
    EXPECT_EQ(edit()->Text(), "str\nlonger line\n");
}

TEST_F(CompletionTest, OnlyCtrlSpaceExactlyOpensIt) {
    for (Qt::KeyboardModifiers mods :
         {Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier | Qt::AltModifier,
          Qt::ControlModifier | Qt::MetaModifier}) {
        load("ech");
        key(Qt::Key_Space, mods);
        EXPECT_FALSE(completion()->isOpen()) << mods;
        // Just the word itself is compared; whatever the key combination may add behind it is left
        // open.
        EXPECT_EQ(edit()->Lines()[0].substr(0, 3), "ech") << mods;
        // "ech" has a single match, so a completion would change the text without opening a
        // pop-up, and the check of isOpen() alone would miss it.
        EXPECT_NE(edit()->Lines()[0], "echo") << mods;
    }
    // The editor claims Ctrl+Space before any window shortcut.
    QKeyEvent overrideEvent(QEvent::ShortcutOverride, Qt::Key_Space, Qt::ControlModifier);
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as an ordinary key press in the editor.
    QApplication::sendEvent(edit(), &overrideEvent);
    EXPECT_TRUE(overrideEvent.isAccepted());
}

TEST_F(CompletionTest, TypingNarrowsTheListAndEnterAccepts) {
    openOn("str");
    typeKeys("l");
    // The letter typed into the pop-up lands in the document at once, and the rows are then
    // matched against the longer word.
    EXPECT_EQ(state(), "strl|");
    EXPECT_EQ(rows(), Words{"strlen()"});
    EXPECT_EQ(completion()->CurrentString(), "strl");
    key(Qt::Key_Return);
    EXPECT_EQ(state(), "strlen()|");
    expectClosedWithEditorFocus();
}

TEST_F(CompletionTest, EnterReplacesTheWholeWordShiftEnterOnlyUpToTheCaret) {
    static const struct {
        Qt::KeyboardModifiers mods;
        const char* after;
    } cases[] = {
        {Qt::NoModifier, "strlen()|"},
        {Qt::ShiftModifier, "strlen()|xyz"},
    };
    for (const auto& c : cases) {
        openOn("str|xyz");
        // Down moves from string, selected on opening, to strlen(). Enter then replaces all of
        // "strxyz", while Shift+Enter replaces "str" and keeps "xyz" behind the caret.
        key(Qt::Key_Down);
        ASSERT_EQ(popup()->currentItem()->text(), "strlen()");
        key(Qt::Key_Return, c.mods);
        EXPECT_EQ(state(), c.after) << c.mods;
        expectClosedWithEditorFocus();
    }
}

TEST_F(CompletionTest, APunctuationCharacterAcceptsAndIsDropped) {
    openOn("cou");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    ASSERT_EQ(rows(), (Words{"count()", "count_chars()"}));
    typeKeys("(");
    // The "(" accepts count(), the selected first row. Were it typed as well, the text would read
    // "count()(".
    EXPECT_EQ(state(), "count()|");
    expectClosedWithEditorFocus();
}

TEST_F(CompletionTest, TheListStaysOpenWhenNothingFitsAndEnterThenOnlyCloses) {
    openOn("str");
    typeKeys("l");
    key(Qt::Key_Q, Qt::AltModifier); // typed as a letter all the same
    EXPECT_TRUE(completion()->isOpen());
    EXPECT_EQ(rows(), Words{});
    // With no rows there is no selection, which Position() reports as -1; Enter then has nothing
    // to insert and just closes the pop-up.
    EXPECT_EQ(completion()->Position(), -1);
    // A letter of another script is typed as well.
    QKeyEvent eacute(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
    // This event goes directly to the focus widget, as it must carry the text "é" itself. The
    // document receives it as the two UTF-8 bytes c3 a9.
    QApplication::sendEvent(QApplication::focusWidget(), &eacute);
    EXPECT_EQ(state(), "strlq\xc3\xa9|");
    key(Qt::Key_Return);
    EXPECT_EQ(state(), "strlq\xc3\xa9|");
    expectClosedWithEditorFocus();
}

TEST_F(CompletionTest, BackspaceWidensTheListAgainDeleteKeepsIt) {
    openOn("str|xy");
    typeKeys("l");
    // The match looks at the part before the caret: the word is now "strlxy", yet strlen() still
    // fits "strl".
    ASSERT_EQ(rows(), Words{"strlen()"});
    key(Qt::Key_Backspace);
    EXPECT_EQ(state(), "str|xy");
    EXPECT_EQ(rows().size(), 9u);
    // Delete takes the "x" behind the caret. The part before it is still "str", so the nine rows
    // stay.
    key(Qt::Key_Delete);
    EXPECT_EQ(state(), "str|y");
    EXPECT_EQ(rows().size(), 9u);
    // These keys neither move the caret nor insert anything while the list is open.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Tab}) {
        key(k);
        EXPECT_EQ(state(), "str|y") << k;
        EXPECT_TRUE(completion()->isOpen()) << k;
    }
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(state(), "|y");
    EXPECT_EQ(completion()->CurrentString(), "");
    // The "y" behind the caret does not count here, and the pop-up stays open with an empty word.
    key(Qt::Key_Backspace); // nothing left of the word: nothing happens
    EXPECT_EQ(state(), "|y");
    EXPECT_TRUE(completion()->isOpen());
}

TEST_F(CompletionTest, EscapeAndControlCharactersCloseWithoutChange) {
    for (auto [k, mods] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers{}},
                           std::pair{Qt::Key_A, Qt::KeyboardModifiers{Qt::ControlModifier}}}) {
        // Each key closes the pop-up, so it is opened anew for the next one.
        openOn("str|");
        key(k, mods);
        EXPECT_EQ(state(), "str|") << k;
        expectClosedWithEditorFocus();
    }
}

TEST_F(CompletionTest, MovingThroughTheListStopsAtItsEnds) {
    openOn("str"); // nine entries
    // The steps build on each other, each starting from the row the last one left. A page is six
    // rows: Page Down goes from 0 to 6, then stops at 8 instead of 12, and Page Up goes from 8 to
    // 2. Ctrl with Up or Down jumps to the first or last row.
    static const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row;
    } steps[] = {
        {Qt::Key_Up, {}, 0},       {Qt::Key_PageDown, {}, 6},
        {Qt::Key_PageDown, {}, 8}, {Qt::Key_Down, {}, 8},
        {Qt::Key_End, {}, 8},      {Qt::Key_PageUp, {}, 2},
        {Qt::Key_Home, {}, 0},     {Qt::Key_Down, Qt::ControlModifier, 8},
        {Qt::Key_Up, {}, 7},       {Qt::Key_Up, Qt::ControlModifier, 0},
        {Qt::Key_Down, {}, 1},
    };
    for (const auto& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(popup()->currentRow(), s.row) << "key " << s.key << " mods " << s.mods;
        EXPECT_EQ(completion()->Position(), s.row);
    }
    key(Qt::Key_End);
    key(Qt::Key_Return);
    EXPECT_EQ(state(), "strtoupper()|");
}

TEST_F(CompletionTest, AClickSelectsADoubleClickAccepts) {
    openOn("str");
    // visualItemRect() gives viewport coordinates, so the clicks are sent to the viewport and not
    // to the list widget.
    QRect third = popup()->visualItemRect(popup()->item(2));
    QTest::mouseClick(popup()->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(completion()->Position(), 2);
    EXPECT_TRUE(completion()->isOpen());
    QTest::mouseDClick(popup()->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(state(), "str_pad()|");
    expectClosedWithEditorFocus();

    // With Shift, only the part before the caret is replaced.
    openOn("str|xyz");
    QTest::mouseDClick(popup()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                       popup()->visualItemRect(popup()->item(1)).center());
    EXPECT_EQ(state(), "strlen()|xyz");
    expectClosedWithEditorFocus();
}

TEST_F(CompletionTest, LosingTheFocusClosesWithoutChange) {
    openOn("str|");
    // A click elsewhere in the window.
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {},
                      edit()->mapTo(form.get(), QPoint(200, 150)));
    // The focus is not checked here, just that the pop-up is gone and no word was inserted.
    EXPECT_FALSE(completion()->isOpen());
    EXPECT_EQ(edit()->Lines()[0], "str");

    // Another window takes the focus.
    openOn("str|");
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    // activateWindow() is merely a request to the window system; this call changes the active
    // window within Qt, so the test need not wait for an answer.
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    EXPECT_FALSE(completion()->isOpen());
    EXPECT_EQ(edit()->Lines()[0], "str");
}

TEST_F(CompletionTest, AcceptingIsOneUndoStepAndAChange) {
    load("x = strre|;");
    // Loading must leave the window unmarked, or the asterisk below would prove nothing about
    // accepting.
    ASSERT_EQ(caption(), "Torvane");
    ctrlSpace();
    EXPECT_EQ(state(), "x = strrev()|;");
    EXPECT_EQ(caption(), "Torvane *") << "accepting raised the change event";

    // An empty document leaves the typed letters and the accepted word as the steps to undo. The
    // first undo turns "strlen()" back into "strl", so removing the word and inserting its
    // replacement count as one. The second clears "strl" whole: the "l" typed into the pop-up
    // joins the "str" typed before it.
    load("");
    typeKeys("str");
    ctrlSpace();
    typeKeys("l");
    key(Qt::Key_Return);
    ASSERT_EQ(state(), "strlen()|");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit()->Lines()[0], "strl") << "one undo restores the typed word";
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit()->Lines()[0], "");
}

TEST_F(CompletionTest, ThePopupOpensUnderTheCaret) {
    openOn("    str");
    long caret = edit()->SendScintilla(TSynEdit::SCI_GETCURRENTPOS);
    // The point is the caret's x and the lower edge of its line, which is the line's top plus one
    // text height. Both messages take the position as their second argument and leave the first
    // unused.
    QPoint at(static_cast<int>(edit()->SendScintilla(TSynEdit::SCI_POINTXFROMPOSITION, 0UL, caret)),
              static_cast<int>(edit()->SendScintilla(TSynEdit::SCI_POINTYFROMPOSITION, 0UL, caret) +
                               edit()->SendScintilla(TSynEdit::SCI_TEXTHEIGHT, 0UL)));
    QPoint global = edit()->viewport()->mapToGlobal(at);
    // The list starts one pixel below the line, so it does not cover the word being typed.
    EXPECT_EQ(popup()->geometry().topLeft(), global + QPoint(0, 1));
    EXPECT_EQ(popup()->width(), 262);
    int rowHeight = popup()->visualItemRect(popup()->item(0)).height();
    // Six of the nine rows show at once, which is also the page that Page Up and Page Down move
    // by.
    EXPECT_EQ(popup()->viewport()->height(), 6 * rowHeight);
}
