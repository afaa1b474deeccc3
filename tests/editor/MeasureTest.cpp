// Where the editor places each character of a line. The control measures runs of printable
// ASCII in a fixed-pitch font without Qt's text shaping (third_party/qscintilla); every
// position it hands out must still be the one Qt's text layout gives the same line, in the
// fonts the editor draws with (plain, bold, italic) and in the cases the shortcut must
// leave to Qt: other characters, and fonts that are not fixed-pitch. Columns counted
// without the control's walk along the line are the control's own.

#include "EditorFixture.h"
#include "editor/EditorConfig.h"
#include "editor/LineWidths.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QFont>
#include <QTextLayout>

#include <functional>
#include <sstream>
#include <vector>

namespace {

using B = QsciScintillaBase;

// Every printable ASCII character, in an order that puts each beside many others.
std::string printableAscii(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>(0x20 + (i * 7 + i / 95) % 95);
    return text;
}

// The font the control makes for a style (its platform layer: family, points, weight,
// italic; the editor's font quality asks for Qt's default strategy).
QFont styleFont(TSynEdit& edit, int style) {
    char family[256] = {};
    edit.SendScintilla(B::SCI_STYLEGETFONT, static_cast<unsigned long>(style),
                       static_cast<void*>(family));
    QFont font;
    font.setFamily(QString::fromUtf8(family));
    font.setPointSizeF(edit.SendScintilla(B::SCI_STYLEGETSIZEFRACTIONAL, style) /
                       double(B::SC_FONT_SIZE_MULTIPLIER));
    font.setWeight(static_cast<QFont::Weight>(edit.SendScintilla(B::SCI_STYLEGETWEIGHT, style)));
    font.setItalic(edit.SendScintilla(B::SCI_STYLEGETITALIC, style) != 0);
    return font;
}

// The first few characters of line 0 whose x the control places differently from Qt's
// layout of the whole line, as text; empty when every character is where Qt puts it.
std::string misplaced(TSynEdit& edit, const std::string& text) {
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextLayout layout(line, styleFont(edit, 0), edit.viewport());
    layout.beginLayout();
    QTextLine laidOut = layout.createLine();
    layout.endLayout();

    const long x0 = edit.SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, 0L);
    std::ostringstream out;
    int wrong = 0;
    qsizetype unit = 0; // UTF-16 index of the character starting at `byte`
    // Each character's left edge; the line's end is left out: the control adds room there
    // for the slant of italic text.
    for (std::size_t byte = 0; byte < text.size() && wrong < 5; ++unit) {
        // The control hands positions out truncated.
        const double qt = laidOut.cursorToX(static_cast<int>(unit));
        const long expected = static_cast<long>(qt + static_cast<double>(x0));
        const long got =
            edit.SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(byte));
        if (got != expected) {
            out << "byte " << byte << ": x " << got << ", Qt " << expected << "\n";
            ++wrong;
        }
        const auto lead = static_cast<unsigned char>(text[byte]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        byte += length;
        if (length == 4)
            ++unit; // a surrogate pair
    }
    return out.str();
}

