#pragma once
// The signals that end the program, SIGTERM, SIGINT and SIGHUP (`kill`, Ctrl+C in the
// terminal it was started from, a logout or a closed terminal): the one place that sets
// their handlers and decides what becomes of them.
//
// A program with an event loop routes them there (`routeToEventLoop`): the handler only
// writes the signal's number into a pipe whose read end the loop watches; the loop takes
// it (`takeRoutedSignal`), does what must come first (the recovery copy) and ends the
// program by the same signal (`endBySignal`), as it would have ended without a handler:
// the exit status shows the signal. Without routing, a signal takes its default course.
//
// A save is a state of this unit (`SaveSignalGuard`), routed or not. While signals are
// held (a file being rewritten in place) a signal is only noted; when holding stops it is
// routed, or ends the process, so the file is left whole, old or new. A signal that ends
// the process during a save first removes the save's named temporary file, if one is
// registered. Routed, a save on the loop's thread always finishes before the loop takes
// the signal.
//
// A signal the process was started to ignore stays ignored (SIGTERM and SIGHUP under
// nohup, SIGINT in a job a script started in the background), and one that other code
// catches with a handler of its own (plain or SA_SIGINFO) goes to that handler at once
// while the save carries on.
//
// The signals may arrive on any thread; the handler reads only what is published to it
// through lock-free atomics and makes only async-signal-safe calls.

#include <string>

// (Not `signals`: Qt's headers define that word as a keyword.)
namespace torvane::endsignals {

// From now on the end signals (those not ignored) come to the pipe whose read end is
// returned (non-blocking, closed on exec) for an event loop to watch; -1 when no pipe can
// be made (the signals keep their course). Once per program, before other code changes
// the three signals' dispositions (an ignored one is told from the disposition found
// here); a second call returns the same descriptor.
int routeToEventLoop();

// The routed signal waiting in the pipe, taken from it; 0 when none is.
int takeRoutedSignal();

// Ends the process by `sig` as if it had no handler: its default action, unblocked and
// raised on the calling thread. Returns only when that action does not end the process.
void endBySignal(int sig);

} // namespace torvane::endsignals

namespace torvane {

// A save in progress, for its length: see above. One save at a time (the GUI thread's);
// guards do not nest.
class SaveSignalGuard {
public:
    SaveSignalGuard();
    // Passes on a signal that was held, then gives back the dispositions it changed.
    ~SaveSignalGuard();
    SaveSignalGuard(const SaveSignalGuard&) = delete;
    SaveSignalGuard& operator=(const SaveSignalGuard&) = delete;

    // `path` is removed if a signal ends the process; empty for none.
    void removeOnSignal(const std::string& path);

    // While on, a signal is only noted; turning it off passes a noted one on at once.
    void holdSignals(bool on);
};

} // namespace torvane
