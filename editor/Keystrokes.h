#pragma once
// The editor's key bindings: which shortcut runs which editor command.
//
// A shortcut is stored as one integer: the key's virtual key code in the low byte, plus
// 8192 for Shift, 16384 for Ctrl and 32768 for Alt. Key codes: 8 Backspace, 9 Tab,
// 13 Enter, 33 Page Up, 34 Page Down, 35 End, 36 Home, 37-40 Left, Up, Right, Down,
// 45 Insert, 46 Delete, 48-57 the digits, 65-90 the letters.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

class QKeyEvent;

enum class TSynEditorCommand : std::uint8_t {
    ecUp,
    ecSelUp,
    ecScrollUp,
    ecDown,
    ecSelDown,
    ecScrollDown,
    ecLeft,
    ecSelLeft,
    ecWordLeft,
    ecSelWordLeft,
    ecRight,
    ecSelRight,
    ecWordRight,
    ecSelWordRight,
    ecPageDown,
    ecSelPageDown,
    ecPageBottom,
    ecSelPageBottom,
    ecPageUp,
    ecSelPageUp,
    ecPageTop,
    ecSelPageTop,
    ecLineStart,
    ecSelLineStart,
    ecEditorTop,
    ecSelEditorTop,
    ecLineEnd,
    ecSelLineEnd,
    ecEditorBottom,
    ecSelEditorBottom,
    ecToggleMode,
    ecCopy,
    ecPaste,
    ecDeleteChar,
    ecCut,
    ecDeleteLastChar,
    ecDeleteLastWord,
    ecUndo,
    ecRedo,
    ecLineBreak,
    ecSelectAll,
    ecBlockIndent,
    ecInsertLine,
    ecDeleteWord,
    ecBlockUnindent,
    ecDeleteLine,
    ecDeleteEOL,
    ecGotoMarker0,
    ecGotoMarker1,
    ecGotoMarker2,
    ecGotoMarker3,
    ecGotoMarker4,
    ecGotoMarker5,
    ecGotoMarker6,
    ecGotoMarker7,
    ecGotoMarker8,
    ecGotoMarker9,
    ecSetMarker0,
    ecSetMarker1,
    ecSetMarker2,
    ecSetMarker3,
    ecSetMarker4,
    ecSetMarker5,
    ecSetMarker6,
    ecSetMarker7,
    ecSetMarker8,
    ecSetMarker9,
    EcFoldLevel0,
    EcFoldLevel1,
    EcFoldLevel2,
    EcFoldLevel3,
    EcFoldLevel4,
    EcFoldLevel5,
    EcFoldLevel6,
    EcFoldLevel7,
    EcFoldLevel8,
    EcFoldLevel9,
    EcFoldCurrent,
    EcUnFoldCurrent,
    EcToggleMarkupWord,
    ecNormalSelect,
    ecColumnSelect,
    ecLineSelect,
    ecTab,
    ecShiftTab,
    ecMatchBracket,
    ecColSelUp,
    ecColSelDown,
    ecColSelLeft,
    ecColSelRight,
    ecColSelPageDown,
    ecColSelPageBottom,
    ecColSelPageUp,
    ecColSelPageTop,
    ecColSelLineStart,
    ecColSelLineEnd,
    ecColSelEditorTop,
    ecColSelEditorBottom,
    Count // number of commands, not a command
};

constexpr int kShiftValue = 8192;
constexpr int kCtrlValue = 16384;
constexpr int kAltValue = 32768;

struct TSynEditKeyStroke {
    TSynEditorCommand command;
    int shortCut;
};

// The bindings in their stored order.
std::span<const TSynEditKeyStroke> Keystrokes();

// The binding of a shortcut value, or nullptr when the shortcut is not bound.
const TSynEditKeyStroke* findKeystroke(int shortCut);

// The shortcut value a key press stands for; 0 for a key without a key code (a bare
// modifier, a key the table's code set does not name) or with the Meta key held.
int shortCutOf(const QKeyEvent& event);

// The command's name as written in the bindings ("ecUp", "EcToggleMarkupWord", ...).
std::string_view commandName(TSynEditorCommand command);
