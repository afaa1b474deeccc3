// Find and Replace through the real dialogs and window: which text each press selects or
// changes, and the messages it shows.

#include "WindowFixture.h"
#include "app/FindDialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWindow>

#include <vector>

namespace {

// What one step of a case does. The presses and Undo yield an outcome to compare; FindCommand,
// Load and Select only prepare the next press.
enum class Do {
    Find,        // "Find" in the find dialog
    FindMore,    // "Find more" in the replace dialog
    Replace,     // "Replace"
    ReplaceAll,  // "Replace all"
    FindCommand, // Edit > Find again
    Load,        // the document becomes `arg`
    Select,      // selects `arg` as "start+length" (1-based)
    Undo,
};

// One action and the outcome string it must give. For FindCommand the string is not looked at, so
// the tables leave it empty.
struct Step {
    Do action;
    std::string expected; // or, for Load and Select, the argument
};

// The defaults search forward, ignore case and match inside words, so a case names only the
// options it changes.
struct Options {
    bool matchCase = false;
    bool wholeWord = false;
    bool backward = false;
};

// One table row: the text loaded, what both dialogs are filled with, and the steps, which run in
// order in one window and so build on each other's selection and search position.
struct Case {
    const char* name;
    const char* document;
    const char* findText;
    const char* replaceText;
    Options options;
    std::vector<Step> steps;
};

// Spelled as press() describes a message box: "box", the title, the text, then the icon in
// brackets. A changed title or icon fails a case just as a changed text does.
const std::string kNotFoundFind = "box Find: Text was not found! [warning]";
const std::string kNotFoundReplace = "box Replace: Text was not found! [warning]";
// The two spaces after the number are part of the message and are compared too.
std::string made(int n) {
    return "box Replace: " + std::to_string(n) + "  replacements made. [information]";
}

// Runs table cases against a window with both dialogs open. run() loads the document, fills the
// dialogs and carries out the steps; press() and selection() turn what each press did into one
// string, so a whole outcome is compared at once and a failure shows it in full.
class FindReplaceTest : public WindowTest {
protected:
    // Serves both dialogs, as the replace dialog is a find dialog too; the cast at the end adds
    // the replace text only where there is a field for it. One of the two direction buttons is
    // always checked explicitly, so the direction never rests on a dialog's initial state.
    void fill(TFindDialog* dialog, const Case& c) {
        dialog->findField()->setText(QString::fromUtf8(c.findText));
        dialog->matchCaseBox()->setChecked(c.options.matchCase);
        dialog->wholeWordBox()->setChecked(c.options.wholeWord);
        (c.options.backward ? dialog->backwardButton() : dialog->forwardButton())->setChecked(true);
        if (auto* replace = qobject_cast<TReplaceDialog*>(dialog))
            replace->replaceField()->setText(QString::fromUtf8(c.replaceText));
    }

    // Presses `button` and describes what followed: the message box it showed, or the
    // selection it left (1-based start + length, and the caret when not at the start).
    std::string press(QPushButton* button, bool showText) {
        // Stays empty unless a message box appears, which is how the code below tells a message
        // from a selection.
        std::string box;
        ModalDriver driver;
        // The step has to be in place before the click, since the box comes up while the click is
        // being handled.
        driver.then([&box](QWidget* modal) {
            auto* b = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(b) << "not a message box: " << modal->windowTitle().toStdString();
            const char* icon = b->icon() == QMessageBox::Warning       ? "warning"
                               : b->icon() == QMessageBox::Information ? "information"
                                                                       : "other";
            box = "box " + b->windowTitle().toStdString() + ": " + b->text().toStdString() + " [" +
                  icon + "]";
            // Answers the box, without which the click that opened it could not finish.
            QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton);
        });
        // Checked first because click() on a disabled button does nothing, and the old selection
        // would then be taken for the outcome.
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        button->click();
        QApplication::processEvents();
        std::string outcome = box;
        // A press that shows a message is described by the message alone, so the selection left
        // behind it is not compared.
        if (outcome.empty())
            outcome = selection();
        // text() ends in a line break even where the loaded document has none, so 'a a' with both
        // letters doubled is expected as 'aa aa\n'.
        if (showText)
            outcome += " text '" + text() + "'";
        return outcome;
    }

