// What the window offers at start from runs that ended badly: the boxes' words, and the
// recovered document opened as it was (bytes, file name, unsaved) or the copy discarded.

#include "WindowFixture.h"
#include "app/JournalPrompt.h"
#include "app/PathNote.h"
#include "app/ProgressPanel.h"
#include "app/RecoveryWatch.h"
#include "files/AtomicFile.h"
#include "files/FileHelpers.h"
#include "files/InterruptedSave.h"
#include "files/RecoveryCopy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks the box's title and text, then presses the button with the caption `button`.
ModalDriver::Step answer(const QString& title, const QString& text, const QString& button) {
    return [=](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle().toStdString(), title.toStdString());
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text().toStdString(), text.toStdString());
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) {
                if (b == static_cast<QAbstractButton*>(box->defaultButton()))
                    QTest::keyClick(box, Qt::Key_Return); // the default takes Enter
                else
                    b->click();
                return;
            }
        ADD_FAILURE() << "no button " << button.toStdString();
    };
}

// Ends the box with none of its buttons: by Escape, or closed as the window manager closes
// it. A box that stays open fails the test and is ended by its last button.
ModalDriver::Step leaveUnanswered(bool escape) {
    return [=](QWidget* modal) {
        if (escape)
            QTest::keyClick(modal, Qt::Key_Escape);
        else
            modal->close();
        if (!modal->isVisible())
            return;
        ADD_FAILURE() << modal->windowTitle().toStdString() << " stays open after "
                      << (escape ? "Escape" : "close");
        qobject_cast<QMessageBox*>(modal)->buttons().constLast()->click();
    };
}

class RecoverWorkTest : public WindowTest {
protected:
    std::string cache() const { return path(".cache") + "/torvane"; }
    // A copy left by a program that is gone.
    void leaveCopy(const std::string& fileName, const std::string& text) {
        QDir().mkpath(QString::fromStdString(cache()));
        torvane::RecoveryCopy copy(cache());
        ASSERT_EQ(copy.write(copy.ticket(), fileName, true, {text}),
                  torvane::RecoveryCopy::Outcome::Written);
    }
    QStringList cacheFiles() const {
        return QDir(QString::fromStdString(cache())).entryList(QDir::Files);
    }
    // An in-place save of `file` (with the second link `link`) killed after writing "new":
    // returns the copy of its old content, "old content\n", kept beside it.
    std::string cutShortSave(const std::string& file, const std::string& link) {
        writeFile(file, "old content\n");
        ::unlink(link.c_str());
        EXPECT_EQ(::link(file.c_str(), link.c_str()), 0);
        pid_t child = ::fork();
        if (child == 0) {
            torvane::AtomicFile atomic(file);
            atomic.write("new", 3);
            ::raise(SIGKILL);
            ::_exit(0);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(readFile(file), "new");
        const QString prefix = QString::fromStdString(torvane::files::nameOf(file)) + '~';
        for (const QString& name : QDir(dir.path()).entryList(QDir::Hidden | QDir::Files))
            if (name.startsWith('.' + prefix))
                return path(name.toStdString().c_str());
        ADD_FAILURE() << "no copy of the old content kept";
        return {};
    }
    std::string interruptedText(const std::string& file, const std::string& kept) const {
        return "Saving \"" + file +
               "\" was interrupted, so the file may hold only part of its content.\nIts "
               "content from before that save is kept in \"" +
               kept + "\".\n\nRestore the file from that copy?";
    }
};

} // namespace

