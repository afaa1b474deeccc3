// A recovery copy made of a base and appended records: the text comes back as the last
// whole record left it; a record cut short or damaged, and all after it, are dropped.

#include "ChildProcess.h"
#include "FileBytes.h"
#include "files/Errors.h"
#include "files/LineReader.h"
#include "files/RecoveryCopy.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = torvane::RecoveryCopy::Outcome;
using torvane::RecoveryRecord;

// The text, line flag and size the next start finds in `folder`.
struct Found {
    std::string text;
    bool hasLines = false;
    bool cutShort = false;
};

Found find(const std::string& folder) {
    auto copies = torvane::FoundRecoveryCopy::find(folder).copies;
    Found found;
    if (copies.size() != 1)
        return {"(" + std::to_string(copies.size()) + " copies)"};
    copies[0].readText([&](const char* data, std::size_t size) { found.text.append(data, size); });
    found.hasLines = copies[0].hasLines();
    found.cutShort = copies[0].cutShort();
    EXPECT_EQ(copies[0].textSize(), found.text.size());
    return found;
}

// What the records below make of the base, record by record.
const std::string kBase = "<?php\necho 'one';\n";
const RecoveryRecord kRecords[] = {
    {1, 2, true, {{6, 4, "print"}}},
    {2, 5, true, {{0, 0, "#!/usr/bin/php\n"}, {34, 0, std::string("\0\xff\n", 3)}}},
    {5, 6, false, {{0, 37, ""}}},
    {6, 9, true, {{0, 0, "echo;"}, {5, 0, ""}}},
};
const std::string kTexts[] = {
    kBase,
    "<?php\nprint 'one';\n",
    "#!/usr/bin/php\n<?php\nprint 'one';\n" + std::string("\0\xff\n", 3),
    "",
    "echo;",
};
const bool kLines[] = {true, true, true, false, true};

class RecoveryLogTest : public ::testing::Test {
protected:
    // Writes the base and the records, in a program that then ends; the copy's bytes and
    // where each record starts in them.
    void writeCopy() {
        const std::string out = inChild([&] {
            torvane::RecoveryCopy copy(folder);
            if (copy.write(copy.ticket(), "/srv/a.php", true, {kBase}, 1) != Outcome::Written)
                return std::string("base not written");
            std::string ends = copy.path();
            for (const RecoveryRecord& record : kRecords) {
                ends += " " + std::to_string(slurp(copy.path()).size());
                if (copy.append(copy.ticket(), record) != Outcome::Written)
                    return "record " + std::to_string(record.to) + " not appended";
            }
            return ends + " " + std::to_string(slurp(copy.path()).size());
        });
        std::istringstream in(out);
        in >> path;
        ASSERT_EQ(path.find(folder), 0u) << out;
        for (std::size_t end; in >> end;)
            recordStarts.push_back(end);
        ASSERT_EQ(recordStarts.size(), std::size(kRecords) + 1) << out;
        bytes = slurp(path);
    }

    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::string path;
    std::string bytes;
    std::vector<std::size_t> recordStarts; // and the copy's end
};

} // namespace

TEST_F(RecoveryLogTest, TheTextIsAsTheLastWholeRecordLeftIt) {
    writeCopy();
    Found found = find(folder);
    EXPECT_EQ(found.text, kTexts[std::size(kRecords)]);
    EXPECT_TRUE(found.hasLines);
    EXPECT_FALSE(found.cutShort);

    // Cut at every byte of every record: the records before it hold.
    for (std::size_t r = 0; r < std::size(kRecords); ++r) {
        for (std::size_t cut = recordStarts[r]; cut < recordStarts[r + 1]; ++cut) {
            put(path, bytes.substr(0, cut));
            found = find(folder);
            EXPECT_EQ(found.text, kTexts[r]) << "cut at " << cut << " in record " << r;
            EXPECT_EQ(found.hasLines, kLines[r]) << "cut at " << cut;
            EXPECT_FALSE(found.cutShort) << "a torn record is no cut-short base";
        }
    }
}

TEST_F(RecoveryLogTest, ADamagedRecordAndAllAfterItAreDropped) {
    writeCopy();
    // One byte changed anywhere in the second record (its length and checksum included).
    for (std::size_t at = recordStarts[1]; at < recordStarts[2]; ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x20);
        put(path, damaged);
        EXPECT_EQ(find(folder).text, kTexts[1]) << "byte " << at << " changed";
    }
    // A record that does not follow on from the one before it is not applied.
    std::string reordered = bytes.substr(0, recordStarts[1]) +
                            bytes.substr(recordStarts[2], recordStarts[3] - recordStarts[2]) +
                            bytes.substr(recordStarts[1], recordStarts[2] - recordStarts[1]);
    put(path, reordered);
    EXPECT_EQ(find(folder).text, kTexts[1]);
    // Nor is one written twice, although its edits fit the text it would follow.
    put(path, bytes.substr(0, recordStarts[2]) +
                  bytes.substr(recordStarts[1], recordStarts[2] - recordStarts[1]));
    EXPECT_EQ(find(folder).text, kTexts[2]);
    // A base cut short: its start is offered, and no record is applied to it.
    put(path, bytes.substr(0, recordStarts[0] - 3));
    Found found = find(folder);
    EXPECT_EQ(found.text, kBase.substr(0, kBase.size() - 3));
    EXPECT_TRUE(found.cutShort);
}

