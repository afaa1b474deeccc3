/*
 * Filters the events of the window and of the tool buttons that exist at construction, and puts
 * status tips into the panel.
 */
#include "app/StatusHints.h"

#include <QEvent>
#include <QLabel>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

StatusHints::StatusHints(QWidget* window, QToolBar* toolBar, QLabel* panel)
    : QObject(window), toolBar_(toolBar), panel_(panel) {
    window->installEventFilter(this);
    for (QToolButton* button : toolBar->findChildren<QToolButton*>())
        button->installEventFilter(this);
}

void StatusHints::hint(const QString& text) {
    // Compared with the last hint, not the panel's text, which the window also sets itself.
    if (text == current_)
        return;
    current_ = text;
    panel_->setText(text);
}

bool StatusHints::eventFilter(QObject* watched, QEvent* event) {
    bool onToolBar = watched != parent();
    if (onToolBar && !toolBarHints_) {
        if (event->type() == QEvent::ToolTip)
            return true;
        if (event->type() == QEvent::StatusTip) {
            hint(QString());
            return true;
        }
        // Passed on: a button's status tip then travels up to the window, where the branch below
        // shows it.
        return false;
    }
    if (!onToolBar && event->type() == QEvent::StatusTip) {
        // Taken here so the status bar does not cover its panels with a message.
        hint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return false;
}
