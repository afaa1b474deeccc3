// The editor control running out of memory: the user is told in plain words, the hook
// for a recovery copy runs, and the program ends instead of editing a damaged buffer.

#include "files/OutOfMemory.h"
#include "WindowFixture.h"
#include "app/OutOfMemoryReport.h"
#include "app/RecoveryWatch.h"
#include "files/RecoveryCopy.h"

#include <QClipboard>
#include <QDir>
#include <QMessageBox>

#include <sys/resource.h>

namespace {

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

constexpr std::size_t kMiB = 1 << 20;

class OutOfMemoryTest : public WindowTest {
protected:
    // Opens a document of 16 MB, then pastes 8 MB into it with too little memory left for
    // the control to make room; the report is answered. Runs in the death test's child.
    // The document's text: 16 MB of lines, without the last line end.
    static std::string bigContent() {
        std::string line = "<?php echo 'a line of text'; ?>\n";
        std::string content;
        while (content.size() < 16 * kMiB)
            content += line;
        content.pop_back();
        return content;
    }

    // `typed` is typed at the end first, and the paste comes before its recovery copy.
    void pasteWithoutMemory(const std::string& expectedReport, const char* typed = "") {
        std::string p = path("big.php");
        writeFile(p, bigContent() + "\n");
        open(p);
        if (*typed) {
            QTest::keyClick(form->editWindow, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(form->editWindow, QString::fromLatin1(typed));
        }
        QApplication::clipboard()->setText(QString(8 * kMiB, QLatin1Char('x')));
        ModalDriver driver;
        driver.then([expectedReport](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->windowTitle() != "Torvane" ||
                box->text().toStdString() != expectedReport) {
                std::fprintf(stderr, "unexpected box \"%s\": \"%s\"\n",
                             modal->windowTitle().toLocal8Bit().constData(),
                             box ? box->text().toLocal8Bit().constData() : "");
                std::_Exit(3);
            }
            ModalDriver::press(QMessageBox::Ok)(modal);
        });
        // The paste's own preparation (the clipboard's text as UTF-8, made in room for
        // three bytes a character: 24 MB) must fit with a margin, so that it is the
        // control that runs out (it needs the pasted bytes again for its undo step and a
        // new buffer of 24 MB and more, beside the old one).
        limitAddressSpace(40 * kMiB);
        QTest::keyClick(form->editWindow, Qt::Key_V, Qt::ControlModifier);
        std::fprintf(stderr, "the program went on\n");
        std::_Exit(2);
    }
};

} // namespace

TEST_F(OutOfMemoryTest, EndsTheProgramAfterTellingTheUser) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string report =
        torvane::outOfMemoryText(torvane::EControlOutOfMemory(), "big.php", "").toStdString();
    EXPECT_EQ(report, "Not enough memory to go on editing \"big.php\".\n\nTorvane has to close.");
    EXPECT_EXIT(pasteWithoutMemory(report), ::testing::ExitedWithCode(1),
                "torvane: Not enough memory to go on editing \"big.php\"");
}

TEST_F(OutOfMemoryTest, TheHookRunsFirstAndAddsToTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string note = "Your changes were kept in recovered.php.";
    std::string report =
        torvane::outOfMemoryText(torvane::EControlOutOfMemory(), "big.php", note).toStdString();
    EXPECT_EXIT(
        {
            torvane::setBeforeOutOfMemoryExit([&] {
                // The reserve was given back: there is memory for a copy.
                std::vector<char> room(32 * kMiB, 'x');
                std::fprintf(stderr, "hook ran with %zu bytes\n", room.size());
                return note;
            });
            pasteWithoutMemory(report);
        },
        ::testing::ExitedWithCode(1),
        "hook ran with 33554432 bytes.*Not enough memory to go on editing \"big.php\"\\. .*"
        "kept in recovered\\.php");
}

