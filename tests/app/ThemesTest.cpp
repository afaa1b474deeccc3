// The two colour themes of the View menu on the real window: each sets the editor's
// background and seven text colours, in order, and changes nothing else.

#include "editing/Themes.h"
#include "WindowFixture.h"
#include "highlighter/SynHighlighterPHP.h"

#include <sstream>

namespace {

using B = QsciScintillaBase;

// The themes' columns as users are promised them: the editor's colour, then comment,
// identifier, keyword, number, string, symbol and variable.
constexpr themes::Theme kAcademyColumn{
    0x2F1E20, {0x7B7473, 0x7656D1, 0xF3C2AA, 0x7656D1, 0x83E0FF, 0xFAFAFA, 0x6B7DE7}};
constexpr themes::Theme kPeaGreenColumn{
    0xFAFAFA, {0x5B805C, 0xA2502A, 0x722674, 0x16526E, 0x346B35, 0x383332, 0x313998}};

class ThemesTest : public WindowTest {
protected:
    // Everything a theme must leave alone, as one text: attribute values other than the
    // seven themed foregrounds, the looks of the token styles apart from their text colour,
    // the editor's other colours, the document and its state.
    std::string untouched() {
        TSynPHPSyn& hl = *form->SynPHPSyn1;
        std::ostringstream out;
        for (std::size_t i = 0; i < hl.AttrCount(); ++i) {
            const TSynHighlighterAttributes& a = *hl.Attribute(i);
            bool themed = false;
            for (auto of : themes::kThemedAttributes)
                themed |= (hl.*of)() == &a;
            out << a.StoredName() << ": " << a.Background() << " "
                << (themed ? std::string("-") : std::to_string(a.Foreground())) << " "
                << a.FrameColor() << " " << int(a.FrameStyle()) << " " << int(a.FrameEdges()) << " "
                << int(a.Style().bits()) << " " << int(a.StyleMask().bits()) << "\n";
        }
        TSynEdit& e = *form->editWindow;
        auto get = [&](unsigned int m, unsigned long w = 0) { return e.SendScintilla(m, w); };
        for (int style = 0; style <= 10; ++style)
            out << "style " << style << " italic " << get(B::SCI_STYLEGETITALIC, style)
                << " weight " << get(B::SCI_STYLEGETWEIGHT, style) << " underline "
                << get(B::SCI_STYLEGETUNDERLINE, style) << "\n";
        for (int style : {int(B::STYLE_BRACELIGHT), int(B::STYLE_LINENUMBER)})
            out << "style " << style << " " << get(B::SCI_STYLEGETFORE, style) << " on "
                << get(B::SCI_STYLEGETBACK, style) << "\n";
        out << "edge " << get(B::SCI_GETEDGECOLOUR) << " margins";
        for (int m = 0; m < 6; ++m)
            out << " " << get(B::SCI_GETMARGINBACKN, m);
        out << "\nselection " << e.SelStart() << "-" << e.SelEnd() << " caret " << e.CaretX() << ","
            << e.CaretY() << " text " << e.Text() << " caption " << caption() << " saved "
            << form->FileSaved() << " undo " << get(B::SCI_CANUNDO) << "\n";
        return out.str();
    }

    // The values a theme sets, in the order it sets them.
    std::vector<TColor> themed() {
        std::vector<TColor> values{form->editWindow->Color()};
        for (auto of : themes::kThemedAttributes)
            values.push_back((form->SynPHPSyn1->*of)()->Foreground());
        return values;
    }
    static std::vector<TColor> columnOf(const themes::Theme& theme) {
        std::vector<TColor> values{theme.editorColor};
        values.insert(values.end(), theme.foregrounds.begin(), theme.foregrounds.end());
        return values;
    }

