// The PHP highlighter driving the real editor widget through the bridge: style bytes per
// token kind, line state carried between lines, lazy restyling, attribute looks.

#include "editor/HighlighterBridge.h"
#include "editor/EditorColours.h"
#include "editor/ScanCheckpoints.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;
using K = PhpTokenKind;

// An editor showing the PHP highlighter with the main window's colours. The highlighter's
// Enabled stays false, as on the main window's form: it colours all the same.
class HighlighterBridgeTest : public ::testing::Test {
protected:
    HighlighterBridgeTest() {
        editorcolours::applyFormColours(hl);
        edit.SetHighlighter(&hl);
        edit.resize(600, 400);
        edit.show();
    }
    void load(const std::string& text) {
        std::string path = dir.filePath("doc.php").toStdString();
        std::ofstream(path, std::ios::binary) << text;
        edit.Lines().LoadFromFile(path);
    }
    long send(unsigned int msg, unsigned long w = 0, long l = 0) {
        return edit.SendScintilla(msg, w, l);
    }
    // Paints as the screen would: the control asks for the styles of what it shows.
    void paint() { edit.grab(); }
    void styleAll() { send(Sci::SCI_COLOURISE, 0, -1); }
    int styleAt(int column, int line) { // 1-based, bytes
        return static_cast<int>(send(Sci::SCI_GETSTYLEAT, edit.positionOf({column, line})));
    }
    // The style byte of every byte of line `line` (1-based).
    std::string lineStyles(int line) {
        std::string styles;
        long from = send(Sci::SCI_POSITIONFROMLINE, line - 1);
        long to = send(Sci::SCI_GETLINEENDPOSITION, line - 1);
        for (long p = from; p < to; ++p)
            styles += static_cast<char>('a' + send(Sci::SCI_GETSTYLEAT, p));
        return styles;
    }
    long indicatorsAt(int column, int line) {
        return send(Sci::SCI_INDICATORALLONFOR, edit.positionOf({column, line}));
    }

    QTemporaryDir dir;
    TSynPHPSyn hl;
    TSynEdit edit;
};

int style(K kind) {
    return HighlighterBridge::styleOf(static_cast<int>(kind));
}

} // namespace

TEST_F(HighlighterBridgeTest, EveryByteTakesTheStyleOfItsTokenKind) {
    const std::vector<std::string> lines = {
        "<?php // a comment",
        "function f($x) { return @$x + 12.5 * 'it\\'s'; }",
        "$s = \"sum $total done\"; \\Ns\\call(`ls`); # hash",
        "/* opens",
        "still comment */ $after = \"open",
        "string goes on\";",
        "",
        "echo 'héllo';",
    };
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    load(text);
    styleAll();

    // Every token of every line, scanned by a highlighter of its own, against the styles.
    TSynPHPSyn reference;
    std::intptr_t state = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        reference.SetLineState(state);
        reference.StartLine(lines[i].c_str(), static_cast<std::int32_t>(lines[i].size()),
                            static_cast<std::int32_t>(i));
        for (; !reference.AtLineEnd(); reference.NextToken())
            for (int b = 0; b < static_cast<int>(reference.TokenText().size()); ++b)
                ASSERT_EQ(styleAt(reference.TokenStart() + b + 1, static_cast<int>(i) + 1),
                          HighlighterBridge::styleOf(reference.TokenKind()))
                    << "line " << i + 1 << " \"" << lines[i] << "\" byte "
                    << reference.TokenStart() + b << " token \"" << reference.TokenText() << "\"";
        state = reference.LineState();
        EXPECT_EQ(send(Sci::SCI_GETLINESTATE, i), state) << "line " << i + 1;
    }

    struct {
        int column, line;
        K kind;
    } spots[] = {{7, 1, K::Comment},        {1, 2, K::Key},
                 {10, 2, K::Identifier},    {12, 2, K::Variable},
                 {25, 2, K::InvalidSymbol}, {31, 2, K::Number},
                 {1, 4, K::Comment},        {1, 5, K::Comment},
                 {18, 5, K::Variable},      {1, 6, K::String},
                 {11, 3, K::Variable},      {25, 3, K::Unclassified}};
    for (const auto& s : spots)
        EXPECT_EQ(styleAt(s.column, s.line), style(s.kind))
            << "line " << s.line << " column " << s.column << ": " << lines[s.line - 1];
}

