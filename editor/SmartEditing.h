#pragma once
// Editing commands that look at the text around the caret: smart Tab, auto-indenting
// line break, block indent. Each runs as one undo group, replaces a selection where it
// types, and writes indentation as blanks only (never a tab character).

#include <string>

class TSynEdit;

namespace smartedit {

constexpr int kBlockIndent = 2;

// Line `line` (0-based) as display cells: tabs expanded to the next tab stop,
// one cell per character (UTF-8 continuation bytes take none).
std::string displayCells(const std::string& line);

// Tab: the distance to the next word start of the nearest line above that reaches the
// caret column, else to the next tab stop; that many blanks, caret after them.
void tab(TSynEdit& edit);

// Shift+Tab: back to the previous tab stop, deleting the blanks passed over when there
// are only blanks between (otherwise the caret just moves).
void shiftTab(TSynEdit& edit);

// Enter: a line break, the new line indented with blanks to the leading blanks of the
// nearest non-empty line above it.
void lineBreak(TSynEdit& edit);

// Ctrl+N: a line break at the caret; the caret stays where it is.
void insertLine(TSynEdit& edit);

// Shifts the selected lines (or the caret's line) right by `columns` blanks, or left
// when negative, by at most the leading blanks a line has. A selection stays over the
// same lines, starting at the first one's start, so that the command can be repeated.
void blockIndent(TSynEdit& edit, int columns);

} // namespace smartedit
