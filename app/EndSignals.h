#pragma once
// SIGTERM, SIGINT and SIGHUP (`kill`, Ctrl+C in the terminal the program was started from,
// a logout or a closed terminal) reach the event loop instead of ending the program inside
// whatever it was doing: the handler only writes the signal's number into a pipe, which a
// QSocketNotifier watches. There `beforeEnd` runs, on the GUI thread (it writes the
// recovery copy, so that nothing typed before the signal is lost), and then the program
// ends by the same signal, as it would have without a handler: no save prompt, no settings
// written, and the exit status shows the signal. A signal the program was started to
// ignore stays ignored: SIGTERM and SIGHUP under nohup, SIGINT in a job a script started
// in the background. A save under way finishes first (SaveSignalGuard passes a caught
// signal on and the file is written whole).

#include <functional>

class QObject;

// Installs the handlers; `parent` owns the notifier. Once per program, before any other
// code changes the three signals' dispositions (an ignored one is told from the
// disposition found here).
void installEndSignals(QObject* parent, std::function<void()> beforeEnd);