// Setting a style makes the control lay out every line anew, which for a long line costs
// as much as opening it: each kind's look must be set before the first text is shown, not
// learned while styling it.
TEST(HighlighterBridgeLooks, EveryKindHasItsLookBeforeAnyTextIsStyled) {
    TSynPHPSyn hl;
    hl.IdentifierAttri()->SetForeground(0x123456); // also the look of Unclassified
    hl.IdentifierAttri()->SetStyle({fsItalic});
    TSynEdit edit;
    edit.SetHighlighter(&hl);
    auto look = [&](K kind) {
        const auto s = static_cast<unsigned long>(style(kind));
        return std::vector<long>{edit.SendScintilla(Sci::SCI_STYLEGETFORE, s),
                                 edit.SendScintilla(Sci::SCI_STYLEGETBACK, s),
                                 edit.SendScintilla(Sci::SCI_STYLEGETWEIGHT, s),
                                 edit.SendScintilla(Sci::SCI_STYLEGETITALIC, s)};
    };
    std::vector<std::vector<long>> before;
    for (int k = 0; k <= static_cast<int>(K::Variable); ++k)
        before.push_back(look(static_cast<K>(k)));

    // Text holding every kind, styled, and whatever the styling queued run.
    edit.SetSelText("<?php // c\n$v = f(1, \"s $v\", 'q') @ \\N\\g(`ls`) \x80;\n/* b */");
    edit.SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    QCoreApplication::processEvents();
    for (int k = 0; k <= static_cast<int>(K::Variable); ++k)
        EXPECT_EQ(look(static_cast<K>(k)), before[static_cast<std::size_t>(k)])
            << phpTokenKindName(static_cast<K>(k));
    EXPECT_EQ(look(K::Unclassified), look(K::Identifier));
    edit.SetHighlighter(nullptr);
}

TEST_F(HighlighterBridgeTest, TypedTextIsStyledBeforeTheScreenIsPainted) {
    // Placing the caret lays out its whole line: on a long line the styles must already
    // be there then, or the line is measured twice for each key.
    load("<?php /* " + std::string(5000, 'c') + " */ $v");
    send(Sci::SCI_DOCUMENTEND);
    QTest::keyClicks(&edit, "ar");
    const long end = send(Sci::SCI_GETLENGTH);
    EXPECT_GE(send(Sci::SCI_GETENDSTYLED), end);
    EXPECT_EQ(send(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(end - 1)), style(K::Variable));
    EXPECT_EQ(edit.Text(), "<?php /* " + std::string(5000, 'c') + " */ $var\n");
}

TEST_F(HighlighterBridgeTest, BlockCommentCarriesOverLinesAndClosingItRestylesThem) {
    load("/* open\n$a = 1;\n$b = 2;\necho $a;\n");
    paint();
    for (int line = 2; line <= 4; ++line)
        EXPECT_EQ(styleAt(1, line), style(K::Comment)) << "line " << line;

    edit.ReplaceRange({8, 1}, {8, 1}, " */");
    paint();
    EXPECT_EQ(lineStyles(1), std::string(10, 'a')) << "the comment itself";
    for (int line = 2; line <= 3; ++line)
        EXPECT_EQ(styleAt(1, line), style(K::Variable)) << "line " << line;
    EXPECT_EQ(styleAt(1, 4), style(K::Key));
    EXPECT_EQ(send(Sci::SCI_GETLINESTATE, 0), static_cast<long>(PhpScanState::Normal));

    edit.Undo();
    paint();
    EXPECT_EQ(styleAt(1, 4), style(K::Comment)) << "reopened by undo";
}