// Recover opens the text byte for byte (CR, NUL and invalid UTF-8 kept), with its file
// name, unsaved; the window's own copy replaces the one recovered.
TEST_F(RecoverWorkTest, RecoverOpensTheTextAsItWas) {
    const struct {
        std::string fileName;
        const char* question;
        const char* panel;
    } cases[] = {
        {"", "Recover unsaved changes to untitled file?", "untitled file"},
        {"/srv/site/index.php", "Recover unsaved changes to \"/srv/site/index.php\"?", "index.php"},
    };
    const std::string text("<?php\r\necho 1;\n\xff\xfe", 17);
    for (const auto& c : cases) {
        newWindow();
        leaveCopy(c.fileName, text + std::string(1, '\0') + "end");
        ModalDriver driver;
        driver.then(answer("Recover", c.question, "Recover"));
        withDialogs(driver, [&] { form->recoverWork(); });
        EXPECT_EQ(form->editWindow->Text(), text + std::string(1, '\0') + "end\n") << c.panel;
        EXPECT_EQ(form->CurrentFileName(), c.fileName);
        EXPECT_EQ(panel(1), c.panel);
        EXPECT_EQ(caption(), "Torvane *");
        EXPECT_FALSE(form->FileSaved());
        // One copy left: the window's own, of the same text.
        ASSERT_EQ(cacheFiles().filter(QStringLiteral(".lock")).size(), 1)
            << cacheFiles().join(' ').toStdString();
        EXPECT_TRUE(cacheFiles().contains(
            QString::fromStdString(torvane::files::nameOf(form->recovery().copy().path()))));
        // New, changes given up: the window's copy goes too.
        ModalDriver prompt;
        prompt.then(ModalDriver::press(QMessageBox::No));
        withDialogs(prompt, [&] { trigger("mnuNew"); });
        EXPECT_TRUE(cacheFiles()
                        .filter(QStringLiteral("recovery-"))
                        .filter(QRegularExpression(QStringLiteral("[^k]$")))
                        .isEmpty())
            << cacheFiles().join(' ').toStdString();
    }
}

// Discard removes the copy; the document stays empty and saved.
TEST_F(RecoverWorkTest, DiscardRemovesTheCopy) {
    leaveCopy("/srv/a.php", "text");
    ModalDriver driver;
    driver.then(answer("Recover", "Recover unsaved changes to \"/srv/a.php\"?", "Discard"));
    withDialogs(driver, [&] { form->recoverWork(); });
    EXPECT_EQ(text(), "");
    EXPECT_EQ(caption(), "Torvane");
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(' ').toStdString();
}

// A big copy is read beside the event loop, its progress shown: Cancel leaves the document
// as it was and the copy for the next start, where Recover gives back the whole text.
TEST_F(RecoverWorkTest, ABigCopyShowsItsProgressAndCanBeCancelled) {
    std::string big;
    while (big.size() < 60'000'000)
        big += "<?php echo 'a line of PHP'; ?>\n";
    leaveCopy("/srv/big.php", big);
    form->findChild<ProgressPanel*>()->setShowAfter(0);
    auto* cancel = form->findChild<QToolButton*>(QStringLiteral("progressCancel"));
    ASSERT_TRUE(cancel);
    QString shown;
    QTimer clicker;
    clicker.setInterval(5);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!cancel->isVisible())
            return;
        shown = form->findChild<QLabel*>(QStringLiteral("progressText"))->text();
        cancel->click();
    });
    const QString question = QStringLiteral("Recover unsaved changes to \"/srv/big.php\"?");
    clicker.start();
    ModalDriver driver;
    driver.then(answer("Recover", question, "Recover"));
    withDialogs(driver, [&] { form->recoverWork(); });
    clicker.stop();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Recovering big.php: "))) << shown.toStdString();
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(text(), "");
    EXPECT_EQ(caption(), "Torvane");
    EXPECT_EQ(form->CurrentFileName(), "");

    ModalDriver again;
    again.then(answer("Recover", question, "Recover"));
    withDialogs(again, [&] { form->recoverWork(); });
    EXPECT_TRUE(form->editWindow->byteRange(0, form->editWindow->bufferLength()) == big);
    EXPECT_EQ(form->CurrentFileName(), "/srv/big.php");
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_FALSE(form->editWindow->isReadOnly());
}

// An in-place save killed part-way is named with its kept copy; Restore puts the old
// bytes back, Keep File leaves the file and the copy as they are.
TEST_F(RecoverWorkTest, InterruptedSaveIsOfferedForRestoring) {
    for (const char* button : {"Restore", "Keep File"}) {
        const std::string a = path("a.php"), b = path("b.php");
        const std::string kept = cutShortSave(a, b);
        ASSERT_FALSE(kept.empty());
        ModalDriver driver;
        driver.then(answer("Interrupted save", QString::fromStdString(interruptedText(a, kept)),
                           QString::fromLatin1(button)));
        withDialogs(driver, [&] { form->recoverWork(); });
        const bool restore = std::string(button) == "Restore";
        EXPECT_EQ(readFile(b), restore ? "old content\n" : "new") << button;
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(kept)), !restore) << button;
        EXPECT_TRUE(torvane::InterruptedSave::find().saves.empty()) << button << ": asked again";
        ::unlink(kept.c_str());
    }
}