TEST_F(EditorTest, EveryCharacterOfALineIsWhereQtsLayoutPutsIt) {
    const struct Case {
        const char* what;
        const char* family; // nullptr: the editor's own
        int pixels;         // 0: the editor's own size
        bool bold, italic;
        std::string text;
    } cases[] = {
        {"editor font, a long line of printable ASCII", nullptr, 0, false, false,
         printableAscii(4000)},
        {"bold (keywords)", nullptr, 0, true, false, printableAscii(2000)},
        {"italic (comments)", nullptr, 0, false, true, printableAscii(2000)},
        {"bold italic", nullptr, 0, true, true, printableAscii(2000)},
        {"editor font at 10 px", nullptr, 10, false, false, printableAscii(2000)},
        {"editor font at 17 px", nullptr, 17, false, false, printableAscii(2000)},
        {"editor font at 24 px, bold", nullptr, 24, true, false, printableAscii(2000)},
        {"non-ASCII between ASCII", nullptr, 0, false, false,
         "$caf\xC3\xA9 = 'na\xC3\xAFve \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80';"},
        {"combining accent", nullptr, 0, false, false, "e\xCC\x81t\xC3\xA9 = 1;"},
        {"proportional font with kerning pairs", "Liberation Sans", 0, false, false,
         "AVAWAYTaToVaWa LT Fe P. Yo AV iil mmm"},
        {"proportional font, bold", "Liberation Sans", 0, true, false, printableAscii(250)},
    };
    const long editorPoints = edit.SendScintilla(B::SCI_STYLEGETSIZEFRACTIONAL, B::STYLE_DEFAULT);
    char editorFamily[256] = {};
    edit.SendScintilla(B::SCI_STYLEGETFONT, static_cast<unsigned long>(B::STYLE_DEFAULT),
                       static_cast<void*>(editorFamily));
    for (const Case& c : cases) {
        // Style 0 is the one unstyled text has.
        edit.SendScintilla(B::SCI_STYLESETFONT, 0UL, c.family ? c.family : editorFamily);
        const long points = c.pixels ? std::lround(c.pixels * 72.0 / edit.logicalDpiY() *
                                                   static_cast<double>(B::SC_FONT_SIZE_MULTIPLIER))
                                     : editorPoints;
        edit.SendScintilla(B::SCI_STYLESETSIZEFRACTIONAL, 0UL, points);
        edit.SendScintilla(B::SCI_STYLESETBOLD, 0UL, static_cast<long>(c.bold));
        edit.SendScintilla(B::SCI_STYLESETITALIC, 0UL, static_cast<long>(c.italic));
        // Loaded as it is: the text holds the marks `load` reads.
        const std::string path = dir.filePath("line").toStdString();
        std::ofstream(path, std::ios::binary) << c.text;
        edit.Lines().LoadFromFile(path);
        EXPECT_EQ(misplaced(edit, c.text), "") << c.what;
    }
}

TEST_F(EditorTest, ColumnsAreTheControlsColumnsAtEveryPosition) {
    const struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"plain ASCII over several lines", "<?php\necho $a . 'b';\n\n  x\n"},
        {"tabs to the next tab stop", "\tif ($a)\t{\n  \t\t x\t\n"},
        {"UTF-8 characters are one column each",
         "$caf\xC3\xA9 = '\xE2\x82\xAC\xF0\x9F\x98\x80'\tx;\n"},
        {"invalid UTF-8 bytes", "a\xFF\xFE\tb\xC3(c\n"},
        {"overlong, surrogate and out-of-range sequences",
         "\xE0\x80\x80 \xED\xA0\x80 \xF4\x90\x80\x80 \xF0\x80\x80\x80 \xC0\xAF\tx\n"},
        {"non-characters and cut sequences",
         "\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xB7\x90 \xF0\x9F\xBF\xBF \xE2\x82 \xF0\x9F\x98\n"},
        {"a long run of ASCII around a character and a tab",
         "0123456789abcdefghij\xC3\xA9klmnopqrstuvwxyz0123456789\tABCDEFGHIJKLMNOP\xE2\x82\xAC\n"},
        {"other control bytes", "a\x01\x1F b\x7F\tc\n"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.filePath("columns").toStdString();
        std::ofstream(path, std::ios::binary) << c.text;
        edit.Lines().LoadFromFile(path);
        const long length = edit.SendScintilla(B::SCI_GETLENGTH);
        for (long position = 0; position <= length; ++position)
            EXPECT_EQ(columnOf(edit, position),
                      edit.SendScintilla(B::SCI_GETCOLUMN, static_cast<unsigned long>(position)))
                << c.what << ", byte " << position;
    }
    // The caret's column (1-based) in the status bar counts the same way.
    load("\tab\xC3\xA9|c\n");
    EXPECT_EQ(edit.CaretX(), 12);
}

