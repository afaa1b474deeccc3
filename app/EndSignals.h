#pragma once
// SIGTERM and SIGHUP (`kill`, a logout, a closed terminal) reach the event loop instead of
// ending the program inside whatever it was doing: the handler only writes the signal's
// number into a pipe, which a QSocketNotifier watches. There `beforeEnd` runs, on the GUI
// thread (it writes the recovery copy), and then the program ends by the same signal, as
// it would have without a handler: no save prompt, no settings written. A signal the
// program was started to ignore (nohup) stays ignored. A save under way finishes first
// (SaveSignalGuard passes a caught signal on and the file is written whole).

#include <functional>

class QObject;

// Installs the handlers; `parent` owns the notifier. Once per program.
void installEndSignals(QObject* parent, std::function<void()> beforeEnd);
