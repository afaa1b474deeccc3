#pragma once
// The document editor: an adapter over QsciScintilla that offers the editing operations
// the rest of the program uses, with byte semantics throughout. The buffer is UTF-8 with
// LF line ends and holds the document's lines joined by LF; text never passes through
// QString on its way between file, buffer and file.
//
// Positions: a TextPoint is (column, line), both from 1, columns in bytes of the line.
// SelStart/SelEnd are 1-based offsets into Text(), one byte per line break. Whatever
// places the caret here (and every editor command that moves it, but Up, Down and the
// page moves) sets the column that Up and Down then keep.
//
// The editor owns the document (Document: the text's mapping, the edit log, the file it
// belongs to) and the parts that follow the text (change bar, line widths, gutter). The
// control announces each edit before making it; the editor records it in the log and
// brings every follower up to date once it is made: at the next edit, at the end of each
// editing method here, right after the current event for edits the control made on its
// own, and before the editor's readers of followed state answer. The parts never call
// back.

#include "editor/CaretColumn.h"
#include "editor/ChangeBar.h"
#include "editor/Document.h"
#include "editor/EditorControl.h"
#include "editor/Keystrokes.h"
#include "editor/LineWidths.h"
#include "files/OutOfMemory.h"

#include <Qsci/qsciscintilla.h>

#include <QCursor>
#include <QRect>

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QKeySequence;
class QMenu;
class HighlighterBridge;
class TSynCustomHighlighter;

struct TextPoint {
    int x = 1; // column, bytes from 1
    int y = 1; // line, from 1
    friend bool operator==(const TextPoint&, const TextPoint&) = default;
};

// How Sel... moves extend the selection.
enum class SelectionKind { Normal, Column, Line };

class TSynEdit;

// The document as a list of lines, as the editor's `Lines` property offers it: each
// operation is the document's (Document.h says what each does), after which the editor's
// parts are brought up to date.
//
// The editor buffer holds the lines joined by LF. An empty buffer is either no line at
// all (after clearing, or loading an empty file) or one empty line (loading a file that
// is a single line end, or after editing); the document keeps that difference so that
// saving gives back exactly the bytes that were loaded, line ends aside.
class SynEditLines {
public:
    explicit SynEditLines(TSynEdit& edit) : edit_(edit) {}

    // Count and Get answer for every edit made so far (the editor's parts follow first).
    int Count();
    // Line `index` (0-based) without its line end; empty out of range.
    std::string Get(int index);
    std::string operator[](int index) { return Get(index); }
    void Set(int index, std::string_view text);
    void Clear();
    void LoadFromFile(const std::string& path);
    void LoadFromRecoveryCopy(const torvane::FoundRecoveryCopy& copy);
    void SaveToFile(const std::string& path,
                    torvane::AtomicFile::Journal journal = torvane::AtomicFile::Journal::Required);

private:
    // Runs `load`, which replaces the text, and brings the editor's parts up to date.
    template <typename Load> void replaceText(const Load& load);

    TSynEdit& edit_;
};

class TSynEdit : public QsciScintilla, public EditorControl, private LogFollower {
    Q_OBJECT
public:
    explicit TSynEdit(QWidget* parent = nullptr);
    ~TSynEdit() override;

    // Every message to the control from the program goes through here (EditorControl).
    using EditorControl::SendScintilla;

    // Tab stops every this many columns.
    static constexpr int kTabWidth = 8;

    SynEditLines& Lines() { return lines_; }

    // The document: the text's mapping, the edit log, its file and saved state.
    Document& document() { return document_; }
    const Document& document() const { return document_; }

    // All lines, each followed by LF. Blanks typed at the end of the caret's line are
    // not part of it until the caret stays elsewhere (see TrailingBlanks).
    //
    // This and the other readers of what the parts follow (changeBar, trailingBlanks,
    // longestLineWidth, Lines) bring the parts up to date first, so they answer for every
    // edit made, also straight in the control; they are not const for that reason.
    std::string Text() {
        followEdits();
        return document_.text();
    }

    int SelStart() const;
    void SetSelStart(int offset); // moves the caret there, no selection
    int SelEnd() const;
    void SetSelEnd(int offset); // selection from SelStart to there
    std::string SelText() const;
    void SetSelText(std::string_view text); // replaces the selection or inserts at the caret

    TextPoint BlockBegin() const; // first selected position, or the caret
    TextPoint BlockEnd() const;   // last selected position, or the caret

    int CaretX() const; // display column from 1, tabs expanded
    void SetCaretX(int column);
    int CaretY() const; // line from 1
    void SetCaretY(int line);

