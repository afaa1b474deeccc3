#pragma once
// Answers modal dialogs the way a user would, from inside their nested event loops.
// Queue one step per dialog expected; each step runs on the next modal window that
// appears (a dialog shown again after closing counts as new).

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

class QWidget;

class ModalDriver : public QObject {
public:
    using Step = std::function<void(QWidget* modal)>;

    ModalDriver();
    ~ModalDriver() override;

    ModalDriver& then(Step step);

    // Steps for message boxes and file dialogs.
    static Step press(int standardButton);       // a QMessageBox::StandardButton
    static Step escape();                        // Escape key
    static Step closeWindow();                   // the window's close button
    static Step chooseFile(const QString& path); // types the path into the name field, Enter
    // Checks the box's title and text, then presses the button.
    static Step expectBox(const QString& title, const QString& text, int standardButton);

    // Steps not yet used (a dialog that never appeared).
    std::size_t pending() const { return steps_.size(); }
    // Titles of the modal windows seen, in order.
    const QStringList& seen() const { return seen_; }

    // Drivers in existence now (TestGuard leaves modal windows to them).
    static int live() { return live_; }

private:
    void tick();

    std::deque<Step> steps_;
    QTimer timer_;
    static constexpr int kPatienceMs = 5000;
    QWidget* handled_ = nullptr;
    QElapsedTimer idle_;
    QStringList seen_;
    static inline int live_ = 0;
};
