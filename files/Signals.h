#pragma once
// Keeps a save from being cut short in a state it cannot clean up: while a guard lives,
// SIGTERM, SIGINT and SIGHUP first remove the save's named temporary file (if one is
// registered), then take their usual course. While signals are held (a file is being
// rewritten in place), they wait until the guard ends or holding stops, so the file is
// left whole, old or new. Signals the process ignores stay ignored, and one it catches
// with a handler of its own (plain or SA_SIGINFO) goes to that handler at once while the
// save carries on.
//
// The signals may arrive on any thread; the guard's handler only reads what the guard
// published to it through lock-free atomics, and is async-signal-safe.
//
// One save at a time (the GUI thread's); guards do not nest.

#include <string>

namespace torvane {

class SaveSignalGuard {
public:
    SaveSignalGuard();
    // Restores the former handlers, then delivers a signal that was held back.
    ~SaveSignalGuard();
    SaveSignalGuard(const SaveSignalGuard&) = delete;
    SaveSignalGuard& operator=(const SaveSignalGuard&) = delete;

    // `path` is removed if a signal ends the process; empty for none.
    void removeOnSignal(const std::string& path);

    // While on, a signal is only noted; turning it off delivers a noted one at once.
    void holdSignals(bool on);
};

} // namespace torvane
