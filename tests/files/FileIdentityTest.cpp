#include "FileIdentity.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using torvane::changedSince;
using torvane::fileIdentity;
using torvane::RememberedFile;

namespace {

void writeFile(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Sets the file's modification time to `seconds`.`nanoseconds`.
void setModified(const std::string& p, time_t seconds, long nanoseconds) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

struct Case {
    const char* name;
    std::function<void(const std::string& file, const std::string& dir)> change;
    bool changed;
};

const Case kCases[] = {
    {"untouched", [](auto&, auto&) {}, false},
    {"rewritten, other size", [](auto& f, auto&) { writeFile(f, "longer text"); }, true},
    {"rewritten in place, same size and second",
     [](auto& f, auto&) {
         writeFile(f, "TEXT");
         setModified(f, 1000000000, 2); // one nanosecond later than remembered
     },
     true},
    {"replaced by a rename (git checkout, formatters)",
     [](auto& f, auto& d) {
         std::string fresh = d + "/fresh";
         writeFile(fresh, "text");
         setModified(fresh, 1000000000, 1);
         std::rename(fresh.c_str(), f.c_str());
     },
     true},
    {"touched", [](auto& f, auto&) { setModified(f, 1000000001, 1); }, true},
    {"gone: written anew as usual", [](auto& f, auto&) { std::remove(f.c_str()); }, false},
};

} // namespace

TEST(FileIdentityTest, TellsAnotherProgramsChangeFromNone) {
    for (const Case& c : kCases) {
        QTemporaryDir dir;
        std::string d = dir.path().toStdString(), f = d + "/a.php";
        writeFile(f, "text");
        setModified(f, 1000000000, 1);
        std::optional<RememberedFile> remembered = RememberedFile{f, *fileIdentity(f)};
        c.change(f, d);
        EXPECT_EQ(changedSince(f, remembered), c.changed) << c.name;
    }
}

TEST(FileIdentityTest, OnlyTheRememberedFileIsChecked) {
    QTemporaryDir dir;
    std::string a = dir.filePath("a.php").toStdString(), b = dir.filePath("b.php").toStdString();
    writeFile(a, "a");
    writeFile(b, "b");
    RememberedFile remembered{a, *fileIdentity(a)};
    EXPECT_FALSE(changedSince(b, remembered)) << "another path: a new file for this document";
    EXPECT_FALSE(changedSince(a, std::nullopt)) << "nothing remembered (untitled, cleared)";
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
