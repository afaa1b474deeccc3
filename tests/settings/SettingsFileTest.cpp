// The settings file through the real window: written at close in its exact layout, read
// back at the next start, kept intact where it is not ours, and every failure reported.

#include "ErrorReport.h"
#include "FormSettings.h"
#include "ModalDriver.h"
#include "SynHighlighterPHP.h"
#include "TSynEdit.h"
#include "mainUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

const std::string kGolden = readFile(TORVANE_SETTINGS_GOLDEN "/first-run.xml");

// `text` with one attribute's value replaced.
std::string with(std::string text, const std::string& key, const std::string& value) {
    std::size_t at = text.find(" " + key + "=\"");
    EXPECT_NE(at, std::string::npos) << key;
    at += key.size() + 3;
    text.replace(at, text.find('"', at) - at, value);
    return text;
}

std::string goldenWith(const std::string& key, const std::string& value) {
    return with(kGolden, key, value);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(kGolden.empty());
        useHome(dir.path().toStdString());
    }
    void useHome(const std::string& home) {
        setenv("HOME", home.c_str(), 1);
        file = home + "/TorvaneSettings.xml";
    }

    // Creates the window (reading the settings) and shows it.
    void start() {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Closes the window as the window manager would; it is then destroyed.
    void close() {
        form->close();
        EXPECT_FALSE(form->isVisible());
        form.reset();
    }
    void trigger(const char* name) {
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
        return [message](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle().toStdString(), "Torvane");
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_TRUE(box);
            const std::string text = box->text().toStdString();
            const std::string tail =
                torvane::errorReportText(QString()).toStdString().substr(1); // after the stop
            EXPECT_TRUE(text.starts_with(message) && text.ends_with(tail) &&
                        (text.size() == message.size() + tail.size() + 1 ||
                         text.substr(message.size(), 2) == ": "))
                << text;
            ModalDriver::press(QMessageBox::Ok)(modal);
        };
    }

    QTemporaryDir dir;
    std::string file;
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
    trigger("themePeaGreen"); // a change after the close
    form.reset();
    EXPECT_EQ(readFile(file), kGolden);
}

TEST_F(SettingsFileTest, ThemeComesBackAtTheNextStart) {
    start();
    trigger("themePeaGreen");
    close();
    start();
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
    EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
    close();
}

TEST_F(SettingsFileTest, HandAddedContentSurvivesAChange) {
    std::string text = goldenWith("editWindow_Color", "255");
    text.replace(text.find("<CONFIG>\n"), 9,
                 "<!-- mine -->\n<CONFIG>\n  <Other keep=\"a &amp; b\">text</Other>\n");
    text.replace(text.find("<TApplication>"), 14, "<TApplication Extra=\"1\">");
    text.replace(text.find("<Form1 "), 7, "<Form1 zz=\"last\" AA=\"first\" ");
    writeFile(file, text);
    start();
    EXPECT_EQ(form->editWindow->Color(), 255);
    trigger("themeAcademy");
    close();
    std::string expected = kGolden;
    expected.replace(expected.find("<CONFIG>\n"), 9,
                     "<!-- mine -->\n<CONFIG>\n  <Other keep=\"a &amp; b\">text</Other>\n");
    expected.replace(expected.find("<TApplication>"), 14, "<TApplication Extra=\"1\">");
    expected.replace(expected.find("<Form1 "), 7, "<Form1 AA=\"first\" ");
    expected.replace(expected.find("/>"), 2, " zz=\"last\"/>");
    // Academy gives identifiers the numbers' colour.
    expected.replace(expected.find("SynPHPSyn1_IdentifierAttriForeground=\"7044583\""), 46,
                     "SynPHPSyn1_IdentifierAttriForeground=\"7755473\"");
    EXPECT_EQ(readFile(file), expected);
}

