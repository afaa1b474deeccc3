#include "editor/HighlighterBridge.h"

#include "editor/EditorColours.h"
#include "editor/EditorControl.h"
#include "editor/Indicators.h"
#include "highlighter/SynCustomHighlighter.h"
#include "highlighter/SynHighlighterAttributes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

using Sci = QsciScintillaBase;

// Lines are styled in chunks of about this many bytes: large enough that the messages per
// chunk do not count, small enough to stay in the cache while the styles are filled in.
constexpr long kChunkBytes = 64 * 1024;

// Indicator shape of a frame, by edges (rows) and line style (columns). The control has no
// dashed box and no lone left edge: a dotted box stands for the dashed one, a box for the
// waved one, and a pointer under the token's first byte marks a left edge.
constexpr std::array<std::array<int, 4>, 4> frameShapes{{
    {-1, -1, -1, -1}, // sfeNone
    {Sci::INDIC_BOX, Sci::INDIC_DOTBOX, Sci::INDIC_DOTBOX, Sci::INDIC_BOX},
    {Sci::INDIC_PLAIN, Sci::INDIC_DASH, Sci::INDIC_DOTS, Sci::INDIC_SQUIGGLE},
    {Sci::INDIC_POINT, Sci::INDIC_POINT, Sci::INDIC_POINT, Sci::INDIC_POINT},
}};

unsigned long frameIndicator(int kind) {
    return static_cast<unsigned long>(indicators::frame(kind));
}
unsigned long strikeIndicator(int kind) {
    return static_cast<unsigned long>(indicators::strikeOut(kind));
}

// The colour to show: the attribute's own, or `fallback` for clNone.
long shown(TColor colour, int fallback) {
    return editorcolours::shown(colour, fallback);
}

} // namespace

HighlighterBridge::HighlighterBridge(EditorControl& edit, const EditLog& log,
                                     TSynCustomHighlighter& highlighter)
    : edit_(edit), log_(log), highlighter_(highlighter) {
    edit_.SendScintilla(Sci::SCI_SETLEXER, Sci::SCLEX_CONTAINER);
    connect(&edit_.widget(), &Sci::SCN_STYLENEEDED, this, &HighlighterBridge::styleNeeded);
    hook_ = highlighter_.HookAttrChanged([this](TSynHighlighterAttributes&) { applyAttributes(); });
    learnKinds();
    applyAttributes();
    // Styles left by an earlier highlighter are stale: everything is styled again as shown.
    edit_.SendScintilla(Sci::SCI_STARTSTYLING, 0ul, 0l);
}

HighlighterBridge::~HighlighterBridge() {
    highlighter_.UnhookAttrChanged(hook_);
    if (decorated_)
        for (int kind = 0; kind < kDecoratedKinds; ++kind)
            for (unsigned long indicator : {frameIndicator(kind), strikeIndicator(kind)}) {
                edit_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
                edit_.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0ul, edit_.bufferLength());
            }
}

// The highlighter tells the attribute of a token only while scanning it: scan its sample and
// every byte on its own once, so that each kind's style is set before the first paint. A kind
// met later for the first time is learned while styling.
void HighlighterBridge::learnKinds() {
    std::vector<std::string> lines;
    const std::string sample = highlighter_.SampleSource();
    for (std::size_t from = 0; from <= sample.size();) {
        std::size_t to = std::min(sample.find('\n', from), sample.size());
        std::size_t end = to > from && sample[to - 1] == '\r' ? to - 1 : to;
        lines.push_back(sample.substr(from, end - from));
        from = to + 1;
    }
    const std::size_t sampleLines = lines.size();
    for (int byte = 1; byte < 256; ++byte)
        lines.emplace_back(1, static_cast<char>(byte));
    highlighter_.ResetLineState();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // The sample's lines run on from each other; each lone byte starts afresh, so that
        // one opening a string or comment does not swallow the bytes after it.
        if (n >= sampleLines)
            highlighter_.ResetLineState();
        chunk_.assign(lines[n]); // kept alive: the highlighter holds on to its last line
        highlighter_.StartLine(chunk_.c_str(), static_cast<std::int32_t>(chunk_.size()), 0);
        for (; !highlighter_.AtLineEnd(); highlighter_.NextToken())
            learnKind(highlighter_.TokenKind(), highlighter_.TokenAttribute());
        learnKind(highlighter_.TokenKind(), highlighter_.TokenAttribute());
        highlighter_.SetLineState(highlighter_.LineState());
    }
}

