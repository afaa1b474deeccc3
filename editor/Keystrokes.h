#pragma once
// The editor's key bindings: which shortcut runs which editor command.
//
// A shortcut is stored as one integer: the key's virtual key code in the low byte, plus
// 8192 for Shift, 16384 for Ctrl and 32768 for Alt. The commands and their bindings are
// one table, EditorCommandTable.def.

#include <cstdint>
#include <span>
#include <string_view>

class QKeyEvent;

enum class EditorCommand : std::uint8_t {
#define COMMAND(name, ...) name,
#include "editor/EditorCommandTable.def"
#undef COMMAND
    Count // number of commands, not a command
};

constexpr int kShiftValue = 8192;
constexpr int kCtrlValue = 16384;
constexpr int kAltValue = 32768;

// Virtual key codes of the keys that are not letters ('A'-'Z') or digits ('0'-'9').
enum VirtualKey : int {
    VkBack = 8,
    VkTab = 9,
    VkReturn = 13,
    VkSpace = 32,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkInsert = 45,
    VkDelete = 46,
};

struct KeyStroke {
    EditorCommand command;
    int shortCut;
};

// The bindings in their stored order.
std::span<const KeyStroke> Keystrokes();

// The binding of a shortcut value, or nullptr when the shortcut is not bound.
const KeyStroke* findKeystroke(int shortCut);

// The shortcut value a key press stands for; 0 for a key without a key code (a bare
// modifier, a key the table's code set does not name) or with the Meta key held.
// A digit is taken from the key itself (its X11 key code in the digit row) whatever
// symbol the keyboard layout puts on it, so Ctrl+Shift+1 is bookmark 1 on any layout.
int shortCutOf(const QKeyEvent& event);

// The command's name as written in the bindings ("ecUp", "EcToggleMarkupWord", ...).
std::string_view commandName(EditorCommand command);
