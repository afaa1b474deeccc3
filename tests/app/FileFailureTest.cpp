// Each way a file command can fail, made real in a way that holds for root too, and the
// state each leaves behind.

#include "ErrorReport.h"
#include "WindowFixture.h"

#include <QMessageBox>

#include <sys/resource.h>

namespace {

// The report's text for `message`.
QString report(const std::string& message) {
    return torvane::errorReportText(QString::fromStdString(message));
}

ModalDriver::Step reportOK(const std::string& message) {
    return ModalDriver::expectBox("Torvane", report(message), QMessageBox::Ok);
}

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
    QDir(dir.path()).mkdir("folder.php");
    const std::string unopenable[] = {path("missing.php"), path("folder.php")};
    for (const std::string& bad : unopenable) {
        ModalDriver driver;
        driver.then(ModalDriver::press(QMessageBox::No))
            .then(ModalDriver::chooseFile(QString::fromStdString(bad)))
            .then(reportOK("Unable to open file \"" + bad + "\""));
        withDialogs(driver, [&] { trigger("mnuOpen"); });
        EXPECT_EQ(text(), "edited first\n") << bad;
        EXPECT_EQ(caption(), "Torvane *") << bad;
        EXPECT_EQ(panel(1), "first.php") << bad;
        EXPECT_EQ(form->CurrentFileName(), p) << bad;
    }
    form->editWindow->Undo();
    EXPECT_EQ(text(), "first\n") << "undo history kept";
}

TEST_F(WindowTest, SaveIntoMissingFolderReportsAndKeepsState) {
    std::string p = path("gone/a.php");
    type("text");
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(QString::fromStdString(p)))
        .then(reportOK("Unable to create file \"" + p + "\""));
    withDialogs(driver, [&] { trigger("mnuSaveAs"); });
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(panel(1), "");
    EXPECT_EQ(form->CurrentFileName(), p) << "a following Save tries the same file";

    ModalDriver again;
    again.then(reportOK("Unable to create file \"" + p + "\""));
    withDialogs(again, [&] { trigger("mnuSave"); });
    EXPECT_EQ(caption(), "Torvane *");
}

TEST_F(WindowTest, WriteFailingPartWayKeepsTheOriginal) {
    std::string p = path("big.php");
    std::string original = "<?php // original\n";
    writeFile(p, original);
    open(p);
    type(QString(64 * 1024, QLatin1Char('x')));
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
