#include "editor/TSynEdit.h"

#include "editor/BracketMatcher.h"
#include "editor/EditorAccessibility.h"
#include "editor/EditorColours.h"
#include "editor/Gutter.h"
#include "editor/HighlighterBridge.h"
#include "editor/Indicators.h"
#include "editor/SelectionData.h"
#include "editor/UndoGroup.h"
#include "files/Errors.h"
#include "highlighter/SynCustomHighlighter.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <vector>

TSynEdit::TSynEdit(QWidget* parent)
    : QsciScintilla(parent), EditorControl(static_cast<QsciScintilla&>(*this)) {
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
    SendScintilla(SCI_SETEOLMODE, SC_EOL_LF);
    // Edits are followed through the notices sent before them only. The control turns the
    // position of every insertion or deletion notice it passes on into a character offset,
    // counting from the start of the text: in a big document that count would cost more
    // than everything else a key press does. The notices before an edit escape it.
    SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    setFocusPolicy(Qt::StrongFocus);
    // Keys go through the editor's own bindings (Keystrokes), not Scintilla's key map.
    SendScintilla(SCI_CLEARALLCMDKEYS);
    // The caret may go past a line's end (clamped to one column past the longest line).
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION);
    SendScintilla(SCI_SETTABWIDTH, kTabWidth);
    SendScintilla(SCI_SETUSETABS, 0UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SetInsertMode(true);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TSynEdit::onModified);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (!(updated & SC_UPDATE_SELECTION))
            return;
        brackets::highlight(*this);
        // Not from inside the notice: dropping held blanks edits the text.
        followEdits();
        if (!document_.heldBlanks().heldRanges().empty())
            QTimer::singleShot(0, this, [this] {
                followEdits();
                document_.dropHeldBlanks();
                followEdits();
            });
    });
    setWordChars(defaultWordChars());
    gutter::setup(*this);
    editorcolours::applyEditorColours(*this);
    applyGutterWidths();
    gutter::applyMarkAlpha(*this, gutterVisible_);
    editoraccessibility::install();
}

TSynEdit::~TSynEdit() = default;

void TSynEdit::onModified(int position, int type, const char*, int length, int, int, int, int, int,
                          int) {
    const bool insertion = (type & SC_MOD_BEFOREINSERT) != 0;
    if (!insertion && !(type & SC_MOD_BEFOREDELETE))
        return;
    followEdits(); // the edit before this one is done
    BufferEdit edit;
    edit.position = position;
    edit.line = SendScintilla(SCI_LINEFROMPOSITION, position);
    if (insertion) {
        edit.inserted = length; // its line breaks are counted once it is made
    } else {
        edit.removed = length;
        edit.linesRemoved =
            SendScintilla(SCI_LINEFROMPOSITION, static_cast<long>(position) + length) - edit.line;
    }
    edit.typed = (type & SC_PERFORMED_USER) != 0;
    edit.silent = silenced();
    lineWidths_.beforeEdit(edit);
    document_.announce(edit);
    if (!edit.silent)
        emit OnChange();
    // The follow-up runs before the screen is painted (painting is posted at a lower
    // priority), so the gutter shows the edit at once.
    queueFollowUp();
}

void TSynEdit::queueFollowUp() {
    if (followUpQueued_)
        return;
    followUpQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            followUpQueued_ = false;
            followEdits();
        },
        Qt::QueuedConnection);
}

void TSynEdit::followEdits() {
    const EditLog& log = document_.log();
    if (caughtUp() == log.generation())
        return;
    document_.settle();
    changeBar_.catchUp(log);
    lineWidths_.catchUp(log);
    followOwn();
}

void TSynEdit::followOwn() {
    bool linesChanged = false;
    follow(
        document_.log(),
        [&] {
            // A new text: no bookmarks or markup of the one before.
            for (int i = 0; i < gutter::kBookmarkCount; ++i)
                SendScintilla(SCI_MARKERDELETEALL, i);
            SendScintilla(SCI_SETINDICATORCURRENT, indicators::kMarkupWord);
            SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, bufferLength());
            markupWord_.clear();
            linesChanged = true;
        },
        [&](const BufferEdit& e) { linesChanged |= e.linesAdded != e.linesRemoved; });
    if (linesChanged)
        applyGutterWidths();
}

void TSynEdit::replaceTarget(std::string_view text) {
    // An empty view may carry no pointer at all; Scintilla wants one even for no bytes.
    SendScintilla(SCI_REPLACETARGET, text.size(), text.empty() ? "" : text.data());
}

long TSynEdit::positionOf(TextPoint point) const {
    long lineCount = SendScintilla(SCI_GETLINECOUNT);
    long line = std::clamp<long>(point.y, 1, lineCount) - 1;
    long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    return std::clamp<long>(start + point.x - 1, start, end);
}

