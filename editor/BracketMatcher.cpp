/*
 * Finds the quote or bracket that belongs to the one beside the caret and has the editor mark
 * both. highlight() asks atCaret(), which tries positions through partnerOf(), and that picks the
 * quote or bracket rule by the character found. Each lookup builds its own Text, whose cached
 * pointer into the buffer spares a call per byte but must not be kept across an edit. Highlighter
 * styles separate code from strings and comments, so a bracket pairs only with one of its own
 * style.
 */
#include "editor/BracketMatcher.h"

#include "editor/EditorControl.h"

#include <algorithm>
#include <string_view>

using Base = QsciScintillaBase;

namespace brackets {
namespace {

constexpr long kStyleChunk = 1 << 16; // bytes styled at a time while searching forward

constexpr std::string_view kOpen = "([{";
constexpr std::string_view kClose = ")]}";

class Text {
public:
    explicit Text(EditorControl& edit)
        : edit_(edit), length_(edit.bufferLength()), styled_(edit.highlighted()) {}

    long length() const { return length_; }
    bool styled() const { return styled_; }
    // Bytes are read through a window onto the buffer: a search may cross the whole text.
    char at(long p) const {
        if (p < windowStart_ || p >= windowStart_ + windowLength_) {
            // Centring the window on `p` lets scans in either direction run on for about half a
            // window before the next fetch. The zero initial length forces the first one.
            windowStart_ = std::max(0L, p - kWindow / 2);
            windowLength_ = std::min(kWindow, length_ - windowStart_);
            window_ = reinterpret_cast<const char*>(
                edit_.SendScintilla(Base::SCI_GETRANGEPOINTER,
                                    static_cast<unsigned long>(windowStart_), windowLength_));
        }
        return window_[p - windowStart_];
    }
    int style(long p) const {
        if (!styled_)
            return 0;
        // The highlighter styles lazily; make sure the byte asked about has been styled.
        long end = edit_.SendScintilla(Base::SCI_GETENDSTYLED);
        // Styles at least through `p`, and a whole chunk where the text allows, so that a forward
        // scan does not trigger styling at every byte.
        if (p >= end) {
            edit_.SendScintilla(Base::SCI_COLOURISE, static_cast<unsigned long>(end),
                                std::min(length_, std::max(p + 1, end + kStyleChunk)));
            // Styling may move the buffer's gap: the window's pointer is stale now.
            windowLength_ = 0;
        }
        return static_cast<int>(
            edit_.SendScintilla(Base::SCI_GETSTYLEAT, static_cast<unsigned long>(p)));
    }
    // An odd run of backslashes escapes the character: \" is escaped, while in \\" the backslashes
    // pair up and the quote counts.
    bool escaped(long p) const {
        long backslashes = 0;
        while (p - 1 - backslashes >= 0 && at(p - 1 - backslashes) == '\\')
            ++backslashes;
        return backslashes % 2 == 1;
    }
    long lineStart(long p) const {
        return edit_.SendScintilla(Base::SCI_POSITIONFROMLINE,
                                   edit_.SendScintilla(Base::SCI_LINEFROMPOSITION, p));
    }
    long lineEnd(long p) const {
        return edit_.SendScintilla(Base::SCI_GETLINEENDPOSITION,
                                   edit_.SendScintilla(Base::SCI_LINEFROMPOSITION, p));
    }

private:
    static constexpr long kWindow = 1 << 16;

    EditorControl& edit_;
    long length_;
    bool styled_;
    mutable const char* window_ = nullptr;
    mutable long windowStart_ = 0;
    mutable long windowLength_ = 0;
};

long bracketPartner(const Text& text, long position, char c) {
    bool forward = kOpen.find(c) != std::string_view::npos;
    char open = forward ? c : kOpen[kClose.find(c)];
    char close = forward ? kClose[kOpen.find(c)] : c;
    int style = text.style(position);
    int depth = 0;
    for (long p = position; p >= 0 && p < text.length(); p += forward ? 1 : -1) {
        char here = text.at(p);
        // The character is compared first, so the costlier style query is made just for brackets
        // of this kind.
        if ((here != open && here != close) || text.style(p) != style)
            continue;
        // The starting character counts up and its opposite down, whichever way the scan runs. In
        // "(a(b))" from 0 the depth goes 1, 2, 1, 0 and ends at 5.
        depth += here == c ? 1 : -1;
        if (depth == 0)
            return p;
    }
    return -1;
}

long quotePartner(const Text& text, long position, char quote) {
    if (!text.styled()) {
        // No token kinds: pair the quotes of the line in order from its start.
        long start = text.lineStart(position);
        long end = text.lineEnd(position);
        // Position of a quote still waiting for its partner, or -1. In "a" "b" the quotes stand at
        // 0, 2, 4 and 6: asking for 2 returns 0, asking for 4 returns 6.
        long opening = -1;
        for (long p = start; p < end; ++p) {
            if (text.at(p) != quote || text.escaped(p))
                continue;
            if (opening < 0) {
                opening = p;
            } else {
                if (opening == position)
                    return p;
                if (p == position)
                    return opening;
                // This pair did not involve `position`, so the next quote opens a new one.
                opening = -1;
            }
        }
        return -1;
    }
    int style = text.style(position);
    // A different style just before the quote marks it as the token's start, so the search goes
    // right; otherwise it goes left. Testing for 0 first avoids asking for the style at -1.
    bool opening = position == 0 || text.style(position - 1) != style;
    for (long p = position + (opening ? 1 : -1); p >= 0 && p < text.length();
         p += opening ? 1 : -1) {
        if (text.style(p) != style)
            return -1; // left the token
        if (text.at(p) == quote && !text.escaped(p))
            return p;
    }
    return -1;
}

} // namespace

long partnerOf(EditorControl& edit, long position) {
    Text text(edit);
    // atCaret() relies on this check: it passes -1 with the caret at the text's start and the
    // length with the caret at its end.
    if (position < 0 || position >= text.length())
        return -1;
    char c = text.at(position);
    if (c == '\'' || c == '"')
        return text.escaped(position) ? -1 : quotePartner(text, position, c);
    if (kOpen.find(c) != std::string_view::npos || kClose.find(c) != std::string_view::npos)
        return bracketPartner(text, position, c);
    return -1;
}

Pair atCaret(EditorControl& edit) {
    long caret = edit.SendScintilla(Base::SCI_GETCURRENTPOS);
    // The character left of the caret wins: in "f()(x)" with the caret at 3, the ")" at 2 pairs
    // with 1. The one to the right is tried when the left has no partner.
    for (long p : {caret - 1, caret}) {
        long partner = partnerOf(edit, p);
        if (partner >= 0)
            return {p, partner};
    }
    return {};
}

void highlight(EditorControl& edit) {
    Pair pair = atCaret(edit);
    // Sent without a match too, so that the previously marked pair does not stay highlighted.
    edit.SendScintilla(Base::SCI_BRACEHIGHLIGHT, static_cast<unsigned long>(pair.first),
                       pair.second);
}

} // namespace brackets
