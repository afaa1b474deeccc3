#include "SaveSignals.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace torvane {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = 3;

// Shared with the handler, which may run on any thread: plain data, set before use.
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount];
char g_removePath[PATH_MAX + 1];
volatile sig_atomic_t g_haveRemovePath = 0;
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_heldSignal = 0;

int slotOf(int sig) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig)
            return i;
    return 0;
}

// Async-signal-safe: unlink, sigaction and raise only.
void endBySignal(int sig) {
    if (g_haveRemovePath)
        ::unlink(g_removePath);
    int slot = slotOf(sig);
    ::sigaction(sig, &g_previous[slot], nullptr);
    g_installed[slot] = false;
    // Delivered with the former disposition as soon as the signal is unblocked again
    // (on return from the handler, or at once outside one).
    ::raise(sig);
}

void onSignal(int sig) {
    // A signal the program catches itself does not end it here: the save goes on to its
    // end, and the program's handler takes the signal at once.
    const struct sigaction& previous = g_previous[slotOf(sig)];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL &&
        previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    if (g_holding) {
        g_heldSignal = sig;
        return;
    }
    endBySignal(sig);
}

} // namespace

SaveSignalGuard::SaveSignalGuard() {
    g_haveRemovePath = 0;
    g_holding = 0;
    g_heldSignal = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) {
        g_installed[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0)
            continue;
        if (g_previous[i].sa_handler == SIG_IGN)
            continue; // nohup and the like: the signal does not end us
        g_installed[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

SaveSignalGuard::~SaveSignalGuard() {
    removeOnSignal({});
    holdSignals(false);
    for (int i = 0; i < kSignalCount; ++i)
        if (g_installed[i]) {
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
            g_installed[i] = false;
        }
}

void SaveSignalGuard::removeOnSignal(const std::string& path) {
    g_haveRemovePath = 0;
    if (path.empty() || path.size() > PATH_MAX)
        return;
    std::memcpy(g_removePath, path.c_str(), path.size() + 1);
    g_haveRemovePath = 1;
}

void SaveSignalGuard::holdSignals(bool on) {
    if (on) {
        g_holding = 1;
        return;
    }
    g_holding = 0;
    if (int sig = g_heldSignal) {
        g_heldSignal = 0;
        endBySignal(sig);
    }
}

} // namespace torvane