TextPoint TSynEdit::pointOf(long position) const {
    long line = SendScintilla(SCI_LINEFROMPOSITION, position);
    long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    return {static_cast<int>(position - start + 1), static_cast<int>(line + 1)};
}

int TSynEdit::SelStart() const {
    return static_cast<int>(SendScintilla(SCI_GETSELECTIONSTART)) + 1;
}

int TSynEdit::SelEnd() const {
    return static_cast<int>(SendScintilla(SCI_GETSELECTIONEND)) + 1;
}

void TSynEdit::SetSelStart(int offset) {
    long pos = std::clamp<long>(offset - 1, 0, bufferLength());
    SendScintilla(SCI_GOTOPOS, pos);
    SendScintilla(SCI_CHOOSECARETX);
}

void TSynEdit::SetSelEnd(int offset) {
    // The selection runs from its start to the new end while the caret stays where it
    // is: the anchor takes the far end, so a caret at the start remains at the start.
    long start = SendScintilla(SCI_GETSELECTIONSTART);
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long pos = std::clamp<long>(offset - 1, 0, bufferLength());
    if (caret == start)
        SendScintilla(SCI_SETSEL, pos, start);
    else
        SendScintilla(SCI_SETSEL, start, pos);
    SendScintilla(SCI_CHOOSECARETX);
}

std::string TSynEdit::SelText() const {
    return byteRange(SendScintilla(SCI_GETSELECTIONSTART), SendScintilla(SCI_GETSELECTIONEND));
}

void TSynEdit::SetSelText(std::string_view text) {
    replaceSelection(text);
}

void TSynEdit::replaceSelection(std::string_view text) {
    if (SendScintilla(SCI_SELECTIONISRECTANGLE) != 0 && SendScintilla(SCI_GETSELECTIONS) > 1) {
        replaceBlock(text);
        return;
    }
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0) {
        InsertAtCaret(text);
        return;
    }
    SendScintilla(SCI_TARGETFROMSELECTION);
    replaceTarget(text);
    SendScintilla(SCI_GOTOPOS, SendScintilla(SCI_GETTARGETEND));
    SendScintilla(SCI_CHOOSECARETX);
    followEdits();
}

void TSynEdit::replaceBlock(std::string_view text) {
    // Every line's part of the column block goes; the text comes in at the block's
    // top-left corner, which may lie in virtual space past a short line's end.
    struct Part {
        long from, to, fromVirtual;
    };
    std::vector<Part> parts;
    auto count = static_cast<unsigned long>(SendScintilla(SCI_GETSELECTIONS));
    for (unsigned long i = 0; i < count; ++i) {
        long caret = SendScintilla(SCI_GETSELECTIONNCARET, i);
        long anchor = SendScintilla(SCI_GETSELECTIONNANCHOR, i);
        long caretVirtual = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, i);
        long anchorVirtual = SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, i);
        bool caretFirst = caret < anchor || (caret == anchor && caretVirtual < anchorVirtual);
        parts.push_back({std::min(caret, anchor), std::max(caret, anchor),
                         caretFirst ? caretVirtual : anchorVirtual});
    }
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.from < b.from; });
    UndoGroup group(*this);
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        if (part->to > part->from)
            SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(part->from),
                          part->to - part->from);
    const Part& corner = parts.front();
    SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(corner.from));
    SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, corner.fromVirtual);
    SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, corner.fromVirtual);
    InsertAtCaret(text);
}

TextPoint TSynEdit::caretPoint() const {
    TextPoint at = pointOf(SendScintilla(SCI_GETCURRENTPOS));
    at.x += static_cast<int>(SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL));
    return at;
}

TextPoint TSynEdit::BlockBegin() const {
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0)
        return caretPoint();
    return pointOf(SendScintilla(SCI_GETSELECTIONSTART));
}

TextPoint TSynEdit::BlockEnd() const {
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0)
        return caretPoint();
    return pointOf(SendScintilla(SCI_GETSELECTIONEND));
}

int TSynEdit::CaretX() const {
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
    return static_cast<int>(caretColumn_.columnOf(caret, document_.log()) + virtualSpace + 1);
}

void TSynEdit::SetCaretX(int column) {
    column = std::max(column, 1);
    long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    long pos = SendScintilla(SCI_FINDCOLUMN, static_cast<unsigned long>(line), column - 1);
    SendScintilla(SCI_GOTOPOS, pos);
    long reached = SendScintilla(SCI_GETCOLUMN, static_cast<unsigned long>(pos));
    if (reached < column - 1 && (SendScintilla(SCI_GETVIRTUALSPACEOPTIONS) & SCVS_USERACCESSIBLE)) {
        SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, 0UL, column - 1 - reached);
        SendScintilla(SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0UL, column - 1 - reached);
    }
    SendScintilla(SCI_CHOOSECARETX);
}

