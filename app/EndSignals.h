#pragma once
// The event loop's side of the end signals (files/Signals, which owns them): SIGTERM,
// SIGINT and SIGHUP (`kill`, Ctrl+C in the terminal the program was started from, a
// logout or a closed terminal) reach the event loop instead of ending the program inside
// whatever it was doing. A QSocketNotifier watches the pipe the signals are routed to;
// there `beforeEnd` runs, on the GUI thread (it writes the recovery copy, so that nothing
// typed before the signal is lost), and then the program ends by the same signal, as it
// would have without a handler: no save prompt, no settings written, and the exit status
// shows the signal. A signal the program was started to ignore stays ignored. A save
// under way finishes first: it runs on the loop's thread, and holds signals where it
// writes a file in place.
//
// Only this hookup is here: the handlers, the pipe, the hold during a save and the end
// by the signal are files/Signals', which uses no Qt, so that the save in files/ and the
// loop in app/ share one state.

#include <functional>

class QObject;

// Routes the signals to the event loop; `parent` owns the notifier. Once per program,
// before any other code changes the three signals' dispositions (an ignored one is told
// from the disposition found here).
void installEndSignals(QObject* parent, std::function<void()> beforeEnd);
