// Selected text as clipboard data: the bytes it hands out for each kind of selection, how
// it follows edits made after the selection, and the data the editor gives the control
// for the X11 primary selection.

#include "editor/SelectionData.h"
#include "editor/TSynEdit.h"

#include <QTemporaryDir>

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Sci = QsciScintillaBase;

// The editor's hook for the control's selection data, open to the test.
class Editor : public TSynEdit {
public:
    using TSynEdit::toMimeData;
};

class SelectionDataTest : public ::testing::Test {
protected:
    void load(const std::string& text) {
        std::string path = dir.filePath("doc").toStdString();
        std::ofstream(path, std::ios::binary) << text;
        edit.Lines().LoadFromFile(path);
    }
    // The control's own copy of the selection (NUL bytes turned into blanks).
    std::string controlsCopy() {
        std::string text(static_cast<std::size_t>(edit.SendScintilla(Sci::SCI_GETSELTEXT)), '\0');
        edit.SendScintilla(Sci::SCI_GETSELTEXT, 0UL, text.data());
        text.pop_back(); // its terminator
        return text;
    }
    static std::string bytes(const QMimeData& data, const char* format) {
        QByteArray b = data.data(format);
        return {b.constData(), static_cast<std::size_t>(b.size())};
    }

    QTemporaryDir dir;
    Editor edit;
};

std::string visible(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        out += c == '\n' ? std::string("\\n") : std::string(1, static_cast<char>(c));
    return out;
}

} // namespace

TEST_F(SelectionDataTest, HoldsEachKindOfSelectionAsTheControlCopiesIt) {
    struct Case {
        const char* name;
        std::function<void(TSynEdit&)> select;
        const char* expected;
        bool rectangular;
    } cases[] = {
        {"within a line", [](TSynEdit& e) { e.SendScintilla(Sci::SCI_SETSEL, 10UL, 13L); }, "two",
         false},
        {"over lines, caret first", [](TSynEdit& e) { e.SendScintilla(Sci::SCI_SETSEL, 13UL, 2L); },
         "ne\nline two", false},
        {"a column block, rows in text order, each ending in LF",
         [](TSynEdit& e) {
             e.SendScintilla(Sci::SCI_SETSELECTIONMODE, Sci::SC_SEL_RECTANGLE);
             e.SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONANCHOR, 16UL); // line 3, col 3
             e.SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONCARET, 1UL);   // line 1, col 2
         },
         "i\ni\ni\n", true},
        {"a column block reaching past short lines",
         [](TSynEdit& e) {
             e.SendScintilla(Sci::SCI_SETSELECTIONMODE, Sci::SC_SEL_RECTANGLE);
             e.SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONANCHOR, 2UL); // line 1, col 3
             e.SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONCARET, 24UL); // line 3, its end
             e.SendScintilla(Sci::SCI_SETRECTANGULARSELECTIONCARETVIRTUALSPACE, 4UL);
         },
         "ne\nne two\nne three\n", true},
        {"whole lines",
         [](TSynEdit& e) {
             e.SendScintilla(Sci::SCI_GOTOPOS, 2UL);
             e.SendScintilla(Sci::SCI_SETSELECTIONMODE, Sci::SC_SEL_LINES);
             e.SendScintilla(Sci::SCI_LINEDOWN);
         },
         "line\nline two", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load("line\nline two\nline three");
        c.select(edit);
        std::unique_ptr<SelectionData> data(SelectionData::ofSelection(edit));
        const std::string control = controlsCopy();
        EXPECT_EQ(visible(control), visible(c.expected)) << c.name << ": the control's copy";
        EXPECT_EQ(visible(bytes(*data, "text/plain")), visible(control)) << c.name;
        EXPECT_EQ(bytes(*data, SelectionData::kBytesMime), control) << c.name;
        EXPECT_EQ(data->hasFormat(SelectionData::kRectangularMime), c.rectangular) << c.name;
        edit.SendScintilla(Sci::SCI_SETSELECTIONMODE, Sci::SC_SEL_STREAM);
    }
}

TEST_F(SelectionDataTest, HandsOutTheBytesAsTheyAre) {
    const std::string text("a\0b\xff\xc3\xa9z", 7); // a NUL, an invalid byte, an "é"
    load(text + "\nnext");
    edit.SendScintilla(Sci::SCI_SETSEL, 0UL, 7L);
    // The data the control is given for the primary selection; the control's own copy,
    // passed in, has the NUL turned into a blank and its text ends at the first NUL.
    std::unique_ptr<QMimeData> data(edit.toMimeData(QByteArray("a b\xff\xc3\xa9z"), false));
    for (const char* format : {"text/plain", "text/plain;charset=utf-8", SelectionData::kBytesMime})
        EXPECT_EQ(bytes(*data, format), text) << format;
    EXPECT_EQ(data->text(), QString::fromUtf8(text.data(), 7));
    EXPECT_FALSE(data->hasFormat(SelectionData::kRectangularMime));
}

TEST_F(SelectionDataTest, KeepsTheSelectedBytesThroughLaterEdits) {
    // "abc" selected in the second line; each edit made afterwards, before, at, inside or
    // after it, leaves the data holding "abc".
    struct Edit {
        const char* name;
        bool insertion;
        unsigned long position;
        long length; // of a deletion
    } edits[] = {
        {"insertion before", true, 3, 0},
        {"insertion right at its start", true, 11, 0},
        {"insertion inside", true, 12, 0},
        {"insertion right at its end", true, 14, 0},
        {"insertion after", true, 16, 0},
        {"deletion before", false, 2, 5},
        {"deletion ending at its start", false, 5, 6},
        {"deletion of its first byte", false, 11, 1},
        {"deletion over all of it", false, 8, 10},
        {"deletion starting at its end", false, 14, 2},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        load("0123456789\nabcdef\nxyz");
        edit.SendScintilla(Sci::SCI_SETSEL, 11UL, 14L);
        std::unique_ptr<QMimeData> data(edit.toMimeData(QByteArray("abc"), false));
        if (e.insertion)
            edit.SendScintilla(Sci::SCI_INSERTTEXT, e.position, "XY");
        else
            edit.SendScintilla(Sci::SCI_DELETERANGE, e.position, e.length);
        edit.SendScintilla(Sci::SCI_SETEMPTYSELECTION, 0UL);
        EXPECT_EQ(bytes(*data, "text/plain"), "abc") << e.name;
        // A second edit right before it, after the data may have copied the bytes.
        edit.SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "Q");
        EXPECT_EQ(bytes(*data, "text/plain"), "abc") << e.name << ", then another edit";
    }
}
