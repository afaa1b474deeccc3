// The edit log as its followers read it: what came since a generation, when a follower
// must start over, and a follower that lags behind what the log keeps.

#include "editor/EditLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

BufferEdit insertion(long position, long bytes) {
    return {.position = position, .inserted = bytes};
}

// The positions of the entries, or "reset" first when the follower must start over.
std::string seen(const EditLog& log, std::uint64_t since) {
    EditLog::Changes changes = log.since(since);
    std::string s = changes.startOver ? "reset" : "";
    for (const BufferEdit& e : changes.entries)
        s +=
            (s.empty() ? "" : " ") +
            (e.kind == BufferEdit::Kind::Saved ? std::string("saved") : std::to_string(e.position));
    return s;
}

TEST(EditLogTest, FollowersSeeWhatCameSinceTheirGeneration) {
    EditLog log;
    EXPECT_EQ(log.generation(), 0u);
    EXPECT_EQ(seen(log, 0), "");
    log.record(insertion(10, 1));
    log.record(insertion(11, 1));
    log.recordSaved();
    log.record(insertion(5, 2));
    EXPECT_EQ(log.generation(), 4u);
    struct Case {
        std::uint64_t since;
        const char* expected;
    } cases[] = {{0, "10 11 saved 5"}, {1, "11 saved 5"}, {3, "5"}, {4, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(seen(log, c.since), c.expected) << "since " << c.since;

    // A reset: whoever saw less starts over with what followed it.
    log.recordReset();
    log.record(insertion(7, 1));
    EXPECT_EQ(seen(log, 0), "reset 7");
    EXPECT_EQ(seen(log, 4), "reset 7");
    EXPECT_EQ(seen(log, 5), "7") << "the reset itself was seen";
    EXPECT_EQ(log.lastReset(), 5u);
}

TEST(EditLogTest, AFollowerBehindWhatIsKeptStartsOver) {
    EditLog log;
    const long total = static_cast<long>(EditLog::kKept) + 3;
    for (long i = 1; i <= total; ++i)
        log.record(insertion(i, 1));
    EditLog::Changes all = log.since(0);
    EXPECT_TRUE(all.startOver);
    ASSERT_EQ(all.entries.size(), EditLog::kKept);
    EXPECT_EQ(all.entries.front().position, 4) << "the oldest kept";
    EXPECT_EQ(all.entries.back().generation, log.generation());
    EditLog::Changes recent = log.since(log.generation() - 2);
    EXPECT_FALSE(recent.startOver);
    EXPECT_EQ(recent.entries.size(), 2u);
}

} // namespace