void HighlighterBridge::learnKind(int kind, TSynHighlighterAttributes* attribute) {
    if (kind < 0 || kind >= kKinds || known_[static_cast<std::size_t>(kind)])
        return;
    known_[static_cast<std::size_t>(kind)] = true;
    attributeOf_[static_cast<std::size_t>(kind)] = attribute;
}

void HighlighterBridge::applyAttributes() {
    for (int kind = 0; kind < kKinds; ++kind)
        if (known_[static_cast<std::size_t>(kind)])
            applyStyle(kind);

    std::array<Decoration, kDecoratedKinds> decorations{};
    for (int kind = 0; kind < kDecoratedKinds; ++kind) {
        const TSynHighlighterAttributes* a = attributeOf_[static_cast<std::size_t>(kind)];
        if (!a)
            continue;
        Decoration& d = decorations[static_cast<std::size_t>(kind)];
        if (a->FrameColor() != clNone)
            d.frameShape = frameShapes[std::min<std::size_t>(a->FrameEdges(), 3)]
                                      [std::min<std::size_t>(a->FrameStyle(), 3)];
        d.strikeOut = a->Style().contains(fsStrikeOut);
        if (d.frameShape >= 0) {
            edit_.SendScintilla(Sci::SCI_INDICSETSTYLE, frameIndicator(kind),
                                static_cast<long>(d.frameShape));
            edit_.SendScintilla(Sci::SCI_INDICSETFORE, frameIndicator(kind),
                                shown(a->FrameColor(), edit_.FontColor()));
        }
        if (d.strikeOut) {
            edit_.SendScintilla(Sci::SCI_INDICSETSTYLE, strikeIndicator(kind),
                                static_cast<long>(Sci::INDIC_STRIKE));
            edit_.SendScintilla(Sci::SCI_INDICSETFORE, strikeIndicator(kind),
                                shown(a->Foreground(), edit_.FontColor()));
        }
    }
    if (decorations != decorations_) {
        // Which tokens carry which indicator changed: drop them all and lay them again as the
        // lines are styled anew.
        const long length = edit_.bufferLength();
        for (int kind = 0; kind < kDecoratedKinds; ++kind)
            for (unsigned long indicator : {frameIndicator(kind), strikeIndicator(kind)}) {
                edit_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
                edit_.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0ul, length);
            }
        decorations_ = decorations;
        decorated_ = std::any_of(decorations_.begin(), decorations_.end(), [](const Decoration& d) {
            return d.frameShape >= 0 || d.strikeOut;
        });
        if (decorated_)
            edit_.SendScintilla(Sci::SCI_STARTSTYLING, 0ul, 0l);
    }
    edit_.widget().viewport()->update();
}

