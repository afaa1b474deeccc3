#pragma once
// A shown main window with helpers to reach its parts by name and to put a document
// into it.

#include "ModalDriver.h"
#include "app/mainUnit.h"
#include "editor/TSynEdit.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A home of its own: no settings from an earlier test.
        setenv("HOME", dir.path().toLocal8Bit().constData(), 1);
        newWindow();
    }

    // A new main window in place of the current one, shown.
    void newWindow() {
        form = std::make_unique<TForm1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The window is active as at start-up; menu shortcuts need that.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Puts `text` into the editor as if loaded from a file.
    void load(const std::string& text) {
        std::string p = path("doc.php");
        writeFile(p, text);
        form->editWindow->Lines().LoadFromFile(p);
    }

    QAction* action(const char* name) const {
        auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_TRUE(a) << "no action " << name;
        return a;
    }
    void trigger(const char* name) { action(name)->trigger(); }
    // Runs `command` while `driver` answers the dialogs it opens.
    void withDialogs(ModalDriver& driver, const std::function<void()>& command) {
        command();
        EXPECT_EQ(driver.pending(), 0u) << "a dialog expected did not appear";
        keyboardIsBack();
    }
    // After a dialog closes the keyboard is back in the editor, nobody handing it there.
    void keyboardIsBack() {
        if (!form->isVisible())
            return;
        QApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get())) << "the window is active again";
        EXPECT_EQ(QApplication::focusWidget(), form->editWindow) << "the editor has the keyboard";
    }

    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    void writeFile(const std::string& p, const std::string& bytes) const {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void type(const QString& text) { QTest::keyClicks(form->editWindow, text); }
    std::string caption() const { return form->windowTitle().toStdString(); }
    std::string panel(int i) const { return form->panelText(i).toStdString(); }
    std::string text() const { return form->editWindow->Text(); }

    // Opens `p` through File > Open, answering the dialog.
    void open(const std::string& p) {
        ModalDriver driver;
        driver.then(ModalDriver::chooseFile(QString::fromStdString(p)));
        trigger("mnuOpen");
        EXPECT_EQ(driver.pending(), 0u) << "the Open dialog did not appear";
        // A big file goes on loading beside the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!form->loading(), 120000);
        keyboardIsBack();
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
};
