// The settings file through the real window: written at close in its exact layout, read
// back at the next start, kept intact where it is not ours, and every failure reported.

#include "ChildProcess.h"
#include "ModalDriver.h"
#include "app/ErrorReport.h"
#include "app/FormSettings.h"
#include "app/mainUnit.h"
#include "editor/TSynEdit.h"
#include "highlighter/SynHighlighterPHP.h"
#include "settings/XMLPropStorage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string readFile(const std::string& p) {
    // Binary, so that the comparisons are byte for byte. A file that cannot be opened gives an
    // empty string, the same as an empty file.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& p, const std::string& bytes) {
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // bytes are in the file when the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Read once, before the tests run. A missing file leaves it empty, which SetUp turns into a
// failure of each test instead of comparisons with nothing.
const std::string kGolden = readFile(TORVANE_SETTINGS_GOLDEN "/first-run.xml");

// `text` with one attribute's value replaced.
std::string with(std::string text, const std::string& key, const std::string& value) {
    // The space before the key and the =" after it keep the key from matching inside a longer
    // attribute name.
    std::size_t at = text.find(" " + key + "=\"");
    EXPECT_NE(at, std::string::npos) << key;
    // Steps over the space, the key, the equals sign and the opening quote: for Form1_Left that is
    // 10 + 3 = 13 bytes, to the first byte of the value. The value then runs to the next quote.
    at += key.size() + 3;
    text.replace(at, text.find('"', at) - at, value);
    return text;
}

std::string goldenWith(const std::string& key, const std::string& value) {
    return with(kGolden, key, value);
}

// Gives each test an empty temporary folder as HOME, so the window reads and writes its settings
// there. A test usually prepares `file`, calls start(), acts on the window and calls close(), then
// looks at what is on disk.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(kGolden.empty());
        useHome(dir.path().toStdString());
    }
    void useHome(const std::string& home) {
        // Has to happen before the window is made, because the window reads its settings while it
        // is being constructed. `file` is moved along so that the checks look in the same place.
        setenv("HOME", home.c_str(), 1);
        file = home + "/TorvaneSettings.xml";
    }

    // Creates the window (reading the settings) and shows it.
    void start() {
        form = std::make_unique<TForm1>();
        form->show();
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Closes the window as the window manager would; it is then destroyed.
    void close() {
        // The settings are written by this close, not by the reset below, which only destroys the
        // window. Tests that need the two apart call them separately.
        form->close();
        EXPECT_FALSE(form->isVisible());
        form.reset();
    }
    void trigger(const char* name) {
        // Finds the action by its object name, so the tests do not depend on the menu's wording.
        auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(a) << name;
        a->trigger();
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    static ModalDriver::Step settingsBox(const std::string& message) {
        return ModalDriver::expectBox("Torvane", QString::fromStdString(message), QMessageBox::Ok);
    }
    // The error report for `message`, with or without the system's reason after it.
    static ModalDriver::Step reportOK(const std::string& message) {
        // The message is captured by value, because the step runs later, when the dialog appears.
        return [message](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle().toStdString(), "Torvane");
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(box);
            const std::string text = box->text().toStdString();
            // For an empty message the report starts with the stop that ends the message; dropping
            // that byte leaves the fixed text that follows it.
            const std::string tail =
                torvane::errorReportText(QString()).toStdString().substr(1); // after the stop
            // Two forms pass: the message, one byte for the stop and the tail, or the message
            // followed by ": " and a reason. Any other text between the message and the tail
            // fails, so a different message cannot slip through.
            EXPECT_TRUE(text.starts_with(message) && text.ends_with(tail) &&
                        (text.size() == message.size() + tail.size() + 1 ||
                         text.substr(message.size(), 2) == ": "))
                << text;
            ModalDriver::press(QMessageBox::Ok)(modal);
        };
    }

    QTemporaryDir dir;
    std::string file;
    // Declared last and so destroyed first: a window still open when a test ends writes its
    // settings while the temporary folder exists.
    std::unique_ptr<TForm1> form;
};

TEST_F(SettingsFileTest, FirstCloseWritesTheLayoutAndAnUnchangedCloseTouchesNothing) {
    start();
    EXPECT_EQ(form->XMLPropStorage1->FileName(), file);
    close();
    EXPECT_EQ(readFile(file), kGolden);

    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ::usleep(20000); // a rewrite would show in the modification time
    start();
    close();
    struct stat after {};
    // Inode and modification time together cover both ways of writing: a new file renamed over the
    // old one changes the inode, and a write in place changes the time.
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not re-created";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(SettingsFileTest, WrittenOnceAtDestructionWhenNeverClosed) {
    form = std::make_unique<TForm1>(); // never shown, never closed
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "nothing written at start";
    form.reset();
    EXPECT_EQ(readFile(file), kGolden);
}

TEST_F(SettingsFileTest, NotWrittenAgainAtDestructionAfterAClose) {
    start();
    form->close();
    // The close has already written the settings. Were the destructor to write again, this theme
    // would be in the file and the comparison below would fail.
    trigger("themePeaGreen"); // a change after the close
    form.reset();
    EXPECT_EQ(readFile(file), kGolden);
}

