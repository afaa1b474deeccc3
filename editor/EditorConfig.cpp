#include "editor/EditorConfig.h"

#include "editor/EditorColours.h"
#include "editor/EditorCommands.h"
#include "editor/Gutter.h"
#include "editor/HighlighterBridge.h"
#include "editor/TSynEdit.h"

#include <QFont>
#include <QFontInfo>

using Base = QsciScintillaBase;

namespace {

void setFont(TSynEdit& edit) {
    QFont font(QString::fromLatin1(editorconfig::kFontName));
    font.setPixelSize(editorconfig::kFontPixelHeight);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    // The font actually found ("Courier New" or its metric twin, Liberation Mono).
    QByteArray family = QFontInfo(font).family().toUtf8();
    // Scintilla sizes fonts in points: the pixel height at the screen's resolution.
    double points = editorconfig::kFontPixelHeight * 72.0 / edit.logicalDpiY();
    edit.SendScintilla(Base::SCI_STYLESETFONT, Base::STYLE_DEFAULT, family.constData());
    edit.SendScintilla(
        Base::SCI_STYLESETSIZEFRACTIONAL, Base::STYLE_DEFAULT,
        static_cast<long>(points * static_cast<int>(Base::SC_FONT_SIZE_MULTIPLIER) + 0.5));
    edit.SendScintilla(Base::SCI_STYLESETFORE, Base::STYLE_DEFAULT, edit.FontColor());
    edit.SendScintilla(Base::SCI_SETFONTQUALITY, Base::SC_EFF_QUALITY_LCD_OPTIMIZED);
    // Every style starts from the default; colours are applied again below.
    edit.SendScintilla(Base::SCI_STYLECLEARALL);
}

} // namespace

void configureEditor(TSynEdit& edit) {
    edit.SetCommandRunner(&editorcommands::run);
    setFont(edit);
    edit.SendScintilla(Base::SCI_SETEDGEMODE, Base::EDGE_LINE);
    edit.SendScintilla(Base::SCI_SETEDGECOLUMN, editorconfig::kRightEdge);
    edit.SendScintilla(Base::SCI_SETCARETLINEVISIBLE, 0UL); // the caret's line not highlighted

    edit.SendScintilla(Base::SCI_SETHSCROLLBAR, 1UL);
    edit.SendScintilla(Base::SCI_SETVSCROLLBAR, 1UL);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    edit.setCursor(Qt::IBeamCursor);
    gutter::setup(edit); // after the font: the bookmark marks follow the line height
    edit.SetColor(editorcolours::kBackground);
    editorcolours::applyEditorColours(edit); // the styles were reset with the font
    edit.SetGutterVisible(edit.GutterVisible());
}