// Sets every property of one token style, the font taken from the editor's default style.
void HighlighterBridge::applyStyle(int kind) {
    const unsigned long style = static_cast<unsigned long>(styleOf(kind));
    const TSynHighlighterAttributes* a = attributeOf_[static_cast<std::size_t>(kind)];
    const FontStyles fontStyle = a ? a->Style() : FontStyles{};

    char font[256] = {};
    if (edit_.SendScintilla(Sci::SCI_STYLEGETFONT, Sci::STYLE_DEFAULT,
                            static_cast<void*>(nullptr)) < static_cast<long>(sizeof font))
        edit_.SendScintilla(Sci::SCI_STYLEGETFONT, Sci::STYLE_DEFAULT, static_cast<void*>(font));
    edit_.SendScintilla(Sci::SCI_STYLESETFONT, style, static_cast<const char*>(font));
    edit_.SendScintilla(Sci::SCI_STYLESETSIZEFRACTIONAL, style,
                        edit_.SendScintilla(Sci::SCI_STYLEGETSIZEFRACTIONAL, Sci::STYLE_DEFAULT));
    edit_.SendScintilla(Sci::SCI_STYLESETCHARACTERSET, style,
                        edit_.SendScintilla(Sci::SCI_STYLEGETCHARACTERSET, Sci::STYLE_DEFAULT));
    edit_.SendScintilla(Sci::SCI_STYLESETWEIGHT, style,
                        fontStyle.contains(fsBold)
                            ? static_cast<long>(Sci::SC_WEIGHT_BOLD)
                            : edit_.SendScintilla(Sci::SCI_STYLEGETWEIGHT, Sci::STYLE_DEFAULT));
    edit_.SendScintilla(Sci::SCI_STYLESETITALIC, style,
                        static_cast<long>(fontStyle.contains(fsItalic)));
    edit_.SendScintilla(Sci::SCI_STYLESETUNDERLINE, style,
                        static_cast<long>(fontStyle.contains(fsUnderline)));
    edit_.SendScintilla(Sci::SCI_STYLESETFORE, style,
                        a ? shown(a->Foreground(), edit_.FontColor()) : edit_.FontColor());
    edit_.SendScintilla(Sci::SCI_STYLESETBACK, style,
                        a ? shown(a->Background(), editorcolours::shownBackground(edit_))
                          : editorcolours::shownBackground(edit_));
}

void HighlighterBridge::catchUp() {
    follow(
        log_, [this] { forgetFrom(0); },
        [this](const BufferEdit& e) {
            if (e.kind == BufferEdit::Kind::Edit)
                edited(e);
        });
}

void HighlighterBridge::edited(const BufferEdit& e) {
    const long p = e.position;
    const long r = e.removed;
    const long i = e.inserted;
    checkpoints_.edited(p, r, i);
    if (p >= styledTo_)
        return;
    // Where a position before the edit is after it.
    auto moved = [&](long x) { return x < p ? x : x >= p + r ? x + i - r : p; };
    if (p + r > styledTo_) {
        // The styles past the edit were never made.
        styledTo_ = p;
        if (dirtyFrom_ >= p)
            dirtyFrom_ = dirtyTo_ = -1;
        else if (dirty())
            dirtyTo_ = std::min(dirtyTo_, p);
        checkpoints_.forgetFrom(p);
        return;
    }
    styledTo_ += i - r;
    dirtyFrom_ = dirty() ? std::min(moved(dirtyFrom_), p) : p;
    dirtyTo_ = dirty() ? std::max(moved(dirtyTo_), p + i) : p + i;
}

void HighlighterBridge::forgetFrom(long from) {
    styledTo_ = std::min(styledTo_, from);
    if (dirtyFrom_ >= styledTo_)
        dirtyFrom_ = dirtyTo_ = -1;
    else if (dirty())
        dirtyTo_ = std::min(dirtyTo_, styledTo_);
    checkpoints_.forgetFrom(styledTo_);
}

long HighlighterBridge::lineStart(long line) const {
    const long lines = edit_.SendScintilla(Sci::SCI_GETLINECOUNT);
    return line >= lines
               ? edit_.bufferLength()
               : edit_.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
}

