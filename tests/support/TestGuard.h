#pragma once
// Limits for every widget test, so that a test that cannot go on fails at once with the
// reason in the log instead of blocking the run until CTest's own limit:
// - a modal window that appears while no ModalDriver is there to answer it (a message box
//   a fault raised, say) fails the test within seconds, naming its title and text, and is
//   closed, so that the test goes on;
// - a test that runs longer than its limit (TORVANE_WIDGET_TEST_LIMIT seconds, 180 by
//   default) ends the test program, naming the test and the modal window open, if any.

// Installs the limits for the tests RUN_ALL_TESTS runs. Call once the application exists.
void installTestGuard();

// How long a modal window may stay unanswered, in milliseconds.
inline constexpr int kUnansweredModalMs = 3000;
