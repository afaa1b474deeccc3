#include "app/MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction* firstItem(const QMenu& menu) {
    for (QAction* action : menu.actions())
        if (action->isVisible() && !action->isSeparator())
            return action;
    return nullptr;
}

} // namespace

MenuBarKeys::MenuBarKeys(QMenuBar& bar) : QObject(&bar), bar_(bar) {
    bar.installEventFilter(this);
    for (QAction* action : bar.actions())
        if (action->menu())
            action->menu()->installEventFilter(this);
}

bool MenuBarKeys::eventFilter(QObject* watched, QEvent* event) {
    // The bar opens a menu on a mnemonic (a shortcut event) or, holding the keys, on a
    // key; a menu moves to its neighbour on the arrows and closes on Escape.
    const bool onBar = watched == &bar_;
    if (event->type() != QEvent::KeyPress && !(onBar && event->type() == QEvent::Shortcut))
        return false;
    const bool escape = !onBar && event->type() == QEvent::KeyPress &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    QWidget* const openBefore = QApplication::activePopupWidget();
    // The toolkit handles the key first; what it leaves is put right afterwards, before any
    // other event comes.
    watched->event(event);
    QWidget* const open = QApplication::activePopupWidget();
    if (escape && !open && bar_.hasFocus()) {
        // The second Escape the toolkit waits for: the bar lets go of the keys and hands
        // them back to where they were before it took them.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&bar_, &again);
    }
    if (auto* menu = qobject_cast<QMenu*>(open); menu && open != openBefore)
        if (menu->activeAction() && menu->activeAction() != firstItem(*menu))
            menu->setActiveAction(nullptr);
    return true; // handled above; a key the widget left unaccepted still goes to its parent
}