TEST_F(HighlighterBridgeTest, CommentOpenerAtTheTopOfAMillionLinesRestylesOnlyTheShownLines) {
    std::string text;
    for (int i = 0; i < 1'000'000; ++i)
        text += "$v = " + std::to_string(i) + "; // line\n";
    load(text);
    paint();
    HighlighterBridge& bridge = *edit.highlighterBridge();
    const std::uint64_t shown = bridge.linesScanned();
    ASSERT_GT(shown, 5u);
    ASSERT_LT(shown, 200u) << "a first paint styles what is shown";
    std::vector<std::string> before;
    for (int line = 1; line <= 20; ++line)
        before.push_back(lineStyles(line));

    edit.InsertAtCaret("/*");
    paint();
    const std::uint64_t opened = bridge.linesScanned() - shown;
    EXPECT_LE(opened, shown + 2) << "typing restyles what is shown, not the document";
    RecordProperty("linesShown", static_cast<int>(shown));
    RecordProperty("linesScannedForOpener", static_cast<int>(opened));
    for (int line = 2; line <= 20; ++line)
        EXPECT_EQ(lineStyles(line), std::string(before[line - 1].size(), 'a')) << "line " << line;

    edit.ReplaceRange({1, 1}, {3, 1}, "");
    paint();
    EXPECT_LE(bridge.linesScanned() - shown - opened, shown + 2);
    for (int line = 1; line <= 20; ++line)
        EXPECT_EQ(lineStyles(line), before[line - 1]) << "line " << line;
}

TEST_F(HighlighterBridgeTest, AttributeChangesApplyAtOnceAndClNoneIsTheEditorsColour) {
    load("// c\n$x = foo;\n");
    styleAll();
    const unsigned long comment = static_cast<unsigned long>(style(K::Comment));
    const unsigned long identifier = static_cast<unsigned long>(style(K::Identifier));

    hl.CommentAttri()->SetForeground(0x123456);
    EXPECT_EQ(send(Sci::SCI_STYLEGETFORE, comment), 0x123456);
    hl.CommentAttri()->SetBackground(0x0000AA);
    EXPECT_EQ(send(Sci::SCI_STYLEGETBACK, comment), 0x0000AA);
    EXPECT_TRUE(send(Sci::SCI_STYLEGETITALIC, comment)) << "comments are italic";
    hl.KeyAttri()->SetStyle({fsUnderline});
    const unsigned long key = static_cast<unsigned long>(style(K::Key));
    EXPECT_TRUE(send(Sci::SCI_STYLEGETUNDERLINE, key));
    EXPECT_LT(send(Sci::SCI_STYLEGETWEIGHT, key), Sci::SC_WEIGHT_BOLD) << "no longer bold";

    // clNone: the editor's own colours, following the editor when it changes.
    hl.IdentifierAttri()->SetForeground(clNone);
    EXPECT_EQ(send(Sci::SCI_STYLEGETFORE, identifier), edit.FontColor());
    edit.SetColor(0x203040);
    EXPECT_EQ(send(Sci::SCI_STYLEGETBACK, identifier), 0x203040);
    EXPECT_EQ(send(Sci::SCI_STYLEGETBACK, comment), 0x0000AA) << "an own background stays";

    // A reset of every style to the default one, then the editor's colour: the looks return,
    // with the default style's font.
    send(Sci::SCI_STYLESETSIZEFRACTIONAL, Sci::STYLE_DEFAULT, 1300);
    send(Sci::SCI_STYLECLEARALL);
    edit.SetColor(0x203040);
    EXPECT_EQ(send(Sci::SCI_STYLEGETFORE, comment), 0x123456);
    EXPECT_TRUE(send(Sci::SCI_STYLEGETITALIC, comment));
    EXPECT_EQ(send(Sci::SCI_STYLEGETSIZEFRACTIONAL, comment), 1300);
    hl.CommentAttri()->SetStyle({});
    EXPECT_FALSE(send(Sci::SCI_STYLEGETITALIC, comment));
    EXPECT_EQ(send(Sci::SCI_STYLEGETSIZEFRACTIONAL, comment), 1300);
}

