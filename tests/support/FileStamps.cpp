/*
 * Polls the coarse realtime clock until it is strictly later than the file's ctime, comparing
 * nanoseconds only when the seconds are equal.
 */
#include "FileStamps.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>

void afterTheFilesLastStamp(const std::string& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    timespec now{};
    do {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec < st.st_ctim.tv_sec ||
             (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));
}
