#pragma once
// Runs a piece of a test in a forked child, so that a hang, a crash or a change to the
// process (resource limits, mounts, signals) cannot take the test runner with it.

#include <functional>
#include <string>

// Runs `body` in a child process with `seconds` to finish and returns the text it
// returned, or a description of how it ended otherwise ("timed out after 20 s", "killed
// by signal 11"). The child never returns into the test runner.
std::string inChild(const std::function<std::string()>& body, unsigned seconds = 20);