TEST_F(RecoveryLogTest, AnAppendNeedsTheStateTheCopyHolds) {
    torvane::RecoveryCopy copy(folder);
    EXPECT_EQ(copy.append(copy.ticket(), kRecords[0]), Outcome::NeedsBase) << "no copy yet";
    ASSERT_EQ(copy.write(copy.ticket(), "", true, {kBase}, 1), Outcome::Written);
    EXPECT_EQ(copy.append(copy.ticket(), kRecords[1]), Outcome::NeedsBase) << "from 2, not 1";
    const std::uint64_t older = copy.ticket();
    ASSERT_EQ(copy.append(copy.ticket(), kRecords[0]), Outcome::Written);
    EXPECT_EQ(copy.state(), 2u);
    EXPECT_EQ(copy.append(older, kRecords[1]), Outcome::Dropped) << "taken before the last";
    EXPECT_GT(copy.logSize(), 0u);
    EXPECT_EQ(copy.baseSize(), kBase.size());
    // Removed under the program: an append would keep nothing.
    ::unlink(copy.path().c_str());
    EXPECT_EQ(copy.append(copy.ticket(), kRecords[1]), Outcome::NeedsBase);
    EXPECT_EQ(copy.state(), std::nullopt);
    ASSERT_EQ(copy.write(copy.ticket(), "", true, {kTexts[2]}, 5), Outcome::Written);
    EXPECT_EQ(copy.append(copy.ticket(), kRecords[2]), Outcome::Written);
    EXPECT_EQ(copy.logSize(),
              slurp(copy.path()).size() - slurp(copy.path()).find(kTexts[2]) - kTexts[2].size());
}

// Copies written before records existed are still found.
TEST_F(RecoveryLogTest, ACopyOfTheFirstVersionIsFound) {
    const std::string text = "<?php\r\nold";
    const std::string name = inChild([&] {
        torvane::RecoveryCopy copy(folder);
        copy.write(copy.ticket(), "", true, {"x"});
        return copy.path();
    });
    put(name, "Torvane recovery copy 1\nname 6\n/a.php\nlines 1\n1\ntext " +
                  std::to_string(text.size()) + "\n" + text);
    ::chmod(name.c_str(), 0600);
    Found found = find(folder);
    EXPECT_EQ(found.text, text);
    EXPECT_TRUE(found.hasLines);
}

// A copy that stands on its document's file gives the file's text (as a load reads it)
// with the records applied, and only while the file holds the bytes it stood on.
TEST_F(RecoveryLogTest, ACopyStandingOnItsFileNeedsTheFileUnchanged) {
    const std::string file = folder + "/a.php";
    put(file, "<?php\r\necho 'one';\r\n\r\n"); // read as kBase
    std::string loaded;
    const torvane::LineReadResult read = torvane::readNormalisedLines(
        file, [](std::size_t) {},
        [&](const char* data, std::size_t size) { loaded.append(data, size); });
    ASSERT_EQ(loaded, kBase);
    const torvane::RecoveryCopy::FileBase base{
        .fileSize = read.fileSize, .contentHash = read.contentHash, .textSize = read.textSize};
    const std::string out = inChild([&] {
        torvane::RecoveryCopy copy(folder);
        if (copy.write(copy.ticket(), file, true, {}, 1, base) != Outcome::Written ||
            !copy.standsOnFile() || copy.baseSize() != kBase.size())
            return std::string("base not written");
        for (const RecoveryRecord& record : kRecords)
            if (copy.append(copy.ticket(), record) != Outcome::Written)
                return "record " + std::to_string(record.to) + " not appended";
        return copy.path();
    });
    ASSERT_EQ(out.find(folder), 0u) << out;
    EXPECT_EQ(slurp(out).find("echo 'one'"), std::string::npos) << "the copy holds the file's text";
    Found found = find(folder);
    EXPECT_EQ(found.text, kTexts[std::size(kRecords)]);
    EXPECT_TRUE(found.hasLines);

    // Records that keep some of the base between their own bytes: base and records are
    // read in turn.
    const std::string mixed = inChild([&] {
        torvane::RecoveryCopy copy(folder);
        copy.write(copy.ticket(), file, true, {}, 1, base);
        copy.append(copy.ticket(), kRecords[0]);
        copy.append(copy.ticket(), kRecords[1]);
        return copy.path();
    });
    auto copies = torvane::FoundRecoveryCopy::find(folder).copies;
    std::string text;
    for (auto& copy : copies)
        if (copy.path() == mixed)
            copy.readText([&](const char* data, std::size_t size) { text.append(data, size); });
    EXPECT_EQ(text, kTexts[2]);
    ::unlink(mixed.c_str());
    ::unlink((mixed + ".lock").c_str());
    copies.clear(); // their claims go

    // The file changed while the copy was being read: the read fails, nothing is made up.
    copies = torvane::FoundRecoveryCopy::find(folder).copies;
    ASSERT_EQ(copies.size(), 1u);
    put(file, "<?php\r\necho 'two';\r\n\r\n");
    EXPECT_THROW(copies[0].readText([](const char*, std::size_t) {}), torvane::EReadError);
    copies.clear();

    // Changed before the start: the copy is not offered, but named and left in place.
    torvane::FoundRecoveryCopy::Found later = torvane::FoundRecoveryCopy::find(folder);
    EXPECT_TRUE(later.copies.empty());
    ASSERT_EQ(later.untrusted.size(), 1u);
    EXPECT_EQ(later.untrusted[0].path, out);
    EXPECT_NE(later.untrusted[0].why.find("has changed since"), std::string::npos)
        << later.untrusted[0].why;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(out)));
}
