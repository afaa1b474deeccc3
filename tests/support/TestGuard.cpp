/*
 * Holds tests to their limits through one gtest listener with two mechanisms. A 50 ms timer looks
 * at the active modal window, which works only while an event loop runs. An alarm set at each
 * test's start covers the rest, since its signal handler needs no event loop. The two meet in
 * `note`, which the listener keeps up to date so that the handler only has to write it out.
 */
#include "TestGuard.h"

#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Written before the limit can run out and read by its signal handler.
char note[2048];

// Uses write and _exit because stdio and exit may not be called from a signal handler that can
// interrupt anything.
void atLimit(int) {
    const char said[] = "\n*** the test ran past its time limit: ";
    (void)!::write(STDERR_FILENO, said, sizeof said - 1);
    (void)!::write(STDERR_FILENO, note, std::strlen(note));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(1);
}

unsigned limitSeconds() {
    const char* set = std::getenv("TORVANE_WIDGET_TEST_LIMIT");
    // atol gives 0 for text that is no number, so unset, "abc", "0" and "-5" all lead to 180.
    const long seconds = set ? std::atol(set) : 0;
    return seconds > 0 ? static_cast<unsigned>(seconds) : 180;
}

QString describe(const QWidget& modal) {
    QString text = QStringLiteral("\"%1\"").arg(modal.windowTitle());
    if (const auto* box = qobject_cast<const QMessageBox*>(&modal)) {
        text += QStringLiteral(": \"%1\"").arg(box->text());
        if (!box->informativeText().isEmpty())
            text += QStringLiteral(" \"%1\"").arg(box->informativeText());
    } else {
        text += QStringLiteral(" (%1)").arg(QString::fromLatin1(modal.metaObject()->className()));
    }
    return text;
}

class Guard : public QObject, public ::testing::EmptyTestEventListener {
public:
    Guard() {
        connect(&timer_, &QTimer::timeout, this, &Guard::look);
        timer_.start(50);
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        test_ = QStringLiteral("%1.%2").arg(QString::fromUtf8(test.test_suite_name()),
                                            QString::fromUtf8(test.name()));
        setNote(QString());
        struct sigaction action {};
        action.sa_handler = atLimit;
        ::sigaction(SIGALRM, &action, nullptr);
        ::alarm(limitSeconds());
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        ::alarm(0);
        // A window still open when the next test starts gets a fresh count there.
        watched_ = nullptr;
    }

private:
    void setNote(const QString& modal) {
        QString text = QStringLiteral("%1 (limit %2 s)").arg(test_).arg(limitSeconds());
        if (!modal.isEmpty())
            text += QStringLiteral("; open: ") + modal;
        // A longer text is cut to 2047 bytes and still ends in a zero, which the handler's strlen
        // relies on.
        std::snprintf(note, sizeof note, "%s", text.toLocal8Bit().constData());
    }

    // Runs whenever an event loop does, the modal windows' own loops included.
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            watched_ = nullptr;
            setNote(QString());
            return;
        }
        if (modal != watched_) {
            watched_ = modal;
            shown_.restart();
            setNote(describe(*modal));
            return;
        }
        // A driver answers the windows its test expects and fails on the others itself.
        if (ModalDriver::live() > 0) {
            // Keeps the count at zero while a driver lives, so a window that outlasts the last
            // driver still gets the full wait.
            shown_.restart();
            return;
        }
        if (shown_.elapsed() < kUnansweredModalMs)
            return;
        ADD_FAILURE() << "a modal window nobody answers, open for " << shown_.elapsed()
                      << " ms: " << describe(*modal).toStdString();
        // If the window stays open after this, the next look treats it as new and reports it again
        // after another full wait, not every 50 ms.
        watched_ = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer timer_;
    QString test_;
    // Becomes null when the window is destroyed, so a later window at the same address is not
    // taken for it.
    QPointer<QWidget> watched_;
    QElapsedTimer shown_;
};

} // namespace

void installTestGuard() {
    // The listener list owns the guard; it lives as long as the test program.
    ::testing::UnitTest::GetInstance()->listeners().Append(new Guard);
}
