// Long work in the window: a big file opening beside the event loop (commands that would
// touch the document are disabled meanwhile; Cancel, and closing the window, leave the
// document shown as it was), and the progress shown in the status bar.

#include "WindowFixture.h"
#include "app/FindDialogs.h"
#include "app/ProgressPanel.h"
#include "editing/FindReplace.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <fstream>

namespace {

class LongWorkTest : public WindowTest {
protected:
    // A file of about `megabytes` MB, written a piece at a time: 60 MB load for longer than
    // the loop takes to run the commands a test gives.
    std::string bigFile(int megabytes = 60) {
        std::string piece;
        while (piece.size() < 1'000'000)
            piece += "<?php echo 'a line of PHP'; ?>\n";
        const std::string p = path("big.php");
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < megabytes; ++i)
            out << piece;
        return p;
    }
    // The small document, edited: unsaved, with an undo step.
    void editSmallDocument() {
        writeFile(path("small.php"), "<?php\necho 1;\n");
        open(path("small.php"));
        type(QStringLiteral("x"));
        ASSERT_EQ(caption(), "Torvane *");
    }
    // Starts opening `p` through File > Open, the save prompt answered No.
    void startOpening(const std::string& p) {
        ModalDriver driver;
        driver.then(ModalDriver::press(QMessageBox::No));
        driver.then(ModalDriver::chooseFile(QString::fromStdString(p)));
        trigger("mnuOpen");
        EXPECT_EQ(driver.pending(), 0u);
        ASSERT_TRUE(form->loading());
    }
    void smallDocumentIsAsItWas() {
        EXPECT_EQ(text(), "x<?php\necho 1;\n");
        EXPECT_EQ(caption(), "Torvane *");
        EXPECT_EQ(form->CurrentFileName(), path("small.php"));
        EXPECT_EQ(panel(1), "small.php");
        form->editWindow->Undo();
        EXPECT_EQ(text(), "<?php\necho 1;\n") << "its undo history is kept";
    }
};

} // namespace

TEST_F(LongWorkTest, CommandsThatTouchTheDocumentWaitForTheLoad) {
    editSmallDocument();
    startOpening(bigFile());
    for (const char* name : {"mnuNew", "mnuOpen", "mnuSave", "mnuSaveAs", "mnuUndo", "mnuCut",
                             "mnuPaste", "mnuFind", "mnuReplace", "mnuCommentLine"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_TRUE(form->editWindow->isReadOnly());
    EXPECT_TRUE(action("mnuExit")->isEnabled());
    // A find dialog left open does nothing meanwhile.
    form->FindDialog1->SetFindText("echo");
    emit form->FindDialog1->OnFind();
    EXPECT_EQ(form->editWindow->SelText(), "");
    QTRY_VERIFY_WITH_TIMEOUT(!form->loading(), 120000);
    EXPECT_TRUE(action("mnuSave")->isEnabled());
    EXPECT_FALSE(form->editWindow->isReadOnly());
    EXPECT_EQ(panel(1), "big.php");
    EXPECT_EQ(caption(), "Torvane");
}

// While a file loads, File opened by Alt+F highlights nothing (its first item, New, is
// disabled): Return then quits nothing.
TEST_F(LongWorkTest, TheFileMenuOpenedByKeysDuringALoadHighlightsNothing) {
    editSmallDocument();
    startOpening(bigFile());
    QMenu* fileMenu = form->findChild<QMenu*>(QStringLiteral("FileMenu"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }, 5000));
    EXPECT_EQ(fileMenu->activeAction(), nullptr)
        << fileMenu->activeAction()->objectName().toStdString();
    ASSERT_TRUE(form->loading()) << "the load ended before the menu was looked at";
    QTest::keyClick(fileMenu, Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->loading()) << "Return ended the load";
    fileMenu->close();
}

TEST_F(LongWorkTest, CancelLeavesTheDocumentAsItWas) {
    editSmallDocument();
    // The progress shows from the first slice on, not after half a second: the load may
    // well be over by then on a fast machine.
    form->findChild<ProgressPanel*>()->setShowAfter(0);
    startOpening(bigFile());
    auto* cancel = form->findChild<QToolButton*>(QStringLiteral("progressCancel"));
    ASSERT_TRUE(cancel);
    QTRY_VERIFY_WITH_TIMEOUT(cancel->isVisible(), 60000);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("progressText"))
                    ->text()
                    .startsWith(QStringLiteral("Opening big.php: ")));
    cancel->click();
    EXPECT_FALSE(form->loading());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_FALSE(form->editWindow->isReadOnly());
    smallDocumentIsAsItWas();
}

TEST_F(LongWorkTest, ClosingTheWindowDuringALoadAsksNothing) {
    editSmallDocument();
    startOpening(bigFile());
    ModalDriver driver;
    driver.then(ModalDriver::escape()); // in case a box came after all
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(driver.seen().isEmpty()) << driver.seen().join(", ").toStdString();
    EXPECT_FALSE(form->loading());
}

TEST_F(LongWorkTest, AmountsAreWholeMegabytesInGroupsOfThree) {
    EXPECT_EQ(ProgressPanel::amount(412'345'678, 1'000'000'000), "412 of 1,000 MB");
    EXPECT_EQ(ProgressPanel::amount(0, 104'857'600), "0 of 104 MB");
    EXPECT_EQ(ProgressPanel::amount(1'999'999'999, 2'000'000'000), "1,999 of 2,000 MB");
}

// Replace all over a big document edits it a few megabytes at a time, telling its progress
// between edits; stopped half-way, what it replaced is one undo step.
TEST_F(LongWorkTest, ReplaceAllGoesInStepsThatOneUndoTakesBack) {
    std::string line = "<?php echo $old; ?>\n";
    std::string original;
    while (original.size() < 12'000'000)
        original += line;
    std::string expected;
    for (std::size_t at = 0; at < original.size(); at += line.size())
        expected += "<?php echo $newer; ?>\n";
    load(original);
    TSynEdit& edit = *form->editWindow;
    findreplace::Query query;
    query.findText = "$OLD";
    query.replaceText = "$newer";
    struct Stop {};
    int searchOffset = 0;
    bool foundMatch = false;
    int told = 0;
    EXPECT_THROW(findreplace::replaceAll(edit, {searchOffset, foundMatch}, query,
                                         [&](std::uint64_t done, std::uint64_t total) {
                                             ++told;
                                             if (done * 2 >= total)
                                                 throw Stop();
                                         }),
                 Stop);
    EXPECT_GT(told, 1) << "told between edits";
    EXPECT_NE(edit.Text(), original);
    edit.Undo();
    EXPECT_EQ(edit.Text(), original);

    searchOffset = 0;
    foundMatch = false;
    told = 0;
    const auto result = findreplace::replaceAll(edit, {searchOffset, foundMatch}, query,
                                                [&](std::uint64_t, std::uint64_t) { ++told; });
    EXPECT_EQ(result.replacements, static_cast<int>(original.size() / line.size()));
    EXPECT_EQ(edit.Text(), expected);
    EXPECT_GT(told, 2);
}
