/*
 * Checks how a remembered file identity is compared with the file now on disk. Each table case
 * starts from a fresh folder holding a four-byte file with a fixed modification time, remembers
 * its identity, applies one change and compares the verdict with the expected one. The remaining
 * tests cover a path other than the remembered one, nothing remembered, and symbolic links, whose
 * identity is that of their target.
 */
#include "files/FileIdentity.h"
#include "FileStamps.h"

#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the enum's namespace. The
// enum value indexes the array, so the names must keep the enumerators' order.
void PrintTo(FileChange change, std::ostream* out) {
    const char* names[] = {"None", "Changed", "Gone"};
    *out << names[static_cast<int>(change)];
}
} // namespace torvane

using torvane::changedSince;
using torvane::FileChange;
using torvane::fileIdentity;
using torvane::RememberedFile;

namespace {

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// caller sets or reads any stamp. Truncating an existing file keeps its inode.
void writeFile(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the file's modification time to `seconds`.`nanoseconds`.
void setModified(const std::string& p, time_t seconds, long nanoseconds) {
    // The first entry is the access time, which is left alone; only the second, the modification
    // time, is set.
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

struct Case {
    const char* name;
    std::function<void(const std::string& file, const std::string& dir)> change;
    FileChange expected;
};

const Case kCases[] = {
    {"untouched", [](auto&, auto&) {}, FileChange::None},
    {"rewritten, other size", [](auto& f, auto&) { writeFile(f, "longer text"); },
     FileChange::Changed},
    {"rewritten in place, same size and second",
     [](auto& f, auto&) {
         // Four bytes, like the "text" it replaces, so the size gives nothing away.
         writeFile(f, "TEXT");
         setModified(f, 1000000000, 2); // one nanosecond later than remembered
     },
     FileChange::Changed},
    {"rewritten in place, same size, modification time put back",
     [](auto& f, auto&) {
         writeFile(f, "TEXT");
         setModified(f, 1000000000, 1); // as remembered: only the status-change time tells
     },
     FileChange::Changed},
    {"replaced by a rename (git checkout, formatters)",
     [](auto& f, auto& d) {
         // Same bytes, size and modification time as the remembered file, but another inode.
         std::string fresh = d + "/fresh";
         writeFile(fresh, "text");
         setModified(fresh, 1000000000, 1);
         std::rename(fresh.c_str(), f.c_str());
     },
     FileChange::Changed},
    {"touched", [](auto& f, auto&) { setModified(f, 1000000001, 1); }, FileChange::Changed},
    {"deleted", [](auto& f, auto&) { std::remove(f.c_str()); }, FileChange::Gone},
    {"moved away", [](auto& f, auto& d) { std::rename(f.c_str(), (d + "/b.php").c_str()); },
     FileChange::Gone},
    {"its folder replaced by a file",
     [](auto& f, auto& d) {
         // The folder must be empty before rmdir can remove it.
         std::remove(f.c_str());
         ::rmdir((d + "/sub").c_str());
         writeFile(d + "/sub", "");
     },
     FileChange::Gone},
};

} // namespace

TEST(FileIdentityTest, TellsAnotherProgramsChangeFromNone) {
    for (const Case& c : kCases) {
        QTemporaryDir dir;
        std::string d = dir.path().toStdString(), f = d + "/sub/a.php";
        ::mkdir((d + "/sub").c_str(), 0700);
        writeFile(f, "text");
        setModified(f, 1000000000, 1);
        std::optional<RememberedFile> remembered = RememberedFile{f, *fileIdentity(f)};
        // Must stand between remembering and changing: the case that puts the modification time
        // back shows only if its status-change time differs from the remembered one.
        afterTheFilesLastStamp(f);
        c.change(f, d);
        EXPECT_EQ(changedSince(f, remembered), c.expected) << c.name;
    }
}

TEST(FileIdentityTest, OnlyTheRememberedFileIsChecked) {
    QTemporaryDir dir;
    std::string a = dir.filePath("a.php").toStdString(), b = dir.filePath("b.php").toStdString();
    writeFile(a, "a");
    writeFile(b, "b");
    RememberedFile remembered{a, *fileIdentity(a)};
    // Both files exist with different identities, so None can only come from the paths differing.
    EXPECT_EQ(changedSince(b, remembered), FileChange::None)
        << "another path: a new file for this document";
    EXPECT_EQ(changedSince(a, std::nullopt), FileChange::None)
        << "nothing remembered (untitled, cleared)";
    EXPECT_FALSE(fileIdentity(dir.filePath("none").toStdString()));
}

TEST(FileIdentityTest, FollowsSymbolicLinks) {
    QTemporaryDir dir;
    std::string target = dir.filePath("target.php").toStdString();
    std::string link = dir.filePath("link.php").toStdString();
    writeFile(target, "x");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(fileIdentity(link), fileIdentity(target));
}

TEST(FileIdentityTest, ALinkLeftDanglingIsAFileGone) {
    QTemporaryDir dir;
    std::string target = dir.filePath("target.php").toStdString();
    std::string link = dir.filePath("link.php").toStdString();
    writeFile(target, "x");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Taken while the target still exists; dereferencing needs an identity to be there.
    RememberedFile remembered{link, *fileIdentity(link)};
    std::remove(target.c_str());
    EXPECT_EQ(changedSince(link, remembered), FileChange::Gone);
}
