#pragma once
// Time as the kernel stamps files, for tests that change a file and expect the change to
// be told from the state remembered before it.

#include <string>

// Waits until the clock the kernel stamps files with has passed the status-change time of
// the file `path`.
void afterTheFilesLastStamp(const std::string& path);
