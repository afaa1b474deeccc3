#pragma once
// The non-modal Find and Replace dialogs. They only collect what to search for: each
// button press copies the fields into FindText, ReplaceText and Options, adjusts Options
// for that button and raises OnFind or OnReplace; the window does the searching.
//
// Both stay open beside the main window until Cancel, Escape or their close button.
// Enter in a text field presses the default button ("Find", or "Find more").

#include <QDeadlineTimer>
#include <QDialog>
#include <QRect>

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Members of the dialogs' option set, by bit number.
enum class FindOption : int {
    frDown = 0,         // "Forward" chosen
    frFindNext = 1,     // set by the find buttons
    frMatchCase = 5,    // "Case sensitive"
    frReplace = 9,      // set by "Replace"
    frReplaceAll = 10,  // set by "Replace all"
    frWholeWord = 11,   // "Whole words only"
    frEntireScope = 13, // "Search entire file"
    frPromptOnReplace = 15,
    frHidePromptOnReplace = 16,
};

class FindOptions {
public:
    FindOptions() = default;
    FindOptions(std::initializer_list<FindOption> members) {
        for (FindOption m : members)
            include(m);
    }
    bool contains(FindOption m) const { return (bits_ >> static_cast<int>(m)) & 1u; }
    void include(FindOption m) { bits_ |= 1u << static_cast<int>(m); }
    void exclude(FindOption m) { bits_ &= ~(1u << static_cast<int>(m)); }
    void set(FindOption m, bool on) { on ? include(m) : exclude(m); }
    std::uint32_t bits() const { return bits_; }
    friend bool operator==(FindOptions, FindOptions) = default;

private:
    std::uint32_t bits_ = 0;
};

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    // Shows the dialog (again) with the last texts and options, in front, with the text
    // field focused; returns at once. The first time it opens centred over its window;
    // later it opens where it was last (where the user or keepClearOf put it).
    void Execute();

    // Moves the shown dialog by the least distance, on its screen, so that it does not
    // cover `area` (global coordinates), such as the match a find selected. Within a second
    // of each such move a place the window manager gives the dialog is checked again (a
    // couple of times); later moves are the user's own and stay.
    void keepClearOf(const QRect& area);

    const std::string& FindText() const { return findText_; }
    void SetFindText(std::string text) { findText_ = std::move(text); }
    FindOptions Options() const { return options_; }
    void SetOptions(FindOptions options) { options_ = options; }

    // The controls, for tests that press them as a user would.
    QLineEdit* findField() const { return findEdit_; }
    QPushButton* findButton() const { return findButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* entireScopeBox() const { return entireScope_; }
    QRadioButton* forwardButton() const { return forward_; }
    QRadioButton* backwardButton() const { return backward_; }

signals:
    // "Find" (or "Find more") was pressed.
    void OnFind();

protected:
    // The replace dialog adds a "Replace" field and its buttons.
    TFindDialog(QWidget* parent, bool replacing);

    void moveEvent(QMoveEvent* event) override;

    // Fields into FindText and Options (and, in the replace dialog, ReplaceText).
    virtual void readFields();
    virtual void showFields();
    void pressFind();

    QLineEdit* findEdit_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* entireScope_ = nullptr;
    QCheckBox* promptOnReplace_ = nullptr;
    QRadioButton* forward_ = nullptr;
    QRadioButton* backward_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLineEdit* replaceEdit_ = nullptr;
    QPushButton* replaceButton_ = nullptr;
    QPushButton* replaceAllButton_ = nullptr;

    std::string findText_;
    FindOptions options_;

private:
    // The dialog's frame on the screen as the window system tells it now.
    QRect frameOnScreen() const;
    // Moves the dialog off `clearOf_` as its frame is known now.
    void moveClear();

    // The area the dialog was last asked to keep clear of, and how many more of the places
    // the window manager reports, until when (a second after the dialog's own last move),
    // are checked against it (see moveEvent).
    QRect clearOf_;
    int checksLeft_ = 0;
    QDeadlineTimer checkUntil_;
    // Set while the dialog moves itself.
    bool placing_ = false;
};

class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    const std::string& ReplaceText() const { return replaceText_; }
    void SetReplaceText(std::string text) { replaceText_ = std::move(text); }

    QLineEdit* replaceField() const { return replaceEdit_; }
    QPushButton* replaceButton() const { return replaceButton_; }
    QPushButton* replaceAllButton() const { return replaceAllButton_; }
    QCheckBox* promptOnReplaceBox() const { return promptOnReplace_; }

signals:
    // "Replace" or "Replace all" was pressed (frReplace or frReplaceAll tells which).
    void OnReplace();

protected:
    void readFields() override;
    void showFields() override;

private:
    void pressReplace(FindOption which);

    std::string replaceText_;
};
