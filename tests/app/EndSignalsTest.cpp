// The end signals with the save guard under them, each case in a fresh process: a signal
// that comes during a save waits for the save to finish, then for `beforeEnd` (the recovery
// copy) on the event loop, then ends the program by itself; a signal the program was
// started to ignore changes nothing.

#include "app/EndSignals.h"
#include "FileBytes.h"

#include "files/AtomicFile.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct Case {
    int sig;
    bool inPlace; // the file has a second link, so it is written in place with signals held
};

std::string nameOf(const Case& c) {
    return std::string(sigabbrev_np(c.sig)) + (c.inPlace ? "_InPlace" : "_Replaced");
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << nameOf(c);
}

// The file lives in a folder made by the test and named to its fresh process through the
// environment.
class EndSignalsTest : public ::testing::TestWithParam<Case> {
protected:
    static constexpr const char* kFolderVariable = "TORVANE_TEST_END_SIGNALS_FOLDER";

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* folder = std::getenv(kFolderVariable)) {
            file = std::string(folder) + "/a.php"; // in the fresh process
            return;
        }
        ASSERT_TRUE(dir.isValid());
        ::setenv(kFolderVariable, dir.path().toLocal8Bit().constData(), 1);
        file = dir.filePath("a.php").toStdString();
        std::ofstream(file, std::ios::binary) << "old";
        if (GetParam().inPlace) {
            ASSERT_EQ(::link(file.c_str(), (file + ".link").c_str()), 0);
        }
    }

    void TearDown() override { ::unsetenv(kFolderVariable); }

    // Saves "one two" over "old" with the signal raised halfway, then runs the event
    // loop for a while; reports on stderr what the file held at each step. The three
    // signals are ignored at start, or at their default action.
    void saveWithSignalHalfway(bool ignoredAtStart) {
        ::alarm(30);
        const int sig = GetParam().sig;
        for (int s : kSignals)
            ::signal(s, ignoredAtStart ? SIG_IGN : SIG_DFL);
        installEndSignals(QCoreApplication::instance(), [this] {
            std::fprintf(stderr, "before the end the file holds '%s'\n", slurp(file).c_str());
        });
        {
            torvane::AtomicFile save(file);
            save.write("one ", 4);
            ::raise(sig);
            save.write("two", 3);
            save.commit();
        }
        std::fprintf(stderr, "saved '%s'\n", slurp(file).c_str());
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        if (now.sa_handler == SIG_IGN)
            std::fprintf(stderr, "still ignored\n");
        std::fflush(stderr);
        QTimer::singleShot(500, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        std::fprintf(stderr, "the program went on\n");
        std::fflush(stderr);
        ::_exit(0);
    }

    QTemporaryDir dir;
    std::string file;
};

} // namespace

TEST_P(EndSignalsTest, ASignalDuringASaveEndsTheProgramOnceSavedAndCopied) {
    EXPECT_EXIT(saveWithSignalHalfway(false), ::testing::KilledBySignal(GetParam().sig),
                "saved 'one two'\nbefore the end the file holds 'one two'\n");
    EXPECT_EQ(slurp(file), "one two");
    EXPECT_EQ(slurp(file + ".link"), GetParam().inPlace ? "one two" : "");
}

TEST_P(EndSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
    EXPECT_EXIT(saveWithSignalHalfway(true), ::testing::ExitedWithCode(0),
                "saved 'one two'\nstill ignored\nthe program went on\n");
    EXPECT_EQ(slurp(file), "one two");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignalsTest,
                         ::testing::Values(Case{SIGTERM, false}, Case{SIGTERM, true},
                                           Case{SIGINT, false}, Case{SIGINT, true},
                                           Case{SIGHUP, false}, Case{SIGHUP, true}),
                         [](const auto& info) { return nameOf(info.param); });
