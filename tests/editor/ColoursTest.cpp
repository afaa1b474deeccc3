// The editor's colours from their one home: applied again at any time with the same
// result, the highlighter's form colours, and indicators that no two users share.

#include "EditorFixture.h"
#include "editor/EditorColours.h"
#include "editor/EditorCommands.h"
#include "editor/Gutter.h"
#include "editor/Indicators.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QApplication>
#include <QPalette>

#include <bit>
#include <sstream>

namespace {

using B = QsciScintillaBase;

// Every colour setting of the control that the colour home applies, as one text.
std::string colourState(TSynEdit& e) {
    std::ostringstream out;
    auto get = [&](unsigned int message, unsigned long w = 0) {
        return e.SendScintilla(message, w);
    };
    for (int style :
         {0, 1, 3, 7, int(B::STYLE_DEFAULT), int(B::STYLE_LINENUMBER), int(B::STYLE_BRACELIGHT)})
        out << "style " << style << ": " << get(B::SCI_STYLEGETFORE, style) << " on "
            << get(B::SCI_STYLEGETBACK, style) << " bold " << get(B::SCI_STYLEGETBOLD, style)
            << "\n";
    out << "caret " << get(B::SCI_GETCARETFORE) << " edge " << get(B::SCI_GETEDGECOLOUR) << "\n";
    for (int m = 0; m < gutter::Count; ++m)
        out << "margin " << m << ": " << get(B::SCI_GETMARGINBACKN, m) << "\n";
    out << "markup " << get(B::SCI_INDICGETSTYLE, indicators::kMarkupWord) << " "
        << get(B::SCI_INDICGETFORE, indicators::kMarkupWord) << " "
        << get(B::SCI_INDICGETALPHA, indicators::kMarkupWord) << "\n";
    return out.str();
}

TEST_F(EditorTest, ColoursApplyAgainWithTheSameResult) {
    const std::string configured = colourState(edit);
    EXPECT_NE(configured.find("edge 3087904"), std::string::npos) << configured;
    editorcolours::applyEditorColours(edit);
    EXPECT_EQ(colourState(edit), configured) << "applied twice";

    // A reset of every style loses them; applying again brings them all back.
    edit.SendScintilla(B::SCI_STYLECLEARALL);
    edit.SendScintilla(B::SCI_STYLESETBACK, B::STYLE_DEFAULT, 0xFFFFFFL);
    edit.SendScintilla(B::SCI_SETEDGECOLOUR, 0UL);
    edit.SendScintilla(B::SCI_SETMARGINBACKN, gutter::SeparatorLight, 0L);
    ASSERT_NE(colourState(edit), configured);
    editorcolours::applyEditorColours(edit);
    EXPECT_EQ(colourState(edit), configured);
}

// A palette colour of the application as 0x00BBGGRR.
int paletteColour(QPalette::ColorRole role) {
    const QColor c = QApplication::palette().color(role);
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

TEST_F(EditorTest, BackgroundsAsTheyAreShown) {
    // No colour of its own, or a system colour the editor does not know, shows the
    // palette's text background; the button face is the palette's button colour.
    const int base = paletteColour(QPalette::Base);
    const struct {
        TColor color;
        int shown;
    } cases[] = {
        {3087904, 3087904},
        {0, 0},
        {0xFFFFFF, 0xFFFFFF},
        {clNone, base},
        {clBtnFace, paletteColour(QPalette::Button)},
        {static_cast<TColor>(0x80000063), base},
        {-5, base},
    };
    for (const auto& c : cases) {
        edit.SetColor(c.color);
        EXPECT_EQ(edit.Color(), c.color) << "the value is kept as it was set";
        EXPECT_EQ(edit.SendScintilla(B::SCI_STYLEGETBACK, 0UL), c.shown) << "colour " << c.color;
        EXPECT_EQ(edit.SendScintilla(B::SCI_GETCARETFORE), c.shown ^ 0xFFFFFF) << c.color;
        EXPECT_GE(c.shown, 0);
        EXPECT_LE(c.shown, 0xFFFFFF);
    }
}

// The form's colours as the user sees them: each kind of token of a loaded text is drawn
// in its colour (written here as the screen's #rrggbb, so a colour that reaches the
// control with its bytes swapped shows), keywords bold and comments italic.
TEST_F(EditorTest, FormColoursReachTheTokensShown) {
    TSynPHPSyn hl;
    editorcolours::applyFormColours(hl);
    edit.SetHighlighter(&hl);
    const std::string text = "<?php // note\n$v = foo(12, 'text');\necho $v;\n";
    load(text);
    edit.SendScintilla(B::SCI_COLOURISE, 0UL, -1L);
    struct {
        const char* token;
        const char* colour;
        bool bold, italic;
    } cases[] = {
        {"// note", "#73747b", false, true}, {"$v =", "#e77d6b", false, false},
        {"foo", "#e77d6b", false, false},    {"12", "#d15676", false, false},
        {"'text'", "#ffe083", false, false}, {"(", "#fafafa", false, false},
        {"echo", "#aac2f3", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        const auto at = static_cast<unsigned long>(text.find(c.token));
        const auto style = static_cast<unsigned long>(edit.SendScintilla(B::SCI_GETSTYLEAT, at));
        const long fore = edit.SendScintilla(B::SCI_STYLEGETFORE, style);
        EXPECT_EQ(QColor(fore & 0xFF, (fore >> 8) & 0xFF, (fore >> 16) & 0xFF).name().toStdString(),
                  c.colour);
        EXPECT_EQ(edit.SendScintilla(B::SCI_STYLEGETBOLD, style) != 0, c.bold);
        EXPECT_EQ(edit.SendScintilla(B::SCI_STYLEGETITALIC, style) != 0, c.italic);
    }
    // Set by the form, they differ from the highlighter's own and go to the settings file.
    EXPECT_TRUE(hl.KeyAttri()->DiffersFromDefault(AttributeProperty::Foreground));
    edit.SetHighlighter(nullptr);
}

// The marked word and a framed comment each have an indicator of their own: marking a word
// neither frames it nor takes the comment's frame away.
TEST_F(EditorTest, MarkedWordAndCommentFrameKeepApart) {
    TSynPHPSyn hl;
    hl.CommentAttri()->SetFrameColor(clRed);
    hl.CommentAttri()->SetFrameEdges(sfeAround);
    edit.SetHighlighter(&hl);
    load("foo // foo\nfoo\n");
    QApplication::processEvents();
    edit.SendScintilla(B::SCI_COLOURISE, 0UL, -1L);
    auto on = [&](long p) { return edit.SendScintilla(B::SCI_INDICATORALLONFOR, p); };
    const long frame = on(8);
    ASSERT_NE(frame, 0) << "the comment is framed";
    EXPECT_EQ(on(0), 0) << "code is not";

    edit.ExecuteCommand(EditorCommand::EcToggleMarkupWord);
    const long markup = 1L << indicators::kMarkupWord;
    EXPECT_EQ(on(0), markup) << "the word is marked, not framed";
    EXPECT_EQ(on(8), frame | markup) << "in the comment both show";
    EXPECT_EQ(std::popcount(static_cast<unsigned long>(frame)), 1);
    EXPECT_EQ(frame & markup, 0);
    EXPECT_EQ(frame & (1L << indicators::kFindMatch), 0);
    EXPECT_EQ(editorcommands::kMarkupIndicator, indicators::kMarkupWord);
    edit.SetHighlighter(nullptr);
}

} // namespace