    long styleAt(long position) {
        form->editWindow->SendScintilla(B::SCI_COLOURISE, 0UL, -1L);
        return form->editWindow->SendScintilla(B::SCI_GETSTYLEAT,
                                               static_cast<unsigned long>(position));
    }
    long styleGet(unsigned int message, long style) {
        return form->editWindow->SendScintilla(message, static_cast<unsigned long>(style));
    }
};

TEST_F(ThemesTest, EachSetsItsColumnInOrderAndNothingElse) {
    const struct {
        const char* action;
        themes::Theme theme;
    } cases[] = {{"themePeaGreen", kPeaGreenColumn},
                 {"themeAcademy", kAcademyColumn},
                 {"themePeaGreen", kPeaGreenColumn}};
    type("<?php if ($a) echo 'x'; // c @ 12");
    form->editWindow->SetSelStart(3);
    form->editWindow->SetSelEnd(9);
    const std::string before = untouched();

    // The order of the changes: the editor's colour first, then the attributes.
    std::vector<std::string> changes;
    form->SynPHPSyn1->HookAttrChanged([&](TSynHighlighterAttributes& a) {
        changes.push_back(a.StoredName() + " on " + std::to_string(form->editWindow->Color()));
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        changes.clear();
        trigger(c.action);
        EXPECT_EQ(themed(), columnOf(c.theme));
        EXPECT_EQ(untouched(), before);
        const std::string background = " on " + std::to_string(c.theme.editorColor);
        std::vector<std::string> order;
        for (const char* name :
             {"Comment", "Identifier", "Reserved word", "Number", "String", "Symbol", "Variable"})
            order.push_back(name + background);
        // A colour that was already right reports no change.
        std::erase_if(order, [&](const std::string& o) {
            return std::find(changes.begin(), changes.end(), o) == changes.end();
        });
        EXPECT_EQ(changes, order);
        EXPECT_EQ(styleGet(B::SCI_STYLEGETBACK, B::STYLE_DEFAULT), c.theme.editorColor);

        // The same theme again: the same state, no change reported.
        changes.clear();
        trigger(c.action);
        EXPECT_EQ(themed(), columnOf(c.theme));
        EXPECT_EQ(untouched(), before);
        EXPECT_TRUE(changes.empty());
        EXPECT_FALSE(action(c.action)->isChecked());
    }
}

TEST_F(ThemesTest, FirstAcademyOnTheFormChangesOnlyIdentifiers) {
    std::vector<TColor> expected = themed();
    expected[2] = 0x7656D1;
    ASSERT_NE(themed(), expected);
    trigger("themeAcademy");
    EXPECT_EQ(themed(), expected);
}

TEST_F(ThemesTest, PeaGreenKeepsAtSignCommentAndKeywordLooks) {
    type("<?php @ if // c");
    trigger("themePeaGreen");
    QApplication::processEvents();
    const long at = styleAt(6), key = styleAt(8), comment = styleAt(12);
    EXPECT_EQ(styleGet(B::SCI_STYLEGETFORE, at), clRed);
    EXPECT_EQ(styleGet(B::SCI_STYLEGETBACK, at), clYellow);
    EXPECT_EQ(styleGet(B::SCI_STYLEGETWEIGHT, key), B::SC_WEIGHT_BOLD);
    EXPECT_EQ(styleGet(B::SCI_STYLEGETFORE, key), 0x722674);
    EXPECT_EQ(styleGet(B::SCI_STYLEGETITALIC, comment), 1);
    EXPECT_EQ(styleGet(B::SCI_STYLEGETFORE, comment), 0x5B805C);

    // Drawn so at once: the text area right of the text is #FAFAFA, the at sign's cell
    // holds the yellow.
    QWidget* area = form->editWindow->viewport();
    QImage shot = area->grab().toImage();
    EXPECT_EQ(shot.pixelColor(area->width() - 20, area->height() / 2), QColor(0xFA, 0xFA, 0xFA));
    const long x = form->editWindow->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, 6L);
    const long y = form->editWindow->SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, 6L);
    EXPECT_EQ(shot.pixelColor(static_cast<int>(x) + 1, static_cast<int>(y) + 1),
              QColor(0xFF, 0xFF, 0x00));
}

} // namespace
