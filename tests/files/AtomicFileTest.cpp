/*
 * Saves bytes over real files in temporary folders through AtomicFile, mostly by way of
 * writeFileAtomically, then reads back content, mode, owner, attributes, links and leftover names.
 * Simple saves are tested directly, while harder files and file systems sit in a table of cases
 * that one parameterised test runs. A case changes mounts, user or environment, so it runs in a
 * child process and hands its verdict back as text instead of using test assertions. The last two
 * tests send SIGTERM during a save, or to a process holding a guard, and check what stays on disk.
 */
#include "files/AtomicFile.h"
#include "ChildProcess.h"
#include "FileBytes.h"
#include "files/Errors.h"
#include "files/Signals.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Hidden entries are asked for because a leftover temporary file may start with a dot, as
// ".a.php.tmp" does further down, and would otherwise go unnoticed.
QStringList entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(AtomicFile, ReplacesContentAndKeepsPermissionBits) {
    QTemporaryDir dir;
    std::string path = dir.filePath("a.php").toStdString();
    // The old text is longer than the new, so a save that wrote over it without cutting the tail
    // would show in the comparison. The unnamed stream closes at the end of this statement, so the
    // bytes are in the file before the save.
    std::ofstream(path) << "old content that is longer";
    ::chmod(path.c_str(), 0640);
    torvane::writeFileAtomically(path, "new");
    EXPECT_EQ(slurp(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask 07777 drops the file type and keeps the permission bits with setuid, setgid and
    // sticky. 0640 is not what a new file gets under the common umask 022, so a mode that was not
    // carried over shows.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), QStringList{"a.php"}) << "no temporary file left";
}

TEST(AtomicFile, NewFileGetsTheUsualMode) {
    QTemporaryDir dir;
    std::string path = dir.filePath("new.php").toStdString();
    // The umask belongs to the whole process, so it is fixed for the save and put back before an
    // assertion can leave the test. With 022 the usual 0666 becomes 0644.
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
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.filePath("missing/a.php").toStdString(), "No such file or directory"},
        {dir.filePath("folder").toStdString(), "Is a directory"},
    };
    for (const auto& c : cases) {
        try {
            torvane::writeFileAtomically(c.path, "x");
            // ADD_FAILURE records the failure and lets the loop go on to the next case, where FAIL
            // would end the test.
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const torvane::EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unable to create file \"" + c.path + "\": " + c.reason);
        }
    }
    // Neither attempt may leave a temporary file, nor create the folder "missing".
    EXPECT_EQ(entries(dir), QStringList{"folder"});
}

TEST(AtomicFile, WriteFailingPartWayLeavesOldFileIntact) {
    // A file size limit holds for root too; it is set in a child so the test runner keeps
    // its own limits.
    QTemporaryDir dir;
    std::string path = dir.filePath("a.php").toStdString();
    std::ofstream(path) << "original";
    pid_t child = ::fork();
    // The child leaves through _exit on each path, so it never runs the destructor of `dir`, which
    // would delete the folder the parent still has to look at. Status 0 is the expected message, 2
    // another message, 3 another exception and 4 no error.
    if (child == 0) {
        // 100000 bytes run well past this limit of 4096. The kernel then sends SIGXFSZ, which ends
        // a process by default; the write returns "File too large" only where that signal is
        // ignored, blocked or handled. The WIFEXITED check below therefore also shows that the
        // signal did not end the child.
        struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            torvane::writeFileAtomically(path, std::string(100000, 'x'));
        } catch (const torvane::EWriteError& e) {
            ::_exit(std::string(e.what()) == "Stream write error: File too large" ? 0 : 2);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child died by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(path), "original");
    EXPECT_EQ(entries(dir), QStringList{"a.php"});
}

// ---- Files a rename cannot replace unchanged, and saves cut short

