// What follows the text edit by edit: the widest line, the change bar and held blanks kept
// up to date without the control's own insertion and deletion notices; the accessible
// object a screen reader gets.

#include "editor/EditorCommands.h"
#include "editor/TSynEdit.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace {

using Sci = QsciScintillaBase;

class EditFollowUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit.SetCommandRunner(&editorcommands::run); // Tab and Return run commands
        edit.resize(400, 300);
        edit.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    }
    void load(const std::string& text) {
        std::string path = dir.filePath("doc").toStdString();
        std::ofstream(path, std::ios::binary) << text;
        edit.Lines().LoadFromFile(path);
    }
    // The widest line as the control measures it, line by line.
    long rescan() {
        long widest = 0;
        for (long line = 0; line < edit.SendScintilla(Sci::SCI_GETLINECOUNT); ++line)
            widest =
                std::max(widest, edit.SendScintilla(Sci::SCI_GETCOLUMN,
                                                    static_cast<unsigned long>(edit.SendScintilla(
                                                        Sci::SCI_GETLINEENDPOSITION,
                                                        static_cast<unsigned long>(line)))));
        return widest;
    }

    QTemporaryDir dir;
    TSynEdit edit;
};

} // namespace

TEST_F(EditFollowUpTest, WidestLineMatchesAFullMeasureAfterEveryEdit) {
    // Pieces that change widths in every way: tabs (widths depend on the column), line
    // breaks, multi-byte and invalid UTF-8, lone CR (a line end to the control).
    const std::vector<std::string> pieces = {"a",
                                             "hello world",
                                             "\t",
                                             "x\ty",
                                             "\n",
                                             "ab\ncd",
                                             "\n\n\n",
                                             "\xC3\xA4\xC3\xB6",
                                             "\xE2\x82\xAC\t",
                                             "\xFF\xFE",
                                             "\x80",
                                             "    ",
                                             "\r",
                                             "long line of plain text here"};
    std::mt19937 random(12345);
    auto pick = [&](long n) { return static_cast<long>(random() % static_cast<unsigned long>(n)); };
    for (int round = 0; round < 4; ++round) {
        load(round % 2 ? "short\n\tindented\nthe widest line of all\n" : "");
        ASSERT_EQ(edit.longestLineWidth(), rescan()) << "after loading, round " << round;
        for (int step = 0; step < 150; ++step) {
            long length = edit.bufferLength();
            long at = length > 0 ? pick(length + 1) : 0;
            std::string what;
            switch (pick(6)) {
            case 0:
            case 1: { // insert
                const std::string& piece =
                    pieces[static_cast<std::size_t>(pick(static_cast<long>(pieces.size())))];
                edit.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(at),
                                   piece.c_str());
                what = "insert \"" + piece + "\" at " + std::to_string(at);
                break;
            }
            case 2: { // delete a range, across lines too
                long count = std::min(length - at, pick(12));
                edit.SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(at), count);
                what = "delete " + std::to_string(count) + " at " + std::to_string(at);
                break;
            }
            case 3: // typing at the caret
                edit.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(at));
                QTest::keyClicks(&edit, pick(2) ? "q\t" : "z");
                what = "typing at " + std::to_string(at);
                break;
            case 4:
                edit.Undo();
                what = "undo";
                break;
            default:
                edit.Redo();
                what = "redo";
                break;
            }
            if (pick(3) == 0)
                QCoreApplication::processEvents(); // the follow-up after the event
            ASSERT_EQ(edit.longestLineWidth(), rescan())
                << "round " << round << ", step " << step << ": " << what;
        }
    }
}

