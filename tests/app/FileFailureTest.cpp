// Each way a file command can fail, made real in a way that holds for root too, and the
// state each leaves behind.

#include "WindowFixture.h"
#include "app/ErrorReport.h"

#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The report's text for `message`.
QString report(const std::string& message) {
    return torvane::errorReportText(QString::fromStdString(message));
}

ModalDriver::Step reportOK(const std::string& message) {
    return ModalDriver::expectBox("Torvane", report(message), QMessageBox::Ok);
}

// Types into the document, then runs Save As onto `p`, which cannot be created, and
// answers the error report.
class SaveFailureTest : public WindowTest {
protected:
    void saveAsFailingToCreate(const std::string& p, const std::string& reason) {
        type("text");
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(QString::fromStdString(p)))
            .then(reportOK("Unable to create file \"" + p + "\": " + reason));
        withDialogs(driver, [&] { trigger("mnuSaveAs"); });
    }
};

// Lowers this process's file size limit while alive; root is bound by it too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    struct rlimit saved_ {};
};

} // namespace

TEST_F(WindowTest, OpenFailuresLeaveTheDocumentAsItWas) {
    std::string p = path("first.php");
    writeFile(p, "first");
    open(p);
    type("edited ");
    // A link whose target is gone is listed by the dialog but cannot be opened.
    std::string dangling = path("dangling.php");
    ASSERT_EQ(::symlink(path("gone.php").c_str(), dangling.c_str()), 0);
    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::No))
        .then(ModalDriver::chooseFile(QString::fromStdString(dangling)))
        .then(reportOK("Unable to open file \"" + dangling + "\": No such file or directory"));
    withDialogs(driver, [&] { trigger("mnuOpen"); });
    EXPECT_EQ(text(), "edited first\n");
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(panel(1), "first.php");
    EXPECT_EQ(form->CurrentFileName(), p);
    form->editWindow->Undo();
    EXPECT_EQ(text(), "first\n") << "undo history kept";
}

TEST_F(WindowTest, ReadFailingAfterOpenIsReported) {
    // Reading a process's own memory file from offset 0 fails after it opened, for root
    // too.
    std::string p = path("first.php");
    writeFile(p, "first");
    open(p);
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile("/proc/self/mem"))
        .then(reportOK("Stream read error: Input/output error"))
        .then(ModalDriver::escape());
    withDialogs(driver, [&] {
        trigger("mnuOpen");
        trigger("mnuSave");
    });
    EXPECT_EQ(form->CurrentFileName(), "") << "a part-read text must not be saved over first.php";
    EXPECT_EQ(panel(1), "untitled file");
    EXPECT_EQ(readFile(p), "first");
}

TEST_F(SaveFailureTest, SaveIntoMissingFolderReportsAndKeepsState) {
    std::string p = path("gone/a.php");
    saveAsFailingToCreate(p, "No such file or directory");
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(panel(1), "");
    EXPECT_EQ(form->CurrentFileName(), p) << "a following Save tries the same file";

    ModalDriver again;
    again.then(reportOK("Unable to create file \"" + p + "\": No such file or directory"));
    withDialogs(again, [&] { trigger("mnuSave"); });
    EXPECT_EQ(caption(), "Torvane *");
}

// Makes `folder` unwritable for the duration: a read-only tmpfs over it for root, whom
// permission bits do not stop, else its write bits taken away. False when neither works.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string& folder) : folder_(folder) {
        if (::geteuid() == 0)
            mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        else
            chmodded_ = ::chmod(folder.c_str(), 0555) == 0;
    }
    ~UnwritableFolder() {
        if (mounted_)
            ::umount(folder_.c_str());
        if (chmodded_)
            ::chmod(folder_.c_str(), 0755);
    }
    bool active() const { return mounted_ || chmodded_; }
    // What the system says when a file cannot be created there.
    std::string reason() const { return mounted_ ? "Read-only file system" : "Permission denied"; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool chmodded_ = false;
};

TEST_F(SaveFailureTest, SaveIntoUnwritableFolderReportsAndKeepsState) {
    QDir(dir.path()).mkdir("locked");
    UnwritableFolder locked(path("locked"));
    if (!locked.active())
        GTEST_SKIP() << "this machine allows neither a read-only mount nor a locked folder";
    std::string p = path("locked/a.php");
    saveAsFailingToCreate(p, locked.reason());
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(p)));
}

TEST_F(WindowTest, WriteFailingPartWayKeepsTheOriginal) {
    std::string p = path("big.php");
    std::string original = "<?php // original\n";
    writeFile(p, original);
    open(p);
    type("x");
    form->editWindow->InsertAtCaret(std::string(64 * 1024, 'x')); // as a paste would
    ModalDriver driver;
    driver.then(reportOK("Stream write error: File too large"));
    {
        FileSizeLimit limit(4096);
        withDialogs(driver, [&] { trigger("mnuSave"); });
    }
    EXPECT_EQ(readFile(p), original);
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.php"})
        << "no temporary file left";
}