// Escape, or closing the box, answers neither box: the file, its kept copy and the
// unsaved changes all stay, the window starts empty, and the next start asks again.
TEST_F(RecoverWorkTest, ABoxClosedUnansweredKeepsEverythingForTheNextStart) {
    const std::string a = path("a.php"), b = path("b.php");
    for (bool escape : {true, false}) {
        const char* how = escape ? "Escape" : "close";
        const std::string kept = cutShortSave(a, b);
        ASSERT_FALSE(kept.empty());
        leaveCopy("/srv/a.php", "unsaved");
        const std::string before = cacheFiles().join(' ').toStdString();
        for (int start = 0; start < 2; ++start) {
            ModalDriver driver;
            driver.then(leaveUnanswered(escape)).then(leaveUnanswered(escape));
            withDialogs(driver, [&] { form->recoverWork(); });
            EXPECT_EQ(driver.seen().join(',').toStdString(), "Interrupted save,Recover") << how;
            EXPECT_EQ(readFile(b), "new") << how;
            EXPECT_EQ(readFile(kept), "old content\n") << how;
            EXPECT_EQ(torvane::InterruptedSave::find().saves.size(), 1u) << how;
            EXPECT_EQ(cacheFiles().join(' ').toStdString(), before) << how;
            EXPECT_EQ(text(), "") << how;
            EXPECT_EQ(caption(), "Torvane") << how;
        }
        // Answered at last: the box took its buttons as before.
        ModalDriver driver;
        driver
            .then(answer("Interrupted save", QString::fromStdString(interruptedText(a, kept)),
                         "Restore"))
            .then(answer("Recover", "Recover unsaved changes to \"/srv/a.php\"?", "Discard"));
        withDialogs(driver, [&] { form->recoverWork(); });
        EXPECT_EQ(readFile(b), "old content\n") << how;
        EXPECT_TRUE(torvane::InterruptedSave::find().saves.empty()) << how;
        EXPECT_TRUE(cacheFiles().filter(QStringLiteral("recovery-")).isEmpty()) << how;
    }
}

// A recovery copy that cannot be written is said in the status bar, with the folder and
// the reason, while typing goes on; written() counts only copies written; once the folder
// is usable again, the retry writes the copy and the note goes.
TEST_F(RecoverWorkTest, AFailingCopyIsSaidAndRetried) {
    QDir().mkpath(QString::fromStdString(path(".cache")));
    writeFile(cache(), "a file where the cache folder should be");
    form->recovery().setTiming(std::chrono::milliseconds(50), std::chrono::milliseconds(50));
    int written = 0;
    QObject::connect(&form->recovery(), &RecoveryWatch::written, [&] { ++written; });
    auto* note = form->findChild<QLabel*>(QStringLiteral("recoveryNote"));
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible());

    QTest::keyClicks(form->editWindow, QStringLiteral("unsaved"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, 5000)) << "no note";
    EXPECT_EQ(note->text().toStdString(),
              "Unsaved changes are not being kept: \"" + cache() + "\": it is not a folder");

    EXPECT_EQ(written, 0);
    EXPECT_TRUE(form->recovery().isFailing());
    QTest::keyClicks(form->editWindow, QStringLiteral(" still typing"));
    EXPECT_EQ(text(), "unsaved still typing\n");

    ::unlink(cache().c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note->isVisible(); }, 10000)) << "not retried";
    EXPECT_EQ(written, 1);
    auto found = torvane::FoundRecoveryCopy::find(cache());
    EXPECT_TRUE(found.copies.empty()) << "the running window's copy was offered";
    EXPECT_EQ(cacheFiles().filter(QStringLiteral("recovery-")).size(), 2)
        << cacheFiles().join(' ').toStdString();
}