int TSynEdit::CaretY() const {
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS))) +
           1;
}

void TSynEdit::SetCaretY(int line) {
    int column = CaretX();
    long lineCount = SendScintilla(SCI_GETLINECOUNT);
    long target = std::clamp<long>(line, 1, lineCount) - 1;
    SendScintilla(SCI_GOTOLINE, target);
    SetCaretX(column);
}

void TSynEdit::InsertAtCaret(std::string_view text) {
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    // A caret past the line's end first gets blanks up to it, as typing there does; the
    // blanks and the text are one insertion.
    long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL);
    std::string filled;
    if (virtualSpace > 0) {
        filled.assign(static_cast<std::size_t>(virtualSpace), ' ');
        filled += text;
        text = filled;
    }
    SendScintilla(SCI_SETEMPTYSELECTION, caret);
    SendScintilla(SCI_SETTARGETRANGE, caret, caret);
    replaceTarget(text);
    SendScintilla(SCI_GOTOPOS, caret + static_cast<long>(text.size()));
    SendScintilla(SCI_CHOOSECARETX);
    followEdits();
}

void TSynEdit::ReplaceRange(TextPoint from, TextPoint to, std::string_view text) {
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long anchor = SendScintilla(SCI_GETANCHOR);
    replaceRangeKeeping(from, to, text, anchor, caret);
    SendScintilla(SCI_SETSEL, anchor, caret);
    followEdits();
}

void TSynEdit::ReplaceRanges(const std::vector<Replacement>& replacements) {
    long caret = SendScintilla(SCI_GETCURRENTPOS);
    long anchor = SendScintilla(SCI_GETANCHOR);
    {
        UndoGroup group(*this);
        for (const Replacement& r : replacements)
            replaceRangeKeeping(r.from, r.to, r.text, anchor, caret);
    }
    SendScintilla(SCI_SETSEL, anchor, caret);
    followEdits();
}

void TSynEdit::replaceRangeKeeping(TextPoint from, TextPoint to, std::string_view text,
                                   long& anchor, long& caret) {
    from.x = std::max(from.x, 1);
    to.x = std::max(to.x, 1);
    long start = positionOf(from);
    long end = std::max(positionOf(to), start);
    SendScintilla(SCI_SETTARGETRANGE, start, end);
    replaceTarget(text);
    // The caret keeps its place in the text before the replaced range; after it, it
    // moves with the text, as any edit elsewhere in the document would move it.
    auto shift = [&](long pos) {
        if (pos <= start)
            return pos;
        if (pos >= end)
            return pos - (end - start) + static_cast<long>(text.size());
        return start;
    };
    anchor = shift(anchor);
    caret = shift(caret);
}

QByteArray TSynEdit::selectedBytes(const char* command) const {
    // Several selections (a column block) are copied one per line.
    const unsigned long count = std::max(1L, SendScintilla(SCI_GETSELECTIONS));
    std::vector<std::pair<long, long>> ranges;
    qsizetype size = static_cast<qsizetype>(count) - 1;
    for (unsigned long i = 0; i < count; ++i) {
        ranges.emplace_back(SendScintilla(SCI_GETSELECTIONNSTART, i),
                            SendScintilla(SCI_GETSELECTIONNEND, i));
        size += ranges.back().second - ranges.back().first;
    }
    // The copy is the program's own memory, taken before the control or the clipboard is
    // touched: running short of it leaves everything as it was.
    QByteArray text;
    try {
        text.reserve(size);
    } catch (const std::bad_alloc&) {
        throw torvane::EditorError(std::string("Not enough memory to ") + command +
                                   " the selection");
    }
    for (const auto& [from, to] : ranges) {
        if (&from != &ranges.front().first)
            text.append('\n');
        if (to > from)
            text.append(reinterpret_cast<const char*>(SendScintilla(
                            SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from)),
                        to - from);
    }
    return text;
}

void TSynEdit::CopyToClipboard() {
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0)
        return;
    QApplication::clipboard()->setMimeData(new SelectionData(selectedBytes("copy")));
}

void TSynEdit::CutToClipboard() {
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0)
        return;
    QApplication::clipboard()->setMimeData(new SelectionData(selectedBytes("cut")));
    SendScintilla(SCI_CLEAR);
    followEdits();
}

void TSynEdit::PasteFromClipboard() {
    paste(QApplication::clipboard()->mimeData());
}