TEST_F(WindowTest, FailedSaveInPromptStopsExit) {
    std::string p = path("gone/b.php");
    type("text");
    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::Yes))
        .then(ModalDriver::chooseFile(QString::fromStdString(p)))
        .then(reportOK("Unable to create file \"" + p + "\": No such file or directory"));
    withDialogs(driver, [&] { trigger("mnuExit"); });
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(text(), "text\n");
}

// ---- Opening files that are no document, or more than memory holds

namespace {

// Reads of one chosen file fail with EIO once a number of its bytes were read; every
// other read goes straight to the system. Armed only in the child a case runs in.
std::atomic<bool> g_readFailureArmed{false};
dev_t g_failingDevice = 0;
ino_t g_failingInode = 0;
std::atomic<long> g_bytesBeforeFailure{0};

void failReadsOf(const std::string& path, long bytesFirst) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    g_failingDevice = st.st_dev;
    g_failingInode = st.st_ino;
    g_bytesBeforeFailure = bytesFirst;
    g_readFailureArmed = true;
}

} // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
    if (g_readFailureArmed) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_dev == g_failingDevice && st.st_ino == g_failingInode) {
            long left = g_bytesBeforeFailure;
            if (left <= 0) {
                errno = EIO;
                return -1;
            }
            count = std::min<size_t>(count, static_cast<size_t>(left));
            long n = ::syscall(SYS_read, fd, buf, count);
            if (n > 0)
                g_bytesBeforeFailure -= n;
            return n;
        }
    }
    return ::syscall(SYS_read, fd, buf, count);
}

namespace {

enum class Target { Fifo, DevZero, TooBigForMemory, LongLineTooBigForMemory, ReadFailsPartWay };

struct OpenCase {
    const char* name;
    Target target;
    bool earlierFile; // first.php was open before
};

std::ostream& operator<<(std::ostream& out, const OpenCase& c) {
    return out << c.name;
}

const OpenCase kOpenCases[] = {
    {"Fifo", Target::Fifo, true},
    {"DevZero", Target::DevZero, false},
    {"TooBigUntitled", Target::TooBigForMemory, false},
    {"TooBigAfterAnotherFile", Target::TooBigForMemory, true},
    {"LongLineNeedsMoreThanItsSize", Target::LongLineTooBigForMemory, true},
    {"ReadFailsPartWay", Target::ReadFailsPartWay, true},
};

// The process's address space limited to what it uses now plus `headroom` bytes.
void limitAddressSpace(rlim_t headroom) {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    struct rlimit limit {};
    ::getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    ::setrlimit(RLIMIT_AS, &limit);
}

void sparseFile(const std::string& p, off_t size) {
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ::ftruncate(fd, size);
        ::close(fd);
    }
}

constexpr rlim_t kMiB = 1 << 20;

