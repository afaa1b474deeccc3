// Each way a file command can fail, made real in a way that holds for root too, and the
// state each leaves behind.

#include "ErrorReport.h"
#include "WindowFixture.h"

#include <QFileInfo>
#include <QMessageBox>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
    void saveAsFailingToCreate(const std::string& p) {
        type("text");
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(QString::fromStdString(p)))
            .then(reportOK("Unable to create file \"" + p + "\""));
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
        .then(reportOK("Unable to open file \"" + dangling + "\""));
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
        .then(reportOK("Stream read error"))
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
    saveAsFailingToCreate(p);
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(panel(1), "");
    EXPECT_EQ(form->CurrentFileName(), p) << "a following Save tries the same file";

    ModalDriver again;
    again.then(reportOK("Unable to create file \"" + p + "\""));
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
    saveAsFailingToCreate(p);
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
    driver.then(reportOK("Stream write error"));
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
        .then(reportOK("Unable to create file \"" + p + "\""));
    withDialogs(driver, [&] { trigger("mnuExit"); });
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(text(), "text\n");
}