    // Describes the selection as "sel start+length" in bytes, counted from 1. After "one" at the
    // top of "one two one" is replaced by "1", the caret stands behind the new character and
    // nothing is selected, which reads "sel 2+0".
    std::string selection() const {
        TSynEdit* e = form->editWindow;
        std::string s = "sel " + std::to_string(e->SelStart()) + "+" +
                        std::to_string(e->SelEnd() - e->SelStart());
        // Scintilla counts positions from 0 and SelStart from 1, hence the added one.
        long caret = e->SendScintilla(TSynEdit::SCI_GETCURRENTPOS) + 1;
        // Since the tables expect no caret part, they also require the caret at the start of a
        // found match: with "one" selected at 1 and the caret behind it, the result would read
        // "sel 1+3 caret 4".
        if (caret != e->SelStart())
            s += " caret " + std::to_string(caret);
        return s;
    }

    // Plays one case from a new window. An ASSERT that fails here ends this case only; the calling
    // loop goes on with the next.
    void run(const Case& c) {
        SCOPED_TRACE(c.name);
        newWindow();
        load(c.document);
        // Both dialogs are opened and filled up front, so a case can switch between Find and Find
        // more without opening anything, which would restart the search.
        trigger("mnuReplace");
        trigger("mnuFind");
        ASSERT_TRUE(form->FindDialog1->isVisible() && form->ReplaceDialog1->isVisible());
        fill(form->FindDialog1, c);
        fill(form->ReplaceDialog1, c);
        int number = 0;
        for (const Step& step : c.steps) {
            ++number;
            std::string outcome;
            switch (step.action) {
            case Do::Find:
                outcome = press(form->FindDialog1->findButton(), false);
                break;
            case Do::FindMore:
                outcome = press(form->ReplaceDialog1->findButton(), false);
                break;
            case Do::Replace:
                outcome = press(form->ReplaceDialog1->replaceButton(), true);
                break;
            case Do::ReplaceAll:
                outcome = press(form->ReplaceDialog1->replaceAllButton(), true);
                break;
            case Do::FindCommand:
                trigger("mnuFind");
                // Leaves the switch and skips the comparison at the end of the loop, as the step
                // has no outcome of its own.
                continue;
            case Do::Load:
                load(step.expected);
                continue;
            case Do::Select: {
                // stoi stops at the first character that is no digit, so "5+3" gives 5 here; the
                // next line reads the 3 after the plus sign.
                int start = std::stoi(step.expected);
                int length = std::stoi(step.expected.substr(step.expected.find('+') + 1));
                form->editWindow->SetSelStart(start);
                // The end is exclusive: "5+3" sets start 5 and end 8, and "6+0" sets both to 6,
                // which is a bare caret.
                form->editWindow->SetSelEnd(start + length);
                continue;
            }
            case Do::Undo:
                trigger("mnuUndo");
                // Only the text is described, so where undo leaves the selection is not compared.
                outcome = "text '" + text() + "'";
                break;
            }
            EXPECT_EQ(outcome, step.expected) << c.name << ", step " << number;
        }
    }
};

} // namespace