// The control asks for styles up to `position`: style from the first stale byte (from the
// last checkpoint before it, or its line's start) down to the line holding `position`, and
// no further; stop early where the old styles are found to hold again.
void HighlighterBridge::styleNeeded(int position) {
    catchUp();
    // Styles the control was told to drop (a new look, a new text) are stale too.
    const long endStyled = edit_.SendScintilla(Sci::SCI_GETENDSTYLED);
    if (endStyled < (dirty() ? dirtyFrom_ : styledTo_))
        forgetFrom(endStyled);
    const long from = dirty() ? dirtyFrom_ : styledTo_;
    if (position <= from && !dirty())
        return;

    long line = edit_.SendScintilla(Sci::SCI_LINEFROMPOSITION, from);
    const long last = edit_.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<long>(position));
    long start = lineStart(line);
    std::intptr_t state =
        line > 0 ? edit_.SendScintilla(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1))
                 : 0;
    if (line > last)
        return;
    if (const ScanCheckpoint* point = checkpoints_.resumeBefore(start, from)) {
        start = point->position;
        state = point->state;
    }
    fresh_.clear();
    const long scanFrom = start;
    long resumed = -1;
    while (line <= last && resumed < 0) {
        const long lineBegin = lineStart(line);
        if (start > lineBegin || lineStart(line + 1) - lineBegin >= ScanCheckpoints::kLongLine) {
            const LineScan scan = styleLongLine(line, start, state);
            state = scan.state;
            resumed = scan.resumed;
            start = lineStart(++line);
            continue;
        }
        starts_.clear();
        starts_.push_back(lineBegin);
        long next = line;
        do {
            ++next;
            starts_.push_back(lineStart(next));
        } while (next <= last && starts_.back() - starts_.front() < kChunkBytes &&
                 lineStart(next + 1) - starts_.back() < ScanCheckpoints::kLongLine);
        state = styleChunk(line, starts_, state);
        line = next;
        start = starts_.back();
    }
    if (resumed >= 0) {
        // The old styles hold from `resumed` to what was styled before.
        checkpoints_.replace(scanFrom, resumed, fresh_);
        edit_.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(styledTo_), 0l);
    } else {
        checkpoints_.replace(scanFrom, std::numeric_limits<long>::max(), fresh_);
        styledTo_ = start;
    }
    dirtyFrom_ = dirtyTo_ = -1;
    if (learnPending_) {
        // Styles are not changed in the middle of a paint: apply the new kinds right after.
        learnPending_ = false;
        QMetaObject::invokeMethod(this, &HighlighterBridge::applyAttributes, Qt::QueuedConnection);
    }
}

std::intptr_t HighlighterBridge::styleChunk(long first, const std::vector<long>& starts,
                                            std::intptr_t state) {
    const long from = starts.front();
    const long size = starts.back() - from;
    const char* text = size > 0
                           ? reinterpret_cast<const char*>(edit_.SendScintilla(
                                 Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), size))
                           : "";
    if (styles_.size() < static_cast<std::size_t>(size))
        styles_.resize(static_cast<std::size_t>(size));
    states_.clear();
    for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
        const long lineBegin = starts[n];
        const long next = starts[n + 1];
        const char* base = text + (lineBegin - from);
        long length = next - lineBegin;
        if (length > 0 && base[length - 1] == '\n')
            --length;
        if (length > 0 && base[length - 1] == '\r')
            --length;
        state = scanLine(first + static_cast<long>(n), lineBegin, base, length, lineBegin, next,
                         styles_.data() + (lineBegin - from), state, false, false)
                    .state;
        states_.push_back(state);
    }
    setStyles(from, size);
    for (std::size_t n = 0; n < states_.size(); ++n)
        edit_.SendScintilla(Sci::SCI_SETLINESTATE, static_cast<unsigned long>(first) + n,
                            static_cast<long>(states_[n]));
    return state;
}

