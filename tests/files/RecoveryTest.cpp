// Recovery copies and the journal of in-place saves: what a program that is gone left in
// the cache folder is found, whole, by the next one; what a running one keeps is not.

#include "AtomicFile.h"
#include "ChildProcess.h"
#include "InterruptedSave.h"
#include "RecoveryCopy.h"
#include "SaveSignals.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string listing(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
        .join(' ')
        .toStdString();
}

std::string textOf(const torvane::FoundRecoveryCopy& copy) {
    std::string text;
    copy.readText([&](const char* data, std::size_t size) { text.append(data, size); });
    return text;
}

struct CopyCase {
    const char* label;
    std::string fileName;
    bool hasLines;
    std::vector<std::string> pieces;
};

std::ostream& operator<<(std::ostream& out, const CopyCase& c) {
    return out << c.label;
}

const CopyCase kCopyCases[] = {
    {"untitled", "", true, {"<?php echo 1;\n", "two"}},
    {"no lines at all", "", false, {}},
    {"one empty line", "/srv/a.php", true, {}},
    {"non-UTF-8 name and bytes", "/srv/caf\xe9\n.php", true, {std::string("a\0b\r\xff", 5)}},
    {"a piece that looks like a header", "/x", true, {"text 99\n", "name 3\nabc\n"}},
    {"a megabyte in pieces", "/big.php", true, {std::string(1 << 20, 'x'), "\n", "end"}},
};

} // namespace

// A copy written by a program that has ended is found with its name, line flag and text
// byte for byte; while its program lives, nobody else finds it.
TEST(RecoveryCopy, FoundWholeOnceItsProgramIsGone) {
    for (const CopyCase& c : kCopyCases) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        std::string path;
        {
            torvane::RecoveryCopy copy(folder);
            std::vector<std::string_view> pieces(c.pieces.begin(), c.pieces.end());
            ASSERT_TRUE(copy.write(copy.ticket(), c.fileName, c.hasLines, pieces)) << c;
            path = copy.path();
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << c;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << c;
            EXPECT_TRUE(torvane::FoundRecoveryCopy::find(folder).empty())
                << c << ": a running program's copy was offered";
        }
        std::vector<torvane::FoundRecoveryCopy> found = torvane::FoundRecoveryCopy::find(folder);
        ASSERT_EQ(found.size(), 1u) << c;
        EXPECT_EQ(found[0].fileName(), c.fileName) << c;
        EXPECT_EQ(found[0].hasLines(), c.hasLines) << c;
        std::string text;
        for (const std::string& piece : c.pieces)
            text += piece;
        EXPECT_EQ(textOf(found[0]), text) << c;
        EXPECT_TRUE(torvane::FoundRecoveryCopy::find(folder).empty())
            << c << ": a copy claimed by one start was offered to another";
        found[0].remove();
        EXPECT_EQ(listing(folder), "") << c;
    }
}

// Writes race with each other and with remove(): the newest text taken wins, and nothing
// taken before a remove() comes back after it.
TEST(RecoveryCopy, OlderWritesAndWritesBeforeARemoveAreDropped) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    torvane::RecoveryCopy copy(folder);
    const std::uint64_t older = copy.ticket(), newer = copy.ticket();
    EXPECT_TRUE(copy.write(newer, "", true, {"new"}));
    EXPECT_FALSE(copy.write(older, "", true, {"old"}));
    const std::uint64_t beforeRemove = copy.ticket();
    copy.remove();
    EXPECT_FALSE(copy.write(beforeRemove, "", true, {"stale"}));
    EXPECT_EQ(listing(folder).find("recovery-"), 0u) << "only the lock file: " << listing(folder);
    EXPECT_EQ(listing(folder).find(' '), std::string::npos) << listing(folder);
    EXPECT_TRUE(copy.write(copy.ticket(), "", true, {"after"}));
    EXPECT_EQ(slurp(copy.path()).substr(slurp(copy.path()).size() - 5), "after");
}