// At the window's usual width the note shows its reason, however long the folder's path:
// the path gives way in its middle.
TEST_F(RecoverWorkTest, TheNoteShowsItsReasonBesideALongPath) {
    const std::string deep =
        path("a-folder-with-a-long-name/another-one-below-it/and-a-third/for-the-cache");
    QDir().mkpath(QString::fromStdString(deep));
    writeFile(deep + "/torvane", "a file where the cache folder should be");
    ::setenv("XDG_CACHE_HOME", deep.c_str(), 1);
    auto unset = qScopeGuard([] { ::unsetenv("XDG_CACHE_HOME"); });
    newWindow();
    form->recovery().setTiming(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    auto* note = form->findChild<PathNote*>(QStringLiteral("recoveryNote"));
    ASSERT_TRUE(note);
    QTest::keyClicks(form->editWindow, QStringLiteral("unsaved"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, 5000)) << "no note";
    EXPECT_EQ(form->size(), QSize(761, 510));
    const QString shown = note->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Unsaved changes are not being kept: \"")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\": it is not a folder"))) << shown.toStdString();
    EXPECT_LE(note->fontMetrics().horizontalAdvance(shown), note->contentsRect().width());
    EXPECT_EQ(note->toolTip(), note->text()) << "the whole note";
    // The longest reasons a copy can fail with show as well, in the room the note has.
    for (const char* reason :
         {"Read-only file system", "No space left on device", "Disk quota exceeded",
          "Input/output error", "it belongs to another user", "other users may write to it"}) {
        const QString whole = QStringLiteral("Unsaved changes are not being kept: \"%1\": %2")
                                  .arg(QString::fromStdString(deep), QString::fromLatin1(reason));
        EXPECT_TRUE(PathNote::fitted(whole, note->fontMetrics(), note->contentsRect().width())
                        .endsWith(QString::fromLatin1(reason)))
            << reason << " in " << note->contentsRect().width() << " pixels";
    }
    form->editWindow->document().setSaved(true); // no prompt at the end
}

// Marked unsaved afresh, the document gets a copy again, also when its text did not
// change since the copy that went when it was marked saved.
TEST_F(RecoverWorkTest, UnsavedAfreshIsCopiedAgain) {
    form->recovery().setTiming(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    int written = 0;
    QObject::connect(&form->recovery(), &RecoveryWatch::written, [&] { ++written; });
    QTest::keyClicks(form->editWindow, QStringLiteral("unsaved"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written == 1; }, 5000)) << "no first copy";
    form->recovery().setUnsaved(false);
    form->recovery().setUnsaved(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return written == 2; }, 5000))
        << "no copy after unsaved again";
}

// After the copy's base, a pause appends only its edits, and the text read back from the
// copy is the document's; a change too big for a record writes the base again.
TEST_F(RecoverWorkTest, PausesAppendTheirEditsToTheBase) {
    const std::string line = "<?php echo 'a line of the document'; ?>\r\n";
    std::string content;
    while (content.size() < (2 << 20))
        content += line;
    writeFile(path("big.php"), content);
    open(path("big.php"));
    form->recovery().setTiming(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    int written = 0;
    QObject::connect(&form->recovery(), &RecoveryWatch::written, [&] { ++written; });
    auto sizeOfCopy = [&] {
        return QFileInfo(QString::fromStdString(form->recovery().copy().path())).size();
    };
    auto textOfCopy = [&] {
        std::string text;
        auto copy = torvane::FoundRecoveryCopy::inspect(form->recovery().copy().path());
        if (copy)
            copy->readText([&](const char* data, std::size_t size) { text.append(data, size); });
        return text;
    };
    auto stored = [&] {
        std::string text = form->editWindow->Text();
        text.pop_back(); // the copy holds no final line end
        return text;
    };
    // The file, unchanged since it was loaded, stands as the base: the copy holds the edit.
    QTest::keyClick(form->editWindow, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->editWindow, QStringLiteral("first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written == 1; }, 5000)) << "no copy";
    EXPECT_TRUE(form->recovery().copy().standsOnFile());
    const qint64 onFile = sizeOfCopy();
    EXPECT_LT(onFile, 1000) << "the text was copied";
    EXPECT_EQ(textOfCopy(), stored());

    // Keys at both ends, blanks held at a line end, then the caret moved off that line.
    QTest::keyClicks(form->editWindow, QStringLiteral(" more  "));
    QTest::keyClick(form->editWindow, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(form->editWindow, QStringLiteral("// top"));
    QTest::keyClick(form->editWindow, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return written == 2; }, 5000)) << "no append";
    EXPECT_LT(sizeOfCopy() - onFile, 200) << "more than the edits was written";
    EXPECT_EQ(textOfCopy(), stored());

    // Another program writes the file: with no key typed, the text is copied whole.
    writeFile(path("big.php"), "<?php // another program's\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return written == 3; }, 5000)) << "no base of the text";
    EXPECT_FALSE(form->recovery().copy().standsOnFile());
    const qint64 base = sizeOfCopy();
    EXPECT_GT(base, static_cast<qint64>(content.size()) * 9 / 10);
    EXPECT_EQ(textOfCopy(), stored());

    QTest::keyClicks(form->editWindow, QStringLiteral("then"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written == 4; }, 5000)) << "no append";
    EXPECT_LT(sizeOfCopy() - base, 200);
    EXPECT_EQ(textOfCopy(), stored());

    // A paste bigger than a quarter of the base, and a megabyte: a new base.
    QApplication::clipboard()->setText(QString(1200000, QLatin1Char('x')));
    QTest::keyClick(form->editWindow, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return written == 5; }, 5000)) << "no copy of the paste";
    EXPECT_EQ(form->recovery().copy().logSize(), 0u) << "appended, not written as a base";
    EXPECT_EQ(textOfCopy(), stored());
}

