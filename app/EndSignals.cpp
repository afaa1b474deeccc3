#include "EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};

// Async-signal-safe: one write.
void notePipe(int sig) {
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void installEndSignals(QObject* parent, std::function<void()> beforeEnd) {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep ending the program at once
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [beforeEnd] {
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) != 1)
            return;
        const int sig = static_cast<unsigned char>(byte);
        if (beforeEnd)
            beforeEnd();
        ::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(sig);
    });
    struct sigaction action {};
    action.sa_handler = notePipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) {
        struct sigaction previous {};
        if (::sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &action, nullptr);
    }
}