namespace {

// Each case prepares its file inside `dir`, saves "new content" over it and checks what
// it must; it returns what went wrong, empty for nothing, or "SKIP: why".
struct SaveCase {
    const char* name;
    std::function<std::string(const std::string& dir)> run;
};

// Used where the parameter is printed in test output; without it googletest would fall back to
// dumping the object's bytes.
std::ostream& operator<<(std::ostream& out, const SaveCase& c) {
    return out << c.name;
}

const std::string kNew = "new content\n";

// The extended attribute form of an access ACL: owner rw, `uid` r, group r, mask r,
// others r (version 2, then entries of tag, permissions and id, little-endian).
std::string aclGrantingRead(std::uint32_t uid) {
    std::string acl;
    // Shifts out the lowest byte first whatever the machine's own byte order, so 2 becomes 02 00
    // 00 00.
    auto add32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            acl.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // Tag and permissions are two 16-bit fields packed into one word: tag 0x02 with permission 4
    // gives 0x00040002, stored as 02 00 04 00.
    auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        add32(tag | static_cast<std::uint32_t>(perm) << 16);
        add32(id);
    };
    // Header and five entries make 4 + 5 * 8 = 44 bytes. The kernel wants the entries in this tag
    // order, and a mask entry as soon as a single user is named. 0xFFFFFFFF fills the id of
    // entries that name nobody.
    add32(2);
    entry(0x01, 6, 0xFFFFFFFF); // owner
    entry(0x02, 4, uid);        // one user
    entry(0x04, 4, 0xFFFFFFFF); // group
    entry(0x10, 4, 0xFFFFFFFF); // mask
    entry(0x20, 4, 0xFFFFFFFF); // others
    return acl;
}

// Names come sorted and joined by one space, so a case can compare a whole folder with one string.
// An empty folder and one that does not exist both give "".
std::string listing(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)
        .join(' ')
        .toStdString();
}

// A mount namespace of this (child) process's own, so that its mounts vanish with it.
std::string privateMounts() {
    // A new namespace keeps the sharing mode of the mounts it copies, so without the recursive
    // MS_PRIVATE step later mounts could spread back to the system.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        return std::string("SKIP: mounting needs CAP_SYS_ADMIN, which this process lacks (") +
               std::strerror(errno) + ")";
    return {};
}

