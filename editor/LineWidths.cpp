#include "editor/LineWidths.h"

#include "editor/EditorControl.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// True when any byte of the 8 in `word` equals `byte`.
constexpr bool hasByte(std::uint64_t word, unsigned char byte) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t x = word ^ (ones * byte);
    return ((x - ones) & ~x & highs) != 0;
}

// Columns of [text, end) when it holds only ASCII bytes and no line end: tabs go to the
// next multiple of `tab`. -1 otherwise: then the editor counts the characters itself.
// Looks at eight bytes at a time: the first ask goes over every line of the document.
// `oneEach` tells whether every byte is one column (no tab).
long plainColumns(const unsigned char* text, const unsigned char* end, long tab,
                  bool* oneEach = nullptr) {
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    bool special = false;
    bool tabs = false;
    const unsigned char* p = text;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        special |= (word & highs) != 0 || hasByte(word, '\r');
        tabs |= hasByte(word, '\t');
    }
    for (; p < end; ++p) {
        special |= (*p & 0x80) != 0 || *p == '\r';
        tabs |= *p == '\t';
    }
    if (oneEach)
        *oneEach = !special && !tabs;
    if (special)
        return -1;
    if (!tabs)
        return end - text;
    long column = 0;
    for (p = text; p < end; ++p)
        column = *p == '\t' ? (column / tab + 1) * tab : column + 1;
    return column;
}

// The bytes a character starting with `lead` spans, as the control reads UTF-8: 1 for ASCII
// and for what does not start a well-formed character (an invalid sequence is one column
// a byte). `text` may be read up to `end`; bytes past it read as zero.
long characterBytes(const unsigned char* text, const unsigned char* end) {
    const unsigned char lead = *text;
    const long width = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (width == 1)
        return 1;
    unsigned char b[4] = {lead, 0, 0, 0};
    for (long i = 1; i < width; ++i)
        b[i] = text + i < end ? text[i] : 0;
    auto trail = [](unsigned char c) { return c >= 0x80 && c < 0xC0; };
    if (!trail(b[1]))
        return 1;
    if (width == 2)
        return 2;
    if (width == 3) {
        // Overlong forms, surrogates and the non-characters U+FFFE, U+FFFF and U+FDD0 to
        // U+FDEF are invalid too.
        if (!trail(b[2]) || (lead == 0xE0 && (b[1] & 0xE0) == 0x80) ||
            (lead == 0xED && (b[1] & 0xE0) == 0xA0) ||
            (lead == 0xEF && b[1] == 0xBF && (b[2] == 0xBE || b[2] == 0xBF)) ||
            (lead == 0xEF && b[1] == 0xB7 && ((b[2] & 0xF0) == 0x90 || (b[2] & 0xF0) == 0xA0)))
            return 1;
        return 3;
    }
    if (!trail(b[2]) || !trail(b[3]))
        return 1;
    if ((b[1] & 0xF) == 0xF && b[2] == 0xBF && (b[3] == 0xBE || b[3] == 0xBF))
        return 1;
    if ((lead == 0xF4 && b[1] > 0x8F) || (lead == 0xF0 && (b[1] & 0xF0) == 0x80))
        return 1;
    return 4;
}

// Columns of the first `length` bytes at `text` counted as the control counts them (its
// column of the position `length` bytes into a line starting at `text`), on from `column`
// at `text`: tabs to the next multiple of `tab`, every other character one column, a line
// end stops the count. `text` may be read up to `end` (a character may run past
// `length`). Runs of printable ASCII are passed over eight bytes at a time.
long countColumns(const unsigned char* text, long length, const unsigned char* end, long tab,
                  long column) {
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    const unsigned char* p = text;
    const unsigned char* const stop = text + length;
    while (p < stop) {
        if (stop - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            // No byte of 0x80 and up, and none below 0x20 (tabs, line ends).
            if ((word & highs) == 0 && ((word - ones * 0x20) & highs) == 0) {
                column += 8;
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c == '\t') {
            column = (column / tab + 1) * tab;
            ++p;
        } else if (c == '\r' || c == '\n') {
            return column;
        } else {
            ++column;
            p += c < 0x80 ? 1 : characterBytes(p, end);
        }
    }
    return column;
}

} // namespace

long columnOf(const EditorControl& edit, long position) {
    const long start = edit.SendScintilla(
        Sci::SCI_POSITIONFROMLINE,
        static_cast<unsigned long>(edit.SendScintilla(Sci::SCI_LINEFROMPOSITION, position)));
    return columnAfter(edit, start, 0, position);
}

