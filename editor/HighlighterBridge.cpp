#include "HighlighterBridge.h"

#include "SynCustomHighlighter.h"
#include "SynHighlighterAttributes.h"
#include "TSynEdit.h"

#include <string>

HighlighterBridge::HighlighterBridge(TSynEdit& edit, TSynCustomHighlighter& highlighter)
    : edit_(edit), highlighter_(highlighter) {
    edit_.SendScintilla(QsciScintillaBase::SCI_SETLEXER, QsciScintillaBase::SCLEX_CONTAINER);
    connect(&edit_, &QsciScintillaBase::SCN_STYLENEEDED, this, &HighlighterBridge::styleNeeded);
    hook_ = highlighter_.HookAttrChanged([this](TSynHighlighterAttributes&) { applyAttributes(); });
    applyAttributes();
}

HighlighterBridge::~HighlighterBridge() { highlighter_.UnhookAttrChanged(hook_); }

void HighlighterBridge::applyAttributes() {
    for (int kind = 0; kind <= 10; ++kind) {
        unsigned long style = static_cast<unsigned long>(styleOf(kind));
        edit_.SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, style, static_cast<long>(edit_.FontColor()));
        edit_.SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, style, static_cast<long>(edit_.Color()));
    }
    edit_.viewport()->update();
}

void HighlighterBridge::styleNeeded(int position) {
    long line = edit_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                    edit_.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
    long last = edit_.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position);
    std::string text;
    for (; line <= last; ++line) {
        long start = edit_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        long end = edit_.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        long next = edit_.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
        const char* p = reinterpret_cast<const char*>(edit_.SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
        text.assign(p, static_cast<std::size_t>(end - start)); // the scanner needs a zero after it
        if (line == 0)
            highlighter_.ResetLineState();
        else
            highlighter_.SetLineState(edit_.SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line - 1));
        highlighter_.StartLine(text.c_str(), static_cast<std::int32_t>(text.size()), static_cast<std::int32_t>(line));
        edit_.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, start);
        while (!highlighter_.AtLineEnd()) {
            const char* span = nullptr;
            std::int32_t length = 0;
            highlighter_.TokenSpan(span, length);
            edit_.SendScintilla(QsciScintillaBase::SCI_SETSTYLING, static_cast<unsigned long>(length),
                                static_cast<long>(styleOf(highlighter_.TokenKind())));
            highlighter_.NextToken();
        }
        if (next > end)
            edit_.SendScintilla(QsciScintillaBase::SCI_SETSTYLING, static_cast<unsigned long>(next - end), 6L);
        edit_.SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line),
                            static_cast<long>(highlighter_.LineState()));
        ++linesScanned_;
    }
}