// The program's own hook, after an edit that ran out of memory part-way: the recovery copy
// holds the text as it was before the failed paste, with what was typed since the last copy.
TEST_F(OutOfMemoryTest, TheProgramsHookKeepsTheUnsavedTextFromTheBuffer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test's child runs in a home of its own: the cache folder is named by the
    // parent's process number for both.
    auto cacheBase = [](pid_t parent) { return "/tmp/torvane-oom-test-" + std::to_string(parent); };
    const std::string cache = cacheBase(::getpid()) + "/torvane";
    const std::string note = "Unsaved changes are kept and will be offered at the next start.";
    const std::string report =
        torvane::outOfMemoryText(torvane::EControlOutOfMemory(), "big.php", note).toStdString();
    EXPECT_EXIT(
        {
            ::setenv("XDG_CACHE_HOME", cacheBase(::getppid()).c_str(), 1);
            form->keepUnsavedWhenOutOfMemory();
            form->editWindow->setFocus();
            pasteWithoutMemory(report, "typed");
        },
        ::testing::ExitedWithCode(1), "kept and will be offered");
    torvane::FoundRecoveryCopy::Found found = torvane::FoundRecoveryCopy::find(cache);
    ASSERT_EQ(found.copies.size(), 1u);
    std::string text;
    found.copies[0].readText([&](const char* data, std::size_t size) { text.append(data, size); });
    EXPECT_EQ(text, bigContent() + "typed") << "the text before the paste, with the typed word";
    EXPECT_TRUE(found.copies[0].fileName().ends_with("/big.php"));
    found.copies[0].remove();
    QDir(QString::fromStdString(cacheBase(::getpid()))).removeRecursively();
}

// The program's own copy of a selection is made before the control or the clipboard is
// touched: without memory for it, Copy and Cut say what failed and change nothing.
TEST_F(OutOfMemoryTest, CopyOrCutWithoutMemoryForTheSelectionChangesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct {
        Qt::Key key;
        const char* report;
    } cases[] = {
        {Qt::Key_C, "Not enough memory to copy the selection."},
        {Qt::Key_X, "Not enough memory to cut the selection."},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(
            {
                std::string p = path("big.php");
                writeFile(p, bigContent() + "\n");
                open(p);
                QApplication::clipboard()->setText(QStringLiteral("before"));
                QTest::keyClick(form->editWindow, Qt::Key_A, Qt::ControlModifier);
                QTest::qWait(50); // painted, the selection claimed
                std::string report;
                ModalDriver driver;
                driver.then([&report](QWidget* modal) {
                    if (auto* box = qobject_cast<QMessageBox*>(modal))
                        report = box->text().section(QLatin1Char('\n'), 0, 0).toStdString();
                    ModalDriver::press(QMessageBox::Ok)(modal);
                });
                struct rlimit unlimited {};
                ::getrlimit(RLIMIT_AS, &unlimited);
                limitAddressSpace(8 * kMiB); // far less than the 16 MB selected
                QTest::keyClick(form->editWindow, c.key, Qt::ControlModifier);
                ::setrlimit(RLIMIT_AS, &unlimited);
                const bool unchanged = form->editWindow->Text() == bigContent() + "\n" &&
                                       form->windowTitle() == "Torvane" &&
                                       QApplication::clipboard()->text() == "before";
                std::fprintf(stderr, "report \"%s\", %s\n", report.c_str(),
                             unchanged ? "unchanged" : "changed");
                std::_Exit(report == c.report && unchanged ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "unchanged")
            << c.report;
}

TEST(OutOfMemoryText, NamesWhatCouldNotBeDone) {
    using torvane::EControlOutOfMemory;
    struct {
        const char* action;
        const char* document;
        const char* starts;
    } cases[] = {
        {"", "a.php", "Not enough memory to go on editing \"a.php\"."},
        {"", "", "Not enough memory to go on editing the untitled document."},
        {"open \"big.php\"", "a.php", "Not enough memory to open \"big.php\"."},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(torvane::outOfMemoryText(EControlOutOfMemory(c.action), c.document, "")
                        .startsWith(QString::fromUtf8(c.starts)))
            << c.starts;
}
