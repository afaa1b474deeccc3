#include "files/Signals.h"

#include "files/SystemFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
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

// The pipe to the event loop, made once and kept for the program's life. The write end is
// published to the handler before the handler is installed; -1: signals are not routed.
std::atomic<int> g_pipeWrite{-1};
int g_pipeRead = -1;

// Each signal's disposition from before a guard, when the guard put its handler in its
// place (g_installed, the GUI thread's own); where that was other code's handler, the
// handler passes the signal on through g_previous.
struct sigaction g_previousStore[kSignalCount];
std::atomic<const struct sigaction*> g_previous[kSignalCount];
bool g_installed[kSignalCount];

// The path to remove. A new one is written into the buffer that was not published last,
// so a handler reading the published one on another thread never sees it change.
char g_pathStore[2][PATH_MAX + 1];
int g_nextPathStore = 0;
std::atomic<const char*> g_removePath{nullptr};

// Holding, and the signal noted meanwhile, in one word, so that a signal noted on another
// thread just as holding stops is either seen by holdSignals(false) or passed on by the
// handler, never lost: bit 0 is set while signals are held, the bits above it hold the
// first signal that came.
constexpr int kHolding = 1;
std::atomic<int> g_hold{0};

int slotOf(int sig) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig)
            return i;
    return 0;
}

void onSignal(int sig, siginfo_t* info, void* context);

// The handler's disposition: while it runs, the other end signals wait.
struct sigaction handlerAction() {
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    return action;
}

bool isOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == onSignal;
}

// Async-signal-safe.
void toDefaultAction(int sig) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(sig, &byDefault, nullptr);
}

// A signal that is not (or no longer) held: to the event loop when routed, else it ends
// the process by its default action (the only one that reaches here: ignored signals get
// no handler, other code's handlers get theirs), taking the save's temporary file with it.
// Async-signal-safe. In the handler the signal stays blocked until the handler returns,
// and ends the process then.
void passOn(int sig, bool inHandler) {
    if (const int pipe = g_pipeWrite.load(std::memory_order_acquire); pipe >= 0) {
        const char byte = static_cast<char>(sig);
        (void)files::writeSome(pipe, &byte, 1); // a full pipe has signals waiting already
        return;
    }
    if (const char* path = g_removePath.load(std::memory_order_acquire))
        ::unlink(path);
    if (inHandler) {
        toDefaultAction(sig);
        ::raise(sig);
    } else {
        endsignals::endBySignal(sig);
    }
}

void onSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // A signal other code catches does not end the process here: the save goes on to its
    // end, and that code's handler takes the signal at once.
    if (const struct sigaction* previous =
            g_previous[slotOf(sig)].load(std::memory_order_acquire)) {
        if (previous->sa_flags & SA_SIGINFO)
            previous->sa_sigaction(sig, info, context);
        else
            previous->sa_handler(sig);
        errno = savedErrno;
        return;
    }
    int state = g_hold.load(std::memory_order_acquire);
    while (state & kHolding) {
        // Noted (unless one was already): it is passed on when holding stops.
        if (state != kHolding ||
            g_hold.compare_exchange_weak(state, kHolding | (sig << 1), std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            errno = savedErrno;
            return;
        }
    }
    passOn(sig, true);
    errno = savedErrno;
}

} // namespace

namespace endsignals {

int routeToEventLoop() {
    if (g_pipeRead >= 0)
        return g_pipeRead;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    g_pipeRead = ends[0];
    g_pipeWrite.store(ends[1], std::memory_order_release);
    const struct sigaction action = handlerAction();
    for (int sig : kSignals) {
        struct sigaction previous {};
        if (::sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue; // started to ignore it (nohup, a background job): it keeps doing so
        ::sigaction(sig, &action, nullptr);
    }
    return g_pipeRead;
}

int takeRoutedSignal() {
    char byte = 0;
    if (g_pipeRead < 0 || files::readSome(g_pipeRead, &byte, 1) != 1)
        return 0;
    return static_cast<unsigned char>(byte);
}

void endBySignal(int sig) {
    toDefaultAction(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

} // namespace endsignals

SaveSignalGuard::SaveSignalGuard() {
    g_removePath.store(nullptr, std::memory_order_release);
    g_hold.store(0, std::memory_order_release);
    const struct sigaction action = handlerAction();
    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        struct sigaction& previous = g_previousStore[i];
        if (::sigaction(kSignals[i], nullptr, &previous) != 0)
            continue;
        if (previous.sa_handler == SIG_IGN || isOurs(previous))
            continue; // ignored (nohup and the like), or already routed here
        if (previous.sa_handler != SIG_DFL)
            g_previous[i].store(&previous, std::memory_order_release);
        g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

SaveSignalGuard::~SaveSignalGuard() {
    removeOnSignal({});
    holdSignals(false);
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i]) {
            ::sigaction(kSignals[i], &g_previousStore[i], nullptr);
            g_installed[i] = false;
        }
        g_previous[i].store(nullptr, std::memory_order_release);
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
        passOn(sig, false);
}

} // namespace torvane
