#pragma once
// One undo step for everything done while a group lives: the constructor opens the step,
// the destructor closes it, also when an exception leaves the scope, so that a failed
// edit never leaves the control gathering every later edit into the same step. Groups may
// nest; the outermost one makes the step.

#include "editor/EditorControl.h"
#include "files/OutOfMemory.h"

#include <Qsci/qsciscintillabase.h>

class UndoGroup {
public:
    explicit UndoGroup(EditorControl& control) : control_(control) {
        control_.SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    }
    ~UndoGroup() {
        if (torvane::controlFailed())
            return; // nothing may reach a failed control
        try {
            control_.SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
        } catch (const torvane::EControlOutOfMemory& failure) {
            // It cannot leave a destructor; it ends the program here, as it would
            // wherever it was caught.
            torvane::endAfterControlOutOfMemory(failure);
        }
    }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    EditorControl& control_;
};