HighlighterBridge::LineScan HighlighterBridge::styleLongLine(long line, long from,
                                                             std::intptr_t state) {
    const long start = lineStart(line);
    const long next = lineStart(line + 1);
    const long end =
        edit_.SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const bool record = next - start >= ScanCheckpoints::kLongLine;
    // Past the stale span an old checkpoint may show the old styles to hold: look at a piece
    // of the line around the span first, without moving the control's gap away from where
    // the text is edited, and at the rest of the line only when the piece did not tell.
    const ScanCheckpoint* old =
        dirty() ? checkpoints_.firstFrom(std::max(dirtyTo_ + 1, from + 1)) : nullptr;
    const bool resume = old && old->position <= end && old->position < styledTo_;
    constexpr long kPiece = 64 * 1024;
    long pieceEnd = resume ? std::min(end, std::max(from, dirtyTo_) + kPiece) : end;
    const std::size_t freshBefore = fresh_.size();
    if (styles_.size() < static_cast<std::size_t>(next - from))
        styles_.resize(static_cast<std::size_t>(next - from));
    for (;;) {
        // The scan reads back to the byte before where it resumes.
        const long first = from > start ? from - 1 : start;
        const char* text = pieceEnd > first
                               ? reinterpret_cast<const char*>(edit_.SendScintilla(
                                     Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(first),
                                     pieceEnd - first))
                               : nullptr;
        // The line's bytes lie before the piece in the same block of memory.
        const char* base = text ? text - (first - start) : "";
        const LineScan scan =
            scanLine(line, start, base, pieceEnd - start, from, pieceEnd == end ? next : pieceEnd,
                     styles_.data(), state, record, resume);
        if (scan.resumed >= 0 || pieceEnd == end) {
            const long styled = (scan.resumed >= 0 ? scan.resumed : next) - from;
            setStyles(from, styled);
            if (scan.resumed < 0)
                edit_.SendScintilla(Sci::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                                    static_cast<long>(scan.state));
            return scan;
        }
        fresh_.resize(freshBefore);
        pieceEnd = end;
    }
}

HighlighterBridge::LineScan HighlighterBridge::scanLine(long line, long start, const char* base,
                                                        long length, long from, long next,
                                                        char* styles, std::intptr_t state,
                                                        bool record, bool resume) {
    const long skip = from - start; // the line's bytes not scanned
    if (line == 0 && from == start)
        highlighter_.ResetLineState();
    else
        highlighter_.SetLineState(state);
    highlighter_.StartLineAt(base, static_cast<std::int32_t>(length),
                             static_cast<std::int32_t>(line),
                             static_cast<std::int32_t>(from - start));
    ++linesScanned_;
    // Old checkpoints past the stale span, met in order.
    const ScanCheckpoint* old =
        resume ? checkpoints_.firstFrom(std::max(dirtyTo_ + 1, from + 1)) : nullptr;
    const ScanCheckpoint* const oldEnd = checkpoints_.all().data() + checkpoints_.all().size();
    long lastPoint = from - start;
    LineScan scan;
    for (; !highlighter_.AtLineEnd(); highlighter_.NextToken()) {
        const char* span = nullptr;
        std::int32_t spanLength = 0;
        highlighter_.TokenSpan(span, spanLength);
        const int kind = highlighter_.TokenKind();
        if (kind < 0 || kind >= kKinds || !known_[static_cast<std::size_t>(kind)]) [[unlikely]] {
            learnKind(kind, highlighter_.TokenAttribute());
            learnPending_ = learnPending_ || (kind >= 0 && kind < kKinds);
        }
        const char style =
            static_cast<char>(kind >= 0 && kind < kKinds ? styleOf(kind) : Sci::STYLE_DEFAULT);
        const long offset = span - base;
        if (spanLength > 0 && offset >= skip && offset + spanLength <= length)
            std::memset(styles + (offset - skip), style, static_cast<std::size_t>(spanLength));
        const long tokenEnd = offset + spanLength;
        if (tokenEnd >= length)
            continue;
        if (record && tokenEnd - lastPoint >= ScanCheckpoints::kSpacing) {
            fresh_.push_back({.position = start + tokenEnd,
                              .reach = start + highlighter_.ScanReach(),
                              .state = static_cast<std::int32_t>(highlighter_.LineState())});
            lastPoint = tokenEnd;
        }
        if (old) {
            const long at = start + tokenEnd;
            while (old != oldEnd && old->position < at)
                ++old;
            if (old == oldEnd || old->position >= start + length) {
                old = nullptr;
            } else if (old->position == at && !old->lineEnd && at < styledTo_ &&
                       old->state == static_cast<std::int32_t>(highlighter_.LineState()) &&
                       highlighter_.ScanReach() <= length) {
                // The same state where the old scan was, on the same bytes from here on
                // (the text of the stale span lies before `at`): the old styles hold. The
                // line's old end state is kept with its end.
                const ScanCheckpoint* lineEnd = old;
                while (lineEnd != oldEnd && !lineEnd->lineEnd)
                    ++lineEnd;
                const long end = edit_.SendScintilla(Sci::SCI_GETLINEENDPOSITION,
                                                     static_cast<unsigned long>(line));
                if (lineEnd != oldEnd && lineEnd->position == end && end <= styledTo_) {
                    edit_.SendScintilla(Sci::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                                        static_cast<long>(lineEnd->state));
                    bytesScanned_ += static_cast<std::uint64_t>(at - from);
                    scan.resumed = at;
                    return scan;
                }
                old = nullptr;
            }
        }
    }
    // The line end takes the kind of the line's closing token.
    const int endKind = highlighter_.TokenKind();
    std::memset(styles + (length - skip),
                endKind >= 0 && endKind < kKinds ? styleOf(endKind) : Sci::STYLE_DEFAULT,
                static_cast<std::size_t>(next - start - length));
    // The control keeps 32 bits of line state.
    scan.state = static_cast<std::int32_t>(highlighter_.LineState());
    if (record)
        fresh_.push_back({.position = start + length,
                          .reach = ScanCheckpoints::kUnknownReach,
                          .state = scan.state,
                          .lineEnd = true});
    bytesScanned_ += static_cast<std::uint64_t>(next - from);
    return scan;
}