TEST_F(SettingsFileTest, StoredValuesAreReadAsWritten) {
    std::string text = goldenWith("SynPHPSyn1_KeyAttriFrameStyle", "SLSDASHED");
    text = text.replace(text.find("SynPHPSyn1_KeyAttriStyle=\"[fsBold]\""), 35,
                        "SynPHPSyn1_KeyAttriStyle=\" [fsBold, fsItalic] \"");
    text = text.replace(text.find("SynPHPSyn1_CommentAttriStyle=\"[fsItalic]\""), 41,
                        "SynPHPSyn1_CommentAttriStyle=\"[fsUnderline,fsHuge]\"");
    text = text.replace(text.find("SynPHPSyn1_StringAttriFrameEdges=\"sfeAround\""), 44,
                        "SynPHPSyn1_StringAttriFrameEdges=\"sfeNowhere\"");
    text = text.replace(text.find(" SynPHPSyn1_NumberAttriForeground=\"7755473\""), 43, "");
    writeFile(file, text);
    start();
    TSynPHPSyn& hl = *form->SynPHPSyn1;
    EXPECT_EQ(hl.KeyAttri()->FrameStyle(), slsDashed);
    EXPECT_EQ(hl.KeyAttri()->Style(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsUnderline});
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("width ") + c.width + " left " + c.left);
        writeFile(file, with(goldenWith("Form1_Left", c.left), "Form1_Width", c.width));
        start();
        EXPECT_GE(form->width(), TFormSettings::kLeastSize.width());
        EXPECT_GE(form->width(), form->minimumSizeHint().width());
        EXPECT_EQ(form->height(), 510);
        if (c.onScreen) {
            EXPECT_EQ(form->x(), 353);
        } else {
            EXPECT_TRUE(screen.intersects(form->frameGeometry())) << form->x();
            EXPECT_EQ(form->width(), 700) << "the size is kept where it fits";
        }
        EXPECT_EQ(form->y(), 124);
        close();
    }
}

TEST_F(SettingsFileTest, MalformedFileIsReportedAndKeptAsBackup) {
    const std::string damaged = "<?xml version=\"1.0\"?>\n<CONFIG>\n  <TApplication>\n"
                                "    <Form1 editWindow_Color=\"255\">\n  </TApplication>\n";
    writeFile(file, damaged);
    ModalDriver driver;
    bool shownBefore = false;
    driver.then([&](QWidget* box) {
        for (QWidget* w : QApplication::topLevelWidgets())
            shownBefore |= qobject_cast<TForm1*>(w) && w->isVisible();
        settingsBox("In '" + file + "' (line 5 pos 5): Start-end tags mismatch")(box);
    });
    start();
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_FALSE(shownBefore) << "reported before the window is first shown";
    EXPECT_EQ(form->editWindow->Color(), 3087904) << "the form's values";
    close();
    EXPECT_EQ(readFile(file + ".bak"), damaged);
    EXPECT_EQ(readFile(file), kGolden);
}

TEST_F(SettingsFileTest, FileThatIsAFolder) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("TorvaneSettings.xml"));
    ModalDriver driver;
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
    start();
    ModalDriver driver;
    driver.then(reportOK("Unable to create file \"" + file + "\""));
    close();
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "the folder is not created for it";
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
    if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small tmpfs needs root and the right to mount here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{disk};
    useHome(disk);
    writeFile(file, kGolden);
    {
        // Fill the disk to its last byte.
        std::ofstream filler(disk + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    start();
    trigger("themePeaGreen");
    ModalDriver driver;
    driver.then([](QWidget* box) {
        EXPECT_EQ(box->windowTitle().toStdString(), "Torvane");
        ModalDriver::press(QMessageBox::Ok)(box);
    });
    close();
    EXPECT_EQ(driver.pending(), 0u) << "the failure is reported";
    EXPECT_EQ(readFile(file), kGolden) << "the old file intact";
    EXPECT_EQ(QDir(QString::fromStdString(disk)).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "no temporary file left: "
        << QDir(QString::fromStdString(disk))
               .entryList(QDir::Files | QDir::Hidden)
               .join(' ')
               .toStdString();
}

} // namespace