TEST_F(SettingsFileTest, ThemeComesBackAtTheNextStart) {
    start();
    trigger("themePeaGreen");
    close();
    start();
    // Checked in the editor's own property and in the default style of the Scintilla control under
    // it, so that a colour which is restored but never applied is noticed.
    EXPECT_EQ(form->editWindow->Color(), 16448250);
    EXPECT_EQ(form->editWindow->SendScintilla(
                  QsciScintillaBase::SCI_STYLEGETBACK,
                  static_cast<unsigned long>(QsciScintillaBase::STYLE_DEFAULT)),
              16448250);
    TSynPHPSyn& hl = *form->SynPHPSyn1;
    EXPECT_EQ(hl.CommentAttri()->Foreground(), 5996636);
    EXPECT_EQ(hl.IdentifierAttri()->Foreground(), 10637354);
    EXPECT_EQ(hl.KeyAttri()->Foreground(), 7480948);
    EXPECT_EQ(hl.VariableAttri()->Foreground(), 3226008);
    EXPECT_EQ(hl.InvalidSymbolAttri()->Background(), clYellow);
    // The theme changes colours; the bold style of keywords comes through the change and the
    // restart.
    EXPECT_EQ(hl.KeyAttri()->Style(), FontStyles{fsBold});
    close();
}

TEST_F(SettingsFileTest, HandAddedContentSurvivesAChange) {
    std::string text = goldenWith("editWindow_Color", "255");
    // The counts in these replacements are the lengths of the texts found: "<CONFIG>\n" is 9
    // bytes, "<TApplication>" 14 and "<Form1 " 7. Each insertion goes in front of or behind text
    // that is kept.
    text.replace(text.find("<CONFIG>\n"), 9,
                 "<!-- mine -->\n<CONFIG>\n  <Other keep=\"a &amp; b\">text</Other>\n");
    text.replace(text.find("<TApplication>"), 14, "<TApplication Extra=\"1\">");
    text.replace(text.find("<Form1 "), 7, "<Form1 zz=\"last\" AA=\"first\" ");
    writeFile(file, text);
    start();
    EXPECT_EQ(form->editWindow->Color(), 255);
    // A change is needed, as an unchanged close writes nothing. This theme has the golden file's
    // background, so the expected text starts from the golden one and holds no 255.
    trigger("themeAcademy");
    close();
    std::string expected = kGolden;
    expected.replace(expected.find("<CONFIG>\n"), 9,
                     "<!-- mine -->\n<CONFIG>\n  <Other keep=\"a &amp; b\">text</Other>\n");
    expected.replace(expected.find("<TApplication>"), 14, "<TApplication Extra=\"1\">");
    // The write sorts the attributes of this element by name: AA comes before the form's own and
    // zz after them, although both stood at the front in the file that was read.
    expected.replace(expected.find("<Form1 "), 7, "<Form1 AA=\"first\" ");
    expected.replace(expected.find("/>"), 2, " zz=\"last\"/>");
    // Academy gives identifiers the numbers' colour.
    expected.replace(expected.find("SynPHPSyn1_IdentifierAttriForeground=\"7044583\""), 46,
                     "SynPHPSyn1_IdentifierAttriForeground=\"7755473\"");
    EXPECT_EQ(readFile(file), expected);
}

TEST_F(SettingsFileTest, StoredValuesAreReadAsWritten) {
    // Names of enumeration values are matched without regard to case: SLSDASHED is read as
    // slsDashed.
    std::string text = goldenWith("SynPHPSyn1_KeyAttriFrameStyle", "SLSDASHED");
    // Spaces around the brackets and after the comma do not matter.
    text = text.replace(text.find("SynPHPSyn1_KeyAttriStyle=\"[fsBold]\""), 35,
                        "SynPHPSyn1_KeyAttriStyle=\" [fsBold, fsItalic] \"");
    // An unknown name inside a set is skipped and the rest is used. The result replaces the style
    // held before, so fsItalic is gone and fsUnderline alone remains.
    text = text.replace(text.find("SynPHPSyn1_CommentAttriStyle=\"[fsItalic]\""), 41,
                        "SynPHPSyn1_CommentAttriStyle=\"[fsUnderline,fsHuge]\"");
    text = text.replace(text.find("SynPHPSyn1_StringAttriFrameEdges=\"sfeAround\""), 44,
                        "SynPHPSyn1_StringAttriFrameEdges=\"sfeNowhere\"");
    // Removes the whole attribute together with the space before it, 43 bytes, so the file stays
    // well formed.
    text = text.replace(text.find(" SynPHPSyn1_NumberAttriForeground=\"7755473\""), 43, "");
    writeFile(file, text);
    start();
    TSynPHPSyn& hl = *form->SynPHPSyn1;
    EXPECT_EQ(hl.KeyAttri()->FrameStyle(), slsDashed);
    EXPECT_EQ(hl.KeyAttri()->Style(), (FontStyles{fsBold, fsItalic}));
    EXPECT_EQ(hl.CommentAttri()->Style(), FontStyles{fsUnderline});
    EXPECT_EQ(hl.StringAttri()->FrameEdges(), sfeAround) << "an unknown name leaves the value";
    EXPECT_EQ(hl.NumberAttri()->Foreground(), 7755473) << "a missing key leaves the value";
    close();
}