TEST_F(FindReplaceTest, FindSelectsEachOccurrenceInTurn) {
    const Case cases[] = {
        {"case-insensitive, four presses",
         "one two one",
         "ONE",
         "",
         {},
         {{Do::Find, "sel 1+3"},
          {Do::Find, "sel 9+3"},
          {Do::Find, kNotFoundFind},
          {Do::Find, "sel 1+3"}}},
        {"occurrences do not overlap",
         "aaaa",
         "aa",
         "",
         {},
         {{Do::Find, "sel 1+2"}, {Do::Find, "sel 3+2"}, {Do::Find, kNotFoundFind}}},
        {"a match on line 3, each line break one byte",
         "a\nbb\nxyz c d",
         "c",
         "",
         {},
         {{Do::Find, "sel 10+1"}}},
        {"the Find command starts again at the top",
         "one two one",
         "one",
         "",
         {},
         {{Do::Find, "sel 1+3"},
          {Do::Find, "sel 9+3"},
          {Do::FindCommand, ""},
          {Do::Find, "sel 1+3"}}},
        {"case-sensitive 'x' does not find 'X'",
         "X x",
         "x",
         "",
         {.matchCase = true},
         {{Do::Find, "sel 3+1"}, {Do::Find, kNotFoundFind}}},
        {"a document shorter than the search offset",
         "one two three",
         "three",
         "",
         {},
         {{Do::Find, "sel 9+5"},
          {Do::Load, "three"},
          {Do::Find, kNotFoundFind},
          {Do::Find, "sel 1+5"}}},
        {"the selection covers the text's bytes of a case form of another length",
         "Ma\xC3\x9F"
         "e MA\xE1\xBA\x9E"
         "E Masse",
         "MA\xC3\x9F"
         "E",
         "",
         {},
         {{Do::Find, "sel 1+5"}, {Do::Find, "sel 7+6"}, {Do::Find, kNotFoundFind}}},
        {"whole words only",
         "concatenate cat",
         "cat",
         "",
         {.wholeWord = true},
         {{Do::Find, "sel 13+3"}, {Do::Find, kNotFoundFind}}},
        {"without whole words, inside a word",
         "concatenate cat",
         "cat",
         "",
         {},
         {{Do::Find, "sel 4+3"}, {Do::Find, "sel 13+3"}}},
        {"backward from the end, then upwards, then from the end again",
         "one two one",
         "one",
         "",
         {.backward = true},
         {{Do::Find, "sel 9+3"},
          {Do::Find, "sel 1+3"},
          {Do::Find, kNotFoundFind},
          {Do::Find, "sel 9+3"}}},
        {"backward from the caret",
         "ab ab ab",
         "ab",
         "",
         {.backward = true},
         {{Do::Find, "sel 7+2"}, {Do::Select, "6+0"}, {Do::Find, "sel 4+2"}}},
        {"Find more in the replace dialog, empty text",
         "one",
         "",
         "",
         {},
         {{Do::FindMore, kNotFoundReplace}}},
        {"Find more shares the search offset with Find",
         "one one one",
         "one",
         "",
         {},
         {{Do::Find, "sel 1+3"}, {Do::FindMore, "sel 5+3"}, {Do::Find, "sel 9+3"}}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(FindReplaceTest, ReplaceChangesOnlyMatches) {
    // Inserted text must not be searched again: 'a' by 'aa' in 'a a' counts 2 and ends. After a
    // forward Replace the caret stands behind the new text, so the second "1" in '1 two 1', at 7,
    // leaves "sel 8+0"; after a backward one it stands in front of it. Replace all starts from the
    // match a Find has selected: with the second "one" of "one two one one" selected, two are
    // replaced and the first stays.
    const Case cases[] = {
        {"Replace all 'a' by 'aa' in 'a a'",
         "a a",
         "a",
         "aa",
         {},
         {{Do::ReplaceAll, made(2) + " text 'aa aa\n'"}}},
        {"Replace all without an occurrence: no 'not found'",
         "one two",
         "x",
         "y",
         {},
         {{Do::ReplaceAll, made(0) + " text 'one two\n'"}}},
        {"Replace all with one occurrence",
         "one two",
         "two",
         "2",
         {},
         {{Do::ReplaceAll, made(1) + " text 'one 2\n'"}}},
        {"Replace all with an empty replace text deletes",
         "a-b-c",
         "-",
         "",
         {},
         {{Do::ReplaceAll, made(2) + " text 'abc\n'"}}},
        {"Replace all over lines, case-insensitive",
         "Function f() {}\nfunction g() {}\nFUNCTIONS",
         "function",
         "fn",
         {},
         {{Do::ReplaceAll, made(3) + " text 'fn f() {}\nfn g() {}\nfnS\n'"}}},
        {"Replace all is one undo step",
         "x1 x2 x3",
         "x",
         "yy",
         {},
         {{Do::ReplaceAll, made(3) + " text 'yy1 yy2 yy3\n'"}, {Do::Undo, "text 'x1 x2 x3\n'"}}},
        {"Replace all after a Find counts the found match",
         "one two one one",
         "one",
         "1",
         {},
         {{Do::Find, "sel 1+3"},
          {Do::Find, "sel 9+3"},
          {Do::ReplaceAll, made(2) + " text 'one two 1 1\n'"}}},
        {"Replace all whole words",
         "cat concatenate cat",
         "cat",
         "dog",
         {.wholeWord = true},
         {{Do::ReplaceAll, made(2) + " text 'dog concatenate dog\n'"}}},
        {"Replace all backward, replacement containing the find text",
         "a a",
         "a",
         "aa",
         {.backward = true},
         {{Do::ReplaceAll, made(2) + " text 'aa aa\n'"}}},
        {"Replace all of a case form of another length",
         "\xC3\x9F-\xE1\xBA\x9E",
         "\xC3\x9F",
         "ss",
         {},
         {{Do::ReplaceAll, made(2) + " text 'ss-ss\n'"}}},
        {"Replace, press by press",
         "one two one",
         "one",
         "1",
         {},
         {{Do::Replace, "sel 2+0 text '1 two one\n'"},
          {Do::Replace, "sel 8+0 text '1 two 1\n'"},
          {Do::Replace, kNotFoundReplace + " text '1 two 1\n'"}}},
        {"Replace after Find replaces the found match",
         "one two one",
         "two",
         "2",
         {},
         {{Do::Find, "sel 5+3"}, {Do::Replace, "sel 6+0 text 'one 2 one\n'"}}},
        {"Replace with nothing found keeps the user's selection's text",
         "one two",
         "x",
         "y",
         {},
         {{Do::Select, "1+3"}, {Do::Replace, kNotFoundReplace + " text 'one two\n'"}}},
        {"Replace with a selection that is no match finds one",
         "one two one",
         "one",
         "1",
         {},
         {{Do::Find, "sel 1+3"},
          {Do::Select, "5+3"},
          {Do::Replace, "sel 10+0 text 'one two 1\n'"}}},
        {"Replace backward goes on above the inserted text",
         "ab ab",
         "ab",
         "abab",
         {.backward = true},
         {{Do::Replace, "sel 4+0 text 'ab abab\n'"}, {Do::Replace, "sel 1+0 text 'abab abab\n'"}}},
    };
    for (const Case& c : cases)
        run(c);
}

// Blanks typed at a line's end are held: they are in the editor's buffer but not in text().
// Finding a match needs the two kept apart, once with the blanks before the match and once with
// them right behind it.
TEST_F(FindReplaceTest, HeldBlanksOnTheCaretsLineAreNotCounted) {
    load("one\ntwo");
    form->editWindow->SetSelStart(4); // end of line 1
    type("   ");
    ASSERT_EQ(text(), "one\ntwo\n") << "the typed blanks are held";
    trigger("mnuFind");
    form->FindDialog1->findField()->setText("two");
    // In text() "two" starts at 5, but the three held blanks push it to 8 in the buffer. A
    // selection made at 5 would cover two blanks and the line break instead, which the SelText
    // check would show.
    EXPECT_EQ(press(form->FindDialog1->findButton(), false), "sel 8+3");
    EXPECT_EQ(form->editWindow->SelText(), "two");

    form->editWindow->SetSelStart(4);
    type("  ");
    trigger("mnuFind");
    form->FindDialog1->findField()->setText("one");
    // The returned description is dropped, because the selected text itself shows whether blanks
    // got in.
    press(form->FindDialog1->findButton(), false);
    EXPECT_EQ(form->editWindow->SelText(), "one") << "the blanks after the match stay out";
}

TEST_F(FindReplaceTest, AFoundMatchHasTheFocusAndTypingReplacesIt) {
    load("alpha beta");
    trigger("mnuFind");
    form->FindDialog1->findField()->setText("beta");
    // Return in the field presses the dialog's default button, so this goes the way a user would,
    // and not through click().
    QTest::keyClick(form->FindDialog1->findField(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->editWindow);
    EXPECT_TRUE(form->FindDialog1->isVisible()) << "the dialog stays open";
    // The keys go to whatever widget has the focus, not straight to the editor, so the text below
    // changes only if the focus really moved. Typing over the selected "beta" replaces it.
    QTest::keyClicks(QApplication::focusWidget(), "gamma");
    EXPECT_EQ(text(), "alpha gamma\n");
    EXPECT_EQ(caption(), "Torvane *");
}

TEST_F(FindReplaceTest, DialogsHoldTheirControls) {
    // Lists the texts of a dialog's controls of one type, in the order findChildren gives them.
    // The second argument is a null pointer that is never followed; only its type is used, to
    // choose the kind of widget.
    auto texts = [](QDialog* dialog, auto type) {
        QStringList list;
        // Hidden controls are left out. isHidden() is true for a child only when it was itself
        // hidden, so it singles out the prompt box.
        for (auto* w : dialog->findChildren<decltype(type)>())
            if (!w->isHidden())
                list << w->text();
        return list;
    };
    trigger("mnuFind");
    trigger("mnuReplace");
    TFindDialog* find = form->FindDialog1;
    TReplaceDialog* replace = form->ReplaceDialog1;
    EXPECT_TRUE(find->isVisible() && replace->isVisible()) << "both open at once";
    EXPECT_FALSE(find->isModal() || replace->isModal());
    EXPECT_EQ(texts(find, (QLabel*)nullptr), QStringList{"Text"});
    EXPECT_EQ(texts(replace, (QLabel*)nullptr), (QStringList{"Text", "Replace"}));
    const QStringList boxes{"Whole words only", "Case sensitive", "Search entire file"};
    EXPECT_EQ(texts(find, (QCheckBox*)nullptr), boxes);
    EXPECT_EQ(texts(replace, (QCheckBox*)nullptr), boxes) << "Prompt on replace is hidden";
    EXPECT_TRUE(replace->promptOnReplaceBox()->isHidden());
    EXPECT_EQ(texts(find, (QPushButton*)nullptr), (QStringList{"Find", "Cancel"}));
    EXPECT_EQ(texts(replace, (QPushButton*)nullptr),
              (QStringList{"Find more", "Replace", "Replace all", "Cancel"}));
    for (TFindDialog* d : {find, static_cast<TFindDialog*>(replace)}) {
        EXPECT_EQ(texts(d, (QRadioButton*)nullptr), (QStringList{"Forward", "Backward"}));
        EXPECT_TRUE(d->forwardButton()->isChecked());
        EXPECT_EQ(d->findChild<QGroupBox*>()->title(), "Direction");
        EXPECT_TRUE(d->findButton()->isDefault());
    }
    // The whole set is compared, so an extra option fails as well as a missing one. For the
    // replace dialog, bits 0, 9, 10 and 16 add up to 67073.
    EXPECT_EQ(find->Options().bits(), 1u << 0) << "frDown";
    EXPECT_EQ(replace->Options().bits(), (1u << 0) | (1u << 9) | (1u << 10) | (1u << 16))
        << "frDown, frReplace, frReplaceAll, frHidePromptOnReplace";

    // The find dialog's button only with text; the replace dialog's always.
    find->findField()->clear();
    replace->findField()->clear();
    EXPECT_FALSE(find->findButton()->isEnabled());
    EXPECT_TRUE(replace->findButton()->isEnabled() && replace->replaceButton()->isEnabled() &&
                replace->replaceAllButton()->isEnabled());
    QTest::keyClicks(find->findField(), "x");
    EXPECT_TRUE(find->findButton()->isEnabled());

    // Escape closes; Execute shows the last texts and options again.
    find->wholeWordBox()->setChecked(true);
    find->backwardButton()->setChecked(true);
    // Answers the box from the search for "x" below. That press is also what makes "x", whole
    // words and backward the last values used.
    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::Ok));
    find->findButton()->click(); // "x" is nowhere: the box
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(find->isVisible());
    // Changes the field without a press, so the command must bring back "x" and not this text.
    find->findField()->setText("changed behind its back");
    trigger("mnuFind");
    EXPECT_TRUE(find->isVisible());
    EXPECT_EQ(find->findField()->text(), "x");
    EXPECT_TRUE(find->wholeWordBox()->isChecked() && find->backwardButton()->isChecked());
    // Cancel must close its own dialog only; the replace dialog has been open all along.
    find->cancelButton()->click();
    EXPECT_FALSE(find->isVisible());
    EXPECT_TRUE(replace->isVisible());
}

// Checks the options as a handler of the event sees them. Replace and Replace all raise the same
// event, so a handler can tell them apart only by bits 9 and 10, which must be set before the
// event and not after it.
TEST_F(FindReplaceTest, EachButtonSetsItsOptionsBeforeItsEvent) {
    TReplaceDialog* d = form->ReplaceDialog1;
    trigger("mnuReplace");
    std::vector<std::string> events;
    // Writes the event's name, both texts and the numbers of the option bits that are set. Bits
    // missing from the list are not recorded and so are not checked.
    auto record = [&](const char* name) {
        std::string options;
        for (int bit : {0, 1, 5, 9, 10, 11, 13, 15, 16})
            if (d->Options().bits() & (1u << bit))
                options += " " + std::to_string(bit);
        events.push_back(std::string(name) + " '" + d->FindText() + "' '" + d->ReplaceText() + "'" +
                         options);
    };
    // These connections do not have the form as receiver, so the disconnect calls below, which
    // name the form, leave them in place.
    QObject::connect(d, &TReplaceDialog::OnFind, [&] { record("find"); });
    QObject::connect(d, &TReplaceDialog::OnReplace, [&] { record("replace"); });
    // Keep the window's own handlers from answering with message boxes.
    QObject::disconnect(d, &TReplaceDialog::OnFind, form.get(), nullptr);
    QObject::disconnect(d, &TReplaceDialog::OnReplace, form.get(), nullptr);
    d->findField()->setText("f");
    d->replaceField()->setText("r");
    d->matchCaseBox()->setChecked(true);
    d->wholeWordBox()->setChecked(true);
    d->entireScopeBox()->setChecked(true);
    d->findButton()->click();
    d->replaceButton()->click();
    // Clears bit 0 from here on: the first two events show it and the last two do not.
    d->backwardButton()->setChecked(true);
    d->replaceAllButton()->click();
    // Return presses the default button, so the fourth event is a find. It must also undo what the
    // buttons before it set: bit 1 is back, and bits 9 and 10 are gone.
    QTest::keyClick(d->replaceField(), Qt::Key_Return);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "find 'f' 'r' 0 1 5 11 13 16",
                          "replace 'f' 'r' 0 5 9 11 13 16",
                          "replace 'f' 'r' 5 10 11 13 16",
                          "find 'f' 'r' 1 5 11 13 16",
                      }));
}

