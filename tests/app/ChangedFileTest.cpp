// Save over a file that another program changed since it was opened or saved here.

#include "SaveChecks.h"
#include "WindowFixture.h"

#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <sys/stat.h>

namespace {

enum class Answer { None, SaveAnyway, Cancel, Escape };

struct Case {
    const char* name;
    std::function<void(const std::string& file)> change; // what the other program does
    Answer answer;
    const char* fileAfter; // what the file holds after Save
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

const Case kCases[] = {
    {"untouched", [](auto&) {}, Answer::None, "xone\n", true},
    {"replaced, Cancel", [](auto& p) { rewrite(p, "theirs\n"); }, Answer::Cancel, "theirs\n",
     false},
    {"replaced, Escape", [](auto& p) { rewrite(p, "theirs\n"); }, Answer::Escape, "theirs\n",
     false},
    {"replaced, Save anyway", [](auto& p) { rewrite(p, "theirs\n"); }, Answer::SaveAnyway, "xone\n",
     true},
    {"overwritten in place with as many bytes", overwriteSameSize, Answer::Cancel, "ONE\n", false},
    {"deleted: written anew", [](auto& p) { std::remove(p.c_str()); }, Answer::None, "xone\n",
     true},
};

ModalDriver::Step answerWith(Answer answer, const std::string& p) {
    return [answer, p](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), "Save");
        EXPECT_EQ(box->text(), torvane::changedFileText(p));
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
        if (c.answer != Answer::None)
            driver.then(answerWith(c.answer, p));
        withDialogs(driver, [&] { trigger("mnuSave"); });
        EXPECT_EQ(readFile(p), c.fileAfter) << c.name;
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
    driver.then(ModalDriver::press(QMessageBox::Yes)).then(answerWith(Answer::Cancel, p));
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
