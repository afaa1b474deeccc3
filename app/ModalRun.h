#pragma once
// Runs a modal dialog or message box and gives the keyboard back afterwards: the window
// below is active again with its focus where it was (the editor, in the main window),
// whatever the window manager does on its own. Pop-ups the dialog opened (the file
// name's completion list) close with it.

class QDialog;

namespace torvane {

// QDialog::exec(), then the keyboard back to the dialog's parent window.
int execModal(QDialog& dialog);

} // namespace torvane
