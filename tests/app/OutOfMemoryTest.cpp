// The editor control running out of memory: the user is told in plain words, the hook
// for a recovery copy runs, and the program ends instead of editing a damaged buffer.

#include "OutOfMemory.h"
#include "OutOfMemoryReport.h"
#include "WindowFixture.h"

#include <QClipboard>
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
    void pasteWithoutMemory(const std::string& expectedReport) {
        std::string p = path("big.php");
        std::string line = "<?php echo 'a line of text'; ?>\n";
        std::string content;
        while (content.size() < 16 * kMiB)
            content += line;
        writeFile(p, content);
        open(p);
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
        limitAddressSpace(24 * kMiB);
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