// An in-place save with no place for its journal asks first: Cancel writes nothing and
// the document stays modified; Save anyway writes it and leaves no copy behind.
TEST_F(RecoverWorkTest, AnInPlaceSaveWithoutAJournalAsksFirst) {
    const std::string a = path("a.php"), b = path("b.php");
    writeFile(a, "old\n");
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0);
    open(a);
    QTest::keyClick(form->editWindow, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->editWindow, QStringLiteral("new"));
    QDir().mkpath(QString::fromStdString(path(".cache")));
    writeFile(cache(), "");
    const QString question = torvane::noJournalText(a, "No record of the save can be kept in \"" +
                                                           cache() + "\": it is not a folder");
    for (const char* button : {"Cancel", "&Save anyway"}) {
        ModalDriver driver;
        driver.then(answer("Save", question, QString::fromLatin1(button)));
        withDialogs(driver, [&] { trigger("mnuSave"); });
        const bool saved = std::string(button) != "Cancel";
        EXPECT_EQ(readFile(b), saved ? "oldnew\n" : "old\n") << button;
        EXPECT_EQ(form->FileSaved(), saved) << button;
        EXPECT_EQ(caption(), saved ? "Torvane" : "Torvane *") << button;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
              "a.php b.php");
}

// A copy standing on its file is replaced by one of the whole text before a save writes
// that file in place: a save cut short leaves the file neither old nor new, and the edits
// alone could not be recovered from it.
TEST_F(RecoverWorkTest, AnInPlaceSaveFirstCopiesTheTextItsFileHeld) {
    const std::string a = path("a.php"), b = path("b.php");
    writeFile(a, "<?php\r\necho 'old';\r\n");
    ASSERT_EQ(::link(a.c_str(), b.c_str()), 0); // written in place, for the link
    open(a);
    form->recovery().setTiming(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    int written = 0;
    QObject::connect(&form->recovery(), &RecoveryWatch::written, [&] { ++written; });
    QTest::keyClick(form->editWindow, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form->editWindow, QStringLiteral("new"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return written == 1; }, 5000)) << "no copy";
    ASSERT_TRUE(form->recovery().copy().standsOnFile());
    std::optional<std::string> atSave;
    QObject::connect(&form->editWindow->document(), &Document::writingInPlace, [&] {
        std::string text;
        if (form->recovery().copy().standsOnFile())
            return; // too late
        if (auto copy = torvane::FoundRecoveryCopy::inspect(form->recovery().copy().path()))
            copy->readText([&](const char* data, std::size_t size) { text.append(data, size); });
        atSave = text;
    });
    trigger("mnuSave");
    ASSERT_TRUE(atSave.has_value()) << "the copy still stood on the file as it was written";
    EXPECT_EQ(*atSave, "<?php\necho 'old';new");
    EXPECT_EQ(readFile(b), "<?php\necho 'old';new\n");
}
