#pragma once
// Long work shown in the status bar: what is being done and how far it got ("Opening
// big.php: 412 of 1,000 MB"), a progress bar and a Cancel button. The panel appears only
// once the work has taken about half a second, so that short work shows nothing; Escape
// in the window cancels as the button does.
//
// Work that runs in slices of the event loop reports with `show`; work that runs to its
// end in one call (a save) calls `pace` after each piece, which lets the event loop run
// now and then (the window repaints, menus open) and raises WorkCancelled once the user
// cancelled.

#include <QElapsedTimer>
#include <QWidget>

#include <cstdint>

class QLabel;
class QProgressBar;
class QShortcut;
class QStatusBar;
class QToolButton;

// Raised by `pace` when the user cancelled the work.
struct WorkCancelled {};

class ProgressPanel : public QWidget {
    Q_OBJECT
public:
    // Placed in `bar`, hidden; Escape is taken in `window` while work runs.
    ProgressPanel(QStatusBar* bar, QWidget* window);

    // Work begins: `action` names it ("Opening big.php").
    void begin(const QString& action);
    // How far it got, in bytes.
    void show(std::uint64_t done, std::uint64_t total);
    // `show`, and the event loop's turn about every 20 ms; raises WorkCancelled once the
    // user cancelled.
    void pace(std::uint64_t done, std::uint64_t total);
    // The work ended: the panel goes, Escape is given back.
    void end();
    bool running() const { return running_; }
    // How long work goes on before the panel shows (half a second unless tests set it).
    void setShowAfter(qint64 milliseconds) { showAfter_ = milliseconds; }

    // "412 of 1,000 MB": whole megabytes (10^6 bytes), in groups of three.
    static QString amount(std::uint64_t done, std::uint64_t total);

signals:
    // Cancel pressed, or Escape.
    void cancelled();

private:
    QLabel* text_;
    QProgressBar* bar_;
    QToolButton* cancel_;
    QShortcut* escape_;
    QElapsedTimer since_;
    QElapsedTimer sinceTurn_; // since the event loop last had its turn in `pace`
    QString action_;
    qint64 showAfter_;
    bool running_ = false;
    bool cancelRequested_ = false;
};
