#include "files/Signals.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace torvane {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = 3;

// The handler may run on any thread, and must neither lock nor wait: everything it reads
// is published to it through a lock-free atomic, stored with release once the data behind
// it is written and loaded with acquire.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<const struct sigaction*>::is_always_lock_free);

// Each signal's disposition from before the guard; the handler sees it once the pointer is
// set (null: none kept, the signal takes its default course). g_installed is the GUI
// thread's own.
struct sigaction g_previousStore[kSignalCount];
std::atomic<const struct sigaction*> g_previous[kSignalCount];
bool g_installed[kSignalCount];

// The path to remove. A new one is written into the buffer that was not published last,
// so a handler reading the published one on another thread never sees it change.
char g_pathStore[2][PATH_MAX + 1];
int g_nextPathStore = 0;
std::atomic<const char*> g_removePath{nullptr};

// Holding, and the signal noted meanwhile, in one word, so that a signal noted on another
// thread just as holding stops is either seen by holdSignals(false) or ends the process
// in the handler, never lost: bit 0 is set while signals are held, the bits above it hold
// the first signal that came.
constexpr int kHolding = 1;
std::atomic<int> g_hold{0};

int slotOf(int sig) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig)
            return i;
    return 0;
}

// Async-signal-safe: unlink, sigaction and raise only. The signal ends the process by its
// default action (the only one that reaches here: ignored signals get no handler, caught
// ones are passed on).
void endBySignal(int sig) {
    if (const char* path = g_removePath.load(std::memory_order_acquire))
        ::unlink(path);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(sig, &byDefault, nullptr);
    // Delivered as soon as the signal is unblocked again (on return from the handler, or
    // at once outside one).
    ::raise(sig);
}

void onSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // A signal the program catches itself does not end it here: the save goes on to its
    // end, and the program's handler takes the signal at once.
    const struct sigaction* previous = g_previous[slotOf(sig)].load(std::memory_order_acquire);
    if (previous && previous->sa_handler != SIG_DFL && previous->sa_handler != SIG_IGN) {
        if (previous->sa_flags & SA_SIGINFO)
            previous->sa_sigaction(sig, info, context);
        else
            previous->sa_handler(sig);
        errno = savedErrno;
        return;
    }
    int state = g_hold.load(std::memory_order_acquire);
    while (state & kHolding) {
        // Noted (unless one was already): it ends the process when holding stops.
        if (state != kHolding ||
            g_hold.compare_exchange_weak(state, kHolding | (sig << 1), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            errno = savedErrno;
            return;
        }
    }
    endBySignal(sig);
}

} // namespace

SaveSignalGuard::SaveSignalGuard() {
    g_removePath.store(nullptr, std::memory_order_release);
    g_hold.store(0, std::memory_order_release);
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_previousStore[i]) != 0)
            continue;
        if (g_previousStore[i].sa_handler == SIG_IGN)
            continue; // nohup and the like: the signal does not end us
        g_previous[i].store(&g_previousStore[i], std::memory_order_release);
        g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

SaveSignalGuard::~SaveSignalGuard() {
    removeOnSignal({});
    holdSignals(false);
    for (int i = 0; i < kSignalCount; ++i)
        if (g_installed[i]) {
            ::sigaction(kSignals[i], &g_previousStore[i], nullptr);
            g_installed[i] = false;
        }
}

void SaveSignalGuard::removeOnSignal(const std::string& path) {
    if (path.empty() || path.size() > PATH_MAX) {
        g_removePath.store(nullptr, std::memory_order_release);
        return;
    }
    char* store = g_pathStore[g_nextPathStore];
    g_nextPathStore = 1 - g_nextPathStore;
    std::memcpy(store, path.c_str(), path.size() + 1);
    g_removePath.store(store, std::memory_order_release);
}

void SaveSignalGuard::holdSignals(bool on) {
    if (on) {
        g_hold.fetch_or(kHolding, std::memory_order_acq_rel);
        return;
    }
    const int state = g_hold.exchange(0, std::memory_order_acq_rel);
    if (const int sig = state >> 1)
        endBySignal(sig);
}

} // namespace torvane
