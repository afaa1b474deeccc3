#pragma once
// Routes hints to status panel 0. Menu items and tool buttons announce their hint when
// highlighted or pointed at (and the empty hint when left); the panel takes the hint each
// time it changes and is left alone while it stays the same. With the tool bar's hint
// display off, its buttons show no tooltip and announce only the empty hint.

#include <QObject>
#include <QString>

class QLabel;
class QToolBar;
class QWidget;

class StatusHints : public QObject {
    Q_OBJECT
public:
    // Takes the hints that reach `window` and those of the buttons on `toolBar`.
    StatusHints(QWidget* window, QToolBar* toolBar, QLabel* panel);

    void setToolBarHints(bool on) { toolBarHints_ = on; }
    bool toolBarHints() const { return toolBarHints_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hint(const QString& text);

    QToolBar* toolBar_;
    QLabel* panel_;
    QString current_;
    bool toolBarHints_ = true;
};