void HighlighterBridge::setStyles(long from, long length) {
    if (length <= 0)
        return;
    edit_.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(from), 0l);
    edit_.SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(length),
                        static_cast<const char*>(styles_.data()));
    if (decorated_)
        decorate(from, length);
}

// Lays the strike-out and frame indicators over the runs of decorated kinds in the chunk
// just styled, after clearing what the old text had there.
void HighlighterBridge::decorate(long from, long length) {
    for (int kind = 0; kind < kDecoratedKinds; ++kind) {
        const Decoration& d = decorations_[static_cast<std::size_t>(kind)];
        for (unsigned long indicator : {frameIndicator(kind), strikeIndicator(kind)})
            if (indicator == frameIndicator(kind) ? d.frameShape >= 0 : d.strikeOut) {
                edit_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, indicator);
                edit_.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from),
                                    length);
            }
    }
    for (long i = 0; i < length;) {
        const auto style = static_cast<unsigned char>(styles_[static_cast<std::size_t>(i)]);
        long j = i + 1;
        while (j < length &&
               static_cast<unsigned char>(styles_[static_cast<std::size_t>(j)]) == style)
            ++j;
        if (style < kDecoratedKinds) {
            const Decoration& d = decorations_[style];
            const int kind = style; // styleOf is the identity
            if (d.frameShape >= 0) {
                edit_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, frameIndicator(kind));
                edit_.SendScintilla(Sci::SCI_INDICATORFILLRANGE,
                                    static_cast<unsigned long>(from + i), j - i);
            }
            if (d.strikeOut) {
                edit_.SendScintilla(Sci::SCI_SETINDICATORCURRENT, strikeIndicator(kind));
                edit_.SendScintilla(Sci::SCI_INDICATORFILLRANGE,
                                    static_cast<unsigned long>(from + i), j - i);
            }
        }
        i = j;
    }
}
