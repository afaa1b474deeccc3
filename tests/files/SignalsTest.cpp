// The end signals' one owner, each case in a child process: with no event loop, which
// file a signal that ends the process takes with it, signals held on any thread, and a
// program's own handler; routed to an event loop, a held signal reaches the loop only once
// the save is done, and the loop's end is by the signal.

#include "files/Signals.h"

#include "ChildProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void put(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// The names of the files left in `folder`, sorted, separated by blanks.
std::string listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

// The path registered last is the one removed, however often the registration changed
// before (each new one is written beside the one published, never over it); an empty one
// removes none.
TEST(SaveSignals, ASignalRemovesThePathRegisteredLast) {
    struct Case {
        std::vector<std::string> registered; // in turn; "" for none
        std::string left;
    };
    const Case cases[] = {
        {{"a"}, "b c"},
        {{"a", "b"}, "a c"},
        {{"a", "b", "c"}, "a b"},
        {{"a", "b", "c", "a"}, "b c"},
        {{"a", ""}, "a b c"},
        {{"a", "", "b"}, "a c"},
        {{"a", "b", "", "c"}, "a b"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        for (const char* name : {"a", "b", "c"})
            put(folder + "/" + name, "partial");
        std::string outcome = inChild([&] {
            ::signal(SIGTERM, SIG_DFL);
            torvane::SaveSignalGuard guard;
            for (const std::string& name : c.registered)
                guard.removeOnSignal(name.empty() ? name : folder + "/" + name);
            ::raise(SIGTERM);
            return std::string("not ended");
        });
        std::string sequence;
        for (const std::string& name : c.registered)
            sequence += "'" + name + "' ";
        EXPECT_EQ(outcome, "killed by signal 15") << sequence;
        EXPECT_EQ(listing(folder), c.left) << sequence;
    }
}

// A signal that comes while signals are held waits until holding stops, on whichever
// thread it was taken, then ends the process by itself and takes the registered file with
// it.
TEST(SaveSignals, AHeldSignalFromAnyThreadEndsTheProcessWhenHoldingStops) {
    for (int sig : kSignals)
        for (bool otherThread : {false, true}) {
            QTemporaryDir dir;
            const std::string temp = dir.filePath(".a.php.tmp").toStdString();
            const std::string marker = dir.filePath("lived-on").toStdString();
            put(temp, "partial");
            std::string outcome = inChild([&] {
                ::signal(sig, SIG_DFL);
                torvane::SaveSignalGuard guard;
                guard.removeOnSignal(temp);
                guard.holdSignals(true);
                if (otherThread)
                    std::thread([sig] { ::raise(sig); }).join(); // the handler runs there
                else
                    ::raise(sig);
                put(marker, "");
                guard.holdSignals(false);
                return std::string("not ended");
            });
            const std::string where = std::string(strsignal(sig)) + (otherThread ? ", thread" : "");
            EXPECT_EQ(outcome, "killed by signal " + std::to_string(sig)) << where;
            EXPECT_EQ(listing(dir.path().toStdString()), "lived-on") << where;
        }
}

// A handler of the program's own, plain or taking siginfo, gets the signal with what the
// system told about it, and the save is not touched: the registered file stays.
TEST(SaveSignals, PassesTheSignalOnToTheProgramsOwnHandler) {
    static volatile sig_atomic_t caught = 0;
    static volatile sig_atomic_t fromProcess = 0;
    for (int sig : kSignals)
        for (bool withInfo : {false, true}) {
            QTemporaryDir dir;
            const std::string temp = dir.filePath(".a.php.tmp").toStdString();
            put(temp, "staged");
            std::string outcome = inChild([&] {
                struct sigaction own {};
                sigemptyset(&own.sa_mask);
                if (withInfo) {
                    own.sa_flags = SA_SIGINFO;
                    own.sa_sigaction = [](int s, siginfo_t* info, void*) {
                        caught = s;
                        fromProcess = info && info->si_signo == s && info->si_pid == ::getpid();
                    };
                } else {
                    own.sa_handler = [](int s) { caught = s; };
                }
                ::sigaction(sig, &own, nullptr);
                torvane::SaveSignalGuard guard;
                guard.removeOnSignal(temp);
                guard.holdSignals(true);
                ::raise(sig);
                guard.holdSignals(false);
                return "caught " + std::to_string(caught) +
                       (fromProcess ? " with its siginfo" : "");
            });
            const std::string where =
                std::string(strsignal(sig)) + (withInfo ? ", SA_SIGINFO" : ", plain");
            EXPECT_EQ(outcome,
                      "caught " + std::to_string(sig) + (withInfo ? " with its siginfo" : ""))
                << where;
            EXPECT_EQ(listing(dir.path().toStdString()), ".a.php.tmp") << where;
        }
}

namespace {

// Whether a signal waits in the routed pipe, as the event loop's watch sees it.
bool waiting(int fd) {
    pollfd watch{fd, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLIN);
}

} // namespace

// Routed to the event loop, a signal during a save reaches the loop, at once or, while
// signals are held, once holding stops; it ends nothing by itself and removes none of the
// save's files (the save finishes first). A second routing finds the same pipe.
TEST(Signals, ARoutedSignalReachesTheLoopOnceTheSaveLetsIt) {
    for (int sig : kSignals)
        for (bool held : {false, true}) {
            QTemporaryDir dir;
            const std::string temp = dir.filePath(".a.php.tmp").toStdString();
            put(temp, "staged");
            std::string outcome = inChild([&] {
                ::signal(sig, SIG_DFL);
                const int routed = torvane::endsignals::routeToEventLoop();
                if (routed < 0 || torvane::endsignals::routeToEventLoop() != routed)
                    return std::string("no single pipe");
                std::string seen;
                auto look = [&](const char* when) {
                    const bool readable = waiting(routed);
                    seen += std::string(when) + ": " +
                            std::to_string(torvane::endsignals::takeRoutedSignal()) +
                            (readable ? " (readable)" : "") + "; ";
                };
                {
                    torvane::SaveSignalGuard guard;
                    guard.removeOnSignal(temp);
                    guard.holdSignals(held);
                    ::raise(sig);
                    look("during the save");
                    guard.holdSignals(false);
                    look("once holding stopped");
                }
                look("after the save");
                return seen;
            });
            const std::string where = std::string(strsignal(sig)) + (held ? ", held" : "");
            const std::string routed = std::to_string(sig) + " (readable)";
            EXPECT_EQ(outcome, "during the save: " + (held ? "0" : routed) +
                                   "; once holding stopped: " + (held ? routed : "0") +
                                   "; after the save: 0; ")
                << where;
            EXPECT_EQ(listing(dir.path().toStdString()), ".a.php.tmp") << where;
        }
}

// The loop's end: the process ends by the signal itself, also where the thread had it
// blocked and its handler was the routing one.
TEST(Signals, TheEndIsByTheSignalItself) {
    for (int sig : kSignals) {
        std::string outcome = inChild([&] {
            ::signal(sig, SIG_DFL);
            torvane::endsignals::routeToEventLoop();
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, sig);
            ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
            torvane::endsignals::endBySignal(sig);
            return std::string("not ended");
        });
        EXPECT_EQ(outcome, "killed by signal " + std::to_string(sig)) << strsignal(sig);
    }
}
