// New, Open, Save, Save As and Exit with their dialogs answered as a user would.

#include "WindowFixture.h"
#include "app/FileDialogs.h"
#include "files/Errors.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <unistd.h>

namespace {

// Drives the file commands through the window's own menu and toolbar actions, with a ModalDriver
// answering the dialogs in the order its steps were added. Each test sets up a document or a file
// on disk, triggers a command inside withDialogs, and then compares the text, caption, file name
// panel and bytes on disk. The save prompt is shared by New, Open and Exit, so its title and text
// are kept here once. A star in the caption stands for unsaved changes.
const QString kPromptTitle = QStringLiteral("Save changes?");
const QString kPromptText = QStringLiteral("Do you want to save this file?");

ModalDriver::Step answer(int button) {
    return ModalDriver::expectBox(kPromptTitle, kPromptText, button);
}

} // namespace

TEST_F(WindowTest, NewOnUnchangedDocumentAsksNothing) {
    std::string p = path("a.php");
    writeFile(p, "<?php\n");
    open(p);
    ModalDriver driver; // no dialog expected: one would stay unanswered
    trigger("mnuNew");
    EXPECT_EQ(text(), "");
    EXPECT_EQ(panel(1), "untitled file");
    EXPECT_EQ(caption(), "Torvane");
    EXPECT_EQ(form->CurrentFileName(), "");
    EXPECT_TRUE(driver.seen().isEmpty());
    // If New kept the undo history, this would bring the old file's text back into an untitled
    // document.
    form->editWindow->Undo();
    EXPECT_EQ(text(), "") << "nothing to undo";
}

TEST_F(WindowTest, SavePromptAnswersDecideWhetherNewGoesOn) {
    struct Case {
        const char* name;
        ModalDriver::Step step;
        bool emptied;
    } cases[] = {
        {"No", answer(QMessageBox::No), true},
        {"Cancel", answer(QMessageBox::Cancel), false},
        {"Escape", ModalDriver::escape(), false},
        {"closing the box", ModalDriver::closeWindow(), false},
    };
    for (Case& c : cases) {
        // The cases share one window, and those that stop New leave "changed" behind; without
        // clearing, the next case would type onto it.
        form->editWindow->Lines().Clear();
        type("changed");
        ModalDriver driver;
        driver.then(c.step);
        withDialogs(driver, [&] { trigger("mnuNew"); });
        EXPECT_EQ(text(), c.emptied ? "" : "changed\n") << c.name;
        EXPECT_EQ(caption(), c.emptied ? "Torvane" : "Torvane *") << c.name;
        EXPECT_EQ(driver.seen(), QStringList{kPromptTitle}) << c.name;
    }
}

TEST_F(WindowTest, PromptYesOnUntitledRunsSaveAs) {
    type("keep me");
    {
        // Save As cancelled: the save did not happen, so New stops with nothing changed.
        ModalDriver driver;
        // Yes on an untitled document needs a name first, so the prompt is followed by the Save As
        // dialog, and Escape goes to that one.
        driver.then(answer(QMessageBox::Yes)).then(ModalDriver::escape());
        withDialogs(driver, [&] { trigger("tbtnNew"); });
        EXPECT_EQ(driver.seen(), (QStringList{kPromptTitle, "Save file as"}));
        EXPECT_EQ(text(), "keep me\n");
        EXPECT_EQ(caption(), "Torvane *");
    }
    std::string p = path("kept.php");
    ModalDriver driver;
    // The document is still changed after the cancelled attempt, so the prompt comes again. Once
    // the file is written New goes on, and the window ends up empty and untitled instead of
    // showing kept.php.
    driver.then(answer(QMessageBox::Yes)).then(ModalDriver::chooseFile(QString::fromStdString(p)));
    withDialogs(driver, [&] { trigger("mnuNew"); });
    EXPECT_EQ(readFile(p), "keep me\n");
    EXPECT_EQ(text(), "");
    EXPECT_EQ(panel(1), "untitled file");
    EXPECT_EQ(caption(), "Torvane");
}

TEST_F(WindowTest, OpenShowsTheFileAndItsName) {
    std::string p = path("index.php");
    writeFile(p, "<?php\r\necho 1;\r\n");
    type("unsaved");
    ModalDriver driver;
    driver.then(answer(QMessageBox::No)).then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Open existing file");
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(types);
        QStringList labels;
        for (int i = 0; i < types->count(); ++i)
            labels << types->itemText(i);
        EXPECT_EQ(labels,
                  (QStringList{"PHP files (*.php)", "HTML files (*.html)", "Any files (*.*)"}));
        EXPECT_EQ(types->currentIndex(), 0);
        // chooseFile returns a step, which is called here on the same dialog once its title and
        // filters have been checked.
        ModalDriver::chooseFile(QString::fromStdString(p))(modal);
    });
    withDialogs(driver, [&] { trigger("mnuOpen"); });
    EXPECT_EQ(text(), "<?php\necho 1;\n");
    EXPECT_EQ(panel(1), "index.php");
    EXPECT_EQ(caption(), "Torvane");
    EXPECT_EQ(form->CurrentFileName(), p);
}

