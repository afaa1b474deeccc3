// Recovery copies and the journal of in-place saves: what a program that is gone left in
// the cache folder is found, whole, by the next one; what a running one keeps is not.

#include "ChildProcess.h"
#include "FileBytes.h"
#include "files/AtomicFile.h"
#include "files/CacheFiles.h"
#include "files/FileHelpers.h"
#include "files/InterruptedSave.h"
#include "files/RecoveryCopy.h"
#include "files/SaveJournal.h"
#include "files/Signals.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = torvane::RecoveryCopy::Outcome;

std::string listing(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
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
            ASSERT_EQ(copy.write(copy.ticket(), c.fileName, c.hasLines, pieces), Outcome::Written)
                << c;
            path = copy.path();
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << c;
            EXPECT_EQ(st.st_mode & 07777, 0600u) << c;
            EXPECT_TRUE(torvane::FoundRecoveryCopy::find(folder).copies.empty())
                << c << ": a running program's copy was offered";
        }
        auto found = torvane::FoundRecoveryCopy::find(folder).copies;
        ASSERT_EQ(found.size(), 1u) << c;
        EXPECT_EQ(found[0].fileName(), c.fileName) << c;
        EXPECT_EQ(found[0].hasLines(), c.hasLines) << c;
        EXPECT_FALSE(found[0].cutShort()) << c;
        std::string text;
        for (const std::string& piece : c.pieces)
            text += piece;
        EXPECT_EQ(textOf(found[0]), text) << c;
        EXPECT_TRUE(torvane::FoundRecoveryCopy::find(folder).copies.empty())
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
    EXPECT_EQ(copy.write(newer, "", true, {"new"}), Outcome::Written);
    EXPECT_EQ(copy.write(older, "", true, {"old"}), Outcome::Dropped);
    const std::uint64_t beforeRemove = copy.ticket();
    copy.remove();
    EXPECT_EQ(copy.write(beforeRemove, "", true, {"stale"}), Outcome::Dropped);
    EXPECT_EQ(listing(folder).find("recovery-"), 0u) << "only the lock file: " << listing(folder);
    EXPECT_EQ(listing(folder).find(' '), std::string::npos) << listing(folder);
    EXPECT_EQ(copy.write(copy.ticket(), "", true, {"after"}), Outcome::Written);
    EXPECT_EQ(slurp(copy.path()).substr(slurp(copy.path()).size() - 5), "after");
}

// A folder the copy cannot be written to fails the write with the folder and the reason,
// never as if it were written; once the folder is usable, the next write succeeds.
TEST(RecoveryCopy, AWriteThatFailsSaysWhy) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/cache";
    const struct {
        const char* label;
        std::function<void()> spoil;
        const char* reason;
    } cases[] = {
        {"a file in its place", [&] { put(folder, "x"); }, "it is not a folder"},
        {"no folder", [] {}, "it cannot be made"},
        {"open to others", [&] { ::mkdir(folder.c_str(), 0777), ::chmod(folder.c_str(), 0777); },
         "other users may write to it"},
    };
    for (const auto& c : cases) {
        c.spoil();
        torvane::RecoveryCopy copy(folder);
        EXPECT_EQ(copy.write(copy.ticket(), "", true, {"text"}), Outcome::Failed) << c.label;
        EXPECT_NE(copy.failure().find(folder), std::string::npos) << copy.failure();
        EXPECT_NE(copy.failure().find(c.reason), std::string::npos) << copy.failure();
        ::unlink(folder.c_str());
        ::rmdir(folder.c_str());
        ::mkdir(folder.c_str(), 0700);
        EXPECT_EQ(copy.write(copy.ticket(), "", true, {"text"}), Outcome::Written) << c.label;
        copy.remove();
        QDir(QString::fromStdString(folder)).removeRecursively();
    }
}