// A damaged copy (cut short, or no copy beside a lock file) offers nothing and is removed.
TEST(RecoveryCopy, DamagedCopiesAreRemoved) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::string path;
    {
        torvane::RecoveryCopy copy(folder);
        ASSERT_TRUE(copy.write(copy.ticket(), "/a.php", true, {"some text"}));
        path = copy.path();
    }
    std::string bytes = slurp(path);
    put(path, bytes.substr(0, bytes.size() - 1));
    EXPECT_TRUE(torvane::FoundRecoveryCopy::find(folder).empty());
    EXPECT_EQ(listing(folder), "");
}

// An in-place save killed part-way leaves a journal that the next start finds; restoring
// puts the old bytes back through both links and removes the kept copy and the journal.
// A save still running is not reported.
TEST(SaveJournal, KilledInPlaceSaveIsFoundAndRestored) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string cache = root + "/cache", site = root + "/site";
    ::mkdir(site.c_str(), 0755);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::string a = site + "/a.php", b = site + "/b.php";
    std::string old;
    for (int i = 0; i < 20000; ++i)
        old += "<?php echo " + std::to_string(i) + ";\n";
    put(a, old);
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);

    {
        torvane::AtomicFile running(a);
        ASSERT_TRUE(running.method() == torvane::AtomicFile::Method::InPlace);
        running.write("x", 1);
        EXPECT_TRUE(torvane::InterruptedSave::find().empty()) << "a running save was reported";
    }
    EXPECT_EQ(slurp(b), old);
    EXPECT_EQ(listing(cache + "/torvane"), "") << "the journal of an ended save stayed";

    std::string outcome = inChild([&] {
        torvane::AtomicFile file(a);
        file.write(std::string(5000, 'n').data(), 5000);
        ::raise(SIGKILL);
        return std::string("not killed");
    });
    ASSERT_EQ(outcome, "killed by signal 9");
    ASSERT_EQ(slurp(b), std::string(5000, 'n'));

    std::vector<torvane::InterruptedSave> found = torvane::InterruptedSave::find();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].target(), a);
    EXPECT_TRUE(found[0].keptCopyExists());
    EXPECT_EQ(slurp(found[0].keptCopy()), old);
    EXPECT_FALSE(found[0].targetHoldsKeptCopy());
    EXPECT_TRUE(torvane::InterruptedSave::find().empty()) << "claimed twice";
    found[0].restore();
    EXPECT_EQ(slurp(a), old);
    EXPECT_EQ(slurp(b), old);
    EXPECT_EQ(listing(site), "a.php b.php");
    EXPECT_EQ(listing(cache + "/torvane"), "");
    ::unsetenv("XDG_CACHE_HOME");
}

// A signal the program catches itself (to write its recovery copy) reaches its handler
// during a save without ending it, so nothing of the save is removed: the save goes on
// and is written whole.
TEST(SaveSignalGuard, PassesACaughtSignalOnAndTheSaveGoesOn) {
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.php").toStdString();
    const std::string temp = dir.filePath(".a.php.tmp").toStdString();
    put(temp, "staged");
    std::string outcome = inChild([&] {
        static volatile sig_atomic_t caught = 0;
        std::signal(SIGTERM, [](int) { caught = caught + 1; });
        {
            torvane::SaveSignalGuard guard;
            guard.removeOnSignal(temp);
            ::raise(SIGTERM);
        }
        torvane::AtomicFile file(a);
        file.write("one ", 4);
        ::raise(SIGTERM);
        file.write("two", 3);
        file.commit();
        return std::to_string(caught) + " caught, " + slurp(a);
    });
    EXPECT_EQ(outcome, "2 caught, one two");
    EXPECT_EQ(slurp(temp), "staged")
        << "a file of the save was removed by a signal that did not end it";
}
