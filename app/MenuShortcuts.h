#pragma once
// The window's menu shortcuts as its editor asks about them (TSynEdit::SetMenuShortcutTest):
// whether a key is the shortcut of one of the window's enabled actions.

#include <functional>

class QKeySequence;
class QWidget;

// The test over the actions `window` holds now (menus, tool bar, dialogs); build it once
// they are all made. Each action's shortcuts and whether it is enabled are read as a key
// is tested, so later changes to them count.
std::function<bool(const QKeySequence& keys)> menuShortcutTest(const QWidget& window);