TEST_F(SettingsFileTest, UnusableStoredWindowComesBackUsable) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* width;
        const char* left;
        bool onScreen; // at the stored place
    } cases[] = {
        {"abc", "353", true}, // not a number: 0, raised to the least usable width
        {"3", "353", true},
        {"700", "100000", false}, // on no screen
        {"700", "-5000", false},
    };
    // At left 100000 the window would lie far beyond the right edge. At -5000 with a width of 700
    // it would end at -4300, left of a screen that starts at 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("width ") + c.width + " left " + c.left);
        writeFile(file, with(goldenWith("Form1_Left", c.left), "Form1_Width", c.width));
        start();
        EXPECT_GE(form->width(), FormSettings::kLeastSize.width());
        // Both lower bounds count: the fixed least size and the one that the window's own layout
        // asks for.
        EXPECT_GE(form->width(), form->minimumSizeHint().width());
        EXPECT_EQ(form->height(), 510);
        if (c.onScreen) {
            EXPECT_EQ(form->x(), 353);
        } else {
            EXPECT_TRUE(screen.intersects(form->frameGeometry())) << form->x();
            EXPECT_EQ(form->width(), 700) << "the size is kept where it fits";
        }
        // The top is kept in each case, also where the left had to be corrected.
        EXPECT_EQ(form->y(), 124);
        close();
    }
}

TEST_F(SettingsFileTest, MalformedFileIsReportedAndKeptAsBackup) {
    // The Form1 element is never closed, so the fifth line closes the wrong element. Its name
    // starts in column 5, after two spaces and "</", which is the position the message gives.
    const std::string damaged = "<?xml version=\"1.0\"?>\n<CONFIG>\n  <TApplication>\n"
                                "    <Form1 editWindow_Color=\"255\">\n  </TApplication>\n";
    writeFile(file, damaged);
    ModalDriver driver;
    bool shownBefore = false;
    // This step runs inside start(), while the message box is open. The top-level windows are
    // inspected at that moment, before the box is answered and the window can go on to be shown.
    driver.then([&](QWidget* box) {
        for (QWidget* w : QApplication::topLevelWidgets())
            shownBefore |= qobject_cast<TForm1*>(w) && w->isVisible();
        settingsBox("In '" + file + "' (line 5 pos 5): Start-end tags mismatch")(box);
    });
    start();
    // Checked before the close, so the box must have come during the start.
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_FALSE(shownBefore) << "reported before the window is first shown";
    EXPECT_EQ(form->editWindow->Color(), 3087904) << "the form's values";
    close();
    // The golden file can take the damaged one's place because its bytes are kept beside it.
    EXPECT_EQ(readFile(file + ".bak"), damaged);
    EXPECT_EQ(readFile(file), kGolden);
}

TEST_F(SettingsFileTest, FileThatIsAFolder) {
    // A folder with the settings file's name can be neither opened as a file nor replaced by one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("TorvaneSettings.xml"));
    ModalDriver driver;
    // The steps are answered in order: the failed read belongs to the start and the failed write
    // to the close.
    driver.then(settingsBox("Unable to open file \"" + file + "\""))
        .then(reportOK("Unable to create file \"" + file + "\""));
    start();
    EXPECT_EQ(form->editWindow->Color(), 3087904);
    close();
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(file)).isDir());
}

