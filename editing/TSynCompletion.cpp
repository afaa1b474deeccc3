#include "editing/TSynCompletion.h"

#include "editing/WordCompletion.h"
#include "editor/Keystrokes.h"
#include "editor/TSynEdit.h"
#include "editor/UndoGroup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// What a key does while the pop-up is open.
enum class Action {
    Accept,        // put in the selected entry in place of the whole word
    AcceptToCaret, // ... in place of the word's part before the caret
    Close,         // close without a change
    Move,          // select another row
    Type,          // a letter, digit or "_": into the text and the word
    DeleteLast,    // Backspace: one character off the text and the word
    DeleteNext,    // Delete: the character after the caret
    Nothing,
};

struct PopupKey {
    int key;
    Qt::KeyboardModifiers mask;  // the modifiers that decide
    Qt::KeyboardModifiers value; // ... and the state they must have
    Action action;
    completion::Move move = completion::Move::Next;
};

constexpr Qt::KeyboardModifiers kNone{};
constexpr Qt::KeyboardModifiers kShift{Qt::ShiftModifier};
constexpr Qt::KeyboardModifiers kCtrl{Qt::ControlModifier};
constexpr Qt::KeyboardModifiers kAll{Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                     Qt::MetaModifier};

// The pop-up's keys by key code; the first row that matches decides. Keys not listed
// go by the character they type.
const PopupKey kPopupKeys[] = {
    {Qt::Key_Return, kShift, kShift, Action::AcceptToCaret},
    {Qt::Key_Return, kNone, kNone, Action::Accept},
    {Qt::Key_Enter, kShift, kShift, Action::AcceptToCaret},
    {Qt::Key_Enter, kNone, kNone, Action::Accept},
    {Qt::Key_Escape, kNone, kNone, Action::Close},
    {Qt::Key_Up, kCtrl, kCtrl, Action::Move, completion::Move::First},
    {Qt::Key_Up, kNone, kNone, Action::Move, completion::Move::Previous},
    {Qt::Key_Down, kCtrl, kCtrl, Action::Move, completion::Move::Last},
    {Qt::Key_Down, kNone, kNone, Action::Move, completion::Move::Next},
    {Qt::Key_PageUp, kNone, kNone, Action::Move, completion::Move::PageBack},
    {Qt::Key_PageDown, kNone, kNone, Action::Move, completion::Move::PageForward},
    {Qt::Key_Home, kNone, kNone, Action::Move, completion::Move::First},
    {Qt::Key_End, kNone, kNone, Action::Move, completion::Move::Last},
    {Qt::Key_Backspace, kAll, kNone, Action::DeleteLast},
    {Qt::Key_Backspace, kNone, kNone, Action::Nothing},
    {Qt::Key_Delete, kNone, kNone, Action::DeleteNext},
    {Qt::Key_Left, kNone, kNone, Action::Nothing},
    {Qt::Key_Right, kNone, kNone, Action::Nothing},
    {Qt::Key_Tab, kNone, kNone, Action::Nothing},
    {Qt::Key_Backtab, kNone, kNone, Action::Nothing},
};

const PopupKey* findPopupKey(const QKeyEvent& event) {
    for (const PopupKey& row : kPopupKeys)
        if (row.key == event.key() && (event.modifiers() & row.mask) == row.value)
            return &row;
    return nullptr;
}

// Keys without a row of their own act by the character they type.
Action actionOfText(const QString& text, Qt::KeyboardModifiers mods) {
    if (text.isEmpty())
        return Action::Nothing; // a bare modifier, a function key
    // Ctrl with a letter types a control character, whatever text the platform reports.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return Action::Close;
    QChar c = text.at(0);
    if (c.isLetterOrNumber() || c == u'_')
        return Action::Type;
    if (c.unicode() < 32 || c.unicode() == 127 || c.category() == QChar::Other_Control)
        return Action::Close;
    return Action::Accept;
}

// Ctrl+Space exactly: no other modifier held.
bool isShortCut(const QKeyEvent& event) {
    Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_Space && mods == Qt::ControlModifier;
}

} // namespace

// The pop-up list. It has the keyboard focus while it is open and hands every key to
// the component.
class TSynCompletion::Form : public QListWidget {
public:
    explicit Form(TSynCompletion& owner) : owner_(owner) {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        setObjectName(QStringLiteral("SynCompletionForm"));
        setSelectionMode(QAbstractItemView::SingleSelection);
        setUniformItemSizes(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
            if (!refilling_)
                owner_.position_ = row;
        });
    }

    // Fills the rows without reporting each change of the current row.
    void fill(const std::vector<std::string>& items, int position) {
        refilling_ = true;
        clear();
        for (const std::string& item : items)
            addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
        setCurrentRow(position);
        refilling_ = false;
    }

    int rowHeight() const { return count() > 0 ? sizeHintForRow(0) : fontMetrics().height() + 2; }

protected:
    void keyPressEvent(QKeyEvent* event) override { owner_.formKey(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QListWidgetItem* item = itemAt(event->position().toPoint());
        if (!item)
            return;
        setCurrentItem(item);
        owner_.Accept((event->modifiers() & Qt::ShiftModifier) != 0);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QListWidget::focusOutEvent(event);
        // Focus moving into the pop-up's own parts is no loss.
        if (isVisible() && !isAncestorOf(QApplication::focusWidget()) &&
            QApplication::focusWidget() != this)
            owner_.Close();
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::WindowDeactivate && isVisible())
            owner_.Close();
        // While it is open, the pop-up gets every mouse press; one outside it takes the
        // focus elsewhere.
        if (event->type() == QEvent::MouseButtonPress &&
            !rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            owner_.Close();
            return true;
        }
        return QListWidget::event(event);
    }

