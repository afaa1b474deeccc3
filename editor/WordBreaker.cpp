/*
 * Finds word boundaries by stepping through the control's buffer byte by byte until the kind of
 * byte changes. Positions lie between bytes: kind(p) looks right of p, kind(p - 1) left of it.
 * Nothing is kept between calls.
 */
#include "editor/WordBreaker.h"

#include "editor/TSynEdit.h"

namespace words {
namespace {

enum class Kind { Word, Blank, LineBreak, Other };

class Bytes {
public:
    // The length is read once, so the buffer must not change during a scan.
    explicit Bytes(const TSynEdit& edit) : edit_(edit), length_(edit.bufferLength()) {}
    long length() const { return length_; }
    Kind kind(long p) const {
        // Unsigned because it is an index: a signed char from 128 up would be negative.
        auto byte = static_cast<unsigned char>(
            edit_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(p)));
        if (edit_.WordChars()[byte])
            return Kind::Word;
        if (byte == ' ' || byte == '\t')
            return Kind::Blank;
        if (byte == '\n' || byte == '\r')
            return Kind::LineBreak;
        return Kind::Other;
    }

private:
    const TSynEdit& edit_;
    long length_;
};

} // namespace

long nextWordStart(const TSynEdit& edit, long position) {
    Bytes text(edit);
    long p = position;
    if (p >= text.length())
        return text.length();
    Kind start = text.kind(p);
    // In "ab  cd" from 1, this loop stops at 2 and the next at 4.
    while (p < text.length() && text.kind(p) == start)
        ++p;
    while (p < text.length() && text.kind(p) == Kind::Blank)
        ++p;
    return p;
}

long previousWordStart(const TSynEdit& edit, long position) {
    Bytes text(edit);
    long p = std::min(position, text.length());
    while (p > 0 && text.kind(p - 1) == Kind::Blank)
        --p;
    // With only blanks to the left, p is already 0 and no byte precedes it.
    if (p > 0) {
        Kind start = text.kind(p - 1);
        while (p > 0 && text.kind(p - 1) == start)
            --p;
    }
    return p;
}

long wordStart(const TSynEdit& edit, long position) {
    Bytes text(edit);
    long p = position;
    while (p > 0 && text.kind(p - 1) == Kind::Word)
        --p;
    return p;
}

long wordEnd(const TSynEdit& edit, long position) {
    Bytes text(edit);
    long p = position;
    while (p < text.length() && text.kind(p) == Kind::Word)
        ++p;
    return p;
}

} // namespace words