// No in the prompt only lets Open go on. The text must not be dropped until a file is really
// chosen, or Escape in the file dialog would lose the draft.
TEST_F(WindowTest, OpenCancelledAfterNoKeepsTheChanges) {
    type("draft");
    ModalDriver driver;
    driver.then(answer(QMessageBox::No)).then(ModalDriver::escape());
    withDialogs(driver, [&] { trigger("mnuOpen"); });
    EXPECT_EQ(text(), "draft\n");
    EXPECT_EQ(caption(), "Torvane *");
}

TEST_F(WindowTest, OpenDialogAddsTheFiltersExtension) {
    // What the dialog returns for a name without extension, by filter and by whether a
    // file of that very name exists.
    writeFile(path("exists"), "");
    // An extension is added only when the name has none and no such file exists. Filters count
    // from 0: 0 gives .php, 1 gives .html, and 2, any files, gives .php too.
    struct Case {
        const char* chosen;
        int filter;
        const char* expected;
    } cases[] = {
        {"notes", 0, "notes.php"}, {"notes", 1, "notes.html"},  {"notes", 2, "notes.php"},
        {"exists", 1, "exists"},   {"page.txt", 0, "page.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form->dlgOpen->adjust(path(c.chosen), c.filter), path(c.expected))
            << c.chosen << " with filter " << c.filter;
    }
    EXPECT_EQ(form->dlgSave->adjust(path("notes"), 0), path("notes"))
        << "Save As keeps the name as returned";

    // And through the real dialog with the HTML filter selected.
    writeFile(path("notes.html"), "<p>");
    ModalDriver driver;
    driver.then([&](QWidget* modal) {
        // The filter is selected by a string that holds the pattern twice, though the list shows
        // it once. No file is called plain "notes", so the name becomes notes.html.
        qobject_cast<QFileDialog*>(modal)->selectNameFilter("HTML files (*.html) (*.html)");
        ModalDriver::chooseFile(QString::fromStdString(path("notes")))(modal);
    });
    withDialogs(driver, [&] { trigger("mnuOpen"); });
    EXPECT_EQ(form->CurrentFileName(), path("notes.html"));
    EXPECT_EQ(text(), "<p>\n");
}

TEST_F(WindowTest, OpenFollowsSymbolicLinksAndRemembersTheFolder) {
    QDir(dir.path()).mkdir("site");
    std::string target = path("site/real.php");
    writeFile(target, "real");
    ASSERT_EQ(::symlink(target.c_str(), path("link.php").c_str()), 0);
    open(path("link.php"));
    // The document takes the name of the link's target, not of the link, so the next Open dialog
    // starts in the target's folder, "site", with real.php filled in.
    EXPECT_EQ(form->CurrentFileName(), target);
    EXPECT_EQ(panel(1), "real.php");

    ModalDriver driver;
    driver.then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), path("site"));
        EXPECT_EQ(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "real.php");
        ModalDriver::escape()(modal);
    });
    withDialogs(driver, [&] { trigger("mnuOpen"); });
}

// Both the slash and the backslash separate, whichever comes last, even in a Unix path:
// "/tmp/odd\name.php" gives "name.php". A name without either comes back whole.
TEST_F(WindowTest, FileNamePartTakesWhatFollowsTheLastSeparator) {
    struct {
        const char* path;
        const char* name;
    } cases[] = {{"/home/user/site/index.php", "index.php"},
                 {"/tmp/odd\\name.php", "name.php"},
                 {"plain.php", "plain.php"},
                 {"C:\\dir/x\\y.php", "y.php"}};
    for (const auto& c : cases)
        EXPECT_EQ(fileNamePart(c.path).toStdString(), c.name) << c.path;
}

TEST_F(WindowTest, SaveRewritesTheFileWithLineFeeds) {
    std::string p = path("crlf.php");
    writeFile(p, "a\r\nb");
    open(p);
    trigger("mnuSave"); // unchanged, titled: written anyway
    // Saving changes the bytes even with no edit: the carriage return goes and the last line gains
    // a line feed.
    EXPECT_EQ(readFile(p), "a\nb\n");
    type("x");
    QTest::keyClick(form->editWindow, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(p), "xa\nb\n");
    EXPECT_EQ(caption(), "Torvane");
    EXPECT_EQ(panel(1), "crlf.php");
}