TEST_F(HighlighterBridgeTest, FramesAndStrikeOutAreIndicatorsOnTheirTokens) {
    load("// note\necho $x;\n");
    paint();
    EXPECT_EQ(indicatorsAt(1, 2), 0) << "no frame while the frame colour is clNone";

    struct Case {
        FrameSides edges;
        LineStyle line;
        int shape;
    } cases[] = {{sfeAround, slsSolid, Sci::INDIC_BOX},
                 {sfeBottom, slsDashed, Sci::INDIC_DASH},
                 {sfeBottom, slsWaved, Sci::INDIC_SQUIGGLE},
                 {sfeLeft, slsSolid, Sci::INDIC_POINT}};
    for (const Case& c : cases) {
        hl.KeyAttri()->SetFrameColor(clRed);
        hl.KeyAttri()->SetFrameEdges(c.edges);
        hl.KeyAttri()->SetFrameStyle(c.line);
        paint();
        const long on = indicatorsAt(1, 2);
        ASSERT_NE(on, 0) << "edges " << c.edges << " style " << c.line;
        const int indicator = std::countr_zero(static_cast<unsigned long>(on));
        EXPECT_EQ(send(Sci::SCI_INDICGETSTYLE, indicator), c.shape) << "edges " << c.edges;
        EXPECT_EQ(send(Sci::SCI_INDICGETFORE, indicator), clRed);
        EXPECT_EQ(indicatorsAt(4, 2), on) << "over the whole keyword";
        EXPECT_EQ(indicatorsAt(6, 2), 0) << "not on the next token";
    }
    hl.KeyAttri()->SetFrameEdges(sfeNone);
    paint();
    EXPECT_EQ(indicatorsAt(1, 2), 0) << "sfeNone draws no frame";

    hl.CommentAttri()->SetStyle({fsItalic, fsStrikeOut});
    paint();
    const long strike = indicatorsAt(3, 1);
    ASSERT_NE(strike, 0);
    EXPECT_EQ(send(Sci::SCI_INDICGETSTYLE, std::countr_zero(static_cast<unsigned long>(strike))),
              Sci::INDIC_STRIKE);
    edit.ReplaceRange({1, 2}, {1, 2}, "// ");
    paint();
    EXPECT_NE(indicatorsAt(1, 2), 0) << "a line turned comment is struck out as it is restyled";
}

namespace {

// A line of PHP of about `length` bytes with strings, comments, embedded variables and
// numbers, so that an edit can change what the rest of the line is.
std::string longPhpLine(std::size_t length) {
    static const char* const pieces[] = {
        " $s = 'quoted text';",
        " /* a comment */",
        " echo \"a $b[c] {$d->e} f\";",
        " if ($x) { return 0x1F; }",
        "\t$n = 1..5;",
        " $a->b(1.5e3, [2, 3]);",
        " foreach ($list as $key => $value) { print $key . $value; }"};
    std::string text = "<?php";
    for (std::size_t i = 0; text.size() < length; ++i)
        text += pieces[(i * 5 + i / 7) % std::size(pieces)];
    return text;
}

struct Styled {
    std::string styles;
    std::vector<long> states;
    friend bool operator==(const Styled&, const Styled&) = default;
};

// Every style byte and line state of an editor's text, as far as stale styled through the end
// (styling from 0 would drop every style first).
Styled styledWhole(TSynEdit& edit) {
    edit.SendScintilla(Sci::SCI_COLOURISE,
                       static_cast<unsigned long>(edit.SendScintilla(Sci::SCI_GETENDSTYLED)), -1L);
    Styled styled;
    const long length = edit.SendScintilla(Sci::SCI_GETLENGTH);
    styled.styles.resize(static_cast<std::size_t>(length));
    for (long p = 0; p < length; ++p)
        styled.styles[static_cast<std::size_t>(p)] = static_cast<char>(
            edit.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
    for (long line = 0; line < edit.SendScintilla(Sci::SCI_GETLINECOUNT); ++line)
        styled.states.push_back(
            edit.SendScintilla(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line)));
    return styled;
}

} // namespace