// The caret's column is counted on from where it was last counted; an edit before that
// place, a new tab width or another line makes it count from the line's start again.
TEST_F(EditorTest, TheCaretsColumnAfterEachEditIsTheControls) {
    load("ab\tcd\xC3\xA9 efgh|\nsecond\tline\n");
    auto insert = [this](long at, const char* text) {
        edit.SendScintilla(B::SCI_INSERTTEXT, static_cast<unsigned long>(at), text);
    };
    auto caret = [this] { return edit.SendScintilla(B::SCI_GETCURRENTPOS); };
    const struct Step {
        const char* what;
        std::function<void()> edit;
    } steps[] = {
        {"typed at the caret", [&] { edit.SendScintilla(B::SCI_ADDTEXT, 3UL, "x\ty"); }},
        {"typed on", [&] { edit.SendScintilla(B::SCI_ADDTEXT, 1UL, "z"); }},
        {"a tab at the line's start", [&] { insert(0, "\t"); }},
        {"a character before the caret", [&] { insert(2, "\xE2\x82\xAC"); }},
        {"bytes removed before the caret",
         [&] { edit.SendScintilla(B::SCI_DELETERANGE, 1UL, 4L); }},
        {"a cut character", [&] { edit.SendScintilla(B::SCI_ADDTEXT, 1UL, "\xC3"); }},
        {"completed after the caret", [&] { insert(caret(), "\xA9"); }},
        {"the caret past it", [&] { edit.SendScintilla(B::SCI_CHARRIGHT); }},
        {"typed after it", [&] { edit.SendScintilla(B::SCI_ADDTEXT, 2UL, "\tq"); }},
        {"a new tab width", [&] { edit.SendScintilla(B::SCI_SETTABWIDTH, 3UL); }},
        {"the next line", [&] { edit.SendScintilla(B::SCI_LINEDOWN); }},
        {"back up", [&] { edit.SendScintilla(B::SCI_LINEUP); }},
        {"undone", [&] { edit.SendScintilla(B::SCI_UNDO); }},
        {"a line break before the caret", [&] { insert(1, "\n"); }},
    };
    for (const Step& step : steps) {
        step.edit();
        EXPECT_EQ(edit.CaretX(),
                  edit.SendScintilla(B::SCI_GETCOLUMN, static_cast<unsigned long>(caret())) +
                      edit.SendScintilla(B::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) + 1)
            << step.what;
    }
}

// A long line of PHP with strings, comments, tabs, UTF-8 and a control byte, so that it is
// broken into runs of many styles and lengths; much of it is letters of many widths in a
// proportional font.
std::string longPhpLine(std::size_t length) {
    static const char* const pieces[] = {
        " $s = 'AVAVAVAVAVAWAWAWAWAYAYAYAYTaTaTaToToToVaVaVaWaWaWaAVAVAVAVAVAVAVAVAV';",
        " /* AVAVAVAVAVAVAVAVAV AVAVAVAVAVAVAVAV AVAVAVAVAVAVAV AVAVAVAVAVAVAVAVAVAV */",
        "$caf\xC3\xA9 = 'na\xC3\xAFve';",
        " echo \"a $b {$c}\";",
        "\t/* note */ ",
        " if ($x) { return 0x1F; }",
        " // tail ",
        "\x01",
        " $a->b(1.5e3, [2, 3]);",
        "                                                                   ",
        " foreach ($list as $key => $value) { print $key . $value; }"};
    std::string text = "<?php";
    for (std::size_t i = 0; text.size() < length; ++i)
        text += pieces[(i * 5 + i / 9) % std::size(pieces)];
    return text;
}

// The x of each probed byte of line 0, everything styled first.
std::vector<long> placesOf(TSynEdit& edit, const std::vector<long>& probes) {
    edit.SendScintilla(B::SCI_COLOURISE, 0UL, -1L);
    std::vector<long> xs;
    for (long probe : probes)
        xs.push_back(edit.SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, probe));
    return xs;
}

// Sets `e` up as the window does, in the font `family` ("" for the editor's own), shown.
void configureIn(const char* family, TSynEdit& e, TSynPHPSyn& php) {
    configureEditor(e);
    if (*family)
        e.SendScintilla(B::SCI_STYLESETFONT, B::STYLE_DEFAULT, family);
    e.SetHighlighter(&php);
    e.resize(500, 300);
    e.show();
}