private:
    TSynCompletion& owner_;
    bool refilling_ = false;
};

TSynCompletion::TSynCompletion(QObject* owner)
    : QObject(owner), form_(std::make_unique<Form>(*this)) {}

TSynCompletion::~TSynCompletion() {
    if (editor_)
        editor_->removeEventFilter(this);
}

void TSynCompletion::SetEditor(TSynEdit* editor) {
    if (editor_)
        editor_->removeEventFilter(this);
    editor_ = editor;
    if (editor_)
        editor_->installEventFilter(this);
}

QListWidget* TSynCompletion::popup() const {
    return form_.get();
}

bool TSynCompletion::isOpen() const {
    return form_->isVisible();
}

bool TSynCompletion::eventFilter(QObject* watched, QEvent* event) {
    if (watched != editor_ ||
        (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isShortCut(*key))
        return false;
    // The shortcut is the editor's, before its key bindings and the window's shortcuts.
    key->accept();
    if (event->type() == QEvent::KeyPress)
        Execute();
    return true;
}

void TSynCompletion::SetCurrentString(std::string word) {
    currentString_ = std::move(word);
    int position = 0;
    if (OnSearchPosition)
        OnSearchPosition(position);
    SetPosition(position);
}

void TSynCompletion::SetPosition(int position) {
    position_ = position;
    if (form_->isVisible())
        showItems();
}

void TSynCompletion::showItems() {
    form_->fill(itemList_, position_);
}

void TSynCompletion::Execute() {
    if (!editor_)
        return;
    const TSynEdit::CaretLine line = editor_->caretLine();
    SetCurrentString(completion::currentWord(line.text, line.caret, line.pastEnd));
    if (OnExecute)
        OnExecute();
    if (itemList_.size() == 1) {
        position_ = 0;
        Accept(false);
    } else if (!itemList_.empty()) {
        openPopup();
    }
}

void TSynCompletion::openPopup() {
    position_ = 0;
    showItems();
    // Top-left corner at the caret, one pixel below the caret's line.
    const QRect caret = editor_->caretRect();
    QPoint at =
        editor_->viewport()->mapToGlobal(QPoint(caret.left(), caret.top() + caret.height() + 1));
    int frame = 2 * form_->frameWidth();
    form_->setFixedSize(Width, LinesInWindow * form_->rowHeight() + frame);
    form_->move(at);
    form_->show();
    form_->setFocus(Qt::PopupFocusReason);
}

void TSynCompletion::Accept(bool toCaret) {
    if (editor_ && position_ >= 0 && position_ < static_cast<int>(itemList_.size())) {
        const std::string& entry = itemList_[static_cast<std::size_t>(position_)];
        const TSynEdit::CaretLine line = editor_->caretLine();
        completion::Range range = completion::replacedRange(line.text, line.caret, toCaret);
        long from = line.start + static_cast<long>(range.start);
        long to = line.start + static_cast<long>(range.end);
        UndoGroup group(*editor_);
        editor_->replaceBytes(from, to, entry);
        editor_->SetSelStart(static_cast<int>(from + static_cast<long>(entry.size())) + 1);
    }
    Close();
}

void TSynCompletion::Close() {
    if (form_->isVisible())
        form_->hide();
    if (editor_ && !editor_->hasFocus())
        editor_->setFocus(Qt::PopupFocusReason);
}

void TSynCompletion::formKey(QKeyEvent* event) {
    event->accept();
    const PopupKey* row = findPopupKey(*event);
    Action action = row ? row->action : actionOfText(event->text(), event->modifiers());
    int count = static_cast<int>(itemList_.size());
    switch (action) {
    case Action::Accept:
        Accept(false);
        break;
    case Action::AcceptToCaret:
        Accept(true);
        break;
    case Action::Close:
        Close();
        break;
    case Action::Move:
        SetPosition(completion::moveSelection(position_, count, row->move, LinesInWindow));
        break;
    case Action::Type:
        typeIntoEditor(event);
        break;
    case Action::DeleteLast:
        deleteLastCharacter();
        break;
    case Action::DeleteNext:
        if (editor_)
            editor_->ExecuteCommand(EditorCommand::ecDeleteChar);
        break;
    case Action::Nothing:
        break;
    }
}

void TSynCompletion::typeIntoEditor(QKeyEvent* event) {
    if (!editor_)
        return;
    // Typed as the editor types it, so the letters join the word's undo step. Only Shift
    // is passed on: with Alt held the letter is typed all the same.
    QKeyEvent copy(QEvent::KeyPress, event->key(),
                   event->modifiers() & (Qt::ShiftModifier | Qt::KeypadModifier), event->text(),
                   event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QCoreApplication::sendEvent(editor_, &copy);
    QByteArray typed = event->text().toUtf8();
    SetCurrentString(currentString_ +
                     std::string(typed.constData(), static_cast<std::size_t>(typed.size())));
}

void TSynCompletion::deleteLastCharacter() {
    if (!editor_ || currentString_.empty())
        return;
    editor_->ExecuteCommand(EditorCommand::ecDeleteLastChar);
    // One UTF-8 character: continuation bytes and the byte that leads them.
    std::string word = currentString_;
    while (word.size() > 1 && (static_cast<unsigned char>(word.back()) & 0xC0) == 0x80)
        word.pop_back();
    word.pop_back();
    SetCurrentString(std::move(word));
}