// Damaged copies are never removed unasked: a copy cut short offers the text it holds;
// one that holds no text, or is no file of the user's, is left and reported; a copy whose
// lock file was removed is found once its program is gone, never while it runs.
TEST(RecoveryCopy, DamagedOrUnlockedCopiesAreOfferedOrReportedNeverRemoved) {
    const std::string text = "<?php echo 'some text';";
    const struct {
        const char* label;
        std::function<void(const std::string& copy, const std::string& lock)> spoil;
        const char* offered; // nullptr: not offered
        bool reported;
    } cases[] = {
        {"cut short by 5 bytes",
         [&](const std::string& copy, const std::string&) {
             std::string bytes = slurp(copy);
             put(copy, bytes.substr(0, bytes.size() - 5));
         },
         "<?php echo 'some t", false},
        {"empty", [](const std::string& copy, const std::string&) { put(copy, ""); }, nullptr,
         true},
        {"garbage",
         [](const std::string& copy, const std::string&) {
             put(copy, "\x7f"
                       "ELF garbage");
         },
         nullptr, true},
        {"lock file removed",
         [](const std::string&, const std::string& lock) { ::unlink(lock.c_str()); },
         "<?php echo 'some text';", false},
        {"a symbolic link",
         [](const std::string& copy, const std::string&) {
             ::unlink(copy.c_str());
             ::symlink("/etc/passwd", copy.c_str());
         },
         nullptr, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        // Written by a program that has ended.
        const std::string copyPath = inChild([&] {
            torvane::RecoveryCopy copy(folder);
            return copy.write(copy.ticket(), "/a.php", true, {text}) == Outcome::Written
                       ? copy.path()
                       : "not written";
        });
        ASSERT_EQ(copyPath.find(folder), 0u) << copyPath;
        c.spoil(copyPath, copyPath + ".lock");
        const std::string before = listing(folder);
        auto found = torvane::FoundRecoveryCopy::find(folder);
        if (c.offered) {
            ASSERT_EQ(found.copies.size(), 1u) << c.label;
            EXPECT_EQ(textOf(found.copies[0]), c.offered) << c.label;
            EXPECT_EQ(found.copies[0].cutShort(), std::string(c.offered) != text) << c.label;
            EXPECT_EQ(found.copies[0].recordedSize(), text.size()) << c.label;
        } else {
            EXPECT_TRUE(found.copies.empty()) << c.label;
        }
        ASSERT_EQ(found.untrusted.size(), c.reported ? 1u : 0u) << c.label;
        if (c.reported) {
            EXPECT_EQ(found.untrusted[0].path, copyPath) << c.label;
        }
        EXPECT_TRUE(QFileInfo(QString::fromStdString(copyPath)).isSymLink() ||
                    QFileInfo::exists(QString::fromStdString(copyPath)))
            << c.label << ": removed";
        if (!c.offered) {
            EXPECT_EQ(listing(folder), before) << c.label;
        }
    }

    // The lock file of a running program removed: its copy is not taken.
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    torvane::RecoveryCopy live(folder);
    ASSERT_EQ(live.write(live.ticket(), "/a.php", true, {text}), Outcome::Written);
    ::unlink((live.path() + ".lock").c_str());
    EXPECT_TRUE(torvane::FoundRecoveryCopy::find(folder).copies.empty());
    EXPECT_EQ(slurp(live.path()).substr(slurp(live.path()).size() - text.size()), text);
}

// Entries planted in the cache folder never hang a start (FIFOs) and are never acted on.
TEST(CacheFolder, PlantedEntriesAreReportedNotOpenedForLong) {
    std::string outcome = inChild(
        [] {
            QTemporaryDir dir;
            const std::string cache = dir.path().toStdString() + "/torvane";
            ::mkdir(cache.c_str(), 0700);
            ::setenv("XDG_CACHE_HOME", dir.path().toLocal8Bit().constData(), 1);
            const std::string site = dir.path().toStdString() + "/site";
            ::mkdir(site.c_str(), 0700);
            ::mkfifo((cache + "/save-abcdef.journal").c_str(), 0600);
            ::mkfifo((cache + "/recovery-99999-abcdef.lock").c_str(), 0600);
            // Named like copies, with no lock: of a program that runs (pid 1), of none.
            ::mkfifo((cache + "/recovery-1-ghijkl").c_str(), 0600);
            ::mkfifo((cache + "/recovery-999999999-mnopqr").c_str(), 0600);
            ::mkfifo((site + "/fifo.php").c_str(), 0600);
            put(cache + "/save-ghijkl.journal",
                std::string(torvane::savejournal::kMagic) +
                    torvane::cachefiles::field("target", site + "/fifo.php") +
                    torvane::cachefiles::field("target-id", "1 2") +
                    torvane::cachefiles::field("kept", site + "/.fifo.php~abcdef") +
                    torvane::cachefiles::field("kept-id", "1 3") +
                    torvane::cachefiles::field("copied", "0 0") +
                    torvane::cachefiles::field("writing", "1 1"));
            auto saves = torvane::InterruptedSave::find();
            auto copies = torvane::FoundRecoveryCopy::find();
            std::string out = std::to_string(saves.saves.size()) + " saves, " +
                              std::to_string(copies.copies.size()) + " copies;";
            for (const auto& entries : {saves.untrusted, copies.untrusted})
                for (const auto& entry : entries) {
                    out += " " + torvane::files::nameOf(entry.path) + ": " + entry.why + ";";
                    // Named at this start, not at the next.
                    if (!torvane::cachefiles::firstReport(cache, entry.path) ||
                        torvane::cachefiles::firstReport(cache, entry.path))
                        out += " (not named once)";
                }
            return out + " left: " + listing(cache);
        },
        10);
    EXPECT_EQ(outcome.substr(0, outcome.find(" (")),
              "0 saves, 0 copies; save-abcdef.journal: it is not a regular file; "
              "save-ghijkl.journal: the file it names");
    EXPECT_NE(outcome.find("/site/fifo.php\") is not a regular file; "
                           "recovery-1-ghijkl: it is not a regular file; "
                           "recovery-999999999-mnopqr: it is not a regular file; "
                           "recovery-99999-abcdef.lock: it is not a regular file; left: "
                           "recovery-1-ghijkl recovery-99999-abcdef.lock "
                           "recovery-999999999-mnopqr reported save-abcdef.journal "
                           "save-ghijkl.journal"),
              std::string::npos)
        << outcome;
}

namespace {

// A journal as an in-place save writes it, step by step; `steps` says how far it got.
std::string journal(const std::string& target, const struct stat& targetStat,
                    const std::vector<std::pair<const char*, std::string>>& steps) {
    std::string text =
        std::string(torvane::savejournal::kMagic) + torvane::cachefiles::field("target", target) +
        torvane::cachefiles::field("target-id", std::to_string(targetStat.st_dev) + " " +
                                                    std::to_string(targetStat.st_ino));
    for (const auto& [label, bytes] : steps)
        text += torvane::cachefiles::field(label, bytes);
    return text;
}

std::string idOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
}

std::string contentOf(const std::string& bytes) {
    return std::to_string(bytes.size()) + " " +
           std::to_string(torvane::files::crc32(0, bytes.data(), bytes.size()));
}

// A site with a file with two links, a cache folder, and XDG_CACHE_HOME pointing to it.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::mkdir(site.c_str(), 0755);
        ::setenv("XDG_CACHE_HOME", cacheBase.c_str(), 1);
        ::mkdir(cacheBase.c_str(), 0700);
        ::mkdir(cache.c_str(), 0700);
        for (int i = 0; i < 2000; ++i)
            old += "<?php echo " + std::to_string(i) + ";\n";
        put(a, old);
        ::unlink(b.c_str());
        ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    }
    void TearDown() override { ::unsetenv("XDG_CACHE_HOME"); }

    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    const std::string cacheBase = root + "/cache", cache = cacheBase + "/torvane";
    const std::string site = root + "/site", a = site + "/a.php", b = site + "/b.php";
    std::string old;
};

} // namespace

