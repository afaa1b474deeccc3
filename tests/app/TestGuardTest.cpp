// The widget tests' own limit (TestGuard): a modal box that no test step answers fails the
// test within seconds, naming its title and text, and is closed so that the test goes on
// instead of blocking the run.

#include "TestGuard.h"

#include <QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(TestGuard, FailsAndClosesAModalBoxNobodyAnswers) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unexpected"),
                    QStringLiteral("A box no step of the test answers."),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_NONFATAL_FAILURE(box.exec(), "\"Unexpected\": \"A box no step of the test answers.\"");
    EXPECT_FALSE(box.isVisible());
}
