// The error report: its text, its buttons, and errors escaping any event handler.

#include "app/ErrorReport.h"
#include "WindowFixture.h"

#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

// Checks how an error becomes a message box and what each button then does. One test looks at the
// text alone; the others throw inside runReported or inside event delivery, with a ModalDriver set
// up beforehand to answer the box. OK returns to a usable window, while Abort ends the process, so
// that test runs as a death test.
TEST(ErrorReport, TextAddsFullStopAndTheButtonLines) {
    const struct {
        const char* message;
        const char* first;
    } cases[] = {
        {"Stream read error", "Stream read error."},
        {"Ends with a stop.", "Ends with a stop."},
        {"", "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(torvane::errorReportText(c.message).toStdString(),
                  std::string(c.first) + "\n\nPress OK to ignore and risk data corruption.\n"
                                         "Press Abort to kill the program.")
            << c.message;
}

TEST_F(WindowTest, OKGoesOnWithTheWindowUsable) {
    ModalDriver driver;
    driver.then([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), "Torvane");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok | QMessageBox::Abort);
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
        QTest::keyClick(box, Qt::Key_Return); // the default button
    });
    bool after = false;
    withDialogs(driver, [&] {
        // runReported must catch the exception itself: one that got out would fail the test before
        // the checks below.
        torvane::runReported([&] {
            throw std::runtime_error("Boom");
            after = true;
        });
    });
    EXPECT_FALSE(after) << "the failed command ends where it failed";
    type("still here");
    EXPECT_EQ(text(), "still here\n");
}

TEST_F(WindowTest, ErrorsEscapingEventHandlersAreReported) {
    // An error thrown from inside event delivery reaches the report through the
    // application object, not a crash.
    struct Throwing : QObject {
        bool event(QEvent*) override { throw std::runtime_error("from an event"); }
    } receiver;
    ModalDriver driver;
    driver.then(ModalDriver::expectBox("Torvane", torvane::errorReportText("from an event"),
                                       QMessageBox::Ok));
    QEvent e(QEvent::User);
    // sendEvent delivers at once, so the throw and its box both come while withDialogs is running.
    withDialogs(driver, [&] { QApplication::sendEvent(&receiver, &e); });
}

using WindowDeathTest = WindowTest;

TEST_F(WindowDeathTest, AbortEndsTheProgramWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process. The typed text leaves unsaved changes, and the driver
    // has one answer only, for the error box. Status 3 tells a return from runReported apart from
    // Abort's exit with 0.
    EXPECT_EXIT(
        {
            type("changed, yet no save prompt comes");
            ModalDriver driver;
            driver.then(ModalDriver::press(QMessageBox::Abort));
            torvane::runReported([] { throw std::runtime_error("Stream read error"); });
            std::exit(3); // not reached when Abort ends the program
        },
        ::testing::ExitedWithCode(0), "");
}
