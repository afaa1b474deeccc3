#pragma once
// The look the main window gives its editor: font, colours, caret, right margin, scroll
// bars, selection colours and the gutter. Key bindings and editing behaviour are the
// editor's own (TSynEdit, Keystrokes, EditorCommands).

class TSynEdit;

namespace editorconfig {

constexpr const char* kFontName = "Courier New";
constexpr int kFontPixelHeight = 13;
constexpr int kBackground = 3087904;     // #201E2F, as 0x00BBGGRR
constexpr int kRightEdgeColor = 3087904; // drawn in the default background: unseen on it
constexpr int kRightEdge = 80;

} // namespace editorconfig

// Applies the window's editor settings. Call once, after the highlighter is attached.
void configureEditor(TSynEdit& edit);
