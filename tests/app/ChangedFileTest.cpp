// Save over a file that another program changed since it was opened or saved here.

#include "FileStamps.h"
#include "WindowFixture.h"
#include "app/SaveChecks.h"

#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Answer { None, SaveAnyway, Cancel, Escape };

using Question = QString (*)(const std::string& path);

struct Case {
    const char* name;
    std::function<void(const std::string& file)> change; // what the other program does
    Question question;                                   // the box Save shows first; nullptr: none
    Answer answer;
    const char* fileAfter; // what the file holds after Save; nullptr: there is no file
    bool savedAfter;       // the caption shows no unsaved changes
};

void rewrite(const std::string& p, const std::string& bytes) {
    std::string fresh = p + ".new";
    std::ofstream(fresh, std::ios::binary) << bytes;
    std::rename(fresh.c_str(), p.c_str()); // as git checkout and formatters do
}

// Same size, in place: only the modification time tells (to the nanosecond).
void overwriteSameSize(const std::string& p) {
    std::ofstream(p, std::ios::binary | std::ios::in | std::ios::out) << "ONE";
}

// Same size, in place, then the old modification time put back (touch -d @SECONDS.NANOS):
// size and times are as remembered, only the status-change time tells.
void overwriteKeepingTimes(const std::string& p) {
    struct stat before {};
    ASSERT_EQ(::stat(p.c_str(), &before), 0);
    afterTheFilesLastStamp(p);
    overwriteSameSize(p);
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

void moveAway(const std::string& p) {
    std::rename(p.c_str(), (p + ".moved").c_str());
}

using torvane::changedFileText;
using torvane::goneFileText;

const Case kCases[] = {
    {"untouched", [](auto&) {}, nullptr, Answer::None, "xone\n", true},
    {"replaced, Cancel", [](auto& p) { rewrite(p, "theirs\n"); }, changedFileText, Answer::Cancel,
     "theirs\n", false},
    {"replaced, Escape", [](auto& p) { rewrite(p, "theirs\n"); }, changedFileText, Answer::Escape,
     "theirs\n", false},
    {"replaced, Save anyway", [](auto& p) { rewrite(p, "theirs\n"); }, changedFileText,
     Answer::SaveAnyway, "xone\n", true},
    {"overwritten in place with as many bytes", overwriteSameSize, changedFileText, Answer::Cancel,
     "ONE\n", false},
    {"overwritten in place, modification time put back", overwriteKeepingTimes, changedFileText,
     Answer::Cancel, "ONE\n", false},
    {"deleted, Cancel", [](auto& p) { std::remove(p.c_str()); }, goneFileText, Answer::Cancel,
     nullptr, false},
    {"deleted, Escape", [](auto& p) { std::remove(p.c_str()); }, goneFileText, Answer::Escape,
     nullptr, false},
    {"deleted, Save anyway: written anew", [](auto& p) { std::remove(p.c_str()); }, goneFileText,
     Answer::SaveAnyway, "xone\n", true},
    {"moved away, Cancel", moveAway, goneFileText, Answer::Cancel, nullptr, false},
};

ModalDriver::Step answerWith(Answer answer, Question question, const std::string& p) {
    return [answer, question, p](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), "Save");
        EXPECT_EQ(box->text(), question(p));
        EXPECT_EQ(box->button(QMessageBox::Save)->text(), "&Save anyway");
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()),
                  box->button(QMessageBox::Cancel));
        if (answer == Answer::Escape)
            ModalDriver::escape()(modal);
        else
            ModalDriver::press(answer == Answer::SaveAnyway ? QMessageBox::Save
                                                            : QMessageBox::Cancel)(modal);
    };
}

bool exists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

} // namespace

TEST_F(WindowTest, SaveAsksBeforeWritingOverAnotherProgramsChange) {
    for (const Case& c : kCases) {
        newWindow(); // no unsaved changes from the case before
        std::string p = path("a.php");
        writeFile(p, "one\n");
        open(p);
        type("x");
        c.change(p);
        ModalDriver driver;
        if (c.question)
            driver.then(answerWith(c.answer, c.question, p));
        withDialogs(driver, [&] { trigger("mnuSave"); });
        EXPECT_EQ(exists(p), c.fileAfter != nullptr) << c.name;
        if (c.fileAfter) {
            EXPECT_EQ(readFile(p), c.fileAfter) << c.name;
        }
        EXPECT_EQ(caption(), c.savedAfter ? "Torvane" : "Torvane *") << c.name;
        EXPECT_EQ(text(), "xone\n") << c.name << ": the document is kept as it was";
        if (!c.savedAfter)
            continue;
        // Saved: what is on disk now is what the document remembers.
        type("y");
        ModalDriver quiet;
        withDialogs(quiet, [&] { trigger("mnuSave"); });
        EXPECT_EQ(readFile(p), "xyone\n") << c.name << ": the next Save asks nothing";
    }
}

TEST_F(WindowTest, CancelInTheChangedFileQuestionStopsExit) {
    std::string p = path("a.php");
    writeFile(p, "one\n");
    open(p);
    type("x");
    rewrite(p, "theirs\n");
    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::Yes))
        .then(answerWith(Answer::Cancel, changedFileText, p));
    withDialogs(driver, [&] { trigger("mnuExit"); });
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(readFile(p), "theirs\n");
    EXPECT_EQ(caption(), "Torvane *");
}

TEST_F(WindowTest, SaveAsOntoAnotherFileAsksNothingOfTheFirst) {
    std::string p = path("a.php"), other = path("b.php");
    writeFile(p, "one\n");
    open(p);
    type("x");
    rewrite(p, "theirs\n");
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(QString::fromStdString(other)));
    withDialogs(driver, [&] { trigger("mnuSaveAs"); });
    EXPECT_EQ(readFile(other), "xone\n");
    ModalDriver quiet;
    withDialogs(quiet, [&] { trigger("mnuSave"); });
    EXPECT_EQ(readFile(p), "theirs\n");
}

// The program's own save is never taken for another program's change, whichever way it
// writes: by a rename (a new inode, owner and mode set on it) or in place (other hard
// links to the file).
TEST_F(WindowTest, SavingAgainAsksNothing) {
    struct Setup {
        const char* name;
        std::function<void(const std::string& file)> prepare;
    };
    const Setup setups[] = {
        {"one link: replaced by a rename", [](auto&) {}},
        {"mode of its own: carried to the new file", [](auto& p) { ::chmod(p.c_str(), 0600); }},
        {"two hard links: written in place",
         [](auto& p) { ::link(p.c_str(), (p + ".link").c_str()); }},
        {"reached through a symbolic link",
         [](auto& p) {
             std::rename(p.c_str(), (p + ".target").c_str());
             ::symlink((p + ".target").c_str(), p.c_str());
         }},
    };
    for (const Setup& s : setups) {
        newWindow();
        QTemporaryDir folder;
        std::string p = folder.filePath("a.php").toStdString();
        writeFile(p, "one\n");
        s.prepare(p);
        open(p);
        for (const char* key : {"x", "y", "z"}) {
            type(key);
            ModalDriver quiet; // a question here fails the case once its patience runs out
            withDialogs(quiet, [&] { trigger("mnuSave"); });
            EXPECT_EQ(caption(), "Torvane") << s.name;
        }
        EXPECT_EQ(readFile(p), "xyzone\n") << s.name;
    }
}