// Replacing several matches in one edit rewrites the lines between them too. Those lines must keep
// their bookmark, their unchanged state and their held blanks.
TEST_F(FindReplaceTest, ReplaceAllKeepsMarksAndHeldBlanksOfOtherLines) {
    TSynEdit* e = form->editWindow;
    // The first match is replaced on its own, the next two in one edit over "keep", the
    // last one in another after the held blanks.
    load("x\nx = 1;\nkeep\nx = 2;\nfree\nx");
    e->SetBookMark(3, {2, 3});
    // positionOf() takes column and line from 1 but counts its result from 0, so one is added for
    // SelStart. Column 5 is the place after the four letters of "free".
    e->SetSelStart(static_cast<int>(e->positionOf({5, 5})) + 1); // end of "free"
    type("  ");
    ASSERT_EQ(e->trailingBlanks().heldOn(4), 2);
    trigger("mnuReplace");
    form->ReplaceDialog1->findField()->setText("x");
    form->ReplaceDialog1->replaceField()->setText("yy");
    EXPECT_EQ(press(form->ReplaceDialog1->replaceAllButton(), true),
              made(4) + " text 'yy\nyy = 1;\nkeep\nyy = 2;\nfree\nyy\n'");
    TextPoint mark;
    ASSERT_TRUE(e->GetBookMark(3, mark));
    EXPECT_EQ(mark.y, 3) << "the bookmark stays on its line";
    using State = ChangeBar::State;
    // "keep" stays unchanged although an edit ran over it. "free" is modified because of the
    // blanks typed there, not because of a replacement.
    const State expected[] = {State::Modified, State::Modified, State::Unchanged,
                              State::Modified, State::Modified, State::Modified};
    for (int line = 0; line < 6; ++line)
        EXPECT_EQ(e->changeBar().state(line), expected[line]) << "line " << line + 1;
}