class OpenCaseTest : public WindowTest, public ::testing::WithParamInterface<OpenCase> {
protected:
    // Runs the case in this process and returns what went wrong, empty for nothing. Uses
    // no test assertions: it runs in the child, which reports through its exit code.
    std::string runCase(const OpenCase& c) {
        std::ostringstream problems;
        auto shorten = [](std::string s) {
            s = s.substr(0, 120);
            for (std::size_t at = 0; (at = s.find('\n', at)) != std::string::npos; at += 2)
                s.replace(at, 1, "\\n");
            return s;
        };
        auto check = [&](const char* what, const std::string& actual, const std::string& want) {
            if (actual != want)
                problems << what << ": \"" << shorten(actual) << "\", expected \"" << shorten(want)
                         << "\"\n";
        };
        auto runWith = [&](ModalDriver& driver, const char* command) {
            trigger(command);
            if (driver.pending() != 0)
                problems << "a dialog expected during " << command << " did not appear\n";
        };

        std::string first = path("first.php");
        writeFile(first, "first\n");
        if (c.earlierFile) {
            ModalDriver driver;
            driver.then(ModalDriver::chooseFile(QString::fromStdString(first)));
            runWith(driver, "mnuOpen");
            // Blanks typed at the line's end are held apart; the line gets a change mark.
            form->editWindow->SetBookMark(1, {1, 1});
            QTest::keyClick(form->editWindow, Qt::Key_End);
            type("  ");
        }
        bool unsaved = caption() == "Torvane *";
        std::string before = text(), captionBefore = caption(), panelBefore = panel(1);
        std::string nameBefore = form->CurrentFileName();

        std::string p = path("target.php");
        std::string message;
        bool touches = false;           // the failure comes after the text was replaced
        bool messageStartsOnly = false; // the figures in it depend on the machine
        std::function<void()> arm = [] {};
        switch (c.target) {
        case Target::Fifo:
            ::mkfifo(p.c_str(), 0600);
            message = "Unable to open file \"" + p + "\": Not a regular file";
            break;
        case Target::DevZero:
            p = "/dev/zero";
            message = "Unable to open file \"" + p + "\": Not a regular file";
            break;
        case Target::TooBigForMemory:
            sparseFile(p, 1024 * kMiB);
            arm = [] { limitAddressSpace(128 * kMiB); };
            message =
                "Unable to open file \"" + p + "\": Not enough memory: editing it needs about ";
            messageStartsOnly = true;
            break;
        case Target::LongLineTooBigForMemory:
            // Its bytes fit the memory left, but one line laid out costs many times that.
            sparseFile(p, 8 * kMiB);
            arm = [] { limitAddressSpace(128 * kMiB); };
            message =
                "Unable to open file \"" + p + "\": Not enough memory: editing it needs about ";
            messageStartsOnly = true;
            break;
        case Target::ReadFailsPartWay: {
            std::string lines;
            while (lines.size() < 3 * kMiB)
                lines += "line\n";
            writeFile(p, lines);
            arm = [p] { failReadsOf(p, 1 * kMiB + 3); };
            message = "Stream read error: Input/output error";
            touches = true;
            break;
        }
        }

        std::string reported;
        ModalDriver driver;
        if (unsaved)
            driver.then(ModalDriver::press(QMessageBox::No));
        driver
            .then([&](QWidget* modal) {
                arm(); // only now: the dialog's own threads and memory are in place
                ModalDriver::chooseFile(QString::fromStdString(p))(modal);
            })
            .then([&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    reported = box->text().toStdString();
                ModalDriver::press(QMessageBox::Ok)(modal);
            });
        runWith(driver, "mnuOpen");
        struct rlimit unlimited {
            RLIM_INFINITY, RLIM_INFINITY
        };
        ::setrlimit(RLIMIT_AS, &unlimited);
        g_readFailureArmed = false;
        check("report", messageStartsOnly ? reported.substr(0, message.size()) : reported,
              messageStartsOnly ? message : report(message).toStdString());

        std::string shown = text();
        if (!touches) {
            check("text", shown, before);
            check("caption", caption(), captionBefore);
            check("panel 1", panel(1), panelBefore);
            check("file name", form->CurrentFileName(), nameBefore);
        } else {
            check("file name", form->CurrentFileName(), "");
            check("panel 1", panel(1), "untitled file");
            check("caption", caption(), shown.empty() ? "Torvane" : "Torvane *");
            std::string joined;
            for (int i = 0; i < form->editWindow->Lines().Count(); ++i)
                joined += form->editWindow->Lines()[i] + "\n";
            check("Lines against Text", joined, shown);
            std::string buffer = form->editWindow->byteRange(0, form->editWindow->bufferLength());
            check("shown against Text", buffer.empty() ? "" : buffer + "\n", shown);
            if (c.target == Target::ReadFailsPartWay && shown.size() < kMiB - 5)
                problems << "only " << shown.size() << " bytes kept of what was read\n";
            TextPoint mark{};
            if (form->editWindow->GetBookMark(1, mark))
                problems << "the earlier document's bookmark is still set\n";
            if (!form->editWindow->trailingBlanks().heldRanges().empty())
                problems << "the earlier document's held blanks are still held\n";
            if (form->editWindow->changeBar().state(0) != ChangeBar::State::Unchanged)
                problems << "the earlier document's change mark is still shown\n";
        }

        // Save: onto the earlier file when the document is still that file, else through
        // Save As onto a new name.
        std::string copy = path("copy.php");
        ModalDriver saving;
        if (form->CurrentFileName().empty())
            saving.then(ModalDriver::chooseFile(QString::fromStdString(copy)));
        runWith(saving, "mnuSave");
        check("first.php after Save", readFile(first), "first\n");
        if (form->CurrentFileName() == copy)
            check("what Save As wrote", readFile(copy), shown);
        return problems.str();
    }
};

} // namespace

// Each case runs in a fresh child process with a time limit: a hang (a FIFO that waits for
// a writer, /dev/zero read without end) fails the case instead of stalling the suite.
TEST_P(OpenCaseTest, NeverLeavesADocumentThatSaveWritesOverAnotherFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(60);
            std::string problems = runCase(GetParam());
            std::fputs(problems.c_str(), stderr);
            std::fflush(stderr);
            dir.remove();
            ::_exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Files, OpenCaseTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });
