// The look the window gives its editor, and the gutter with its change bar.

#include "EditorFixture.h"
#include "editor/ChangeBar.h"
#include "editor/Gutter.h"

#include <QFontInfo>
#include <QScrollBar>

namespace {

using State = ChangeBar::State;

long margin(TSynEdit& e, int m) {
    return e.SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(m));
}

std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "x\n";
    return text;
}

} // namespace

// Colours here are Scintilla's, with blue in the high byte: 3087904 is 0x2F1E20, which is red
// 0x20, green 0x1E and blue 0x2F.
TEST_F(EditorTest, LookOfTheTextArea) {
    using B = QsciScintillaBase;
    auto style = [&](unsigned int message, int s) {
        return edit.SendScintilla(message, static_cast<unsigned long>(s));
    };
    EXPECT_EQ(style(B::SCI_STYLEGETBACK, B::STYLE_DEFAULT), 3087904);
    EXPECT_EQ(style(B::SCI_STYLEGETBACK, 0), 3087904);
    char family[64] = {};
    edit.SendScintilla(B::SCI_STYLEGETFONT, static_cast<unsigned long>(B::STYLE_DEFAULT), family);
    QFont font(QString::fromLatin1(family));
    // QFontInfo describes the font the system really matched, so a missing family replaced by a
    // proportional one fails here.
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << family;
    EXPECT_TRUE(std::string(family) == "Courier New" || std::string(family) == "Liberation Mono")
        << family;
    // The size comes in hundredths of a point, and a point is 1/72 inch: at 96 dpi a stored 975 is
    // 9.75 points, or 13 pixels. The tolerance absorbs the rounding.
    double points = style(B::SCI_STYLEGETSIZEFRACTIONAL, B::STYLE_DEFAULT) / 100.0;
    EXPECT_NEAR(points * edit.logicalDpiY() / 72.0, 13.0, 0.05) << "character height in pixels";

    EXPECT_EQ(edit.SendScintilla(B::SCI_GETEDGEMODE), B::EDGE_LINE);
    EXPECT_EQ(edit.SendScintilla(B::SCI_GETEDGECOLUMN), 80);
    // The edge line has the colour of the background, so it does not stand out at column 80.
    EXPECT_EQ(edit.SendScintilla(B::SCI_GETEDGECOLOUR), 3087904);
    EXPECT_EQ(edit.SendScintilla(B::SCI_GETCARETLINEVISIBLE), 0);
    EXPECT_TRUE(edit.verticalScrollBar()->isVisible());
    EXPECT_TRUE(edit.horizontalScrollBar()->isVisible()) << "both bars, even for an empty text";

    EXPECT_EQ(style(B::SCI_STYLEGETFORE, B::STYLE_BRACELIGHT), 16448250);
    EXPECT_EQ(style(B::SCI_STYLEGETBACK, B::STYLE_BRACELIGHT), 7501089);
    EXPECT_EQ(style(B::SCI_STYLEGETBOLD, B::STYLE_BRACELIGHT), 1);

    EXPECT_EQ(edit.SendScintilla(B::SCI_GETCARETSTYLE), B::CARETSTYLE_LINE);
    key(Qt::Key_Insert);
    EXPECT_EQ(edit.SendScintilla(B::SCI_GETCARETSTYLE), B::CARETSTYLE_BLOCK);
    key(Qt::Key_Insert);
    EXPECT_EQ(edit.SendScintilla(B::SCI_GETCARETSTYLE), B::CARETSTYLE_LINE);

    // The pointer hides on a key command and comes back when the mouse moves.
    key(Qt::Key_Right);
    EXPECT_EQ(edit.viewport()->cursor().shape(), Qt::BlankCursor);
    QTest::mouseMove(edit.viewport(), QPoint(100, 50));
    EXPECT_EQ(edit.viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(EditorTest, GutterPartsAndWidths) {
    load(numberedLines(99));
    auto numbersWidth = [&](const char* digits) {
        return edit.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                  static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER),
                                  digits) +
               1;
    };
    long lineHeight = edit.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
    // Indexed by margin number, so the order must follow the gutter's parts and gutter::Count may
    // not exceed six. The last width is the line height less one, held between 5 and 10: a height
    // of 8 gives 7, and 16 gives 10.
    long expected[] = {24, numbersWidth("99"), 4, 1, 1, std::clamp(lineHeight - 1, 5L, 10L)};
    for (int m = 0; m < gutter::Count; ++m)
        EXPECT_EQ(margin(edit, m), expected[m]) << "part " << m;
    EXPECT_EQ(edit.SendScintilla(QsciScintillaBase::SCI_GETMARGINTYPEN, 1UL),
              QsciScintillaBase::SC_MARGIN_NUMBER);
    EXPECT_EQ(edit.SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, 3UL), 0xFFFFFF);
    EXPECT_EQ(edit.SendScintilla(QsciScintillaBase::SCI_GETMARGINBACKN, 4UL), 0x808080);

    edit.SetCaretXY({1, 99});
    key(Qt::Key_Return); // the 100th line
    // The width follows the number of digits, so 100 lines need room for "999".
    EXPECT_EQ(margin(edit, gutter::LineNumbers), numbersWidth("999"));
    edit.Undo();
    EXPECT_EQ(margin(edit, gutter::LineNumbers), numbersWidth("99"));

    edit.SetGutterVisible(false);
    for (int m = 0; m < gutter::Count; ++m)
        EXPECT_EQ(margin(edit, m), 0) << "part " << m;
    edit.SetGutterVisible(true);
    EXPECT_EQ(margin(edit, gutter::Marks), 24);

    // Bookmarks are marks in the marks part.
    key(Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    // Scintilla lines count from 0 and CaretY from 1. The answer has one bit per marker; the mask
    // keeps bits 0 to 9, the bookmarks, so bookmark 5 reads as 32.
    long markers = edit.SendScintilla(QsciScintillaBase::SCI_MARKERGET,
                                      static_cast<unsigned long>(edit.CaretY() - 1));
    EXPECT_EQ(markers & 0x3FF, 1 << 5);
    key(Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    markers = edit.SendScintilla(QsciScintillaBase::SCI_MARKERGET,
                                 static_cast<unsigned long>(edit.CaretY() - 1));
    EXPECT_EQ(markers & 0x3FF, 0) << "set again on its line: removed";
}

TEST_F(EditorTest, ChangeBarThroughLoadEditSaveEdit) {
    auto states = [&] {
        std::string s;
        // The letter is picked by the numeric value of the state, so unchanged, modified and saved
        // must stay 0, 1 and 2. Lines count from 0 here, while SetCaretXY takes column and line
        // from 1.
        for (long line = 0; line < 4; ++line)
            s += "-MS"[static_cast<int>(edit.changeBar().state(line))];
        return s;
    };
    load("a\nb\nc\nd");
    EXPECT_EQ(states(), "----") << "empty after loading";
    edit.SetCaretXY({2, 2});
    type("x");
    EXPECT_EQ(states(), "-M--");
    edit.Lines().SaveToFile(dir.filePath("saved").toStdString());
    EXPECT_EQ(states(), "-S--") << "green once saved";
    edit.SetCaretXY({1, 4});
    type("y");
    EXPECT_EQ(states(), "-S-M");
    edit.SetCaretXY({1, 2});
    type("z");
    EXPECT_EQ(states(), "-M-M") << "a saved line changed again";
    edit.SetCaretXY({1, 1});
    key(Qt::Key_Return);
    EXPECT_EQ(edit.changeBar().state(2), State::Modified) << "marks move with their lines";
    EXPECT_EQ(edit.changeBar().state(3), State::Unchanged);
    // The check below asks for four lines of a text of two: lines past the end must read as
    // unchanged.
    load("a\nb");
    EXPECT_EQ(states(), "----") << "loading clears the bar";
    type("q");
    edit.Lines().Clear();
    EXPECT_EQ(edit.changeBar().state(0), State::Unchanged) << "so does clearing";
}

// Scintilla can colour a whole line's background for a marker that no visible margin shows. Hiding
// the gutter must therefore also keep the change and bookmark markers from reaching the text.
TEST_F(EditorTest, HiddenGutterDrawsNoMarks) {
    load("changed\nbookmarked\nplain");
    edit.SetColor(0x2F1E20);
    edit.SetCaretXY({1, 1});
    type("x");
    edit.SetCaretXY({1, 2});
    key(Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    long lineHeight = edit.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL);
    // A pixel far right on each line, where no text is drawn.
    auto lineColor = [&](int line) {
        // The sample is 30 pixels from the right edge, at mid-height of the line: with 16-pixel
        // lines, index 1 is read at y = 24. It needs the text unscrolled.
        QImage image = edit.viewport()->grab().toImage();
        return image
            .pixelColor(image.width() - 30, static_cast<int>(lineHeight * line + lineHeight / 2))
            .name()
            .toStdString();
    };
    // QColor::name writes red first, so the 0x2F1E20 set above reads back as #201e2f.
    const std::string background = "#201e2f";
    edit.SetGutterVisible(false);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(lineColor(line), background) << "line " << line + 1 << ", gutter hidden";
    edit.SetGutterVisible(true);
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(lineColor(line), background) << "line " << line + 1 << ", gutter shown";
    QImage image = edit.viewport()->grab().toImage();
    // One pixel inside the change margin, which follows the marks and the line numbers.
    int changesX = gutter::kMarksWidth + static_cast<int>(margin(edit, gutter::LineNumbers)) + 1;
    EXPECT_EQ(image.pixelColor(changesX, static_cast<int>(lineHeight / 2)).name(), "#fce900")
        << "the change bar is back";
}