namespace {

// The match's rectangle on the screen, from the editor's own figures.
QRect matchOnScreen(TSynEdit& e) {
    // Taken from Scintilla's own positions, which count from 0, and so without converting from
    // SelStart. The rectangle is right only for a match on a single line.
    const long start = e.SendScintilla(TSynEdit::SCI_GETSELECTIONSTART);
    const long end = e.SendScintilla(TSynEdit::SCI_GETSELECTIONEND);
    const QPoint from(e.SendScintilla(TSynEdit::SCI_POINTXFROMPOSITION, 0UL, start),
                      e.SendScintilla(TSynEdit::SCI_POINTYFROMPOSITION, 0UL, start));
    // The lower right corner: the x where the match ends, and its line's top plus the height of a
    // line.
    const QPoint to(e.SendScintilla(TSynEdit::SCI_POINTXFROMPOSITION, 0UL, end),
                    e.SendScintilla(TSynEdit::SCI_POINTYFROMPOSITION, 0UL, end) +
                        e.SendScintilla(TSynEdit::SCI_TEXTHEIGHT, 0UL));
    // A QRect made from two points includes the second one, so one pixel is taken off each way.
    // From (10,20) to (70,36) this gives 60 by 16, not 61 by 17.
    return QRect(e.viewport()->mapToGlobal(from), e.viewport()->mapToGlobal(to) - QPoint(1, 1));
}

} // namespace

