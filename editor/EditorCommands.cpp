#include "EditorCommands.h"

#include "BracketMatcher.h"
#include "SmartEditing.h"
#include "TSynEdit.h"

#include <array>

using Base = QsciScintillaBase;
using enum TSynEditorCommand;

namespace editorcommands {
namespace {

using Command = void (*)(TSynEdit&);

long send(TSynEdit& e, unsigned int message, unsigned long w = 0, long l = 0) {
    return e.SendScintilla(message, w, l);
}

// A plain move ends any selection mode's extending and clears the selection.
template <unsigned int Message> void move(TSynEdit& e) {
    if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_STREAM) {
        // Back to stream selections; the cancel stops later moves from extending.
        send(e, Base::SCI_SETSELECTIONMODE, Base::SC_SEL_STREAM);
        send(e, Base::SCI_CANCEL);
    }
    send(e, Message);
}

// A selecting move in the current selection mode.
template <unsigned int StreamMessage, unsigned int RectMessage> void select(TSynEdit& e) {
    switch (e.SelectionMode()) {
    case TSynSelectionMode::Column:
        send(e, RectMessage);
        break;
    case TSynSelectionMode::Line:
        if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_LINES)
            send(e, Base::SCI_SETSELECTIONMODE, Base::SC_SEL_LINES);
        send(e, StreamMessage);
        break;
    case TSynSelectionMode::Normal:
        send(e, StreamMessage);
        break;
    }
}

template <unsigned int Message> void plain(TSynEdit& e) {
    send(e, Message);
}

// Caret to `line` at the caret's display column, extending the selection or a column block.
enum class Extend { No, Stream, Column };
void caretToLine(TSynEdit& e, long line, Extend extend) {
    long count = send(e, Base::SCI_GETLINECOUNT);
    line = std::clamp<long>(line, 0, count - 1);
    long column = e.CaretX() - 1;
    long position = send(e, Base::SCI_FINDCOLUMN, static_cast<unsigned long>(line), column);
    switch (extend) {
    case Extend::No:
        move<Base::SCI_CANCEL>(e);
        send(e, Base::SCI_GOTOPOS, position);
        break;
    case Extend::Stream:
        send(e, Base::SCI_SETCURRENTPOS, position);
        break;
    case Extend::Column:
        if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_RECTANGLE) {
            long anchor = send(e, Base::SCI_GETANCHOR);
            send(e, Base::SCI_SETRECTANGULARSELECTIONANCHOR, static_cast<unsigned long>(anchor));
        }
        send(e, Base::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(position));
        break;
    }
    send(e, Base::SCI_SCROLLCARET);
}

long pageTopLine(TSynEdit& e) {
    return send(e, Base::SCI_DOCLINEFROMVISIBLE,
                static_cast<unsigned long>(send(e, Base::SCI_GETFIRSTVISIBLELINE)));
}
long pageBottomLine(TSynEdit& e) {
    long visible = send(e, Base::SCI_GETFIRSTVISIBLELINE) + send(e, Base::SCI_LINESONSCREEN) - 1;
    return send(e, Base::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(std::max(0L, visible)));
}

Extend selecting(TSynEdit& e) {
    return e.SelectionMode() == TSynSelectionMode::Column ? Extend::Column : Extend::Stream;
}

void columnToPosition(TSynEdit& e, long position) {
    if (send(e, Base::SCI_GETSELECTIONMODE) != Base::SC_SEL_RECTANGLE)
        send(e, Base::SCI_SETRECTANGULARSELECTIONANCHOR,
             static_cast<unsigned long>(send(e, Base::SCI_GETANCHOR)));
    send(e, Base::SCI_SETRECTANGULARSELECTIONCARET, static_cast<unsigned long>(position));
    send(e, Base::SCI_SCROLLCARET);
}

void toggleMode(TSynEdit& e) {
    e.SetInsertMode(!e.InsertMode());
}

template <int N> void gotoMarker(TSynEdit& e) {
    TPoint at;
    if (e.GetBookMark(N, at))
        e.SetCaretXY(at);
}

template <int N> void setMarker(TSynEdit& e) {
    TPoint at;
    if (e.GetBookMark(N, at) && at.y == e.CaretY())
        e.ClearBookMark(N);
    else
        e.SetBookMark(N, {e.CaretX(), e.CaretY()});
}

void nothing(TSynEdit&) {}