// An in-place save killed at each step that a program can be killed at: what the next start
// finds, and what it does. A file that holds a whole content is tidied up without a question;
// a part-written one is offered for restoring from the kept copy, and restoring puts the old
// bytes back through both links, removing the copy and the journal. A running save is not
// reported, and a claimed one not twice.
TEST_F(JournalTest, EachKillPointIsToldApartAndPutRight) {
    const std::string fresh(3000, 'n');
    const struct {
        const char* label;
        std::size_t written; // bytes of `fresh` written before the kill
        bool announced;      // the save said what it would write
        torvane::InterruptedSave::State state;
        std::string after; // the file after the next start (restore where offered)
    } cases[] = {
        {"before the file was touched", 0, true, torvane::InterruptedSave::State::Whole, old},
        {"half-way", 1500, true, torvane::InterruptedSave::State::Partial, old},
        {"after the last byte, before the sync", 3000, true, torvane::InterruptedSave::State::Whole,
         fresh},
        {"half-way, unannounced", 1500, false, torvane::InterruptedSave::State::Partial, old},
    };
    for (const auto& c : cases) {
        put(a, old);
        {
            torvane::AtomicFile running(a);
            ASSERT_TRUE(running.method() == torvane::AtomicFile::Method::InPlace);
            running.write("x", 1);
            EXPECT_TRUE(torvane::InterruptedSave::find().saves.empty()) << "a running save";
        }
        EXPECT_EQ(slurp(b), old);
        EXPECT_EQ(listing(cache), "") << "the journal of an ended save stayed";

        std::string outcome = inChild([&] {
            torvane::AtomicFile file(a);
            if (c.announced)
                file.expect(fresh.size(), torvane::files::crc32(0, fresh.data(), fresh.size()));
            if (c.written)
                file.write(fresh.data(), c.written);
            ::raise(SIGKILL);
            return std::string("not killed");
        });
        ASSERT_EQ(outcome, "killed by signal 9") << c.label;

        auto found = torvane::InterruptedSave::find();
        ASSERT_EQ(found.saves.size(), 1u) << c.label;
        EXPECT_TRUE(found.untrusted.empty()) << c.label << ": " << found.untrusted[0].why;
        auto& save = found.saves[0];
        EXPECT_EQ(save.target(), a) << c.label;
        EXPECT_EQ(save.state(), c.state) << c.label;
        EXPECT_TRUE(save.keptCopyIsOurs()) << c.label;
        EXPECT_EQ(slurp(save.keptCopy()), old) << c.label;
        EXPECT_TRUE(torvane::InterruptedSave::find().saves.empty()) << c.label << ": claimed twice";
        if (save.state() == torvane::InterruptedSave::State::Partial)
            save.restore();
        else
            save.cleanUp();
        EXPECT_EQ(slurp(a), c.after) << c.label;
        EXPECT_EQ(slurp(b), c.after) << c.label;
        EXPECT_EQ(listing(site), "a.php b.php") << c.label;
        EXPECT_EQ(listing(cache), "") << c.label;
    }
}