// Whether the probed bytes' x positions `got` are those of an editor of its own holding
// `text`, which never laid out any other text.
void expectPlacedAsFresh(const std::string& text, const std::vector<long>& probes,
                         const std::vector<long>& got, const char* family, const char* what) {
    TSynPHPSyn freshPhp;
    TSynEdit fresh;
    configureIn(family, fresh, freshPhp);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    fresh.SendScintilla(B::SCI_SETTEXT, 0UL, text.c_str());
    const std::vector<long> expected = placesOf(fresh, probes);
    fresh.SetHighlighter(nullptr);
    std::size_t wrong = 0;
    while (wrong < probes.size() && got[wrong] == expected[wrong])
        ++wrong;
    EXPECT_EQ(wrong, probes.size())
        << what << (*family ? ", " : "") << family << ": byte " << probes[wrong] << " at x "
        << got[wrong] << ", laid out afresh at x " << expected[wrong];
}

// The control lays out again only from where an edited line changed; the result must be
// what laying out the whole line gives, in a fixed-pitch font and in one where every run is
// shaped on its own, wherever the edit is and whatever it does to the styles after it.
TEST_F(EditorTest, AnEditedLongLineIsPlacedAsAFreshCopyOfIt) {
    const std::string line = longPhpLine(40000);
    const struct Case {
        const char* what;
        long at; // -1: the line's end
        long erase;
        const char* insert;
    } cases[] = {
        {"a key at the end", -1, 0, "x"},
        {"a key in the middle", 20000, 0, "y"},
        {"a key near the start", 9, 0, "z"},
        {"a quote that makes the rest a string", 15000, 0, "'"},
        {"a comment opened before a run's start", 4090, 0, "/*"},
        {"a tab", 30001, 0, "\t"},
        {"a two-byte character", 25000, 0, "\xC3\xA9"},
        {"half of a two-byte character", 26000, 0, "\xC3"},
        {"a control byte", 12000, 0, "\x02"},
        {"a deletion over several runs", 8000, 9000, ""},
        {"the whole line replaced", 0, static_cast<long>(line.size()), "<?php echo 1;"},
    };
    for (const char* family : {"", "Liberation Sans"}) {
        TSynPHPSyn php;
        edit.SetHighlighter(nullptr);
        configureIn(family, edit, php);
        for (const Case& c : cases) {
            edit.SendScintilla(B::SCI_SETTEXT, 0UL, line.c_str());
            std::string edited = line;
            const long at = c.at < 0 ? static_cast<long>(line.size()) : c.at;
            edited.replace(static_cast<std::size_t>(at), static_cast<std::size_t>(c.erase),
                           c.insert);
            // Laid out before the edit, and once more between the edit and its styling.
            std::vector<long> probes;
            for (long p = 0; p <= static_cast<long>(edited.size()); p += 37)
                probes.push_back(p);
            for (long p = std::max(0L, at - 300);
                 p <= std::min(static_cast<long>(edited.size()), at + 300); ++p)
                probes.push_back(p);
            probes.push_back(static_cast<long>(edited.size()));
            (void)placesOf(edit, {static_cast<long>(line.size())});
            edit.SendScintilla(B::SCI_DELETERANGE, static_cast<unsigned long>(at), c.erase);
            edit.SendScintilla(B::SCI_INSERTTEXT, static_cast<unsigned long>(at), c.insert);
            (void)edit.SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(at));
            const std::vector<long> got = placesOf(edit, probes);
            ASSERT_EQ(edit.byteRange(0, edit.bufferLength()), edited) << c.what;
            expectPlacedAsFresh(edited, probes, got, family, c.what);
        }
        edit.SetHighlighter(nullptr);
    }
}