// Turns an exception into its message so that a case can compare it; "" means the save succeeded.
// The exception's type is not checked here.
std::string saveError(const std::string& path, const std::string& bytes) {
    try {
        torvane::writeFileAtomically(path, bytes);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Returns from the enclosing function, so it fits only where a std::string can be returned. Each
// argument is evaluated once and must be streamable. At least one side of a text comparison must
// be a std::string, as two literals would be compared by address.
#define CHECK_EQ_OR_RETURN(actual, expected)                                                       \
    do {                                                                                           \
        auto a_ = (actual);                                                                        \
        auto e_ = (expected);                                                                      \
        if (a_ != e_) {                                                                            \
            std::ostringstream o_;                                                                 \
            o_ << #actual << " is \"" << a_ << "\", expected \"" << e_ << "\"";                    \
            return o_.str();                                                                       \
        }                                                                                          \
    } while (0)

const SaveCase kSaveCases[] = {
    {"ReadOnlyFolderWithWritableBindMountedFile",
     [](const std::string& dir) -> std::string {
         if (std::string skip = privateMounts(); !skip.empty())
             return skip;
         std::string site = dir + "/site", file = site + "/a.php", cache = dir + "/cache";
         ::mkdir(site.c_str(), 0755);
         // The file has to exist before the folder's mount turns read-only.
         put(file, "old");
         // Read-only is set on a mount, so the folder is first bound onto itself to get one of its
         // own. The flag needs the second call, because the first bind ignores it.
         if (::mount(site.c_str(), site.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
             ::mount(nullptr, site.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                 0)
             return std::string("SKIP: no read-only bind mount here: ") + std::strerror(errno);
         // The file's own mount starts read-only like the folder's, then is made writable.
         if (::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
             ::mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0)
             return std::string("SKIP: no bind-mounted file here: ") + std::strerror(errno);
         ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
         // No temporary file can be created in this folder, and a mount point cannot be renamed
         // over, so the save can succeed only by writing into the existing file.
         CHECK_EQ_OR_RETURN(saveError(file, kNew), "");
         CHECK_EQ_OR_RETURN(slurp(file), kNew);
         CHECK_EQ_OR_RETURN(listing(site), "a.php");
         // A journal kept for an in-place save has to be gone once the save is complete.
         CHECK_EQ_OR_RETURN(listing(cache + "/torvane"), "");
         return {};
     }},
    {"SecondHardLink",
     [](const std::string& dir) -> std::string {
         std::string a = dir + "/a.php", b = dir + "/b.php";
         put(a, "old");
         ::link(a.c_str(), b.c_str());
         CHECK_EQ_OR_RETURN(saveError(a, kNew), "");
         // Reading through the other name proves the bytes went into the shared file; a rename
         // would have left "old" here.
         CHECK_EQ_OR_RETURN(slurp(b), kNew);
         struct stat st {};
         ::stat(a.c_str(), &st);
         CHECK_EQ_OR_RETURN(st.st_nlink, 2u);
         CHECK_EQ_OR_RETURN(listing(dir), "a.php b.php");
         return {};
     }},
    {"UserExtendedAttribute",
     [](const std::string& dir) -> std::string {
         std::string a = dir + "/a.php";
         put(a, "old");
         if (::setxattr(a.c_str(), "user.origin", "kept", 4, 0) != 0)
             return std::string("SKIP: no user.* attributes on this file system: ") +
                    std::strerror(errno);
         // An access ACL granting user 65534 read access, in the kernel's xattr form.
         const std::string acl = aclGrantingRead(65534);
         // A file system may take user attributes but no ACLs, so the ACL part is checked only if
         // setting it worked.
         bool withAcl =
             ::setxattr(a.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
         {
             torvane::AtomicFile file(a);
             // Replace means a new file takes the old one's place, so the attributes found below
             // must have been carried over to it, not merely left where they were.
             CHECK_EQ_OR_RETURN(file.method() == torvane::AtomicFile::Method::Replace, true);
             file.write(kNew.data(), kNew.size());
             file.commit();
         }
         // Zero-filled, so the four bytes of "kept", stored without a terminator, still read as a
         // string. 64 bytes also hold the 44-byte ACL.
         char value[64] = {};
         CHECK_EQ_OR_RETURN(::getxattr(a.c_str(), "user.origin", value, sizeof value), 4);
         CHECK_EQ_OR_RETURN(std::string(value), "kept");
         if (withAcl) {
             ssize_t n = ::getxattr(a.c_str(), "system.posix_acl_access", value, sizeof value);
             // A failed read gives n = -1, taken as an empty string, which cannot equal the ACL.
             CHECK_EQ_OR_RETURN(std::string(value, n > 0 ? n : 0) == acl, true);
         }
         CHECK_EQ_OR_RETURN(slurp(a), kNew);
         return {};
     }},
    {"SomeoneElsesGroupWritableFile",
     [](const std::string& dir) -> std::string {
         // Root's file, writable for group 100; saved by user 65534, a member of that group.
         std::string a = dir + "/a.php";
         put(a, "old");
         gid_t group = 100;
         // Order matters: the earlier calls need root, and setuid gives that up for good, so it
         // comes last. The folder is opened to 0777 because a QTemporaryDir is otherwise private
         // to its owner.
         if (::chown(a.c_str(), 0, group) != 0 || ::chmod(a.c_str(), 0664) != 0 ||
             ::chmod(dir.c_str(), 0777) != 0 || ::setgroups(1, &group) != 0 ||
             ::setgid(group) != 0 || ::setuid(65534) != 0)
             return std::string("SKIP: acting as another user needs root: ") + std::strerror(errno);
         // The saving user's own cache folder, for the journal of the in-place save.
         ::setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
         CHECK_EQ_OR_RETURN(saveError(a, kNew), "");
         CHECK_EQ_OR_RETURN(slurp(a), kNew);
         struct stat st {};
         ::stat(a.c_str(), &st);
         // A file newly made by user 65534 would belong to that user, who could not give it back
         // to root.
         CHECK_EQ_OR_RETURN(st.st_uid, 0u);
         CHECK_EQ_OR_RETURN(st.st_gid, group);
         CHECK_EQ_OR_RETURN(listing(dir), "a.php cache");
         return {};
     }},
    {"InPlaceWithNoPlaceForItsJournal",
     [](const std::string& dir) -> std::string {
         // Written in place (a second link), with a file where the cache folder should be:
         // refused before the file is touched, unless a save without a journal is allowed.
         std::string a = dir + "/a.php", b = dir + "/b.php";
         put(a, "old");
         ::link(a.c_str(), b.c_str());
         // Two ways to block the journal: here the cache folder itself is a file, while in cache2
         // the folder exists but "torvane" inside it is a file.
         put(dir + "/cache", "");
         ::mkdir((dir + "/cache2").c_str(), 0700);
         put(dir + "/cache2/torvane", "");
         for (const char* base : {"/cache", "/cache2"}) {
             ::setenv("XDG_CACHE_HOME", (dir + base).c_str(), 1);
             CHECK_EQ_OR_RETURN(
                 saveError(a, kNew).starts_with("No record of the save can be kept in \"" + dir +
                                                base + "/torvane\": "),
                 true);
             CHECK_EQ_OR_RETURN(slurp(b), "old");
         }
         CHECK_EQ_OR_RETURN(listing(dir), "a.php b.php cache cache2");
         {
             // XDG_CACHE_HOME still points to cache2 from the loop's last turn, so a journal is
             // just as impossible here; Journal::Optional is what lets the save through.
             torvane::AtomicFile file(a, torvane::AtomicFile::OldCopy::OnDisk,
                                      torvane::AtomicFile::Journal::Optional);
             file.write(kNew.data(), kNew.size());
             file.commit();
         }
         CHECK_EQ_OR_RETURN(slurp(b), kNew);
         CHECK_EQ_OR_RETURN(listing(dir), "a.php b.php cache cache2");
         return {};
     }},
    {"NameOf250Bytes",
     [](const std::string& dir) -> std::string {
         // 246 + 4 = 250 bytes, against the usual limit of 255 for a name. A temporary name built
         // by adding more than five bytes to this one would be refused. The first save creates the
         // file, the second replaces it.
         std::string a = dir + "/" + std::string(246, 'n') + ".php";
         CHECK_EQ_OR_RETURN(saveError(a, "first"), "");
         CHECK_EQ_OR_RETURN(saveError(a, kNew), "");
         CHECK_EQ_OR_RETURN(slurp(a), kNew);
         CHECK_EQ_OR_RETURN(listing(dir), std::string(246, 'n') + ".php");
         return {};
     }},
    {"DanglingSymbolicLink",
     [](const std::string& dir) -> std::string {
         std::string link = dir + "/link.php";
         ::symlink("target.php", link.c_str());
         // The target is relative to the link's folder and does not exist yet. The save must
         // create it there; renaming onto the link would turn the link into a plain file, which
         // lstat would show.
         CHECK_EQ_OR_RETURN(saveError(link, kNew), "");
         CHECK_EQ_OR_RETURN(slurp(dir + "/target.php"), kNew);
         struct stat st {};
         ::lstat(link.c_str(), &st);
         CHECK_EQ_OR_RETURN(S_ISLNK(st.st_mode), true);
         return {};
     }},
    {"FullSmallFileSystem",
     [](const std::string& dir) -> std::string {
         if (std::string skip = privateMounts(); !skip.empty())
             return skip;
         std::string disk = dir + "/disk", a = disk + "/a.php";
         ::mkdir(disk.c_str(), 0755);
         if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
             return std::string("SKIP: mounting a tmpfs is not permitted: ") + std::strerror(errno);
         // Of the 65536 bytes, 40000 are taken, so about 25000 are left for a new file of 100000
         // and the disk fills part-way.
         std::string old(40000, 'o');
         put(a, old);
         CHECK_EQ_OR_RETURN(saveError(a, std::string(100000, 'x')),
                            "Stream write error: No space left on device");
         // Compared as a bool so that a failure does not print 40000 characters.
         CHECK_EQ_OR_RETURN(slurp(a) == old, true);
         CHECK_EQ_OR_RETURN(listing(disk), "a.php");
         return {};
     }},
    {"FullSmallFileSystemInPlace",
     [](const std::string& dir) -> std::string {
         if (std::string skip = privateMounts(); !skip.empty())
             return skip;
         std::string disk = dir + "/disk", a = disk + "/a.php", b = disk + "/b.php";
         std::string cache = dir + "/cache";
         ::mkdir(disk.c_str(), 0755);
         if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
             return std::string("SKIP: mounting a tmpfs is not permitted: ") + std::strerror(errno);
         // A second link makes the save write in place, after keeping a copy beside it.
         std::string old(20000, 'o');
         put(a, old);
         ::link(a.c_str(), b.c_str());
         ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
         CHECK_EQ_OR_RETURN(saveError(a, std::string(100000, 'x')),
                            "Stream write error: No space left on device");
         // The second name shows the file that was written in place, so after the failure it must
         // hold the old bytes in full.
         CHECK_EQ_OR_RETURN(slurp(b) == old, true);
         CHECK_EQ_OR_RETURN(listing(disk), "a.php b.php");
         return {};
     }},
};

class SaveCaseTest : public ::testing::TestWithParam<SaveCase> {};

} // namespace

// Each case runs in a child with a mount namespace of its own and a time limit.
TEST_P(SaveCaseTest, KeepsWhatARenameWouldLoseOrReportsWhy) {
    QTemporaryDir dir;
    std::string outcome = inChild([&] { return GetParam().run(dir.path().toStdString()); });
    // rfind from position 0 matches at the start only, and 6 is the length of "SKIP: ".
    if (outcome.rfind("SKIP: ", 0) == 0)
        GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "") << GetParam();
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Files, SaveCaseTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A save ended by SIGTERM part-way leaves no temporary file or copy behind, and the file
// whole: its old content, or its new one where it was being written in place.
TEST(AtomicFile, SaveKilledPartWayLeavesNoTemporaryFile) {
    for (bool secondLink : {false, true}) {
        QTemporaryDir dir;
        std::string a = dir.filePath("a.php").toStdString();
        std::string old = "old content\n";
        put(a, old);
        if (secondLink)
            ::link(a.c_str(), dir.filePath("b.php").toStdString().c_str());
        // The replacing save should be cut off, so 1024 pieces (1 GiB) give the signal time to
        // land. The in-place one may run to its end, so 64 pieces (64 MiB) keep it short.
        const std::size_t pieces = secondLink ? 64 : 1024;
        const std::string piece(1 << 20, 'x');

        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        pid_t child = ::fork();
        if (child == 0) {
            torvane::AtomicFile file(a);
            file.write(piece.data(), piece.size());
            ::write(started[1], "s", 1);
            for (std::size_t i = 1; i < pieces; ++i)
                file.write(piece.data(), piece.size());
            file.commit();
            ::_exit(0);
        }
        char c = 0;
        // Waits for the child's byte, sent after its first piece was written, so the signal
        // arrives during the save and not before it.
        ASSERT_EQ(::read(started[0], &c, 1), 1);
        ::kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(started[0]);
        ::close(started[1]);
        // The child must die of SIGTERM even if the save was finished first; reaching _exit(0)
        // fails the test.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << "second link " << secondLink << ": status " << status;
        std::string now = slurp(a);
        EXPECT_TRUE(now == old || now.size() == pieces * piece.size())
            << "second link " << secondLink << ": " << now.size() << " bytes";
        EXPECT_EQ(listing(dir.path().toStdString()), secondLink ? "a.php b.php" : "a.php");
    }
}

// A named temporary file goes with the signal that ends the process; while signals are
// held, the process lives on until holding stops.
TEST(SaveSignalGuard, RemovesTheNamedFileOrHoldsTheSignal) {
    QTemporaryDir dir;
    std::string temp = dir.filePath(".a.php.tmp").toStdString();
    std::string marker = dir.filePath("lived-on").toStdString();
    // The order counts: the marker is not removed between turns, so the turn that must not create
    // it runs first.
    for (bool hold : {false, true}) {
        put(temp, "partial");
        std::string outcome = inChild([&] {
            torvane::SaveSignalGuard guard;
            guard.removeOnSignal(temp);
            guard.holdSignals(hold);
            ::raise(SIGTERM);
            put(marker, "");
            // With signals held, the raised SIGTERM takes effect here, after the marker is
            // written, so the return is not reached. Without holding, the process already ends at
            // raise.
            guard.holdSignals(false);
            return std::string("not ended");
        });
        EXPECT_EQ(outcome, "killed by signal 15") << "holding " << hold;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(temp))) << "holding " << hold;
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(marker)), hold) << "holding " << hold;
    }
}
