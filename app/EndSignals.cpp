#include "app/EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, published to the handler (which may run on any thread) before the
// handler is installed.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> g_pipeWrite{-1};

// Async-signal-safe: one write.
void notePipe(int sig) {
    const int saved = errno;
    const char byte = static_cast<char>(sig);
    (void)!::write(g_pipeWrite.load(std::memory_order_acquire), &byte, 1);
    errno = saved;
}

} // namespace

void installEndSignals(QObject* parent, std::function<void()> beforeEnd) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep ending the program at once
    const int readEnd = pipeFds[0];
    g_pipeWrite.store(pipeFds[1], std::memory_order_release);
    auto* notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [readEnd, beforeEnd] {
        char byte = 0;
        if (::read(readEnd, &byte, 1) != 1)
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
            continue; // started to ignore it (nohup, a background job): it keeps doing so
        ::sigaction(sig, &action, nullptr);
    }
}
