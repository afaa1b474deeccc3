/*
 * Collects the window's actions once and returns a closure that searches them for a key.
 */
#include "app/MenuShortcuts.h"

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include <vector>

std::function<bool(const QKeySequence& keys)> menuShortcutTest(const QWidget& window) {
    // QPointer turns null when its action is deleted, so the test can outlive single actions.
    std::vector<QPointer<QAction>> actions;
    for (QAction* action : window.findChildren<QAction*>())
        actions.emplace_back(action);
    return [actions = std::move(actions)](const QKeySequence& keys) {
        for (const QPointer<QAction>& action : actions)
            if (action && action->isEnabled() && action->shortcuts().contains(keys))
                return true;
        return false;
    };
}