// First the dialog must keep its place when closed and opened again, or asked for while open; then
// it must give way when it covers the match, without leaving the screen.
TEST_F(FindReplaceTest, TheDialogMovesOffTheMatchAndStaysWhereItIsPut) {
    std::string document;
    for (int i = 1; i <= 11; ++i)
        document += "$v" + std::to_string(i) + " = 1;\n";
    document += "$variable_number_twelve = $hidden_match + 1;\n";
    load(document);
    form->resize(700, 500);
    form->move(50, 50);
    TFindDialog* find = form->FindDialog1;
    // Shown again, it stays where it was, also where the user put it (through the window
    // system, as a window manager moves it): no centring, no drift.
    trigger("mnuFind");
    // Goes first through the dialog's present place and then through one chosen by the user. Each
    // is tried twice: after closing with Escape, and with the dialog still open.
    for (QPoint userPlace : {find->pos(), QPoint(20, 30)}) {
        find->windowHandle()->setFramePosition(userPlace);
        QApplication::processEvents();
        QTest::keyClick(find, Qt::Key_Escape);
        ASSERT_FALSE(find->isVisible());
        trigger("mnuFind");
        EXPECT_EQ(find->pos(), userPlace);
        trigger("mnuFind");
        EXPECT_EQ(find->pos(), userPlace);
    }

    find->findField()->setText("hidden_match");
    EXPECT_EQ(press(find->findButton(), false), "sel 129+12");
    // Over the match, then the same search again.
    QRect match = matchOnScreen(*form->editWindow);
    // An empty rectangle would make the overlap checks below say nothing.
    ASSERT_FALSE(match.isEmpty());
    // Through the window system, as a window manager moves it.
    find->windowHandle()->setFramePosition(match.center() - find->rect().center());
    QApplication::processEvents();
    // The dialog must really cover the match before the search, or finding it clear of the match
    // afterwards would prove nothing.
    ASSERT_TRUE(find->frameGeometry().intersects(match));
    // Restarts the search from the top, so the next press finds the same match again and not the
    // end of the document.
    trigger("mnuFind");
    EXPECT_EQ(press(find->findButton(), false), "sel 129+12");
    // Measured again, since the search may have scrolled the text.
    match = matchOnScreen(*form->editWindow);
    const QRect placed = find->frameGeometry();
    EXPECT_FALSE(placed.intersects(match))
        << "dialog " << placed.x() << "," << placed.y() << " " << placed.width() << "x"
        << placed.height() << ", match " << match.x() << "," << match.y() << " " << match.width()
        << "x" << match.height();
    // Moving off the match must not push part of the dialog, its frame included, past the usable
    // area of the screen.
    EXPECT_TRUE(find->screen()->availableGeometry().contains(placed));
}

