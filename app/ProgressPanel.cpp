/*
 * Drives the status bar panel between begin() and end(), which also switch the window's Escape
 * shortcut on and off. The button and Escape share one handler that sets a flag and emits
 * cancelled(); pace() turns the flag into an exception, while sliced work has to act on the
 * signal. Neither path ends the panel, so the caller must call end() after a cancel too.
 */
#include "app/ProgressPanel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Work that ends sooner shows no panel.
constexpr qint64 kShowAfterMilliseconds = 500;
// How long paced work goes on before the event loop has a turn.
constexpr qint64 kTurnMilliseconds = 20;

QString megabytes(std::uint64_t bytes) {
    // Rounds down, so 1,999,999 bytes give "1". Commas go in from the right, which keeps the
    // positions still to come valid: "1234567" becomes "1234,567", then "1,234,567".
    QString digits = QString::number(bytes / 1'000'000);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace

ProgressPanel::ProgressPanel(QStatusBar* bar, QWidget* window)
    : QWidget(bar), showAfter_(kShowAfterMilliseconds) {
    setObjectName(QStringLiteral("progressPanel"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("progressText"));
    text_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(120);
    cancel_ = new QToolButton(this);
    cancel_->setObjectName(QStringLiteral("progressCancel"));
    cancel_->setText(QStringLiteral("Cancel"));
    cancel_->setAutoRaise(true);
    cancel_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancel_);
    auto cancel = [this] {
        // Nothing is cancelled once the work has ended.
        if (!running_)
            return;
        cancelRequested_ = true;
        emit cancelled();
    };
    connect(cancel_, &QToolButton::clicked, this, cancel);
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, cancel);
    bar->addPermanentWidget(this);
    hide();
}

void ProgressPanel::begin(const QString& action) {
    action_ = action;
    running_ = true;
    cancelRequested_ = false;
    since_.start();
    sinceTurn_.start();
    escape_->setEnabled(true);
}

void ProgressPanel::show(std::uint64_t done, std::uint64_t total) {
    if (!running_ || since_.elapsed() < showAfter_)
        return;
    text_->setText(action_ + QStringLiteral(": ") + amount(done, total));
    // In thousandths, the bar's range: 412 of 1,000 MB gives 412. Capping done at total keeps it
    // within 1000, and a total of 0 would otherwise divide by zero.
    bar_->setValue(total > 0 ? static_cast<int>(std::min<std::uint64_t>(done, total) * 1000 / total)
                             : 0);
    if (isHidden())
        QWidget::show();
}

void ProgressPanel::pace(std::uint64_t done, std::uint64_t total) {
    if (sinceTurn_.elapsed() >= kTurnMilliseconds) {
        show(done, total);
        QCoreApplication::processEvents();
        // Restarted after the events, so the time they took does not count towards the next turn.
        sinceTurn_.start();
    }
    // Checked on every call, turn or not; the flag stays set until the next begin(), so later
    // calls raise again.
    if (cancelRequested_)
        throw WorkCancelled();
}

void ProgressPanel::end() {
    running_ = false;
    escape_->setEnabled(false);
    hide();
}

QString ProgressPanel::amount(std::uint64_t done, std::uint64_t total) {
    return megabytes(done) + QStringLiteral(" of ") + megabytes(total) + QStringLiteral(" MB");
}