TEST_F(SettingsFileTest, FolderGoneAtClose) {
    useHome(path("gone"));
    // No dialog is expected here: a settings file that does not exist is a normal first start,
    // even when its folder is missing too.
    start();
    ModalDriver driver;
    driver.then(reportOK("Unable to create file \"" + file + "\""));
    close();
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "the folder is not created for it";
    // The second pattern and the Hidden flag are for temporary files, whose names start with a
    // dot. A folder that does not exist lists as empty.
    EXPECT_TRUE(QDir(dir.filePath("gone"))
                    .entryList({"*.xml*", ".*.xml*"}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty())
        << QDir(dir.filePath("gone"))
               .entryList(QDir::AllEntries | QDir::Hidden)
               .join(' ')
               .toStdString();
}

TEST_F(SettingsFileTest, FullDiskAtCloseKeepsTheOldFile) {
    const std::string disk = path("disk");
    ASSERT_TRUE(QDir(dir.path()).mkdir("disk"));
    // A fresh tmpfs is open to everyone (1777) unless told otherwise; a home is the user's.
    if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "a small tmpfs needs root and the right to mount here";
    // Unmounts when the test returns, also after a fatal check, and before the fixture removes the
    // temporary folder that holds the mount point.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    useHome(disk);
    // Written while there is still room. The disk is filled afterwards, so the later write has no
    // space for its new content.
    writeFile(file, kGolden);
    {
        // Fill the disk to its last byte.
        std::ofstream filler(disk + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        // The flush hands each block to the system at once, so a full disk sets the stream's error
        // state and the next write ends the loop.
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    start();
    trigger("themePeaGreen");
    ModalDriver driver;
    // Only the title is checked and the wording is left open, as the failure may carry different
    // reasons from the system.
    driver.then([](QWidget* box) {
        EXPECT_EQ(box->windowTitle().toStdString(), "Torvane");
        ModalDriver::press(QMessageBox::Ok)(box);
    });
    close();
    EXPECT_EQ(driver.pending(), 0u) << "the failure is reported";
    EXPECT_EQ(readFile(file), kGolden) << "the old file intact";
    // The settings file and the filler make two; a third would be the temporary file of the failed
    // write.
    EXPECT_EQ(QDir(QString::fromStdString(disk)).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file left: "
        << QDir(QString::fromStdString(disk))
               .entryList(QDir::Files | QDir::Hidden)
               .join(' ')
               .toStdString();
}

} // namespace

namespace {

// `text` with `what` inserted before the first `before`.
std::string inserted(std::string text, const std::string& before, const std::string& what) {
    const std::size_t at = text.find(before);
    EXPECT_NE(at, std::string::npos) << before;
    return text.insert(at, what);
}

// The value of attribute `key` in settings text.
std::string attribute(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(" " + key + "=\"");
    // A marker instead of an empty string, so that a missing attribute cannot pass for one with an
    // empty value.
    if (at == std::string::npos)
        return "(none)";
    const std::size_t from = at + key.size() + 3;
    return text.substr(from, text.find('"', from) - from);
}

TEST_F(SettingsFileTest, FilesThatAreNotWellFormedXMLAreReportedAndKept) {
    // Each damaged byte sequence breaks a rule of UTF-8 although its bytes look like a lead and
    // continuations: ED A0 80 would decode to U+D800, a surrogate, and F4 90 80 80 to 0x110000,
    // one past the last code point. The message must point at the first byte of the sequence, or
    // at the second copy of a repeated attribute.
    const struct {
        const char* what;
        std::string text;
        std::string at; // the message's line and position are where this starts
        const char* reason;
    } cases[] = {
        {"an attribute given twice: the second copy",
         inserted(kGolden, "Form1_Height=", "Form1_Width=\"900\" "), "Form1_Width=\"761\"",
         "Duplicate attribute"},
        {"twice on an element added by hand",
         inserted(kGolden, "  <TApplication>", "  <Other a=\"1\" b=\"2\" a=\"3\"/>\n"), "a=\"3\"",
         "Duplicate attribute"},
        {"a byte that is not UTF-8", inserted(kGolden, "/>", " Note=\"caf\xE9\""), "\xE9",
         "Invalid UTF-8 byte"},
        {"a sequence cut short", inserted(kGolden, "/>", " Note=\"\xC3\""), "\xC3",
         "Invalid UTF-8 byte"},
        {"an overlong form of '/'", inserted(kGolden, "/>", " Note=\"\xC0\xAF\""), "\xC0",
         "Invalid UTF-8 byte"},
        {"a surrogate half", inserted(kGolden, "/>", " Note=\"\xED\xA0\x80\""), "\xED",
         "Invalid UTF-8 byte"},
        {"a three-byte overlong form of U+07FF", inserted(kGolden, "/>", " Note=\"\xE0\x9F\xBF\""),
         "\xE0", "Invalid UTF-8 byte"},
        {"a three-byte overlong form of U+0000", inserted(kGolden, "/>", " Note=\"\xE0\x80\x80\""),
         "\xE0", "Invalid UTF-8 byte"},
        {"a code point above U+10FFFF", inserted(kGolden, "/>", " Note=\"\xF4\x90\x80\x80\""),
         "\xF4", "Invalid UTF-8 byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t offset = c.text.find(c.at);
        ASSERT_NE(offset, std::string::npos);
        // The byte after the previous line break. On the first line rfind finds nothing, and
        // adding 1 to npos wraps to 0, the right start.
        const std::size_t lineStart = c.text.rfind('\n', offset) + 1;
        const long line = std::count(c.text.begin(), c.text.begin() + offset, '\n') + 1;
        // Any backup from the case before is removed right after this, so the comparison below
        // cannot be met by an old copy.
        writeFile(file, c.text);
        ::unlink((file + ".bak").c_str());
        ModalDriver driver;
        // Lines and positions count from 1, and positions count bytes: an offset of 30 on a line
        // starting at 25 is position 6.
        driver.then(settingsBox("In '" + file + "' (line " + std::to_string(line) + " pos " +
                                std::to_string(offset - lineStart + 1) + "): " + c.reason));
        start();
        EXPECT_EQ(driver.pending(), 0u) << "reported";
        // In the first case the file gives a width of 900 before the repeated 761, so this also
        // shows that nothing read ahead of the error was applied.
        EXPECT_EQ(form->width(), 761) << "the form's values";
        close();
        EXPECT_EQ(readFile(file + ".bak"), c.text) << "kept as it was";
        EXPECT_EQ(readFile(file), kGolden);
    }
}

TEST_F(SettingsFileTest, WellFormedTextInOtherFormsIsKept) {
    // In the Latin-1 case the golden file's first line is replaced by a declaration of the
    // encoding. The rest is cut from its first line break on, which the insertion further down
    // does not move. The single byte E9 must come back as the two bytes C3 A9.
    const struct {
        const char* what;
        std::string text;
        std::string note; // the hand-added attribute as the next write has it
    } cases[] = {
        {"UTF-8 of two, three and four bytes",
         inserted(kGolden, "/>", " Note=\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x98\""),
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\x98"},
        {"Latin-1 under its own declaration, written back as UTF-8",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
             inserted(kGolden, "/>", " Note=\"caf\xE9\"").substr(kGolden.find('\n')),
         "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.text);
        ModalDriver driver; // no message: one nobody answers fails the test
        start();
        // Changes a value so that the close writes the file; without it the hand-added attribute
        // would be untouched and prove nothing.
        trigger("themePeaGreen");
        close();
        const std::string written = readFile(file);
        EXPECT_EQ(attribute(written, "Note"), c.note);
        EXPECT_EQ(attribute(written, "editWindow_Color"), "16448250");
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file + ".bak")));
    }
}

TEST_F(SettingsFileTest, StoredGeometryLargerThanTheScreenOrAboveItComesBackOnIt) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // Room for the title bar and borders, which the window's size leaves out. It is added wherever
    // the window is compared with the screen.
    const QSize frame = FormSettings::kFrameAllowance;
    const struct {
        const char* what;
        const char* width;
        const char* height;
        const char* left;
        const char* top;
        bool placeKept;
    } cases[] = {
        {"a huge size", "100000", "100000", "353", "124", false},
        {"a huge size far up and left", "100000", "100000", "-1996", "-2255", false},
        {"only too wide", "5000", "300", "100", "100", false},
        {"the title bar above the screen", "700", "510", "353", "-400", false},
        {"partly off to the right, the title bar on the screen", "700", "300", "-600", "100", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = with(kGolden, "Form1_Width", c.width);
        text = with(text, "Form1_Height", c.height);
        text = with(text, "Form1_Left", c.left);
        writeFile(file, with(text, "Form1_Top", c.top));
        start();
        const QRect place(form->pos(), form->size() + frame);
        // At left -600 with a width of 700, 100 pixels stay visible and the title bar can still be
        // reached, so the place is left alone. The other rows must end up wholly inside the
        // screen, frame included.
        if (c.placeKept) {
            EXPECT_EQ(form->pos(), QPoint(std::stoi(c.left), std::stoi(c.top)));
            EXPECT_EQ(form->width(), std::stoi(c.width));
        } else {
            EXPECT_TRUE(room.contains(place))
                << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        }
        // The size limit also holds for the window whose place is kept.
        EXPECT_LE(form->width() + frame.width(), room.width());
        EXPECT_LE(form->height() + frame.height(), room.height());
        close();
        // The close stores the corrected geometry, so the next start no longer meets the unusable
        // one.
        EXPECT_LE(std::stoi(attribute(readFile(file), "Form1_Width")), room.width());
        EXPECT_GE(std::stoi(attribute(readFile(file), "Form1_Top")), room.top());
    }
}

// A home folder that cannot be written, holding a settings file that can: here through a
// read-only mount with the file bound onto it from a writable folder.
TEST_F(SettingsFileTest, ReadOnlyHomeWithAWritableFileKeepsTheTheme) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for the mounts";
    const std::string home = path("home");
    const std::string writable = path("settings.xml");
    ASSERT_TRUE(QDir(dir.path()).mkdir("home"));
    if (::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) // the user's own
        GTEST_SKIP() << "no right to mount here";
    struct Unmount {
        std::vector<std::string> at;
        // In reverse order of mounting: the file bound inside the home has to go before the home,
        // which is busy until then.
        ~Unmount() {
            for (auto it = at.rbegin(); it != at.rend(); ++it)
                ::umount(it->c_str());
        }
    } unmount{{home}};
    useHome(home);
    writeFile(writable, kGolden);
    // A bind mount needs an existing target, so an empty file is made first, while the home can
    // still be written.
    writeFile(file, "");
    ASSERT_EQ(::mount(writable.c_str(), file.c_str(), nullptr, MS_BIND, nullptr), 0);
    // Added once the mount has succeeded, so that the cleanup does not unmount something that was
    // never there.
    unmount.at.push_back(file);
    // Makes the home itself read-only; the file bound onto it keeps the access of the folder it
    // comes from.
    ASSERT_EQ(::mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // Even root is refused on a read-only mount, so this proves that the setup works before the
    // window relies on it.
    ASSERT_NE(::mkdir((home + "/.cache").c_str(), 0700), 0) << "the home is read-only";
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Copied, because the pointer from getenv may no longer be valid once the variable is removed.
    const std::string cacheBefore = cache ? cache : "";
    ::unsetenv("XDG_CACHE_HOME"); // the cache folder is the home's
    start();
    trigger("themePeaGreen");
    ModalDriver driver; // no error report: one nobody answers fails the test
    close();
    if (cache)
        ::setenv("XDG_CACHE_HOME", cacheBefore.c_str(), 1);
    // Read by its path outside the home: the new content went into the bound file itself, as no
    // new file could be created beside it or renamed over it.
    EXPECT_EQ(attribute(readFile(writable), "editWindow_Color"), "16448250");
}

} // namespace

namespace {

constexpr uid_t kOtherUser = 65534; // nobody

std::string modeOf(const std::string& p) {
    struct stat st {};
    // stat follows links, so for a backup that is a link this gives the mode of the file behind
    // it.
    if (::stat(p.c_str(), &st) != 0)
        return "(none)";
    char text[8];
    // The mask drops the file type and keeps the permission, sticky and set-id bits, so a private
    // file gives "0600". Four digits and the zero byte fit the buffer.
    std::snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
    return text;
}

// Where other users could plant the settings file, or a link in its place, nothing is read
// or written; the window keeps its form's values and the status bar says why, once. Rows
// marked `asRoot` give files to another user, which needs root.
TEST_F(SettingsFileTest, PlacesOtherUsersControlAreNeitherReadNorWritten) {
    // Each row changes a private home that already holds a readable settings file, so a refusal
    // can come only from the owner, mode or link that the row sets. The path that `prepare`
    // returns is the one the note must name.
    const struct {
        const char* what;
        bool asRoot;
        // Sets up `home` (which holds a settings file with the background 255); returns
        // what the note names, or "" when the settings are kept.
        std::function<std::string(const std::string& home, const std::string& victim)> prepare;
        const char* why;    // after the named path in the note
        bool reportAtClose; // writing is refused with an error report
    } cases[] = {
        {"a home anyone can write", false,
         [](auto& home, auto&) {
             ::chmod(home.c_str(), 0777);
             return home;
         },
         " is shared with other users", false},
        {"HOME unset, TMPDIR like /tmp (sticky, anyone can write)", false,
         [](auto& home, auto&) {
             ::chmod(home.c_str(), 01777);
             ::setenv("HOME", "", 1);
             ::unsetenv("TEMP");
             ::unsetenv("TMP");
             ::setenv("TMPDIR", (home + "/").c_str(), 1);
             // TMPDIR was given with a slash at its end, but the note names the folder without it.
             // With HOME empty and TEMP and TMP removed, this is the folder the settings would go
             // to.
             return home;
         },
         " is shared with other users", false},
        {"a group-writable home of another user", true,
         [](auto& home, auto&) {
             ::chown(home.c_str(), kOtherUser, 0);
             ::chmod(home.c_str(), 0770);
             return home;
         },
         " is shared with other users", false},
        {"a home of another user", true,
         [](auto& home, auto&) {
             ::chown(home.c_str(), kOtherUser, 0);
             ::chmod(home.c_str(), 0755);
             return home;
         },
         " belongs to another user", false},
        {"HOME a link another user owns", true,
         [](auto& home, auto&) {
             const std::string link = home + ".link";
             ::symlink(home.c_str(), link.c_str());
             ::lchown(link.c_str(), kOtherUser, kOtherUser);
             ::setenv("HOME", link.c_str(), 1);
             // The note names the link, not the folder it leads to. That folder is still the
             // user's own and private, so the link's owner alone decides.
             return link;
         },
         " is a link owned by another user", false},
        {"the settings file a link another user planted", true,
         [](auto& home, auto& victim) {
             const std::string file = home + "/TorvaneSettings.xml";
             // The real file moves to `victim` and a link takes its place, so a program that
             // followed the link would find valid settings there.
             std::rename(file.c_str(), victim.c_str());
             ::symlink(victim.c_str(), file.c_str());
             ::lchown(file.c_str(), kOtherUser, kOtherUser);
             return file;
         },
         " is a link owned by another user", true},
        {"kept: a group-writable home of the user's own", false,
         [](auto& home, auto&) {
             ::chmod(home.c_str(), 0775);
             // Write access for the group is accepted while the folder belongs to the user; the
             // same access counts as shared in a home owned by someone else.
             return std::string();
         },
         "", false},
        {"kept: the settings file a link of the user's own", false,
         [](auto& home, auto& victim) {
             const std::string file = home + "/TorvaneSettings.xml";
             std::rename(file.c_str(), victim.c_str());
             ::symlink(victim.c_str(), file.c_str());
             return std::string();
         },
         "", false},
    };
    const char* saved[] = {"HOME", "TEMP", "TMP", "TMPDIR"};
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    for (const char* name : saved) {
        const char* v = std::getenv(name);
        // An unset variable is kept apart from an empty one, so that restoring does not define
        // what was undefined before.
        environment.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Skips single rows, so a run without root still tests the others.
        if (c.asRoot && ::geteuid() != 0)
            continue;
        // Undoes what the previous row's `prepare` did to HOME and the temporary folder variables.
        for (const auto& [name, value] : environment)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        QTemporaryDir scratch;
        const std::string home = scratch.filePath("home").toStdString();
        const std::string victim = scratch.filePath("victim.xml").toStdString();
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        const std::string stored = goldenWith("editWindow_Color", "255");
        writeFile(home + "/TorvaneSettings.xml", stored);
        // Comes before `prepare`, which may point HOME somewhere else for its row.
        useHome(home);
        const std::string named = c.prepare(home, victim);
        const bool kept = named.empty();
        start();
        // 255 is the colour in the stored file and 3087904 the form's own, so the colour tells
        // whether the file was read.
        EXPECT_EQ(form->editWindow->Color(), kept ? 255 : 3087904);
        const std::string note = kept ? "" : "Settings are not kept: " + named + c.why;
        EXPECT_EQ(form->panelText(0).toStdString(), note);
        auto* panel = form->findChild<QLabel*>(QStringLiteral("sbarPanel0"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->toolTip().toStdString(), note) << "whole where the panel cuts it";
        trigger("themePeaGreen");
        ModalDriver driver;
        // Rows without this step expect a silent close: where the whole place is refused, the note
        // from the start is enough.
        if (c.reportAtClose)
            driver.then(reportOK("Unable to create file \"" + named + "\": " + named + c.why));
        close();
        EXPECT_EQ(driver.pending(), 0u);
        // Through the user's own link where there is one; the other user's link is only read.
        const std::string after = readFile(home + "/TorvaneSettings.xml");
        // The theme was changed in each row, so the old 255 means that nothing was written.
        EXPECT_EQ(attribute(after, "editWindow_Color"), kept ? "16448250" : "255")
            << "written only where kept";
        // The settings' own files only: the toolkit's dialog history is another matter.
        EXPECT_EQ(QDir(QString::fromStdString(home))
                      .entryList(
                          {QStringLiteral("TorvaneSettings*"), QStringLiteral(".TorvaneSettings*")},
                          QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                      .join(' ')
                      .toStdString(),
                  "TorvaneSettings.xml")
            << "nothing else written there";
        ::chmod(home.c_str(), 0700);
    }
    // Restores the environment for the tests that run after this one in the same process.
    for (const auto& [name, value] : environment)
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
}

// The copy of a damaged settings file holds what the file held: it is as private as the
// file was, and it is never written through another user's link.
TEST_F(SettingsFileTest, CopyOfADamagedFileIsAsPrivateAsTheFile) {
    // The root element is never closed, so the file is reported as malformed and a copy is kept.
    const std::string damaged = "<CONFIG><secret/>";
    const std::string backup = file + ".bak";
    const std::string victim = path("victim");
    const struct {
        const char* what;
        std::function<void()> prepare; // with the damaged file in place, mode 0600
        const char* backupMode;        // of the copy after the close
    } cases[] = {
        {"no copy yet", [] {}, "0600"},
        {"an older copy anyone can read",
         [&] {
             // Opening an existing file for writing keeps its mode, so the copy would stay
             // readable by everyone unless its mode is set as well.
             writeFile(backup, "older");
             ::chmod(backup.c_str(), 0644);
         },
         "0600"},
        {"a copy kept through the user's own link",
         [&] {
             // The link is followed here because it is the user's own: the content and the tighter
             // mode both reach the file behind it.
             writeFile(victim, "older");
             ::chmod(victim.c_str(), 0644);
             ::symlink(victim.c_str(), backup.c_str());
         },
         "0600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(backup.c_str());
        ::unlink(victim.c_str());
        writeFile(file, damaged);
        ::chmod(file.c_str(), 0600);
        // Runs after the backup and its target from the previous case are deleted, so each case
        // decides alone what stands in the copy's place.
        c.prepare();
        ModalDriver driver;
        driver.then([](QWidget* box) { ModalDriver::press(QMessageBox::Ok)(box); });
        start();
        close();
        EXPECT_EQ(driver.pending(), 0u);
        // The bytes are compared as well as the mode, so a private but empty or outdated copy
        // fails.
        EXPECT_EQ(readFile(backup), damaged);
        EXPECT_EQ(modeOf(backup), c.backupMode);
        EXPECT_EQ(modeOf(file), "0600") << "the new file keeps the old one's mode";
    }
}

TEST_F(SettingsFileTest, CopyOfADamagedFileIsNeverWrittenThroughAnotherUsersLink) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const std::string damaged = "<CONFIG><secret/>";
    const std::string backup = file + ".bak";
    const std::string victim = path("victim");
    writeFile(file, damaged);
    writeFile(victim, "the user's own\n");
    ASSERT_EQ(::symlink(victim.c_str(), backup.c_str()), 0);
    ASSERT_EQ(::lchown(backup.c_str(), kOtherUser, kOtherUser), 0);
    ModalDriver driver;
    // The first box reports the damaged file at the start. The second reports the refused copy,
    // naming the backup path and not the settings file.
    driver.then([](QWidget* box) { ModalDriver::press(QMessageBox::Ok)(box); })
        .then(reportOK("Unable to create file \"" + backup + "\": " + backup +
                       " is a link owned by another user"));
    start();
    close();
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_EQ(readFile(victim), "the user's own\n");
    // The order matters: the damaged file is given up only once its copy exists, otherwise the
    // refused copy would lose its content.
    EXPECT_EQ(readFile(file), damaged) << "not replaced while its copy could not be kept";
}

// A FIFO planted as the settings file has no writer: opening it for reading must not wait
// for one. The read runs in a child first, with a time limit, so that a hang fails the
// test instead of holding the run; then the window starts over it and reports it.
TEST_F(SettingsFileTest, FifoInPlaceOfTheFileDoesNotHoldTheStart) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const std::string unopenable = "Unable to open file \"" + file + "\"";
    // The child returns the text of the exception, or "read" if the FIFO was taken for a file, so
    // a wrong outcome shows in the comparison as clearly as a hang does.
    ASSERT_EQ(inChild(
                  [&] {
                      settings::TXMLPropStorage storage({"TApplication", "Form1"});
                      storage.SetFileName(file);
                      try {
                          storage.Restore({});
                      } catch (const torvane::EFOpenError& e) {
                          return std::string(e.what());
                      }
                      return std::string("read");
                  },
                  10),
              unopenable);
    ModalDriver driver;
    // A FIFO is treated like the folder in its place: the start reports that it cannot be opened,
    // and the close that it cannot be replaced.
    driver.then(settingsBox(unopenable)).then(reportOK("Unable to create file \"" + file + "\""));
    start();
    EXPECT_EQ(form->editWindow->Color(), 3087904);
    close();
    EXPECT_EQ(driver.pending(), 0u);
}

// A settings write killed between naming its new content and renaming it over the file
// leaves ".TorvaneSettings.xml.XXXXXX": the next start removes such files of its own, older
// than itself, and nothing else, so that no other process's write under way is touched.
TEST_F(SettingsFileTest, LeftoversOfAKilledWriteGoAtTheNextStartAndNothingElse) {
    const std::string home = dir.path().toStdString();
    const std::string other = path("other.php");
    writeFile(other, "<?php");
    auto regular = [](const std::string& p) { writeFile(p, "<?xml"); };
    // A file is removed only if it passes every test: a leading dot, the exact settings name, a
    // dot, six letters or digits, a regular file with a single name, and an age greater than the
    // process. Each row that stays fails one of them.
    const struct {
        const char* label;
        const char* name;
        std::function<void(const std::string&)> make;
        bool old;
        bool removed;
    } cases[] = {
        {"left by a killed write", ".TorvaneSettings.xml.aB3dE9", regular, true, true},
        {"another left by a killed write", ".TorvaneSettings.xml.XXXXXX", regular, true, true},
        {"newer than this process", ".TorvaneSettings.xml.nEw123", regular, false, false},
        {"five characters", ".TorvaneSettings.xml.aB3dE", regular, true, false},
        {"seven characters", ".TorvaneSettings.xml.aB3dE9x", regular, true, false},
        {"not hidden", "TorvaneSettings.xml.aB3dE9", regular, true, false},
        {"a kept copy's name", ".TorvaneSettings.xml~aB3dE9", regular, true, false},
        {"not a letter or digit", ".TorvaneSettings.xml.aB-dE9", regular, true, false},
        {"a symbolic link", ".TorvaneSettings.xml.link01",
         [&](const std::string& p) { ::symlink(other.c_str(), p.c_str()); }, true, false},
        {"a folder", ".TorvaneSettings.xml.fold01",
         [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, true, false},
        {"a FIFO", ".TorvaneSettings.xml.fifo01",
         [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, true, false},
        {"a second name of another file", ".TorvaneSettings.xml.hard01",
         [&](const std::string& p) { ::link(other.c_str(), p.c_str()); }, true, false},
    };
    const std::time_t hourAgo = std::time(nullptr) - 3600;
    for (const auto& c : cases) {
        const std::string p = home + "/" + c.name;
        c.make(p);
        if (c.old) {
            // Access time first, then modification time, both set to an hour ago.
            const struct timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
            // Without the no-follow flag the link's row would change the time of the file it
            // points to, and the link itself would look new.
            ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << c.label;
        }
    }
    // Another user's, where the test may give it away.
    const std::string foreign = home + "/.TorvaneSettings.xml.other1";
    regular(foreign);
    const struct timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
    ::utimensat(AT_FDCWD, foreign.c_str(), times, 0);
    // Passing -1 leaves the group alone. Giving a file away normally needs root; where it fails,
    // the file is still the user's own and may rightly be removed, so it is not checked.
    const bool given = ::chown(foreign.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;

    settings::TXMLPropStorage storage({"TApplication", "Form1"});
    storage.SetFileName(file);
    // The clean-up belongs to the storage and not to the window, so no form is needed. The
    // settings file does not exist here, and the leftovers must go all the same.
    storage.Restore({});
    for (const auto& c : cases) {
        struct stat st {};
        // lstat looks at the entry itself, so a link counts as present whatever it points to. A
        // result other than 0 means the name is gone.
        EXPECT_EQ(::lstat((home + "/" + c.name).c_str(), &st) != 0, c.removed) << c.label;
    }
    if (given) {
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(foreign))) << "another user's";
    }
    // Two rows lead to this file, by a symbolic link and by a second name; its content must
    // survive both.
    EXPECT_EQ(readFile(other), "<?php");
}

} // namespace
