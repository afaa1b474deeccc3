#pragma once
// What the benchmarks on real widgets measure with: the CPU time of the whole process,
// and an event loop run until nothing is left to do.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <sys/resource.h>

// CPU seconds of the process so far, user and system, all threads.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processes events until none are left (or a bound is hit: the editor's idle work may
// keep one coming).
inline void settle() {
    QCoreApplication::sendPostedEvents();
    for (int round = 0; round < 100; ++round)
        if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents))
            break;
}
