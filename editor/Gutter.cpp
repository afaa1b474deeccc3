/*
 * Builds the margins left of the text and the markers drawn in them, then sizes and hides them.
 * The setup decides which markers each margin shows; widths and mark opacity are set separately
 * and can be applied again. Hiding takes both: zero widths alone would let the marks colour whole
 * lines. No state is kept here, as the control holds it all.
 */
#include "editor/Gutter.h"

#include "editor/EditorControl.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>

namespace gutter {
namespace {

using Base = QsciScintillaBase;

long send(EditorControl& edit, unsigned int message, unsigned long w = 0, long l = 0) {
    return edit.SendScintilla(message, w, l);
}

// A bookmark: its digit in a small framed box, sized to the marks part.
QImage bookmarkImage(int digit, int lineHeight) {
    // Kept within 9 to 18 pixels: a line height of 15 gives 13, so the image is 15 by 13.
    int side = std::clamp(lineHeight - 2, 9, kMarksWidth - 6);
    QImage image(side + 2, side, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(0xFF, 0xF4, 0xB0));
    // The half-pixel offset centres the one-pixel frame on whole pixels, keeping it sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, side + 1, side - 1), 2, 2);
    QFont font = QApplication::font();
    font.setPixelSize(std::max(7, side - 3));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, side + 2, side), Qt::AlignCenter, QString::number(digit));
    return image;
}

} // namespace

void setup(EditorControl& edit) {
    send(edit, Base::SCI_SETMARGINS, Count);
    struct Part {
        Margin margin;
        int type;
        // One bit per marker shown: bookmarks use bits 0 to 9 (0x3FF), the change bar bits 10 and
        // 11 (0xC00).
        int mask;
    } parts[] = {
        {Marks, Base::SC_MARGIN_COLOUR, (1 << kBookmarkCount) - 1},
        {LineNumbers, Base::SC_MARGIN_NUMBER, 0},
        {Changes, Base::SC_MARGIN_COLOUR, (1 << kModifiedMarker) | (1 << kSavedMarker)},
        {SeparatorLight, Base::SC_MARGIN_COLOUR, 0},
        {SeparatorDark, Base::SC_MARGIN_COLOUR, 0},
        {Folding, Base::SC_MARGIN_SYMBOL, static_cast<int>(Base::SC_MASK_FOLDERS)},
    };
    for (const Part& part : parts) {
        send(edit, Base::SCI_SETMARGINTYPEN, part.margin, part.type);
        send(edit, Base::SCI_SETMARGINMASKN, part.margin, part.mask);
        send(edit, Base::SCI_SETMARGINSENSITIVEN, part.margin, 0);
    }

    int lineHeight = static_cast<int>(send(edit, Base::SCI_TEXTHEIGHT, 0));
    for (int i = 0; i < kBookmarkCount; ++i)
        edit.widget().markerDefine(bookmarkImage(i, lineHeight), i);
    for (int marker : {kModifiedMarker, kSavedMarker})
        send(edit, Base::SCI_MARKERDEFINE, static_cast<unsigned long>(marker),
             Base::SC_MARK_FULLRECT);
}

int lineNumberWidth(EditorControl& edit, int lines) {
    // 7 lines still reserve two digits, 1200 lines take four and are measured as "9999".
    int digits = std::max(2, static_cast<int>(std::to_string(lines).size()));
    std::string nines(static_cast<std::size_t>(digits), '9');
    return static_cast<int>(
               edit.SendScintilla(Base::SCI_TEXTWIDTH, Base::STYLE_LINENUMBER, nines.c_str())) +
           1;
}

void applyWidths(EditorControl& edit, bool visible, int lines) {
    int lineHeight = static_cast<int>(send(edit, Base::SCI_TEXTHEIGHT, 0));
    // Must stay in the order of Margin, which indexes it below. A line height of 15 gives a fold
    // column of 10.
    int widths[Count] = {kMarksWidth,         lineNumberWidth(edit, lines),
                         kChangesWidth,       kSeparatorWidth / 2,
                         kSeparatorWidth / 2, std::clamp(lineHeight - 1, 5, 10)};
    for (int margin = 0; margin < Count; ++margin)
        send(edit, Base::SCI_SETMARGINWIDTHN, static_cast<unsigned long>(margin),
             visible ? widths[margin] : 0);
}

// Bookmarks and change markers are numbered 0 to 11 without a gap, so one loop reaches them all.
void applyMarkAlpha(EditorControl& edit, bool visible) {
    // A marker that sits in no visible margin is drawn as its line's background. With
    // the gutter hidden the marks are drawn nowhere: fully transparent.
    for (int marker = 0; marker <= kSavedMarker; ++marker)
        send(edit, Base::SCI_MARKERSETALPHA, static_cast<unsigned long>(marker),
             visible ? Base::SC_ALPHA_NOALPHA : Base::SC_ALPHA_TRANSPARENT);
}

} // namespace gutter
