// File names are bytes: a name that is not UTF-8 is never read or written under another
// name.

#include "WindowFixture.h"
#include "app/FileDialogs.h"

#include <QMessageBox>

#include <dirent.h>
#include <unistd.h>

namespace {

// "café.php" in Latin-1: not UTF-8. Qt shows it as "caf\uFFFD.php".
const std::string kLatin1Name = "caf\xe9.php";
// Written back as UTF-8, U+FFFD becomes the bytes EF BF BD and not E9, so this name would lead to
// a different file.
const QString kShownName = QStringLiteral("caf\uFFFD.php");

class FileNamesTest : public WindowTest {
protected:
    // The names in the folder, as bytes.
    std::set<std::string> names() const {
        // Read with readdir because decoded names could not tell the byte E9 from a replacement
        // character. A folder that cannot be opened gives an empty set.
        std::set<std::string> found;
        if (DIR* d = ::opendir(dir.path().toLocal8Bit().constData())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    found.insert(e->d_name);
            ::closedir(d);
        }
        return found;
    }
    ModalDriver::Step refusal(bool open) {
        return ModalDriver::expectBox(open ? "Open" : "Save As",
                                      unfaithfulNameText(dir.filePath(kShownName), open),
                                      QMessageBox::Ok);
    }
};

} // namespace

TEST_F(FileNamesTest, ANameTheDialogCannotShowIsRefused) {
    std::string latin1 = dir.path().toStdString() + "/" + kLatin1Name;
    writeFile(latin1, "latin1 file\n");
    // Makes the document modified, so Open first asks about saving it; the driver's No answers
    // that.
    type("draft");
    QString shown = dir.filePath(kShownName);

    ModalDriver opening;
    opening.then(ModalDriver::press(QMessageBox::No))
        .then(ModalDriver::chooseFile(shown))
        .then(refusal(true));
    withDialogs(opening, [&] { trigger("mnuOpen"); });
    EXPECT_EQ(text(), "draft\n");
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(form->CurrentFileName(), "");

    ModalDriver saving;
    saving.then(ModalDriver::chooseFile(shown)).then(refusal(false));
    withDialogs(saving, [&] { trigger("mnuSaveAs"); });
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_EQ(form->CurrentFileName(), "");
    // A file written under the shown name would turn up here as a second entry.
    EXPECT_EQ(names(), std::set<std::string>{kLatin1Name}) << "no file written";
    EXPECT_EQ(readFile(latin1), "latin1 file\n");
}

TEST_F(FileNamesTest, ALinkWithAUtf8NameReachesTheFileByItsBytes) {
    std::string latin1 = dir.path().toStdString() + "/" + kLatin1Name;
    writeFile(latin1, "latin1 file\n");
    std::string link = path("link.php");
    ASSERT_EQ(::symlink(kLatin1Name.c_str(), link.c_str()), 0);

    open(link);
    // The document takes the name of the link's target, byte for byte, so the plain Save below
    // goes to that file.
    EXPECT_EQ(form->CurrentFileName(), latin1);
    EXPECT_EQ(text(), "latin1 file\n");
    // Only the letters before the byte E9 are compared, since that byte has no UTF-8 form.
    EXPECT_EQ(panel(1).find("caf"), 0u);
    type("x");
    trigger("mnuSave");
    EXPECT_EQ(readFile(latin1), "xlatin1 file\n");

    // Save As onto the link writes the file it points to, and nothing else.
    form->editWindow->Lines().Clear();
    type("new");
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(QString::fromStdString(link)))
        .then(ModalDriver::press(QMessageBox::Yes)); // replace it
    withDialogs(driver, [&] { trigger("mnuSaveAs"); });
    EXPECT_EQ(readFile(latin1), "new\n");
    EXPECT_EQ(form->CurrentFileName(), latin1);
    // The link's own name is still listed. That it was written through and not replaced follows
    // from reading "new" under the Latin-1 name.
    EXPECT_EQ(names(), (std::set<std::string>{kLatin1Name, "link.php"}));
}
