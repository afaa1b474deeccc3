#include "LineWidths.h"

#include "TSynEdit.h"

#include <algorithm>
#include <cstring>

namespace {

using Sci = QsciScintillaBase;

// Columns of [text, end) when it holds only ASCII bytes and no line end: tabs go to the
// next multiple of `tab`. -1 otherwise: then the editor counts the characters itself.
long plainColumns(const unsigned char* text, const unsigned char* end, long tab) {
    unsigned char special = 0;
    bool tabs = false;
    for (const unsigned char* p = text; p < end; ++p) {
        special |= static_cast<unsigned char>(*p & 0x80);
        tabs |= *p == '\t';
        special |= static_cast<unsigned char>(*p == '\r' ? 0x80 : 0);
    }
    if (special)
        return -1;
    if (!tabs)
        return end - text;
    long column = 0;
    for (const unsigned char* p = text; p < end; ++p)
        column = *p == '\t' ? (column / tab + 1) * tab : column + 1;
    return column;
}

} // namespace

int LineWidths::measure(long line) const {
    auto l = static_cast<unsigned long>(line);
    long start = edit_.SendScintilla(Sci::SCI_POSITIONFROMLINE, l);
    long end = edit_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, l);
    long columns = -1;
    if (end > start) {
        const auto* text = reinterpret_cast<const unsigned char*>(edit_.SendScintilla(
            Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
        columns = plainColumns(text, text + (end - start),
                               std::max(1L, edit_.SendScintilla(Sci::SCI_GETTABWIDTH)));
    } else {
        columns = 0;
    }
    if (columns < 0)
        columns = edit_.SendScintilla(Sci::SCI_GETCOLUMN, static_cast<unsigned long>(end));
    return static_cast<int>(columns);
}

int LineWidths::longest() const {
    if (!known_) {
        // One pass over the buffer: lines of plain ASCII are measured here, others by the
        // editor. Line ends are LF in this buffer; a line with any other control byte that
        // could end a line (CR) is left to the editor too.
        linesOfWidth_.clear();
        const long length = edit_.SendScintilla(Sci::SCI_GETLENGTH);
        const long lines = edit_.SendScintilla(Sci::SCI_GETLINECOUNT);
        const long tab = std::max(1L, edit_.SendScintilla(Sci::SCI_GETTABWIDTH));
        const auto* text = reinterpret_cast<const unsigned char*>(
            edit_.SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
        const unsigned char* at = text;
        const unsigned char* const end = text + length;
        long line = 0;
        bool crSeen = false;
        while (line < lines) {
            const auto* lineEnd = static_cast<const unsigned char*>(
                std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
            if (!lineEnd)
                lineEnd = end;
            long columns = plainColumns(at, lineEnd, tab);
            if (columns < 0 && std::memchr(at, '\r', static_cast<std::size_t>(lineEnd - at)))
                crSeen = true; // a CR ends a line too: line numbers no longer match
            if (crSeen)
                break;
            if (columns < 0)
                columns = edit_.SendScintilla(
                    Sci::SCI_GETCOLUMN,
                    static_cast<unsigned long>(edit_.SendScintilla(
                        Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line))));
            ++linesOfWidth_[static_cast<int>(columns)];
            ++line;
            at = lineEnd + 1;
        }
        if (crSeen) {
            linesOfWidth_.clear();
            for (line = 0; line < lines; ++line)
                ++linesOfWidth_[measure(line)];
        }
        known_ = true;
    }
    return linesOfWidth_.empty() ? 0 : linesOfWidth_.rbegin()->first;
}

void LineWidths::add(int width, long lines) {
    auto it = linesOfWidth_.try_emplace(width, 0).first;
    it->second += lines;
    if (it->second <= 0)
        linesOfWidth_.erase(it);
}

void LineWidths::beforeChange(long first, long last) {
    if (known_)
        for (long line = first; line <= last; ++line)
            add(line == lastLine_ ? lastWidth_ : measure(line), -1);
    lastLine_ = -1;
}

void LineWidths::afterChange(long first, long last) {
    if (!known_)
        return;
    for (long line = first; line <= last; ++line) {
        lastWidth_ = measure(line);
        add(lastWidth_, 1);
    }
    lastLine_ = first == last ? first : -1;
}

void LineWidths::reset() {
    linesOfWidth_.clear();
    known_ = false;
    lastLine_ = -1;
}