// Keys typed one after another into a long line, each laid out and styled before the next,
// leave every character where a fresh layout of the typed line puts it: the control moves
// the positions after the change rather than measuring them again, past tabs whose width
// depends on where they start, and back again when a key's styles reach to the line's end.
TEST_F(EditorTest, KeysTypedIntoALongLineLeaveItPlacedAsAFreshCopy) {
    const std::string line = longPhpLine(40000);
    const struct Case {
        const char* what;
        long at;
        const char* keys; // '\b' is Backspace
    } cases[] = {
        {"letters in the middle", 20000, "abc"},
        {"letters near the start", 6, "ab"},
        {"letters and backspaces", 20000, "ab\b\b\bx"},
        {"a string opened and closed", 15000, "'x'"},
        {"a tab and a letter", 30001, "\tq"},
        {"a two-byte character", 25000, "\xC3\xA9"},
    };
    for (const char* family : {"", "Liberation Sans"}) {
        TSynPHPSyn php;
        edit.SetHighlighter(nullptr);
        configureIn(family, edit, php);
        for (const Case& c : cases) {
            edit.SendScintilla(B::SCI_SETTEXT, 0UL, line.c_str());
            edit.SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(c.at));
            (void)placesOf(edit, {c.at});
            for (const char* k = c.keys; *k; ++k) {
                if (*k == '\b')
                    edit.SendScintilla(B::SCI_DELETEBACK);
                else if ((*k & 0xC0) == 0xC0)
                    edit.SendScintilla(B::SCI_ADDTEXT, 2UL, k++);
                else
                    edit.SendScintilla(B::SCI_ADDTEXT, 1UL, k);
                const long caret = edit.SendScintilla(B::SCI_GETCURRENTPOS);
                (void)placesOf(edit, {caret});
            }
            const std::string typed = edit.byteRange(0, edit.bufferLength());
            std::vector<long> probes;
            for (long p = 0; p <= static_cast<long>(typed.size()); p += 37)
                probes.push_back(p);
            for (long p = c.at + 1; p <= std::min(static_cast<long>(typed.size()), c.at + 600); ++p)
                probes.push_back(p);
            probes.push_back(static_cast<long>(typed.size()));
            edit.SendScintilla(B::SCI_SETXOFFSET, 0UL); // as the fresh copy shows it
            expectPlacedAsFresh(typed, probes, placesOf(edit, probes), family, c.what);
        }
        edit.SetHighlighter(nullptr);
    }
}

// The x of each byte of `text`'s last `tail` bytes (and of its end), from the first of them,
// in an editor set up as the window sets it up, scrolled to the line's end.
std::vector<long> tailPlaces(const std::string& text, std::size_t tail) {
    TSynPHPSyn php;
    TSynEdit edit;
    configureEditor(edit);
    edit.SetHighlighter(&php);
    edit.resize(500, 300);
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit))
        return {};
    edit.SendScintilla(B::SCI_SETTEXT, 0UL, text.c_str());
    edit.SendScintilla(B::SCI_DOCUMENTEND);
    const long end = static_cast<long>(text.size());
    const long from = end - static_cast<long>(tail);
    std::vector<long> xs = placesOf(edit, {from});
    for (long p = from; p <= end; ++p)
        xs.push_back(edit.SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, p) - xs.front());
    edit.SetHighlighter(nullptr);
    return xs;
}

// The end of a line of tens of millions of characters is drawn where the same text on a
// line of its own is: positions far from the line's start keep their fractions (a position
// held in single precision is a multiple of 16 pixels beyond 2^27).
TEST(LongLinePlaces, TheEndOfAVeryLongLineIsPlacedAsOnAShortLine) {
    const std::string phrase =
        " if ( 'ASC' === strtoupper( $order ) ) { return 'ASC'; } else { return 'DESC'; }";
    const std::size_t tail = phrase.size() * 3;
    std::string shortLine = "<?php";
    for (int i = 0; i < 3; ++i)
        shortLine += phrase;
    const std::vector<long> expected = tailPlaces(shortLine, tail);
    ASSERT_EQ(expected.size(), tail + 2);
    for (std::size_t characters : {18'000'000u, 40'000'000u}) {
        std::string line = "<?php";
        line.reserve(characters + phrase.size());
        while (line.size() + phrase.size() <= characters)
            line += phrase;
        const std::vector<long> got = tailPlaces(line, tail);
        ASSERT_EQ(got.size(), expected.size());
        std::size_t same = 1;
        while (same < got.size() && got[same] == expected[same])
            ++same;
        EXPECT_EQ(same, got.size())
            << line.size() << " characters: byte " << line.size() - tail + same - 1 << " at x "
            << got[same] << " from the tail's start, on a short line at x " << expected[same];
    }
}

} // namespace