    void InsertAtCaret(std::string_view text);
    // Replaces the text between two points; columns below 1 count as 1, lines are
    // clamped to the document. The caret stays where it is.
    void ReplaceRange(TextPoint from, TextPoint to, std::string_view text);
    // Several ReplaceRange calls, made in the order given, as one undo step. The caret and
    // the selection end where those calls would leave them, but are set once, at the end:
    // each setting of a selection makes the control copy all of it (the X11 primary
    // selection), so setting it per range would cost the selection's size per range.
    struct Replacement {
        TextPoint from, to;
        std::string_view text;
    };
    void ReplaceRanges(const std::vector<Replacement>& replacements);

    // Copy and Cut make the program's own copy of the selected bytes first; when there is
    // not enough memory for it, they raise an EditorError that says so and leave the
    // document and the clipboard as they were.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void Undo();
    void Redo();

    // Text area background as 0x00BBGGRR.
    int Color() const override { return color_; }
    void SetColor(int color) override;

    // Default text colour (0x00BBGGRR), used where an attribute has no colour of its own.
    int FontColor() const override { return fontColor_; }

    // The highlighter that colours the text; nullptr for none. Not owned.
    void SetHighlighter(TSynCustomHighlighter* highlighter);
    TSynCustomHighlighter* Highlighter() const { return highlighter_; }
    bool highlighted() const override { return highlighter_ != nullptr; }
    HighlighterBridge* highlighterBridge() const { return bridge_.get(); }

    // Bytes that make up words for word moves, word deletion and the word markup: the
    // highlighter's identifier characters; without one, ASCII letters, digits, "_" and
    // bytes from 128.
    const std::bitset<256>& WordChars() const { return wordChars_; }

    // Runs an editor command as its key binding would, through the command runner.
    void ExecuteCommand(EditorCommand command);
    // What runs each editor command (the commands' table, EditorCommands.h); configuring
    // the editor installs it. Without one, command keys do nothing.
    using CommandRunner = void (*)(TSynEdit& edit, EditorCommand command);
    void SetCommandRunner(CommandRunner runner) { commandRunner_ = runner; }

    // Insert mode (vertical line caret) or overwrite mode (block caret).
    bool InsertMode() const { return insertMode_; }
    void SetInsertMode(bool insert);

    SelectionKind SelectionMode() const { return selectionMode_; }
    void SetSelectionMode(SelectionKind mode);

    // Bookmarks 0-9: a place in the text, drawn as a numbered mark in the gutter. The
    // mark moves with its line; the column is kept as set.
    void SetBookMark(int number, TextPoint at);
    bool GetBookMark(int number, TextPoint& at) const;
    void ClearBookMark(int number);

    // Caret to (column, line); the column is a display column and may lie past the line's end.
    void SetCaretXY(TextPoint at);

    // The word whose occurrences are marked (EcToggleMarkupWord); empty for none.
    const std::string& MarkupWord() const { return markupWord_; }
    void SetMarkupWord(std::string word) { markupWord_ = std::move(word); }

    const ChangeBar& changeBar() {
        followEdits();
        return changeBar_;
    }
    const TrailingBlanks& trailingBlanks() {
        followEdits();
        return document_.heldBlanks();
    }

    // Display width of the longest line (columns); the caret may go one column past it.
    int longestLineWidth();

    // Shows or hides the whole left gutter.
    bool GutterVisible() const { return gutterVisible_; }
    void SetGutterVisible(bool visible);

    // The menu a right click opens; the caret does not move.
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // Byte offset (0-based) of a point; columns past the line's end are capped there.
    long positionOf(TextPoint point) const;
    TextPoint pointOf(long position) const;

    // Brings what follows the text (held blanks, change bar, line widths, gutter,
    // bookmarks) up to date with the document's edit log. The editor calls it itself once
    // each edit is done; callers that edit through the control directly call it after.
    void followEdits();

    // ---- Operations for the editing tools and the window
    // What editing/ and app/ need of the control, by name: they send it no message of
    // their own. Positions are 0-based byte offsets into the buffer, held blanks included.

    // Buffer position of the caret; virtual space past its line's end not counted.
    long caretPosition() const;

    // The caret's line as the buffer holds it (held blanks included) and the caret in it.
    struct CaretLine {
        long start = 0;        // buffer position of the line's start
        std::string text;      // the line's bytes, without its line break
        std::size_t caret = 0; // the caret's byte offset into `text`
        bool pastEnd = false;  // the caret stands in virtual space past the line's end
    };
    CaretLine caretLine() const;

    // In the viewport's coordinates: the caret's position (virtual space not counted) as a
    // one pixel wide rectangle from its line's top, as high as the line.
    QRect caretRect() const;
    // The selection: from its start to its end when on one line, the viewport's whole
    // width when it spans lines; not cut to what is visible.
    QRect selectionRect() const;

