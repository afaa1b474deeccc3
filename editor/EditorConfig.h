#pragma once
// The look the main window gives its editor: font, colours (EditorColours), caret, right
// margin, scroll bars and the gutter; and the editor commands its keys run
// (EditorCommands). Key bindings are the editor's own (TSynEdit, Keystrokes).

class TSynEdit;

namespace editorconfig {

constexpr const char* kFontName = "Courier New";
constexpr int kFontPixelHeight = 13;
constexpr int kRightEdge = 80;

} // namespace editorconfig

// Applies the window's editor settings. Call once, after the highlighter is attached.
void configureEditor(TSynEdit& edit);
