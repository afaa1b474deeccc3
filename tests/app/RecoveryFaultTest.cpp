// Each step of writing a recovery copy refused by the system while the window runs: the
// watch says why (the folder and the system's reason for that step), counts nothing as
// written, and tries again without a key; once the fault goes, the copy holds the text.
// The faults come from outside, through the fault library's control file
// (tests/faults/FaultPreload.cpp), which ctest preloads for this program.

#include "WindowFixture.h"
#include "app/RecoveryWatch.h"
#include "files/RecoveryCopy.h"

#include <QDir>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

class RecoveryFaultTest : public WindowTest {
protected:
    std::string cache() const { return path(".cache") + "/torvane"; }
    // Calls of `kind` under `folder` fail with `action` once `skip` of them went through.
    static void plant(const char* kind, const char* action, int skip, const std::string& folder) {
        std::ofstream(control()) << kind << ' ' << action << ' ' << skip << ' ' << folder << '\n';
    }
    static void clear() { ::unlink(control()); }
    static const char* control() { return std::getenv("TORVANE_FAULT_CONTROL"); }
    void TearDown() override { clear(); }

    // The text the copy on disk gives back.
    std::string textOfCopy() {
        std::string text;
        auto copy = torvane::FoundRecoveryCopy::inspect(form->recovery().copy().path());
        if (copy)
            copy->readText([&](const char* data, std::size_t size) { text.append(data, size); });
        return text;
    }
};

} // namespace

TEST_F(RecoveryFaultTest, EachRefusedStepIsSaidAndTriedAgain) {
    ASSERT_TRUE(control() && std::getenv("LD_PRELOAD"))
        << "run with the fault library and its control file (ctest sets both)";
    // Where the fault strikes: making the cache folder and the lock file (the first copy),
    // a later base (the lock file is there), or the records appended to a base.
    enum class Stage { First, Base, Append };
    const struct {
        const char* kind;
        const char* action;
        int skip;
        Stage stage;
        const char* reason;
    } cases[] = {
        {"mkdir", "EROFS", 0, Stage::First, "Read-only file system"},
        {"mkdir", "EACCES", 0, Stage::First, "Permission denied"},
        {"open", "EIO", 0, Stage::First, "Input/output error"},
        {"fsync", "EIO", 0, Stage::First, "Input/output error"},
        {"open", "EIO", 0, Stage::Base, "Input/output error"},
        {"write", "ENOSPC", 0, Stage::Base, "No space left on device"},
        {"fsync", "EIO", 0, Stage::Base, "Input/output error"},
        // The folder's, after the copy was renamed into place.
        {"fsync", "EIO", 1, Stage::Base, "Input/output error"},
        {"link", "EIO", 0, Stage::Base, "Input/output error"},
        {"rename", "EIO", 0, Stage::Base, "Input/output error"},
        {"close", "EIO", 0, Stage::Base, "Input/output error"},
        {"pwrite", "ENOSPC", 0, Stage::Append, "No space left on device"},
        {"fdatasync", "EIO", 0, Stage::Append, "Input/output error"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.kind) + " " + c.action + " after " +
                                  std::to_string(c.skip) + ", stage " +
                                  std::to_string(static_cast<int>(c.stage));
        form->recovery().setUnsaved(false); // the last case's copy goes: nothing to recover
        newWindow();
        RecoveryWatch& watch = form->recovery();
        watch.setTiming(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
        int written = 0;
        bool failing = false;
        std::string reason;
        QObject::connect(&watch, &RecoveryWatch::written, [&] { ++written; });
        QObject::connect(&watch, &RecoveryWatch::failing, [&](const QString& why) {
            failing = true;
            reason = why.toStdString();
        });
        QObject::connect(&watch, &RecoveryWatch::failingEnded, [&] { failing = false; });

        if (c.stage == Stage::First) {
            QDir(QString::fromStdString(cache())).removeRecursively();
            plant(c.kind, c.action, c.skip,
                  std::strcmp(c.kind, "mkdir") == 0 ? path(".cache") : cache());
        } else {
            type(QStringLiteral("<?php // before "));
            ASSERT_TRUE(QTest::qWaitFor([&] { return written == 1; }, 5000)) << label;
            if (c.stage == Stage::Base)
                watch.setUnsaved(false); // saved: the next copy is a base
            plant(c.kind, c.action, c.skip, cache());
            if (c.stage == Stage::Base)
                watch.setUnsaved(true);
        }
        const int before = written;
        type(QStringLiteral("typed while failing"));
        if (!QTest::qWaitFor([&] { return failing; }, 5000)) {
            ADD_FAILURE() << label << ": no failure said";
            clear();
            continue;
        }
        EXPECT_EQ(reason, "\"" + cache() + "\": " + c.reason) << label;
        EXPECT_TRUE(watch.isFailing()) << label;
        EXPECT_EQ(written, before) << label << ": a copy was counted as written";
        clear();
        if (!QTest::qWaitFor([&] { return !failing; }, 10000)) {
            ADD_FAILURE() << label << ": not tried again";
            continue;
        }
        EXPECT_EQ(written, before + 1) << label;
        std::string text = this->text();
        text.pop_back(); // the copy holds no final line end
        EXPECT_EQ(textOfCopy(), text) << label;
    }
}
