// Test entry point: one application object for all widget tests, on the offscreen
// platform unless a display was asked for, each test under TestGuard's limits.

#include "TestGuard.h"
#include "app/TApplication.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As in the program: a file size limit fails the write instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    TApplication app(argc, argv);
    // Windows keep their settings in HOME and their recovery copies in its cache folder:
    // never in the user's own.
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    unsetenv("XDG_CACHE_HOME");
    installTestGuard();
    return RUN_ALL_TESTS();
}