TEST_F(FindReplaceTest, TheWholeMatchIsScrolledIntoView) {
    form->resize(500, 400);
    // One long line in a narrow window. Before the needle stand 6 bytes, the 95 x's and 4 more,
    // 105 in all, so it starts at 106, far to the right.
    load("$a = '" + std::string(95, 'x') + "'; $needle_value = 42;\n");
    trigger("mnuFind");
    form->FindDialog1->findField()->setText("needle_value");
    EXPECT_EQ(press(form->FindDialog1->findButton(), false), "sel 106+12");
    TSynEdit* e = form->editWindow;
    const long start = e->SendScintilla(TSynEdit::SCI_GETSELECTIONSTART);
    const long end = e->SendScintilla(TSynEdit::SCI_GETSELECTIONEND);
    // Both ends are checked, because scrolling just far enough for the caret at the match's start
    // could still cut off its end.
    EXPECT_GE(e->SendScintilla(TSynEdit::SCI_POINTXFROMPOSITION, 0UL, start), 0);
    EXPECT_LE(e->SendScintilla(TSynEdit::SCI_POINTXFROMPOSITION, 0UL, end), e->viewport()->width());
}

TEST_F(FindReplaceTest, AfterADialogsMessageTheKeyboardIsBackInTheDialog) {
    load("hello world");
    // Local to this test; inside it, this hides the table type of the same name.
    struct Case {
        const char* what;
        TFindDialog* dialog;
        QPushButton* button;
    } cases[] = {
        {"Find, not found", form->FindDialog1, form->FindDialog1->findButton()},
        {"Replace, not found", form->ReplaceDialog1, form->ReplaceDialog1->replaceButton()},
        {"Replace all, count", form->ReplaceDialog1, form->ReplaceDialog1->replaceAllButton()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.dialog->Execute();
        // Focus and key presses depend on the active window, so the test waits for the window
        // system first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.dialog));
        // "zzz" is not in the document, so all three buttons end in a message: not found for two
        // of them, and a count of 0 for Replace all.
        c.dialog->findField()->setText("zzz");
        c.dialog->findField()->setFocus();
        ModalDriver driver;
        driver.then(ModalDriver::press(QMessageBox::Ok));
        // Enter in the field presses the default button; the others are clicked.
        if (c.button == c.dialog->findButton())
            QTest::keyClick(c.dialog->findField(), Qt::Key_Return);
        else
            c.button->click();
        // Nothing pending means the message did appear and was answered; without one, the focus
        // checks below would pass for the wrong reason.
        EXPECT_EQ(driver.pending(), 0u);
        QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitForWindowActive(c.dialog));
        // The exact field is required only where the key was pressed in it. For the clicked
        // buttons it is enough that the dialog is active and the document gets no keys.
        if (c.button == c.dialog->findButton()) {
            EXPECT_EQ(QApplication::focusWidget(), c.dialog->findField());
        }
        // Sent to whichever widget has the focus, so keys that wrongly went to the editor would
        // show up in the document.
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        EXPECT_EQ(text(), "hello world\n") << "the document does not get the keys";
        QTest::keyClick(c.dialog, Qt::Key_Escape);
    }
    // The three letters were added behind "zzz" in the first round, which shows that they arrived
    // in the field and did not replace its text.
    EXPECT_EQ(form->FindDialog1->findField()->text(), "zzzabc");
}