void TSynEdit::paste(const QMimeData* data) {
    if (!canInsertFromMimeData(data))
        return;
    bool rectangular = false;
    QByteArray bytes = fromMimeData(data, rectangular);
    // The buffer holds LF line ends only.
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    {
        UndoGroup group(*this);
        replaceSelection(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    followEdits();
}

void TSynEdit::Undo() {
    SendScintilla(SCI_UNDO);
    followEdits();
}

void TSynEdit::Redo() {
    SendScintilla(SCI_REDO);
    followEdits();
}

void TSynEdit::SetColor(int color) {
    color_ = color;
    const long shown = editorcolours::shownBackground(*this);
    // The caret is drawn in the background's inverse, so it shows on any background.
    SendScintilla(SCI_SETCARETFORE, static_cast<unsigned long>(shown ^ 0xFFFFFF));
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, shown);
    for (int style = 0; style <= STYLE_DEFAULT - 1; ++style)
        SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(style), shown);
    if (bridge_)
        bridge_->applyAttributes();
    viewport()->update();
}

void TSynEdit::SetHighlighter(TSynCustomHighlighter* highlighter) {
    bridge_.reset();
    highlighter_ = highlighter;
    if (highlighter_)
        bridge_ = std::make_unique<HighlighterBridge>(*this, document_.log(), *highlighter_);
    setWordChars(highlighter_ ? highlighter_->IdentifierChars() : defaultWordChars());
}

std::bitset<256> TSynEdit::defaultWordChars() {
    std::bitset<256> chars;
    for (int b = 0; b < 256; ++b)
        chars[static_cast<std::size_t>(b)] = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                                             (b >= 'a' && b <= 'z') || b == '_' || b >= 128;
    return chars;
}

void TSynEdit::setWordChars(const std::bitset<256>& chars) {
    wordChars_ = chars;
    // Scintilla's own word handling (double click) learns the ASCII part; it classifies
    // other bytes of UTF-8 text by itself.
    std::string ascii;
    for (int b = 1; b < 128; ++b)
        if (chars[static_cast<std::size_t>(b)])
            ascii.push_back(static_cast<char>(b));
    SendScintilla(SCI_SETWORDCHARS, 0UL, ascii.c_str());
}

void TSynEdit::SetGutterVisible(bool visible) {
    gutterVisible_ = visible;
    applyGutterWidths();
    gutter::applyMarkAlpha(*this, visible);
}

void TSynEdit::applyGutterWidths() {
    gutter::applyWidths(*this, gutterVisible_, document_.lineCount());
}

QMimeData* TSynEdit::toMimeData(const QByteArray& text, bool rectangular) const {
    // The control asks for the data of its selection: on every change of a selection (to
    // claim the X11 primary selection) and when a drag starts. It has copied the selected
    // text already; the data made here leaves that copy alone and reads the bytes when a
    // program asks for them, unchanged (the control's copy has NUL bytes turned into
    // blanks, and ends at the first of them).
    auto* self = const_cast<TSynEdit*>(this);
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0)
        return new SelectionData(text, rectangular); // not a selection: take it as given
    return SelectionData::ofSelection(*self);
}

QByteArray TSynEdit::fromMimeData(const QMimeData* source, bool& rectangular) const {
    if (source->hasFormat(SelectionData::kBytesMime)) {
        rectangular = source->hasFormat(SelectionData::kRectangularMime);
        return source->data(SelectionData::kBytesMime);
    }
    return QsciScintilla::fromMimeData(source, rectangular);
}

bool TSynEdit::canInsertFromMimeData(const QMimeData* source) const {
    if (!source)
        return false;
    if (source->hasFormat(SelectionData::kBytesMime))
        return true;
    return source->hasText() && !source->text().isEmpty();
}

// ---- Lines

int SynEditLines::Count() {
    edit_.followEdits();
    return edit_.document().lineCount();
}

std::string SynEditLines::Get(int index) {
    edit_.followEdits();
    return edit_.document().line(index);
}

void SynEditLines::Set(int index, std::string_view text) {
    edit_.document().setLine(index, text);
    edit_.followEdits();
}

void SynEditLines::Clear() {
    edit_.document().clear();
    edit_.followEdits();
}

template <typename Load> void SynEditLines::replaceText(const Load& load) {
    try {
        load();
    } catch (const torvane::EControlOutOfMemory&) {
        throw; // the control may be damaged: nothing more is asked of it
    } catch (...) {
        edit_.followEdits(); // the text read so far is shown: the parts follow it
        throw;
    }
    edit_.followEdits();
}

void SynEditLines::LoadFromFile(const std::string& path) {
    replaceText([&] { edit_.document().load(path); });
}

void SynEditLines::LoadFromRecoveryCopy(const torvane::FoundRecoveryCopy& copy) {
    replaceText([&] { edit_.document().loadRecoveryCopy(copy); });
}

void SynEditLines::SaveToFile(const std::string& path, torvane::AtomicFile::Journal journal) {
    edit_.document().write(path, journal);
    edit_.followEdits();
}