long columnAfter(const EditorControl& edit, long from, long fromColumn, long position) {
    if (position <= from)
        return fromColumn;
    // A character that starts before `position` may end after it.
    const long readable = std::min(position + 3, edit.SendScintilla(Sci::SCI_GETLENGTH)) - from;
    const auto* text = reinterpret_cast<const unsigned char*>(
        edit.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), readable));
    return countColumns(text, position - from, text + readable,
                        std::max(1L, edit.SendScintilla(Sci::SCI_GETTABWIDTH)), fromColumn);
}

int LineWidths::measure(long line) const {
    return measure(line, nullptr);
}

int LineWidths::measure(long line, bool* oneEach) const {
    auto l = static_cast<unsigned long>(line);
    if (oneEach)
        *oneEach = false;
    long start = edit_.SendScintilla(Sci::SCI_POSITIONFROMLINE, l);
    long end = edit_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, l);
    long columns = -1;
    if (end > start) {
        const auto* text = reinterpret_cast<const unsigned char*>(edit_.SendScintilla(
            Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
        columns = plainColumns(text, text + (end - start),
                               std::max(1L, edit_.SendScintilla(Sci::SCI_GETTABWIDTH)), oneEach);
    } else {
        columns = 0;
        if (oneEach)
            *oneEach = true;
    }
    if (columns < 0)
        columns = columnOf(edit_, end);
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
        // Most lines are narrow: count those in a plain array, the rest in the map.
        std::vector<long> narrow(1024, 0);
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
                columns = columnOf(edit_, edit_.SendScintilla(Sci::SCI_GETLINEENDPOSITION,
                                                              static_cast<unsigned long>(line)));
            if (columns < static_cast<long>(narrow.size()))
                ++narrow[static_cast<std::size_t>(columns)];
            else
                ++linesOfWidth_[static_cast<int>(columns)];
            ++line;
            at = lineEnd + 1;
        }
        for (std::size_t width = 0; width < narrow.size(); ++width)
            if (narrow[width] > 0)
                linesOfWidth_[static_cast<int>(width)] += narrow[width];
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

void LineWidths::beforeEdit(const BufferEdit& edit) {
    beforeChange(edit.line, edit.line + edit.linesRemoved);
}

void LineWidths::catchUp(const EditLog& log) {
    follow(
        log, [this] { reset(); },
        [this](const BufferEdit& e) {
            if (e.kind == BufferEdit::Kind::Edit)
                afterEdit(e);
        });
}

void LineWidths::beforeChange(long first, long last) {
    editedLine_ = -1;
    if (known_)
        for (long line = first; line <= last; ++line) {
            bool oneEach = false;
            const int width = line == lastLine_ ? lastWidth_ : measure(line, &oneEach);
            if (line == lastLine_)
                oneEach = lastOneEach_;
            add(width, -1);
            if (first == last) {
                editedLine_ = line;
                editedWidth_ = width;
                editedOneEach_ = oneEach;
            }
        }
    lastLine_ = -1;
}

void LineWidths::afterEdit(const BufferEdit& e) {
    // Within one line whose every byte was one column, an edit that brings only such bytes
    // changes its width by the bytes it brings and takes: typing in a long line is not a
    // walk along it.
    if (known_ && e.line == editedLine_ && e.linesRemoved == 0 && e.linesAdded == 0 &&
        editedOneEach_) {
        bool oneEach = true;
        if (e.inserted > 0) {
            const auto* text = reinterpret_cast<const unsigned char*>(edit_.SendScintilla(
                Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(e.position), e.inserted));
            plainColumns(text, text + e.inserted, 1, &oneEach);
        }
        if (oneEach) {
            lastWidth_ = editedWidth_ + static_cast<int>(e.inserted - e.removed);
            lastOneEach_ = true;
            add(lastWidth_, 1);
            lastLine_ = e.line;
            editedLine_ = -1;
            return;
        }
    }
    editedLine_ = -1;
    afterChange(e.line, e.line + std::max(0L, e.linesAdded - e.linesRemoved));
}

void LineWidths::afterChange(long first, long last) {
    if (!known_)
        return;
    for (long line = first; line <= last; ++line) {
        lastWidth_ = measure(line, &lastOneEach_);
        add(lastWidth_, 1);
    }
    lastLine_ = first == last ? first : -1;
}

void LineWidths::reset() {
    linesOfWidth_.clear();
    known_ = false;
    lastLine_ = -1;
    editedLine_ = -1;
}
