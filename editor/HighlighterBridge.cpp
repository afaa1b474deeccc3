#include "editor/HighlighterBridge.h"

#include "editor/EditorColours.h"
#include "editor/EditorControl.h"
#include "editor/Indicators.h"
#include "highlighter/SynCustomHighlighter.h"
#include "highlighter/SynHighlighterAttributes.h"

#include <algorithm>
#include <cstring>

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

HighlighterBridge::HighlighterBridge(EditorControl& edit, TSynCustomHighlighter& highlighter)
    : edit_(edit), highlighter_(highlighter) {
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

// The control asks for styles up to `position`: style whole lines from the first one whose
// style is stale down to the line holding `position`, and no further.
void HighlighterBridge::styleNeeded(int position) {
    long line =
        edit_.SendScintilla(Sci::SCI_LINEFROMPOSITION, edit_.SendScintilla(Sci::SCI_GETENDSTYLED));
    const long last = edit_.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<long>(position));
    std::intptr_t state =
        line > 0 ? edit_.SendScintilla(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(line - 1))
                 : 0;
    while (line <= last) {
        starts_.clear();
        starts_.push_back(edit_.SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
        long next = line;
        do {
            ++next;
            starts_.push_back(edit_.SendScintilla(Sci::SCI_POSITIONFROMLINE, next));
        } while (next <= last && starts_.back() - starts_.front() < kChunkBytes);
        state = styleChunk(line, starts_, state);
        line = next;
    }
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
    const char* text = reinterpret_cast<const char*>(
        edit_.SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), size));
    // The highlighter needs a zero byte after each line: copy the chunk once and put one over
    // each line end (and after the last line, which may have none).
    chunk_.assign(size > 0 ? text : "", static_cast<std::size_t>(size));
    chunk_.push_back('\0');
    if (styles_.size() < chunk_.size())
        styles_.resize(chunk_.size());
    states_.clear();

    for (std::size_t n = 0; n + 1 < starts.size(); ++n) {
        const long lineStart = starts[n] - from;
        const long lineEnd = starts[n + 1] - from;
        long end = lineEnd;
        if (end > lineStart && chunk_[static_cast<std::size_t>(end - 1)] == '\n')
            --end;
        if (end > lineStart && chunk_[static_cast<std::size_t>(end - 1)] == '\r')
            --end;
        chunk_[static_cast<std::size_t>(end)] = '\0';
        const long index = first + static_cast<long>(n);
        if (index == 0)
            highlighter_.ResetLineState();
        else
            highlighter_.SetLineState(state);
        const char* base = chunk_.data() + lineStart;
        const long length = end - lineStart;
        highlighter_.StartLine(base, static_cast<std::int32_t>(length),
                               static_cast<std::int32_t>(index));
        char* out = styles_.data() + lineStart;
        for (; !highlighter_.AtLineEnd(); highlighter_.NextToken()) {
            const char* span = nullptr;
            std::int32_t spanLength = 0;
            highlighter_.TokenSpan(span, spanLength);
            const int kind = highlighter_.TokenKind();
            if (kind < 0 || kind >= kKinds || !known_[static_cast<std::size_t>(kind)])
                [[unlikely]] {
                learnKind(kind, highlighter_.TokenAttribute());
                learnPending_ = learnPending_ || (kind >= 0 && kind < kKinds);
            }
            const char style =
                static_cast<char>(kind >= 0 && kind < kKinds ? styleOf(kind) : Sci::STYLE_DEFAULT);
            const long offset = span - base;
            if (spanLength > 0 && offset >= 0 && offset + spanLength <= length)
                std::memset(out + offset, style, static_cast<std::size_t>(spanLength));
        }
        // The line end takes the kind of the line's closing token.
        const int endKind = highlighter_.TokenKind();
        std::memset(out + length,
                    endKind >= 0 && endKind < kKinds ? styleOf(endKind) : Sci::STYLE_DEFAULT,
                    static_cast<std::size_t>(lineEnd - end));
        // The control keeps 32 bits of line state.
        state = static_cast<std::int32_t>(highlighter_.LineState());
        states_.push_back(state);
    }
    linesScanned_ += states_.size();

    edit_.SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(from), 0l);
    edit_.SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(size),
                        static_cast<const char*>(styles_.data()));
    for (std::size_t n = 0; n < states_.size(); ++n)
        edit_.SendScintilla(Sci::SCI_SETLINESTATE, static_cast<unsigned long>(first) + n,
                            static_cast<long>(states_[n]));
    if (decorated_)
        decorate(from, size);
    return state;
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
