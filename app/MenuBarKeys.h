#pragma once
// The menu bar's keys where the toolkit's own handling leaves users stranded:
//
// - Escape that closes a menu of the bar gives the keys back at once to the widget that
//   had them (the editor). The toolkit leaves the bar holding them, with nothing on screen
//   to show it, until a second Escape; keys typed meanwhile opened menus or went nowhere.
// - A menu of the bar opened by keys highlights its first item, or nothing when that item
//   is disabled. The toolkit highlights the first enabled item instead, which while a file
//   loads is File > Exit: Return right after Alt+F quit.
//
// Everything else (mnemonics, arrows between and within the menus, the mouse) is the
// toolkit's.

#include <QObject>

class QMenuBar;

class MenuBarKeys : public QObject {
public:
    // Watches `bar` and the menus it holds now; lives as long as the bar.
    explicit MenuBarKeys(QMenuBar& bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenuBar& bar_;
};
