/*
 * Replaces, creates and fails to write real files in temporary folders, to check that a write
 * either takes full effect or leaves the folder as it was. Success is judged by content and
 * permission bits, failure by the type and text of the exception. Listing the folder afterwards
 * shows whether a temporary file stayed behind.
 */
#include "AtomicFile.h"
#include "Errors.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Hidden entries are listed too, so a leftover whose name starts with a dot is noticed.
QStringList entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, ReplacesContentAndKeepsPermissionBits) {
    QTemporaryDir dir;
    std::string path = dir.filePath("a.php").toStdString();
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next step. Being longer than "new", it would leave a tail if it were overwritten without
    // truncation.
    std::ofstream(path) << "old content that is longer";
    ::chmod(path.c_str(), 0640);
    torvane::writeFileAtomically(path, "new");
    EXPECT_EQ(slurp(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), QStringList{"a.php"}) << "no temporary file left";
}

TEST(AtomicFile, NewFileGetsTheUsualMode) {
    QTemporaryDir dir;
    std::string path = dir.filePath("new.php").toStdString();
    // The mask belongs to the whole process, so it is fixed for the call, where 0666 without 022
    // gives 0644, and put back before any check can leave the test.
    mode_t old = ::umask(022);
    torvane::writeFileAtomically(path, "x");
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(AtomicFile, UncreatableTargetsRaiseCreateError) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    const std::string cases[] = {
        dir.filePath("missing/a.php").toStdString(), // missing folder
        dir.filePath("folder").toStdString(),        // a folder where the file should be
    };
    for (const std::string& path : cases) {
        try {
            torvane::writeFileAtomically(path, "x");
            ADD_FAILURE() << "no error for " << path;
        } catch (const torvane::EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to create file \"" + path + "\"");
        }
    }
    EXPECT_EQ(entries(dir), QStringList{"folder"});
}

TEST(AtomicFile, WriteFailingPartWayLeavesOldFileIntact) {
    // A file size limit holds for root too; it is set in a child so the test runner keeps
    // its own limits.
    QTemporaryDir dir;
    std::string path = dir.filePath("a.php").toStdString();
    std::ofstream(path) << "original";
    // The child leaves through _exit only: a normal return would run the destructor of the folder
    // that the parent still inspects, and carry on with the remaining tests.
    pid_t child = ::fork();
    if (child == 0) {
        struct rlimit limit {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            torvane::writeFileAtomically(path, std::string(100000, 'x'));
        } catch (const torvane::EWriteError& e) {
            ::_exit(std::string(e.what()) == "Stream write error" ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Writing past the limit also raises SIGXFSZ, which by default kills the process, so a death
    // by signal is told apart from the exit codes.
    ASSERT_TRUE(WIFEXITED(status)) << "child died by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(path), "original");
    EXPECT_EQ(entries(dir), QStringList{"a.php"});
}
