/*
 * Connects the routed signals to a notifier that runs the caller's function and then ends the
 * program by the signal taken.
 */
#include "app/EndSignals.h"

#include "files/Signals.h"

#include <QSocketNotifier>

void installEndSignals(QObject* parent, std::function<void()> beforeEnd) {
    const int routed = torvane::endsignals::routeToEventLoop();
    if (routed < 0)
        return; // no pipe: the signals keep ending the program at once
    auto* notifier = new QSocketNotifier(routed, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [beforeEnd] {
        const int sig = torvane::endsignals::takeRoutedSignal();
        if (!sig)
            return;
        // An empty std::function is accepted; calling it would throw std::bad_function_call.
        if (beforeEnd)
            beforeEnd();
        torvane::endsignals::endBySignal(sig);
    });
}