// A long line is styled again from the last checkpoint before an edit and only until the old
// styles hold again; whatever the edit does to the rest of the line and the lines after, the
// styles and line states are those of the same text styled afresh.
TEST_F(HighlighterBridgeTest, EditsInLongLinesStyleAsTheSameTextStyledAfresh) {
    const std::string line = longPhpLine(200'000);
    const std::string text = "<?php\n$first = 1;\n" + line + "\n$mid = 2;\n" + line + "\n$end;\n";
    const long lineStart = 18;
    const long end = lineStart + static_cast<long>(line.size());
    const struct Edit {
        long at;
        long erase;
        std::string insert;
    } typedKey{end, 0, "x"};
    const struct Case {
        const char* what;
        std::vector<Edit> edits;
        long mostScanned;       // bytes; 0: no bound
        bool paintEach = false; // each edit styled as it is shown, not all of them at once
    } cases[] = {
        {"a key at the end", {typedKey}, 3 * ScanCheckpoints::kSpacing},
        {"keys at the end",
         {typedKey, {end + 1, 0, "y"}, {end + 2, 0, ";"}},
         3 * ScanCheckpoints::kSpacing},
        {"keys at the end, each shown",
         {typedKey, {end + 1, 0, "y"}, {end + 2, 0, ";"}},
         3 * ScanCheckpoints::kSpacing,
         true},
        {"keys in the middle and at the end", {{lineStart + 150'000, 0, "z"}, typedKey}, 0},
        {"a key in the middle", {{lineStart + 100'001, 0, " "}}, 4 * ScanCheckpoints::kSpacing},
        {"a key at the start", {{lineStart, 0, "$"}}, 3 * ScanCheckpoints::kSpacing},
        {"a key on the line above", {{10, 0, "9"}}, 3 * ScanCheckpoints::kSpacing},
        {"a quote that makes the rest of the line a string", {{lineStart + 50'000, 0, "'"}}, 0},
        {"a comment opened and closed again",
         {{lineStart + 70'000, 0, "/*"}, {lineStart + 70'020, 0, "*/"}},
         0},
        {"an embedded variable's accessors cut", {{lineStart + 120'000, 0, "\"$a['"}}, 0},
        {"a deletion over many checkpoints",
         {{lineStart + 30'000, 40'000, ""}},
         4 * ScanCheckpoints::kSpacing},
        {"a line break in the middle", {{lineStart + 100'000, 0, "\n"}}, 0},
        {"two lines joined", {{end, 1, ""}}, 0},
        {"a line break typed and deleted",
         {{lineStart + 100'000, 0, "\n"}, {lineStart + 100'000, 1, ""}},
         0},
    };
    for (const Case& c : cases) {
        edit.SendScintilla(Sci::SCI_SETTEXT, 0UL, text.c_str());
        styleAll();
        HighlighterBridge& bridge = *edit.highlighterBridge();
        ASSERT_FALSE(bridge.checkpoints().all().empty());
        std::string edited = text;
        for (const Edit& e : c.edits) {
            send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(e.at), e.erase);
            edit.SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(e.at),
                               e.insert.c_str());
            edited.replace(static_cast<std::size_t>(e.at), static_cast<std::size_t>(e.erase),
                           e.insert);
            if (c.paintEach && &e != &c.edits.back())
                styleAll();
        }
        const std::uint64_t scannedBefore = bridge.bytesScanned();
        const Styled got = styledWhole(edit);
        const std::uint64_t scanned = bridge.bytesScanned() - scannedBefore;
        ASSERT_TRUE(edit.byteRange(0, edit.bufferLength()) == edited) << c.what;

        TSynEdit fresh;
        TSynPHPSyn freshHl;
        fresh.SetHighlighter(&freshHl);
        fresh.SendScintilla(Sci::SCI_SETTEXT, 0UL, edited.c_str());
        const Styled expected = styledWhole(fresh);
        fresh.SetHighlighter(nullptr);
        std::size_t same = 0;
        while (same < expected.styles.size() && got.styles[same] == expected.styles[same])
            ++same;
        EXPECT_EQ(same, expected.styles.size())
            << c.what << ": byte " << same << " styled " << int(got.styles[same]) << ", afresh "
            << int(expected.styles[same]);
        EXPECT_EQ(got.states, expected.states) << c.what;
        if (c.mostScanned > 0) {
            EXPECT_LE(scanned, static_cast<std::uint64_t>(c.mostScanned)) << c.what;
        }
    }
}

// A checkpoint whose scan read into bytes an edit changed is not resumed from, also when
// a later change lies past what that scan read.
TEST(ScanCheckpoints, AnEditInsideACheckpointsReachEndsResumingThere) {
    ScanCheckpoints points;
    const ScanCheckpoint fresh[] = {{100, 150, 1, false}, {200, 210, 2, false}};
    points.replace(0, 1000, fresh);
    points.edited(120, 0, 10); // inside what the first one's scan read
    const ScanCheckpoint* moved = points.resumeBefore(0, 250);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->position, 210);
    EXPECT_EQ(points.resumeBefore(0, 205), nullptr);
}