TEST_F(EditFollowUpTest, WidestLineOfALoadedFileMatchesAFullMeasure) {
    // The first ask reads the lines eight bytes at a time: tabs and multi-byte characters
    // in the first, a middle and the last, partial piece of a line, and lines too wide for
    // the narrow-width counts.
    const std::vector<std::string> texts = {
        "12345678\n1234567812345678\n",
        "\t2345678\n",
        "12345678\tx\n",
        "123456789abcdef\t\n",
        "abcdefghij\xC3\xA4klmnopqrstuvwxyz\n",
        "abcdefghijklmnopq\x80\n",
        "\xE2\x82\xAC\t\t\t\t\t\t\t\t\t\n",
        std::string(2000, 'w') + "\nshort\n",
        std::string(1500, 'x') + "\t\n" + std::string(1023, 'y') + "\n" + std::string(1024, 'z'),
        "a\n\nb\tc\n" + std::string(700, '\t') + "\n",
    };
    for (const std::string& text : texts) {
        load(text);
        EXPECT_EQ(edit.longestLineWidth(), rescan())
            << "\"" << text.substr(0, 40) << (text.size() > 40 ? "...\"" : "\"");
    }
}

TEST_F(EditFollowUpTest, EditsMadeDirectlyInTheControlAreFollowed) {
    load("one\ntwo\nthree");
    // Change bar: new lines of an insertion are marked once the event is over, before any paint.
    edit.SendScintilla(Sci::SCI_INSERTTEXT, 4UL, "new\nlines\n");
    QCoreApplication::processEvents();
    for (unsigned long line : {1UL, 2UL, 3UL})
        EXPECT_NE(edit.SendScintilla(Sci::SCI_MARKERGET, line), 0) << "line " << line;
    EXPECT_EQ(edit.SendScintilla(Sci::SCI_MARKERGET, 4UL), 0);
    // Asked at once, each part answers for the edits already made.
    edit.SendScintilla(Sci::SCI_DELETERANGE, 0UL, 4L);
    EXPECT_EQ(edit.changeBar().state(0), ChangeBar::State::Modified);
    EXPECT_EQ(edit.Lines().Count(), 4);
    EXPECT_EQ(edit.Text(), "new\nlines\ntwo\nthree\n");
    // Held blanks typed, then the line taken apart by a direct insertion.
    edit.SendScintilla(Sci::SCI_DOCUMENTEND);
    QTest::keyClicks(&edit, "  ");
    EXPECT_EQ(edit.Text(), "new\nlines\ntwo\nthree\n") << "typed blanks held";
    edit.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "x");
    EXPECT_EQ(edit.trailingBlanks().heldRanges().size(), 1u) << "the run moved along";
    EXPECT_EQ(edit.Text(), "xnew\nlines\ntwo\nthree\n");
}

// Assistive technology is active when the platform says so: under X11 with an
// accessibility bus (tests/x11/accessibility.sh runs this test so), never on the offscreen
// platform.
TEST_F(EditFollowUpTest, ScreenReadersGetTheTextWhileActive) {
    load("first line\nsecond");
    edit.SendScintilla(Sci::SCI_GOTOPOS, 3UL);
    // Qt takes up the bus asynchronously; where it is expected, wait as long as a loaded
    // machine may need.
    const bool expected = std::getenv("TORVANE_EXPECT_ACCESSIBILITY") != nullptr;
    const bool active =
        QTest::qWaitFor([] { return QAccessible::isActive(); }, expected ? 60000 : 1000);
    if (expected) {
        ASSERT_TRUE(active) << "the accessibility bus was not taken up";
    }
    QAccessibleInterface* object = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->role(), QAccessible::EditableText);
    if (!active) {
        EXPECT_EQ(object->textInterface(), nullptr) << "nothing that counts characters";
        return;
    }
    QAccessibleTextInterface* text = object->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, 5), "first");
    EXPECT_EQ(text->characterCount(), 17);
    text->setCursorPosition(12);
    EXPECT_EQ(edit.SendScintilla(Sci::SCI_GETCURRENTPOS), 12);
    // The screen reader hears of edits and caret moves.
    edit.InsertAtCaret("\xC3\xA4");
    QCoreApplication::processEvents();
    EXPECT_EQ(text->text(12, 13), QString::fromUtf8("\xC3\xA4"));
}
