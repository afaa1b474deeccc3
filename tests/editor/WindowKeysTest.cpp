// The editor's key bindings against the window's menu shortcuts.

#include "WindowFixture.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalSpy>

namespace {

bool editorClaims(TSynEdit* edit, int key, Qt::KeyboardModifiers mods) {
    QString text = mods == Qt::NoModifier ? QString(QChar(key)).toLower() : QString();
    QKeyEvent event(QEvent::ShortcutOverride, key, mods, text);
    QApplication::sendEvent(edit, &event);
    return event.isAccepted();
}

} // namespace

TEST_F(WindowTest, CtrlNInTheEditorInsertsALineButFileNewStartsANewDocument) {
    type("ab");
    QTest::keyClick(form->editWindow, Qt::Key_Left);
    QTest::keyClick(form->editWindow, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(text(), "a\nb\n");
    EXPECT_EQ(form->editWindow->BlockBegin(), (TextPoint{2, 1})) << "the caret stays";
    EXPECT_EQ(caption(), "Torvane *") << "the document was not replaced";

    ModalDriver driver;
    driver.then(ModalDriver::press(QMessageBox::No)); // the save prompt: discard
    withDialogs(driver, [&] { trigger("mnuNew"); });
    EXPECT_EQ(text(), "");
    EXPECT_EQ(caption(), "Torvane");
}

TEST_F(WindowTest, BoundKeysAreTheEditorsAndOthersReachTheMenu) {
    TSynEdit* edit = form->editWindow;
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        bool editor;
    } keys[] = {
        {Qt::Key_N, Qt::ControlModifier, true},
        {Qt::Key_C, Qt::ControlModifier, true},
        {Qt::Key_V, Qt::ControlModifier, true},
        {Qt::Key_X, Qt::ControlModifier, true},
        {Qt::Key_Z, Qt::ControlModifier, true},
        {Qt::Key_A, Qt::NoModifier, true}, // typing
        {Qt::Key_O, Qt::ControlModifier, false},
        {Qt::Key_S, Qt::ControlModifier, false},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_F, Qt::ControlModifier, false},
        {Qt::Key_H, Qt::ControlModifier, false},
        {Qt::Key_Slash, Qt::ControlModifier, false},
        {Qt::Key_F4, Qt::AltModifier, false},
    };
    for (const auto& k : keys)
        EXPECT_EQ(editorClaims(edit, k.key, k.mods), k.editor)
            << "key " << k.key << " mods " << k.mods;

    // Ctrl+Z is the editor's undo: the menu item's shortcut does not fire.
    QSignalSpy menuUndo(action("mnuUndo"), &QAction::triggered);
    type("xy");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), "\n");
    EXPECT_EQ(menuUndo.count(), 0);

    // Ctrl+O is not bound: the menu's Open runs and shows its dialog.
    ModalDriver driver;
    driver.then(ModalDriver::escape());
    withDialogs(driver, [&] { QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier); });
    EXPECT_EQ(driver.seen().size(), 1);

    // Tab is the editor's (WantTabs), not a move of the focus.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->CaretX(), 9);
}

TEST_F(WindowTest, SavingWhileTheCaretIsOnTypedBlanksLeavesThemOut) {
    type("abc  ");
    std::string p = path("blanks.php");
    ModalDriver driver;
    driver.then(ModalDriver::chooseFile(QString::fromStdString(p)));
    withDialogs(driver, [&] { QTest::keyClick(form->editWindow, Qt::Key_S, Qt::ControlModifier); });
    EXPECT_EQ(readFile(p), "abc\n");
    EXPECT_EQ(caption(), "Torvane");
    QTest::keyClick(form->editWindow, Qt::Key_Return); // the caret leaves the line
    EXPECT_EQ(text(), "abc\n\n");
    TSynEdit* edit = form->editWindow;
    EXPECT_EQ(edit->byteRange(0, edit->bufferLength()), "abc\n") << "dropped from the buffer";
}

TEST_F(WindowTest, AMenuShortcutTypedWithShiftOnADigitKeyReachesTheMenu) {
    // On a German keyboard "/" is Shift+7: Ctrl+/ arrives as Ctrl+Shift with the "/" of
    // the 7 key, which would otherwise be bookmark 7. The menu's Comment/Uncomment wins;
    // Ctrl+Shift+3 (a "§", bound by no menu) still sets bookmark 3.
    TSynEdit* edit = form->editWindow;
    type("echo 1;");
    auto press = [&](int key, const char* text, quint32 keyCode) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::ControlModifier | Qt::ShiftModifier, keyCode, 0,
                       0, QString::fromUtf8(text));
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::ControlModifier | Qt::ShiftModifier,
                           keyCode, 0, 0, QString::fromUtf8(text));
        if (!QApplication::sendEvent(edit, &override) || !override.isAccepted())
            QTest::keyClick(edit, Qt::Key(key), Qt::ControlModifier); // the window's shortcut map
        else
            QApplication::sendEvent(edit, &down);
    };
    press(Qt::Key_Slash, "/", 16);
    EXPECT_EQ(text(), "//echo 1;\n");
    TextPoint at;
    EXPECT_FALSE(edit->GetBookMark(7, at));
    press(Qt::Key_section, "\xc2\xa7", 12);
    EXPECT_TRUE(edit->GetBookMark(3, at));
}

TEST_F(WindowTest, TheMenusShortcutsAreTheOnesItHasWhenTheKeyArrives) {
    // Ctrl+Shift with the "/" of a German 7 key: the menu's while Comment/Uncomment is
    // enabled and bound to Ctrl+/, the editor's (bookmark 7) otherwise.
    TSynEdit* edit = form->editWindow;
    auto editorClaimsSlash = [&] {
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Slash,
                           Qt::ControlModifier | Qt::ShiftModifier, 16, 0, 0, QStringLiteral("/"));
        QApplication::sendEvent(edit, &override);
        return override.isAccepted();
    };
    QAction* comment = action("mnuCommentLine");
    EXPECT_FALSE(editorClaimsSlash());
    comment->setEnabled(false);
    EXPECT_TRUE(editorClaimsSlash()) << "a disabled action's shortcut is no one's";
    comment->setEnabled(true);
    EXPECT_FALSE(editorClaimsSlash());
    comment->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Q));
    EXPECT_TRUE(editorClaimsSlash()) << "the shortcut moved elsewhere";
}