    // Scrolls [from, to) into view: the whole of it where it fits, else its start.
    void showRange(long from, long to);

    // Replaces the bytes [from, to) with `text`; the caret and the selection move as any
    // edit there moves them.
    void replaceBytes(long from, long to, std::string_view text);
    // The same for a `text` with the line breaks of the bytes it replaces, so that the
    // lines stay: each line keeps its bookmarks and change-bar mark, and the change bar
    // marks only the lines of `changedAt` (buffer positions before the edit) as changed.
    void replaceWithinLines(long from, long to, std::string_view text,
                            const std::vector<long>& changedAt);

    // Whether a key is the shortcut of one of the window's menu actions, handed over by
    // whoever puts the editor into a window. A digit key that types a symbol with Shift on
    // the user's layout is left to the window when the menu binds that symbol (see
    // boundStroke). Without one, no key is the menu's.
    using MenuShortcutTest = std::function<bool(const QKeySequence& keys)>;
    void SetMenuShortcutTest(MenuShortcutTest test);

signals:
    // An undo or redo step is being recorded (typing, cut, paste, undo, ...): raised as
    // the editor announces the edit, just before the text changes. Never raised by
    // clearing, loading or saving.
    void OnChange();
    // A click in the text; the caret is already placed.
    void OnClick();
    // A key was released while the editor had the focus.
    void OnKeyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void onModified(int position, int type, const char* text, int length, int linesAdded, int line,
                    int foldNow, int foldPrev, int token, int annotationLinesAdded);
    // The editor's own following of the log: bookmarks, markup and gutter width.
    void followOwn();
    // Runs followEdits() right after the current event.
    void queueFollowUp();
    // Replaces the target range with `text`.
    void replaceTarget(std::string_view text);
    // ReplaceRange without setting the selection: `anchor` and `caret` are moved as the
    // edit moves them.
    void replaceRangeKeeping(TextPoint from, TextPoint to, std::string_view text, long& anchor,
                             long& caret);
    // The selected bytes, several selections (a column block) one per line; `command`
    // names what they are for in the error raised when there is no memory for them.
    QByteArray selectedBytes(const char* command) const;
    // Typing, pasting or setting SelText: the selection (a whole column block) is
    // replaced, or the text goes in at the caret.
    void replaceSelection(std::string_view text);
    void replaceBlock(std::string_view text);
    // Pastes `data` over the selection or at the caret, line ends made LF.
    void paste(const QMimeData* data);
    // The caret as a point; the column counts virtual space past the line's end.
    TextPoint caretPoint() const;
    // Overwrite mode: the characters a typed `text` goes over are selected, so that
    // typing replaces them. Nothing at a line's end.
    void selectOverwritten(const QString& text);
    void applyGutterWidths();
    // After a command or a click: drops held blanks left behind, keeps the caret within
    // one column past the longest line, shows the caret's bracket pair.
    void afterCaretMove();
    void clampCaret();
    void hideMousePointer();
    // The binding a key press runs; none when the window's menu binds the character a
    // digit key gives on the user's layout.
    const KeyStroke* boundStroke(const QKeyEvent& e) const;
    // A key press that types its text: no Ctrl or Alt alone, a printable character.
    static bool typesText(const QKeyEvent& e);
    void typeText(QKeyEvent& e);
    // Types `text` over the one selection or at the caret as the control's own typing
    // does: blanks fill virtual space, a selection goes in the same undo step, keys typed
    // one after another make one undo step. The caret's line is styled before the caret
    // is brought into view.
    void typeAtCaret(std::string_view text);
    static std::bitset<256> defaultWordChars();
    void setWordChars(const std::bitset<256>& chars);

    Document document_{*this};
    SynEditLines lines_{*this};
    int color_ = 0xFFFFFF;
    int fontColor_ = 0x000000;
    TSynCustomHighlighter* highlighter_ = nullptr;
    std::bitset<256> wordChars_;
    std::unique_ptr<HighlighterBridge> bridge_;
    bool gutterVisible_ = true;
    bool clickStarted_ = false;
    QMenu* popupMenu_ = nullptr;
    ChangeBar changeBar_{*this};
    CommandRunner commandRunner_ = nullptr;
    bool insertMode_ = true;
    SelectionKind selectionMode_ = SelectionKind::Normal;
    std::array<int, 10> bookmarkColumns_{};
    std::string markupWord_;
    LineWidths lineWidths_{*this};
    mutable CaretColumn caretColumn_{*this}; // counts on from the last ask (CaretX)
    bool followUpQueued_ = false;
    bool pointerHidden_ = false;
    QCursor pointerBeforeHiding_;
    MenuShortcutTest menuShortcutTest_;
};