void toggleMarkupWord(TSynEdit& e) {
    long caret = send(e, Base::SCI_GETCURRENTPOS);
    long start = send(e, Base::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(caret), 1);
    long end = send(e, Base::SCI_WORDENDPOSITION, static_cast<unsigned long>(caret), 1);
    std::string word = e.byteRange(start, end);
    send(e, Base::SCI_SETINDICATORCURRENT, kMarkupIndicator);
    send(e, Base::SCI_INDICATORCLEARRANGE, 0, e.bufferLength());
    if (word.empty() || word == e.MarkupWord()) {
        e.SetMarkupWord({});
        return;
    }
    e.SetMarkupWord(word);
    // Every whole-word occurrence in the lines shown.
    long from = send(e, Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(pageTopLine(e)));
    long to = send(e, Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(pageBottomLine(e)));
    send(e, Base::SCI_SETSEARCHFLAGS, Base::SCFIND_MATCHCASE | Base::SCFIND_WHOLEWORD);
    while (from < to) {
        send(e, Base::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
        long found = e.SendScintilla(Base::SCI_SEARCHINTARGET, word.size(), word.c_str());
        if (found < 0)
            break;
        send(e, Base::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(found),
             static_cast<long>(word.size()));
        from = found + static_cast<long>(word.size());
    }
}

// The whole text, caret at its end.
void selectAll(TSynEdit& e) {
    send(e, Base::SCI_SETSEL, 0, e.bufferLength());
}

void matchBracket(TSynEdit& e) {
    brackets::Pair pair = brackets::atCaret(e);
    if (pair.found())
        send(e, Base::SCI_GOTOPOS, pair.second);
}

void setSelectionMode(TSynEdit& e, TSynSelectionMode mode) {
    e.SetSelectionMode(mode);
}

constexpr std::size_t kCount = static_cast<std::size_t>(TSynEditorCommand::Count);

// clang-format off
constexpr std::array<std::pair<TSynEditorCommand, Command>, kCount> kCommands{{
    {ecUp, move<Base::SCI_LINEUP>},
    {ecSelUp, select<Base::SCI_LINEUPEXTEND, Base::SCI_LINEUPRECTEXTEND>},
    {ecScrollUp, plain<Base::SCI_LINESCROLLUP>},
    {ecDown, move<Base::SCI_LINEDOWN>},
    {ecSelDown, select<Base::SCI_LINEDOWNEXTEND, Base::SCI_LINEDOWNRECTEXTEND>},
    {ecScrollDown, plain<Base::SCI_LINESCROLLDOWN>},
    {ecLeft, move<Base::SCI_CHARLEFT>},
    {ecSelLeft, select<Base::SCI_CHARLEFTEXTEND, Base::SCI_CHARLEFTRECTEXTEND>},
    {ecWordLeft, move<Base::SCI_WORDLEFT>},
    {ecSelWordLeft, select<Base::SCI_WORDLEFTEXTEND, Base::SCI_WORDLEFTEXTEND>},
    {ecRight, move<Base::SCI_CHARRIGHT>},
    {ecSelRight, select<Base::SCI_CHARRIGHTEXTEND, Base::SCI_CHARRIGHTRECTEXTEND>},
    {ecWordRight, move<Base::SCI_WORDRIGHT>},
    {ecSelWordRight, select<Base::SCI_WORDRIGHTEXTEND, Base::SCI_WORDRIGHTEXTEND>},
    {ecPageDown, move<Base::SCI_PAGEDOWN>},
    {ecSelPageDown, select<Base::SCI_PAGEDOWNEXTEND, Base::SCI_PAGEDOWNRECTEXTEND>},
    {ecPageBottom, [](TSynEdit& e) { caretToLine(e, pageBottomLine(e), Extend::No); }},
    {ecSelPageBottom, [](TSynEdit& e) { caretToLine(e, pageBottomLine(e), selecting(e)); }},
    {ecPageUp, move<Base::SCI_PAGEUP>},
    {ecSelPageUp, select<Base::SCI_PAGEUPEXTEND, Base::SCI_PAGEUPRECTEXTEND>},
    {ecPageTop, [](TSynEdit& e) { caretToLine(e, pageTopLine(e), Extend::No); }},
    {ecSelPageTop, [](TSynEdit& e) { caretToLine(e, pageTopLine(e), selecting(e)); }},
    {ecLineStart, move<Base::SCI_HOME>},
    {ecSelLineStart, select<Base::SCI_HOMEEXTEND, Base::SCI_HOMERECTEXTEND>},
    {ecEditorTop, move<Base::SCI_DOCUMENTSTART>},
    {ecSelEditorTop, [](TSynEdit& e) {
        if (e.SelectionMode() == TSynSelectionMode::Column) columnToPosition(e, 0);
        else select<Base::SCI_DOCUMENTSTARTEXTEND, 0>(e); }},
    {ecLineEnd, move<Base::SCI_LINEEND>},
    {ecSelLineEnd, select<Base::SCI_LINEENDEXTEND, Base::SCI_LINEENDRECTEXTEND>},
    {ecEditorBottom, move<Base::SCI_DOCUMENTEND>},
    {ecSelEditorBottom, [](TSynEdit& e) {
        if (e.SelectionMode() == TSynSelectionMode::Column) columnToPosition(e, e.bufferLength());
        else select<Base::SCI_DOCUMENTENDEXTEND, 0>(e); }},
    {ecToggleMode, toggleMode},
    {ecCopy, [](TSynEdit& e) { e.CopyToClipboard(); }},
    {ecPaste, [](TSynEdit& e) { e.PasteFromClipboard(); }},
    {ecDeleteChar, plain<Base::SCI_CLEAR>},
    {ecCut, [](TSynEdit& e) { e.CutToClipboard(); }},
    {ecDeleteLastChar, plain<Base::SCI_DELETEBACK>},
    {ecDeleteLastWord, plain<Base::SCI_DELWORDLEFT>},
    {ecUndo, [](TSynEdit& e) { e.Undo(); }},
    {ecRedo, [](TSynEdit& e) { e.Redo(); }},
    {ecLineBreak, smartedit::lineBreak},
    {ecSelectAll, selectAll},
    {ecBlockIndent, [](TSynEdit& e) { smartedit::blockIndent(e, smartedit::kBlockIndent); }},
    {ecInsertLine, smartedit::insertLine},
    {ecDeleteWord, plain<Base::SCI_DELWORDRIGHT>},
    {ecBlockUnindent, [](TSynEdit& e) { smartedit::blockIndent(e, -smartedit::kBlockIndent); }},
    {ecDeleteLine, plain<Base::SCI_LINEDELETE>},
    {ecDeleteEOL, plain<Base::SCI_DELLINERIGHT>},
    {ecGotoMarker0, gotoMarker<0>}, {ecGotoMarker1, gotoMarker<1>}, {ecGotoMarker2, gotoMarker<2>},
    {ecGotoMarker3, gotoMarker<3>}, {ecGotoMarker4, gotoMarker<4>}, {ecGotoMarker5, gotoMarker<5>},
    {ecGotoMarker6, gotoMarker<6>}, {ecGotoMarker7, gotoMarker<7>}, {ecGotoMarker8, gotoMarker<8>},
    {ecGotoMarker9, gotoMarker<9>},
    {ecSetMarker0, setMarker<0>}, {ecSetMarker1, setMarker<1>}, {ecSetMarker2, setMarker<2>},
    {ecSetMarker3, setMarker<3>}, {ecSetMarker4, setMarker<4>}, {ecSetMarker5, setMarker<5>},
    {ecSetMarker6, setMarker<6>}, {ecSetMarker7, setMarker<7>}, {ecSetMarker8, setMarker<8>},
    {ecSetMarker9, setMarker<9>},
    {EcFoldLevel0, nothing}, {EcFoldLevel1, nothing}, {EcFoldLevel2, nothing},
    {EcFoldLevel3, nothing}, {EcFoldLevel4, nothing}, {EcFoldLevel5, nothing},
    {EcFoldLevel6, nothing}, {EcFoldLevel7, nothing}, {EcFoldLevel8, nothing},
    {EcFoldLevel9, nothing}, {EcFoldCurrent, nothing}, {EcUnFoldCurrent, nothing},
    {EcToggleMarkupWord, toggleMarkupWord},
    {ecNormalSelect, [](TSynEdit& e) { setSelectionMode(e, TSynSelectionMode::Normal); }},
    {ecColumnSelect, [](TSynEdit& e) { setSelectionMode(e, TSynSelectionMode::Column); }},
    {ecLineSelect, [](TSynEdit& e) { setSelectionMode(e, TSynSelectionMode::Line); }},
    {ecTab, smartedit::tab},
    {ecShiftTab, smartedit::shiftTab},
    {ecMatchBracket, matchBracket},
    {ecColSelUp, plain<Base::SCI_LINEUPRECTEXTEND>},
    {ecColSelDown, plain<Base::SCI_LINEDOWNRECTEXTEND>},
    {ecColSelLeft, plain<Base::SCI_CHARLEFTRECTEXTEND>},
    {ecColSelRight, plain<Base::SCI_CHARRIGHTRECTEXTEND>},
    {ecColSelPageDown, plain<Base::SCI_PAGEDOWNRECTEXTEND>},
    {ecColSelPageBottom, [](TSynEdit& e) { caretToLine(e, pageBottomLine(e), Extend::Column); }},
    {ecColSelPageUp, plain<Base::SCI_PAGEUPRECTEXTEND>},
    {ecColSelPageTop, [](TSynEdit& e) { caretToLine(e, pageTopLine(e), Extend::Column); }},
    {ecColSelLineStart, plain<Base::SCI_HOMERECTEXTEND>},
    {ecColSelLineEnd, plain<Base::SCI_LINEENDRECTEXTEND>},
    {ecColSelEditorTop, [](TSynEdit& e) { columnToPosition(e, 0); }},
    {ecColSelEditorBottom, [](TSynEdit& e) { columnToPosition(e, e.bufferLength()); }},
}};
// clang-format on

// The table is indexed by the command: each entry sits at its command's place.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (static_cast<std::size_t>(kCommands[i].first) != i)
            return false;
    return true;
}
static_assert(inOrder(), "kCommands must list the commands in their enumeration order");

} // namespace

void run(TSynEdit& edit, TSynEditorCommand command) {
    auto i = static_cast<std::size_t>(command);
    if (i < kCommands.size())
        kCommands[i].second(edit);
}

} // namespace editorcommands
