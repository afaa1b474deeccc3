/*
 * Turns the named colours into 0x00BBGGRR numbers and sends them to the editor control. Constants
 * that stand for a system colour or clNone go through `shown` first, which asks the application's
 * palette at that moment, so a changed palette takes effect at the next call. `applyEditorColours`
 * goes from the general to the particular: default style and background first, then brackets,
 * marked word and gutter. `applyFormColours` writes to the highlighter's attributes instead.
 */
#include "editor/EditorColours.h"

#include "editor/EditorControl.h"
#include "editor/Gutter.h"
#include "editor/Indicators.h"
#include "highlighter/SynHighlighterPHP.h"

#include <QApplication>
#include <QPalette>

namespace editorcolours {
namespace {

using Base = QsciScintillaBase;

// Red ends up in the low byte, the reverse of the usual notation: #201E2F becomes 0x2F1E20, which
// is 3087904. Alpha is dropped.
int bgr(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The palette role of a system colour (its low byte), or none.
bool systemRole(TColor colour, QPalette::ColorRole& role) {
    switch (colour) {
    case clBtnFace:
        role = QPalette::Button;
        return true;
    case clHighlight:
        role = QPalette::Highlight;
        return true;
    case clHighlightText:
        role = QPalette::HighlightedText;
        return true;
    case clWindow:
        role = QPalette::Base;
        return true;
    default:
        return false;
    }
}

void send(EditorControl& edit, unsigned int message, unsigned long w, long l) {
    edit.SendScintilla(message, w, l);
}

void applyGutterColours(EditorControl& edit) {
    // Resolved once, since it is also the fallback for the other gutter parts.
    const int face = shown(kGutter, 0xFFFFFF);
    const std::pair<gutter::Margin, TColor> backs[] = {
        {gutter::Marks, kGutter},
        {gutter::LineNumbers, kGutter},
        {gutter::Changes, kGutter},
        {gutter::SeparatorLight, kSeparatorLight},
        {gutter::SeparatorDark, kSeparatorDark},
        {gutter::Folding, kGutter},
    };
    for (auto [margin, colour] : backs)
        send(edit, Base::SCI_SETMARGINBACKN, margin, shown(colour, face));
    // Scintilla draws line numbers in this style, so the margin's own colour would not reach them.
    send(edit, Base::SCI_STYLESETBACK, Base::STYLE_LINENUMBER, face);
    send(edit, Base::SCI_STYLESETFORE, Base::STYLE_LINENUMBER,
         shown(kLineNumbers, edit.FontColor()));
    // The fold margin is a pattern of two colours; giving both the same value makes it plain. The
    // 1 tells Scintilla to use the colour passed.
    send(edit, Base::SCI_SETFOLDMARGINCOLOUR, 1, face);
    send(edit, Base::SCI_SETFOLDMARGINHICOLOUR, 1, face);
    for (auto [marker, colour] : {std::pair{gutter::kModifiedMarker, kChangeModified},
                                  std::pair{gutter::kSavedMarker, kChangeSaved}}) {
        send(edit, Base::SCI_MARKERSETBACK, static_cast<unsigned long>(marker),
             shown(colour, face));
        send(edit, Base::SCI_MARKERSETFORE, static_cast<unsigned long>(marker),
             shown(colour, face));
    }
}

} // namespace

int shown(TColor colour, int fallback) {
    // System colours have the top bit set and clNone is no colour either, so both fail this test
    // and go on to the palette lookup.
    if (colour >= 0 && colour <= 0xFFFFFF)
        return colour;
    QPalette::ColorRole role{};
    if (systemRole(colour, role))
        return bgr(QApplication::palette().color(role));
    return fallback;
}

int shownBackground(const EditorControl& edit) {
    // Falls back in two steps: the editor's Color, then the palette's window colour, then white.
    return shown(edit.Color(), shown(clWindow, 0xFFFFFF));
}

void applyEditorColours(EditorControl& edit) {
    send(edit, Base::SCI_STYLESETFORE, Base::STYLE_DEFAULT, edit.FontColor());
    // Has to come before the bracket and gutter styles, whose backgrounds it would otherwise
    // overwrite.
    edit.SetColor(edit.Color()); // every style's background and the caret; repaints
    send(edit, Base::SCI_SETEDGECOLOUR, shown(kRightEdge, shownBackground(edit)), 0);

    const int highlight = shown(kSelectionBack, 0x000000);
    send(edit, Base::SCI_SETSELFORE, 1, shown(kSelectionFore, 0xFFFFFF));
    send(edit, Base::SCI_SETSELBACK, 1, highlight);

    send(edit, Base::SCI_STYLESETFORE, Base::STYLE_BRACELIGHT, kBracketMatchFore);
    send(edit, Base::SCI_STYLESETBACK, Base::STYLE_BRACELIGHT, kBracketMatchBack);
    send(edit, Base::SCI_STYLESETBOLD, Base::STYLE_BRACELIGHT, 1);

    send(edit, Base::SCI_INDICSETSTYLE, indicators::kMarkupWord, Base::INDIC_STRAIGHTBOX);
    send(edit, Base::SCI_INDICSETFORE, indicators::kMarkupWord, kMarkupWord);
    send(edit, Base::SCI_INDICSETALPHA, indicators::kMarkupWord, kMarkupWordAlpha);
    send(edit, Base::SCI_INDICSETUNDER, indicators::kMarkupWord, 1);

    applyGutterColours(edit);
}

void applyFormColours(TSynPHPSyn& highlighter) {
    for (const FormAttributeColours& entry : kHighlighterForm) {
        TSynHighlighterAttributes* attribute = highlighter.AttributeByName(entry.attribute);
        // A name the highlighter does not have is passed over and the rest are still set.
        if (attribute == nullptr)
            continue;
        // Here clNone means "leave as it is", so a background set earlier survives.
        if (entry.background != clNone)
            attribute->SetBackground(entry.background);
        attribute->SetForeground(entry.foreground);
    }
}

} // namespace editorcolours
