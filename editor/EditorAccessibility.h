#pragma once
// What assistive technology (a screen reader) sees of the editor.
//
// The editor control's own accessible object tells a screen reader the text, the caret
// and every edit, in characters: it counts the characters from the start of the text to
// the caret on every screen update, which in a big document costs more than the rest of a
// key press. So that object exists only while assistive technology is active. Otherwise
// the editor answers with a plain accessible widget of the editable-text role, which no
// update touches. When assistive technology starts or stops, the editors' accessible
// objects are dropped and made again for the new state.

namespace editoraccessibility {

// Installs the accessibility factory for the editor and the observer that follows
// activation. Safe to call more than once; call after the first editor exists (its
// control installs its own factory then, and Qt asks the one installed last first).
void install();

} // namespace editoraccessibility
