// Opening a file beside the event loop and saving with progress: the document shown stays
// as it was until the text is taken in, a cancelled load leaves no trace, the text taken
// in behaves as one loaded at once, and a save abandoned half-way leaves the old file.

#include "editor/DocumentLoad.h"
#include "editor/TSynEdit.h"
#include "files/Errors.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// About `megabytes` MB of PHP lines, CR LF ended, so that the reader's normalising shows.
std::string bigText(int megabytes) {
    std::string line = "<?php echo 'a line of PHP with a tab\there'; ?>\r\n";
    std::string text;
    text.reserve(static_cast<std::size_t>(megabytes) << 20);
    while (text.size() < (static_cast<std::size_t>(megabytes) << 20))
        text += line;
    return text;
}

class DocumentLoadTest : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // An edited, unsaved document of its own file, with an undo step.
    void editSmallDocument() {
        document().open(write("small.php", "<?php\necho 1;\n"));
        edit.SetSelStart(1);
        edit.SetSelText("// typed\n");
        document().setSaved(false);
        edit.followEdits();
    }
    Document& document() { return edit.document(); }

    QTemporaryDir dir;
    TSynEdit edit;
};

TEST_F(DocumentLoadTest, TheDocumentShownStaysAsItWasUntilTheTextIsTakenIn) {
    editSmallDocument();
    const std::string big = write("big.php", bigText(8));
    {
        DocumentLoad reading(big);
        reading.readFor(1); // a piece or a few
        EXPECT_EQ(edit.Text(), "// typed\n<?php\necho 1;\n");
        reading.readFor(-1);
        EXPECT_EQ(reading.bytesRead(), reading.fileSize());
        EXPECT_EQ(edit.Text(), "// typed\n<?php\necho 1;\n") << "read, but not taken in";
        // Dropped here, as a cancel drops it.
    }
    EXPECT_EQ(edit.Text(), "// typed\n<?php\necho 1;\n");
    EXPECT_FALSE(document().saved());
    EXPECT_EQ(document().fileName(), dir.filePath("small.php").toStdString());
    edit.Undo();
    EXPECT_EQ(edit.Text(), "<?php\necho 1;\n") << "the undo history is kept too";
}

TEST_F(DocumentLoadTest, TextTakenInIsTheFilesAndBehavesAsOneLoadedAtOnce) {
    editSmallDocument();
    const std::string bytes = bigText(2);
    const std::string big = write("big.php", bytes);
    DocumentLoad reading(big);
    reading.readFor(-1);
    document().open(reading);
    edit.followEdits();
    std::string expected = bytes;
    for (std::size_t at = 0; (at = expected.find("\r\n", at)) != std::string::npos;)
        expected.erase(at, 1);
    EXPECT_EQ(edit.Text(), expected);
    EXPECT_TRUE(document().saved());
    EXPECT_EQ(document().fileName(), big);
    ASSERT_TRUE(document().rememberedFile());
    // What the control keeps with its document came over to the new one: UTF-8, LF line
    // ends, tab width and word characters; and undo works from here.
    EXPECT_EQ(edit.SendScintilla(TSynEdit::SCI_GETCODEPAGE), TSynEdit::SC_CP_UTF8);
    EXPECT_EQ(edit.SendScintilla(TSynEdit::SCI_GETEOLMODE), TSynEdit::SC_EOL_LF);
    EXPECT_EQ(edit.CaretX(), 1);
    edit.SetSelStart(static_cast<int>(edit.positionOf({1, 1})) + 1);
    edit.SetSelText("\xC3\xA9\t");
    edit.followEdits();
    edit.SetSelStart(static_cast<int>(edit.positionOf({1, 1})) + 4); // after the tab
    EXPECT_EQ(edit.CaretX(), 9) << "a tab after one character reaches column 9";
    EXPECT_EQ(document().line(0).substr(0, 3), "\xC3\xA9\t");
    edit.Undo();
    EXPECT_EQ(edit.Text(), expected);
}

TEST_F(DocumentLoadTest, AFileThatCannotBeOpenedChangesNothing) {
    editSmallDocument();
    EXPECT_THROW(DocumentLoad(dir.filePath("missing.php").toStdString()), torvane::EFOpenError);
    EXPECT_EQ(edit.Text(), "// typed\n<?php\necho 1;\n");
}

TEST_F(DocumentLoadTest, ASaveAbandonedHalfWayLeavesTheOldFileByteForByte) {
    const std::string old = bigText(3);
    const std::string path = write("saved.php", old);
    document().open(write("other.php", bigText(4)));
    struct Abandon {};
    std::uint64_t reported = 0;
    EXPECT_THROW(document().write(path, torvane::AtomicFile::Journal::Required,
                                  [&](std::uint64_t done, std::uint64_t total) {
                                      reported = done;
                                      if (done * 2 >= total)
                                          throw Abandon();
                                  }),
                 Abandon);
    EXPECT_GT(reported, 0u);
    EXPECT_EQ(slurp(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file left beside it";
}

} // namespace