// A restore cut short by a kill leaves the journal of the save it restores, and nothing
// else: the next start finds one save of the file, part-written (restored again) or whole
// (only tidied up).
TEST_F(JournalTest, ARestoreCutShortIsFoundOnceAndFinished) {
    for (const bool finished : {false, true}) {
        put(a, old);
        std::string outcome = inChild([&] {
            torvane::AtomicFile file(a);
            file.write("new", 3);
            ::raise(SIGKILL);
            return std::string("not killed");
        });
        ASSERT_EQ(outcome, "killed by signal 9");
        // What a restore killed part-way, or just before removing its records, leaves.
        outcome = inChild([&] {
            auto found = torvane::InterruptedSave::find();
            if (found.saves.size() != 1)
                return std::string("found ") + std::to_string(found.saves.size());
            torvane::AtomicFile file(a, torvane::AtomicFile::OldCopy::KeptElsewhere);
            file.write(old.data(), finished ? old.size() : old.size() / 2);
            if (finished)
                file.commit();
            ::raise(SIGKILL);
            return std::string("not killed");
        });
        ASSERT_EQ(outcome, "killed by signal 9");
        auto found = torvane::InterruptedSave::find();
        ASSERT_EQ(found.saves.size(), 1u) << finished;
        EXPECT_EQ(found.saves[0].state(), finished ? torvane::InterruptedSave::State::Whole
                                                   : torvane::InterruptedSave::State::Partial);
        if (finished)
            found.saves[0].cleanUp();
        else
            found.saves[0].restore();
        EXPECT_EQ(slurp(b), old) << finished;
        EXPECT_EQ(listing(site), "a.php b.php") << finished;
        EXPECT_EQ(listing(cache), "") << finished;
    }
}