TEST_F(WindowTest, SaveAsAsksBeforeReplacingAFile) {
    std::string p = path("taken.php");
    writeFile(p, "old");
    type("new");
    ModalDriver driver;
    // No in the replace question returns to the file dialog and doesn't end Save As, so a name has
    // to be chosen a second time before Yes.
    driver.then(ModalDriver::chooseFile(QString::fromStdString(p)))
        .then(ModalDriver::press(QMessageBox::No)) // back to the dialog
        .then(ModalDriver::chooseFile(QString::fromStdString(p)))
        .then(ModalDriver::press(QMessageBox::Yes));
    withDialogs(driver, [&] { trigger("mnuSaveAs"); });
    EXPECT_EQ(driver.seen().first(), "Save file as");
    EXPECT_EQ(readFile(p), "new\n");
    EXPECT_EQ(panel(1), "taken.php");
    EXPECT_EQ(caption(), "Torvane");
    EXPECT_EQ(form->CurrentFileName(), p);
}

// Cancel leaves the window open and the document changed, so the one typed text serves all three
// attempts. Only the last, answered No, closes the window.
TEST_F(WindowTest, ExitAndClosingAskFirst) {
    type("unsaved");
    {
        ModalDriver driver;
        driver.then(answer(QMessageBox::Cancel));
        withDialogs(driver, [&] { trigger("mnuExit"); });
        EXPECT_TRUE(form->isVisible());
    }
    {
        ModalDriver driver;
        driver.then(answer(QMessageBox::Cancel));
        withDialogs(driver, [&] { form->close(); }); // the window manager's close
        EXPECT_TRUE(form->isVisible());
    }
    {
        ModalDriver driver;
        driver.then(answer(QMessageBox::No));
        withDialogs(driver, [&] { trigger("tbtnExit"); });
        EXPECT_FALSE(form->isVisible());
        // Exit and closing the window both ask, as the blocks above show; one Exit must not put
        // the question twice.
        EXPECT_EQ(driver.seen().size(), 1) << "Exit asks once";
    }
}

TEST_F(WindowTest, OpenStartsUpAndDownAtTheFirstColumn) {
    load("aaaaaaaaaaaaaaaaaaaa\n");
    // Moves the caret to column 21, which Up and Down would go on aiming for. Were it kept across
    // open, Down would land at the end of "one two" and the "#" would follow the text instead of
    // starting the line.
    QTest::keyClick(form->editWindow, Qt::Key_End);
    const std::string p = path("short.php");
    writeFile(p, "alpha beta gamma\none two\nx\n");
    open(p);
    QTest::keyClick(form->editWindow, Qt::Key_Down);
    type("#");
    trigger("mnuSave");
    EXPECT_EQ(readFile(p), "alpha beta gamma\n#one two\nx\n");
}

TEST_F(WindowTest, FileGivenAtStartIsOpenedAsTheOpenDialogWould) {
    struct Case {
        const char* what;
        const char* name;
        const char* content; // nullptr: no file
        const char* text;    // the document after the start
    } cases[] = {
        {"an existing file, line ends normalised", "given.php", "<?php\r\necho 1;",
         "<?php\necho 1;\n"},
        {"a name with no file yet: an empty document of that name", "new.php", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newWindow();
        const std::string p = path(c.name);
        if (c.content)
            writeFile(p, c.content);
        form->openAtStart(p);
        EXPECT_EQ(text(), c.text);
        EXPECT_EQ(caption(), "Torvane");
        EXPECT_EQ(panel(1), c.name);
        EXPECT_EQ(form->CurrentFileName(), p);
        type("x");
        trigger("mnuSave"); // to the file itself, no Save As dialog
        // Typing goes in at the start of the text, so the file holds "x<?php\necho 1;\n" in the
        // first case and "x\n" in the second.
        EXPECT_EQ(readFile(p), std::string("x") + (c.content ? c.text : "\n"));
        // The Open dialog starts at the file, as if it had been chosen there.
        ModalDriver driver;
        driver.then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->directory().absolutePath(), dir.path());
            ModalDriver::escape()(modal);
        });
        withDialogs(driver, [&] { trigger("mnuOpen"); });
    }
}

TEST_F(WindowTest, FileGivenAtStartThatCannotBeOpenedIsReportedAsOpenReportsIt) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.php"));
    // A folder, unlike a missing file, can't be opened. The error goes to the caller, and the
    // window must stay untitled and unchanged, or a later save would aim at the folder's path.
    EXPECT_THROW(form->openAtStart(path("folder.php")), torvane::EFOpenError);
    EXPECT_EQ(form->CurrentFileName(), "");
    EXPECT_EQ(caption(), "Torvane");
}
