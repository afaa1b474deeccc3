// Files opened and saved again come back byte for byte, line ends written as LF.

#include "FileBytes.h"
#include "editor/TSynEdit.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A file's bytes, the text expected of both Text() and the saved file, and the line count. Text
// without a final LF gains one, but empty input stays empty with 0 lines.
struct Fixture {
    const char* name;
    std::string bytes;
    std::string saved; // expected after open and save
    int lines;
};

std::vector<Fixture> fixtures() {
    std::string bigLine(5 * 1024 * 1024, 'x');
    // Because 997 is odd, i % 256 passes through all 256 byte values, and 5 MB leaves room for
    // over 5,000 steps. LF and CR become blanks, since either would split the line.
    for (std::size_t i = 0; i < bigLine.size(); i += 997)
        bigLine[i] = static_cast<char>(i % 256 == '\n' || i % 256 == '\r' ? ' ' : i % 256);
    return {
        {"NUL bytes", std::string("a\0b\n\0\n", 6), std::string("a\0b\n\0\n", 6), 2},
        {"invalid UTF-8", "\xc3\x28 \xff\xfe\x80\n", "\xc3\x28 \xff\xfe\x80\n", 1},
        {"Latin-1", "caf\xe9 na\xefve\n", "caf\xe9 na\xefve\n", 1},
        {"byte-order mark", "\xef\xbb\xbf<?php\necho 1;\n", "\xef\xbb\xbf<?php\necho 1;\n", 2},
        {"CR", "a\rb\rc", "a\nb\nc\n", 3},
        {"CR LF", "a\r\nb\r\n", "a\nb\n", 2},
        {"mixed", "a\r\nb\rc\nd", "a\nb\nc\nd\n", 4},
        {"no final line end", "<?php echo 1;", "<?php echo 1;\n", 1},
        {"two final line ends", "a\n\n", "a\n\n", 2},
        {"only a line end", "\n", "\n", 1},
        {"empty", "", "", 0},
        {"5 MB on one line", bigLine, bigLine + "\n", 1},
    };
}

} // namespace

TEST(RoundTrip, OpenAndSaveKeepEveryByte) {
    QTemporaryDir dir;
    // One editor serves all fixtures, so each load must also replace the text left by the one
    // before.
    TSynEdit edit;
    QSignalSpy changes(&edit, &TSynEdit::OnChange);
    for (const Fixture& f : fixtures()) {
        std::string in = dir.filePath("in").toStdString();
        std::string out = dir.filePath("out").toStdString();
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is loaded.
        std::ofstream(in, std::ios::binary) << f.bytes;
        edit.Lines().LoadFromFile(in);
        EXPECT_EQ(edit.Lines().Count(), f.lines) << f.name;
        EXPECT_EQ(edit.Text(), f.saved) << f.name;
        edit.Lines().SaveToFile(out);
        EXPECT_TRUE(slurp(out) == f.saved) << f.name;
    }
    EXPECT_EQ(changes.count(), 0) << "loading and saving raise no change event";
}

TEST(RoundTrip, LinesReadBackAsLoaded) {
    QTemporaryDir dir;
    std::string in = dir.filePath("in").toStdString();
    // The length is given because a bare literal would end at the NUL: 5 bytes for "one" and CR
    // LF, 4 for the second line, 1 for CR, 5 for "three".
    std::ofstream(in, std::ios::binary) << std::string("one\r\n\0two\rthree", 15);
    TSynEdit edit;
    edit.Lines().LoadFromFile(in);
    ASSERT_EQ(edit.Lines().Count(), 3);
    EXPECT_EQ(edit.Lines()[0], "one");
    EXPECT_EQ(edit.Lines()[1], std::string("\0two", 4));
    EXPECT_EQ(edit.Lines()[2], "three");
    EXPECT_EQ(edit.Lines()[3], "") << "out of range reads as empty";
    EXPECT_EQ(edit.Lines()[-1], "");
}
