#pragma once
// The completion component of an editor: Ctrl+Space (exactly Ctrl) in the editor takes
// the word before the caret, asks its owner for the fitting entries (OnSearchPosition,
// OnExecute) and puts in a single fitting entry at once, or opens a pop-up list under the
// caret that narrows as the user types on. The shortcut is claimed before the editor's
// own key bindings see it.
//
// Keys while the pop-up is open: Enter accepts (Shift+Enter replaces only the part of
// the word before the caret), Escape closes, Up/Down move (with Ctrl: to the first or
// last entry), Page Up/Down move by the rows shown, Home/End go to the first or last
// entry, letters, digits and "_" are typed into the text and narrow the list, Backspace
// deletes one character of the word, Delete the character after the caret, Left, Right
// and Tab do nothing, any other printable character accepts (and is dropped), a control
// character closes. A click selects a row, a double click accepts; losing the focus
// closes the pop-up without a change.

#include "editor/TSynEdit.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QKeyEvent;
class QListWidget;

class TSynCompletion : public QObject {
    Q_OBJECT
public:
    explicit TSynCompletion(QObject* owner = nullptr);
    ~TSynCompletion() override;

    // The editor served; its Ctrl+Space opens the completion. Not owned.
    void SetEditor(TSynEdit* editor);
    TSynEdit* Editor() const { return editor_; }

    // The word being completed. Setting it raises OnSearchPosition and selects the row
    // the handler names (-1 for none).
    const std::string& CurrentString() const { return currentString_; }
    void SetCurrentString(std::string word);

    // The entries offered, in order; the owner fills it from its handlers.
    std::vector<std::string>& ItemList() { return itemList_; }
    const std::vector<std::string>& ItemList() const { return itemList_; }

    // Index of the selected entry; -1 for none.
    int Position() const { return position_; }
    void SetPosition(int position);

    // The pop-up list; visible while the completion is open.
    QListWidget* popup() const;
    bool isOpen() const;

    // Ctrl+Space: completes the word before the caret, as described above.
    void Execute();
    // Puts the selected entry in place of the word around the caret (only the part
    // before it when `toCaret`), as one undo step, and closes the pop-up.
    void Accept(bool toCaret);
    // Closes the pop-up without a change; the editor gets the focus back.
    void Close();

    // Raised when the completion is opened, after OnSearchPosition.
    std::function<void()> OnExecute;
    // Raised whenever CurrentString changes; the handler fills ItemList and sets the
    // position to select (the component starts it at 0).
    std::function<void(int& position)> OnSearchPosition;

    // Settings: rows shown (and the step of Page Up/Down), width in pixels.
    static constexpr int LinesInWindow = 6;
    static constexpr int Width = 262;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Form;
    friend class Form;

    void formKey(QKeyEvent* event);
    void typeIntoEditor(QKeyEvent* event);
    void deleteLastCharacter();
    void showItems();
    void openPopup();

    QPointer<TSynEdit> editor_;
    std::unique_ptr<Form> form_;
    std::string currentString_;
    std::vector<std::string> itemList_;
    int position_ = 0;
};