// A journal names what the program trusts only when it made it: a kept copy anywhere else,
// the file itself, a copy of another identity or an older journal is left where it is and
// reported, and the file is neither written nor deleted.
TEST_F(JournalTest, AJournalIsNeverTrustedBlindly) {
    struct stat st {};
    const std::string kept = site + "/.a.php~abcdef", other = site + "/other.php";
    const struct {
        const char* label;
        std::function<std::string()> plant; // returns the journal's text
        bool reported;                      // the journal (or its copy) is reported
        bool offered;                       // a restore is offered
    } cases[] = {
        {"kept copy is the file itself",
         [&] {
             return journal(a, st,
                            {{"kept", a},
                             {"kept-id", idOf(a)},
                             {"copied", contentOf(old)},
                             {"writing", contentOf("new")}});
         },
         true, false},
        {"kept copy is another file with the same bytes",
         [&] {
             put(other, old);
             return journal(a, st,
                            {{"kept", other},
                             {"kept-id", idOf(other)},
                             {"copied", contentOf(old)},
                             {"writing", contentOf("x")}});
         },
         true, false},
        {"kept copy of another identity",
         [&] {
             put(kept, "planted");
             return journal(a, st,
                            {{"kept", kept},
                             {"kept-id", "1 2"},
                             {"copied", contentOf("planted")},
                             {"writing", contentOf("x")}});
         },
         true, false},
        // The journal's identity shares the device with the user's file at the copy's
        // place: only the inode tells it is not the copy the program made.
        {"kept copy of another inode on the same device",
         [&] {
             put(kept, "the user's own file");
             put(other, "another");
             struct stat keptStat {
             }, otherStat{};
             ::stat(kept.c_str(), &keptStat);
             ::stat(other.c_str(), &otherStat);
             return journal(a, st,
                            {{"kept", kept},
                             {"kept-id", std::to_string(keptStat.st_dev) + " " +
                                             std::to_string(otherStat.st_ino)},
                             {"copied", contentOf("the user's own file")},
                             {"writing", contentOf(old)}});
         },
         true, false},
        {"kept copy is a symbolic link",
         [&] {
             ::symlink(other.c_str(), kept.c_str());
             return journal(a, st,
                            {{"kept", kept},
                             {"kept-id", idOf(kept)},
                             {"copied", contentOf(old)},
                             {"writing", contentOf("x")}});
         },
         true, false},
        {"an older version's journal",
         [&] {
             put(kept, "older");
             return std::string("Torvane in-place save 1\n") +
                    torvane::cachefiles::field("target", a) +
                    torvane::cachefiles::field("kept", kept);
         },
         true, false},
        {"damaged", [&] { return std::string(torvane::savejournal::kMagic) + "target 99\n/x"; },
         true, false},
    };
    for (const auto& c : cases) {
        put(a, old);
        ASSERT_EQ(::stat(a.c_str(), &st), 0);
        put(cache + "/save-abcdef.journal", c.plant());
        const std::string siteBefore = listing(site), cacheBefore = listing(cache);
        auto found = torvane::InterruptedSave::find();
        EXPECT_EQ(found.untrusted.empty(), !c.reported) << c.label;
        bool offered = false;
        for (auto& save : found.saves)
            offered |= save.state() == torvane::InterruptedSave::State::Partial;
        EXPECT_EQ(offered, c.offered) << c.label;
        for (auto& save : found.saves)
            save.cleanUp(); // a start with nothing to ask tidies up: never the planted files
        EXPECT_EQ(slurp(a), old) << c.label;
        EXPECT_EQ(listing(site).find("a.php"), siteBefore.find("a.php")) << c.label;
        for (const std::string& name : {std::string("other.php"), std::string(".a.php~abcdef")})
            EXPECT_EQ(listing(site).find(name) != std::string::npos,
                      siteBefore.find(name) != std::string::npos)
                << c.label << ": " << name;
        ::unlink(kept.c_str());
        ::unlink(other.c_str());
        for (const QString& name : QDir(QString::fromStdString(cache)).entryList(QDir::Files))
            ::unlink((cache + "/" + name.toStdString()).c_str());
    }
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

// A kill between making the kept copy and recording its identity: a copy that holds only
// the first bytes of the untouched file goes with the journal; any other file by that name
// stays and is reported.
TEST_F(JournalTest, ACopyMadeButNotYetRecordedGoesOnlyWhenTheFileHoldsIt) {
    const std::string kept = site + "/.a.php~abcdef";
    for (const bool prefix : {true, false}) {
        struct stat st {};
        ASSERT_EQ(::stat(a.c_str(), &st), 0);
        put(kept, prefix ? old.substr(0, old.size() / 3) : "other bytes");
        put(cache + "/save-abcdef.journal", journal(a, st, {{"kept", kept}}));
        auto found = torvane::InterruptedSave::find();
        ASSERT_EQ(found.saves.size(), 1u) << prefix;
        EXPECT_EQ(found.saves[0].state(), torvane::InterruptedSave::State::Whole) << prefix;
        EXPECT_EQ(found.untrusted.empty(), prefix) << prefix;
        found.saves[0].cleanUp();
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(kept)), !prefix) << prefix;
        EXPECT_EQ(slurp(a), old) << prefix;
        EXPECT_EQ(listing(cache), "") << prefix;
        ::unlink(kept.c_str());
    }
}
