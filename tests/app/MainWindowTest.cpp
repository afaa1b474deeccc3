// The main window's layout, caption, status panels, hints and View toggles.

#include "WindowFixture.h"
#include "app/PathNote.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {

// What one action of the window is expected to look like. The tests walk the tables of these and
// look up or index the live action for each row. An empty string is a real expectation where it is
// compared: "" as a menu item's shortcut or hint asserts that it has none.
struct Command {
    const char* name;
    const char* text;
    const char* shortcut;
    // Also the number in the resource name the icon is compared with, so 10 stands for
    // ":/icons/10.png".
    int image; // -1: none
    const char* hint;
};

// Found by object name, so the order of rows is free here; the order inside each menu is checked
// apart from this table. Texts keep their ampersands as QAction::text() returns them: one marks
// the mnemonic, two stand for a literal ampersand.
const Command kMenuItems[] = {
    {"mnuNew", "&New", "Ctrl+N", 0, "New file"},
    {"mnuOpen", "&Open", "Ctrl+O", 1, "Open file"},
    {"mnuSave", "&Save", "Ctrl+S", 2, "Save file"},
    {"mnuSaveAs", "Save &As", "Ctrl+Shift+S", 10, "Save file as"},
    {"mnuExit", "E&xit", "Alt+F4", 3, "Exit editor"},
    {"mnuUndo", "&Undo", "Ctrl+Z", 4, "Undo edit"},
    {"mnuCut", "Cu&t", "Ctrl+X", 5, "Cut to Clipboard"},
    {"mnuCopy", "&Copy", "Ctrl+C", 6, "Copy to Clipboard"},
    {"mnuPaste", "&Paste", "Ctrl+V", 7, "Paste from Clipboard"},
    {"mnuFind", "&Find", "Ctrl+F", 8, ""},
    {"mnuReplace", "Find && Replace", "Ctrl+H", 9, ""},
    {"mnuCommentLine", "Comment/Uncomment", "Ctrl+/", 11, "Add/Remove Comments"},
    {"mnuLine", "&Line Numbers", "", -1, "Toggle line numbering"},
    {"mnuHints", "&Help Hints", "", -1, "Toggle help hints"},
    {"mnuToolbar", "&Toolbar", "", -1, "Toggle toolbar"},
    {"themeAcademy", "Dark - Academy", "", -1, ""},
    {"themePeaGreen", "Light - PeaGreen", "", -1, ""},
    {"rcCut", "Cut", "", 5, ""},
    {"rcCopy", "Copy", "", 6, ""},
    {"rcPaste", "Paste", "", 7, ""},
    {"rcComment", "Comment", "", 11, ""},
};

// The order matters: row i is compared with the bar's action i, dividers included. A null hint is
// what marks a row as a divider. The text and shortcut columns are not read for tool buttons.
const Command kToolButtons[] = {
    {"tbtnNew", "", "", 0, "New file"},
    {"tbtnOpen", "", "", 1, "Open file"},
    {"tbtnSave", "", "", 2, "Save file"},
    {"tbarDivider1", nullptr, nullptr, -1, nullptr},
    {"tbtnExit", "", "", 3, "Exit from editor"},
    {"tbarDivider2", nullptr, nullptr, -1, nullptr},
    {"tbtnUndo", "", "", 4, "Undo last edit"},
    {"tbtnCut", "", "", 5, "Cut to Clipboard"},
    {"tbtnCopy", "", "", 6, "Copy to Clipboard"},
    {"tbtnPaste", "", "", 7, "Paste from Clipboard"},
    {"tbtnDivider3", nullptr, nullptr, -1, nullptr},
    {"tbtnSearch", "", "", 8, "Search file"},
    {"tbtnReplace", "", "", 9, "Search & Replace in file"},
};

// Compares pixels, with both images brought to one format first, since QImage holds images of
// different formats to be unequal. The conditions on the expected image come first so that a
// missing resource, one without an alpha channel or one of another size fails the check, where two
// null images would compare equal.
bool sameImage(const QIcon& icon, int index) {
    QImage expected(QStringLiteral(":/icons/%1.png").arg(index));
    const auto format = QImage::Format_ARGB32_Premultiplied;
    return !expected.isNull() && expected.hasAlphaChannel() && expected.size() == QSize(16, 16) &&
           icon.pixmap(16, 16).toImage().convertToFormat(format) ==
               expected.convertToFormat(format);
}

// An action without an object name gives an empty string in its place, so the list also tells how
// many actions there are.
QStringList names(const QList<QAction*>& actions) {
    QStringList list;
    for (QAction* a : actions)
        list << a->objectName();
    return list;
}

} // namespace

TEST_F(WindowTest, StartsUntitledAndUnchanged) {
    EXPECT_EQ(caption(), "Torvane");
    EXPECT_EQ(panel(0), "");
    EXPECT_EQ(panel(1), "");
    EXPECT_TRUE(form->FileSaved());
    EXPECT_EQ(form->CurrentFileName(), "");
    for (const char* toggle : {"mnuLine", "mnuHints", "mnuToolbar"})
        EXPECT_TRUE(action(toggle)->isChecked()) << toggle;
    // The keys go to the editor from the start, without a click first.
    EXPECT_EQ(QApplication::focusWidget(), form->editWindow);
    EXPECT_EQ(form->size(), QSize(761, 510));
    EXPECT_EQ(form->pos(), QPoint(353, 124));
}

TEST_F(WindowTest, MenusAndContextMenuHoldTheirItems) {
    for (const Command& c : kMenuItems) {
        QAction* a = action(c.name);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->text().toStdString(), c.text) << c.name;
        EXPECT_EQ(a->shortcut().toString().toStdString(), c.shortcut) << c.name;
        // The status tip is the text that lands in panel 0 while a menu item is highlighted.
        EXPECT_EQ(a->statusTip().toStdString(), c.hint) << c.name;
        if (c.image >= 0) {
            EXPECT_TRUE(sameImage(a->icon(), c.image)) << c.name << " image " << c.image;
        } else {
            EXPECT_TRUE(a->icon().isNull()) << c.name;
        }
    }
    auto* bar = form->findChild<QMenuBar*>("mnmnuEditor");
    ASSERT_TRUE(bar);
    // The three menus' own actions carry no object names; this pins their number, and the titles
    // below tell them apart.
    EXPECT_EQ(names(bar->actions()), (QStringList{"", "", ""}));
    QStringList titles;
    for (QAction* a : bar->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View"}));
    EXPECT_EQ(names(form->findChild<QMenu*>("FileMenu")->actions()),
              (QStringList{"mnuNew", "mnuOpen", "mnuSave", "mnuSaveAs", "divider", "mnuExit"}));
    EXPECT_EQ(names(form->findChild<QMenu*>("EditMenu")->actions()),
              (QStringList{"mnuUndo", "divider2", "mnuCut", "mnuCopy", "mnuPaste", "dividerX",
                           "mnuFind", "mnuReplace", "dividerY", "mnuCommentLine"}));
    QStringList view = names(form->findChild<QMenu*>("mnuView")->actions());
    // Just the first four entries are pinned; the Themes menu is looked up by its own name instead
    // of by its place here.
    EXPECT_EQ(view.mid(0, 4), (QStringList{"mnuLine", "mnuHints", "mnuToolbar", "viewDivider1"}));
    EXPECT_EQ(form->findChild<QMenu*>("mnuThemes")->title(), "Themes");
    EXPECT_EQ(names(form->rightClickMenu->actions()),
              (QStringList{"rcCut", "rcCopy", "rcPaste", "rcDivide", "rcComment"}));
}

TEST_F(WindowTest, ToolBarButtonsAndPanelsHaveTheirSizes) {
    QToolBar* bar = form->tbarMain;
    EXPECT_EQ(bar->height(), 26);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // An assertion that ends the test, because the loop below indexes the bar's actions by the
    // table's rows and would run past the end of a shorter list.
    ASSERT_EQ(names(bar->actions()).size(), static_cast<int>(std::size(kToolButtons)));
    // Right edge of the last button seen; -1 until there is one, which picks the indent check for
    // the first button.
    int previousRight = -1;
    bool afterDivider = false;
    for (std::size_t i = 0; i < std::size(kToolButtons); ++i) {
        const Command& c = kToolButtons[i];
        QAction* a = bar->actions().at(static_cast<int>(i));
        EXPECT_EQ(a->objectName().toStdString(), c.name);
        if (!c.hint) {
            EXPECT_TRUE(a->isSeparator()) << c.name;
            // The divider is skipped without touching previousRight, so the next button's gap is
            // measured across it. With 23-pixel buttons from x = 4, New ends at 27, Open at 50 and
            // Save at 73; after the divider, Exit must start at 78.
            afterDivider = true;
            continue;
        }
        EXPECT_EQ(a->toolTip().toStdString(), c.hint) << c.name;
        EXPECT_EQ(a->statusTip().toStdString(), c.hint) << c.name;
        EXPECT_TRUE(sameImage(a->icon(), c.image)) << c.name;
        QWidget* button = bar->widgetForAction(a);
        EXPECT_EQ(button->size(), QSize(23, 22)) << c.name;
        if (previousRight < 0) {
            EXPECT_EQ(button->x(), 4) << "indent before the first button";
        } else {
            EXPECT_EQ(button->x() - previousRight, afterDivider ? 5 : 0) << c.name;
        }
        // x plus width is one past the last pixel, unlike QRect::right(), so buttons that touch
        // give a gap of exactly 0.
        previousRight = button->x() + button->width();
        afterDivider = false;
    }
    auto* status = form->findChild<QStatusBar*>("sbarStatus");
    EXPECT_EQ(status->height(), 19);
    QList<QLabel*> panels = status->findChildren<QLabel*>(QRegularExpression("^sbarPanel"));
    ASSERT_EQ(panels.size(), 2);
    const int caretWidth = panels[0]->width();
    EXPECT_GE(caretWidth, 150);
    // findChildren() promises nothing about position on screen, so this confirms that the first
    // panel found is the left one.
    EXPECT_LT(panels[0]->x(), panels[1]->x());
    // Panel 1 takes the rest of the bar, so that a long file name shows whole; the window
    // keeps its width.
    const int windowWidth = form->width();
    for (int width : {windowWidth, 400, 1000}) {
        form->resize(width, form->height());
        // Lets the layout settle before the geometry is read; the same holds after each later
        // resize or change of text.
        QApplication::processEvents();
        SCOPED_TRACE(width);
        EXPECT_EQ(panels[0]->width(), caretWidth);
        EXPECT_GE(panels[1]->width(), 50);
        EXPECT_GE(panels[1]->geometry().right(), status->width() - 30) << "up to the size grip";
    }
    // Back to the starting width before the long name is set, so that a window widened by its
    // label would show up in the comparison below.
    form->resize(windowWidth, form->height());
    QApplication::processEvents();
    const QString name = QStringLiteral("formatting_functions_about.php");
    panels[1]->setText(name);
    QApplication::processEvents();
    EXPECT_EQ(form->width(), windowWidth);
    EXPECT_GE(panels[1]->contentsRect().width(), panels[1]->fontMetrics().horizontalAdvance(name));
}

TEST_F(WindowTest, CaptionMarksTheFirstChangeAndKeepsIt) {
    type("a");
    EXPECT_EQ(caption(), "Torvane *");
    EXPECT_FALSE(form->FileSaved());
    QTest::keyClick(form->editWindow, Qt::Key_Backspace);
    // The text of an emptied document still reads as one line break, here and in the other
    // expectations of this fixture.
    EXPECT_EQ(text(), "\n");
    EXPECT_EQ(caption(), "Torvane *") << "typing and deleting leaves the marker";
    trigger("mnuUndo");
    EXPECT_EQ(caption(), "Torvane *") << "undoing back leaves the marker";
}

TEST_F(WindowTest, CaretPositionOnClickAndKeyReleaseOnly) {
    std::string p = path("tabs.php");
    writeFile(p, "\tab\nxyz\n");
    open(p);
    TSynEdit* edit = form->editWindow;
    QTest::keyClick(edit, Qt::Key_End);
    // The tab fills columns 1 to 8, "a" is 9 and "b" is 10, so the caret after them stands at 11.
    EXPECT_EQ(panel(0), "Line 1, Column 11") << "a tab counts its display width";
    QTest::keyClick(edit, Qt::Key_Down); // the column is kept past the shorter line's end
    // "xyz" ends at column 4, yet the panel tells the kept column.
    EXPECT_EQ(panel(0), "Line 2, Column 11");

    edit->SetSelStart(1); // moved by a command, not by a key or click
    EXPECT_EQ(panel(0), "Line 2, Column 11");
    QTest::keyRelease(edit, Qt::Key_Shift); // a modifier alone rewrites it
    EXPECT_EQ(panel(0), "Line 1, Column 1");

    edit->SetSelStart(7);
    QPoint at(edit->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, 6L),
              edit->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, 6L) + 2);
    // The caret goes back to the start so that the click has to move it.
    edit->SetSelStart(1);
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(panel(0), "Line 2, Column 3");
}

// Panel 0 shows every caret position whole, up to the biggest line and column, in the
// window's font at any size; its width stays as it is while the position changes.
TEST_F(WindowTest, CaretPanelShowsTheLongestPositionWhole) {
    const QFont usual = QApplication::font();
    for (qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        QApplication::setFont(font);
        // The window is built anew after the font is set, so its panel is sized from that font.
        newWindow();
        auto* caret = form->findChild<QLabel*>(QStringLiteral("sbarPanel0"));
        ASSERT_TRUE(caret);
        // Taken before anything is loaded, to compare with the width once a seven-digit column is
        // shown.
        const int width = caret->width();
        // Measures the label's own font against the space inside its margins; a clipped text would
        // still read back whole from text().
        auto whole = [caret](const QString& text) {
            return caret->fontMetrics().horizontalAdvance(text) <= caret->contentsRect().width();
        };
        load(std::string(1'000'002, 'x') + "\n");
        QTest::keyClick(form->editWindow, Qt::Key_End);
        // 1,000,002 characters put the caret after the last one, at column 1,000,003.
        EXPECT_EQ(panel(0), "Line 1, Column 1000003");
        EXPECT_TRUE(whole(caret->text()));
        EXPECT_EQ(caret->width(), width);
        // Digits may differ in width in a proportional font, so each is tried in all ten places of
        // both numbers instead of guessing the widest.
        for (char digit = '0'; digit <= '9'; ++digit)
            EXPECT_TRUE(whole(QStringLiteral("Line %1, Column %2")
                                  .arg(QString(10, QLatin1Char(digit)),   // 2,000,000,001 lines
                                       QString(10, QLatin1Char(digit))))) // a 32-bit column
                << digit;
    }
    // The font belongs to the application, so it would carry over into the tests run after this
    // one.
    QApplication::setFont(usual);
}

// The recovery note at the window's usual width: the folder's path gives way, shortened
// in its middle, and the reason after it shows whole.
TEST(PathNoteText, ThePathGivesWayToTheReason) {
    const QFontMetrics metrics(QApplication::font());
    const QString before = QStringLiteral("Unsaved changes are not being kept: \"");
    const QString path =
        QStringLiteral("/home/someone/a/long/way/down/to/the/cache/folder/torvane");
    const QString after = QStringLiteral("\": Permission denied");
    const QString note = before + path + after;
    const int whole = metrics.horizontalAdvance(note);
    // Room for the reason and an ellipsis in place of the path, with a pixel to spare for
    // rounding.
    const int leastWithReason = metrics.horizontalAdvance(before + QChar(0x2026) + after) + 1;
    // A note that fits exactly comes back uncut.
    EXPECT_EQ(PathNote::fitted(note, metrics, whole), note);
    // One pixel too few, a width in between, and the least at which the text around the path still
    // fits with just an ellipsis for the path.
    for (int width : {whole - 1, (whole + leastWithReason) / 2, leastWithReason}) {
        SCOPED_TRACE(width);
        const QString shown = PathNote::fitted(note, metrics, width);
        EXPECT_LE(metrics.horizontalAdvance(shown), width);
        EXPECT_TRUE(shown.startsWith(before)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(after)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << "cut in the middle: " << shown.toStdString();
    }
    // Half of that least width cannot hold the reason even with the path gone, so the note falls
    // back to keeping its beginning.
    const QString narrow = PathNote::fitted(note, metrics, leastWithReason / 2);
    EXPECT_TRUE(narrow.startsWith(QStringLiteral("Unsaved"))) << "at last the end is cut";
    EXPECT_LE(metrics.horizontalAdvance(narrow), leastWithReason / 2);
    const QString plain = QStringLiteral("no path in this note at all");
    // Without a quoted path there is no middle to give way, and the result equals Qt's plain cut
    // at the right.
    EXPECT_EQ(PathNote::fitted(plain, metrics, metrics.horizontalAdvance(plain) / 2),
              metrics.elidedText(plain, Qt::ElideRight, metrics.horizontalAdvance(plain) / 2));
}

TEST_F(WindowTest, HintsGoToPanelZero) {
    QWidget* newButton = form->tbarMain->widgetForAction(action("tbtnNew"));
    // The events are sent straight to the widget, so the result does not hang on where the real
    // pointer is.
    auto hover = [](QWidget* w) {
        QEnterEvent enter(QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)),
                          w->mapToGlobal(QPointF(3, 3)));
        QApplication::sendEvent(w, &enter);
    };
    auto leave = [](QWidget* w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(w, &e);
    };
    auto tooltipShown = [&](QWidget* w) {
        // Hiding a tip takes effect after a short delay, so the wait is needed: a tip left from an
        // earlier call would otherwise count as shown by this one.
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); });
        QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), w->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() && QToolTip::text() == "New file";
    };

    hover(newButton);
    EXPECT_EQ(panel(0), "New file");
    EXPECT_TRUE(tooltipShown(newButton));
    leave(newButton);
    EXPECT_EQ(panel(0), "") << "leaving the button for the editor empties the panel";

    // Turns the hints off: both the panel text and the tooltip of a tool button must stay away
    // until the second trigger below.
    trigger("mnuHints");
    EXPECT_FALSE(action("mnuHints")->isChecked());
    hover(newButton);
    EXPECT_EQ(panel(0), "");
    EXPECT_FALSE(tooltipShown(newButton));
    leave(newButton);

    // Menu item hints are not affected by the tool bar's hint display.
    QMenu* fileMenu = form->findChild<QMenu*>("FileMenu");
    fileMenu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fileMenu));
    fileMenu->setActiveAction(action("mnuSaveAs"));
    // Shown although the hints are still off at this point.
    EXPECT_EQ(panel(0), "Save file as");
    fileMenu->hide();

    trigger("mnuHints");
    hover(newButton);
    EXPECT_EQ(panel(0), "New file");
}

TEST_F(WindowTest, ViewTogglesGutterAndToolBar) {
    TSynEdit* edit = form->editWindow;
    // Sums the widths of margins 0 to 4, so a strip left behind by any of them counts as gutter.
    auto gutterWidth = [&] {
        long width = 0;
        for (unsigned long m = 0; m < 5; ++m)
            width += edit->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, m);
        return width;
    };
    long shown = gutterWidth();
    EXPECT_GT(shown, 0);
    trigger("mnuLine");
    EXPECT_FALSE(action("mnuLine")->isChecked());
    EXPECT_EQ(gutterWidth(), 0);
    trigger("mnuLine");
    // Compared with the first measurement, so the numbers must come back at the same width and not
    // merely reappear.
    EXPECT_EQ(gutterWidth(), shown);

    // Measured in the window's coordinates while the bar still shows; once it is hidden, the
    // editor must rise by the bar's height of 26.
    int top = edit->mapTo(form.get(), QPoint(0, 0)).y();
    trigger("mnuToolbar");
    EXPECT_FALSE(form->tbarMain->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(edit->mapTo(form.get(), QPoint(0, 0)).y(), top - 26) << "editor takes its place";

    // Menu shortcuts still work without the tool bar: Ctrl+S typed in the editor saves.
    std::string p = path("keys.php");
    writeFile(p, "x");
    open(p);
    type("y");
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    // "y" went in at the start of the file, and the saved text ends with a line break the file did
    // not have.
    EXPECT_EQ(readFile(p), "yx\n");
    EXPECT_EQ(caption(), "Torvane");
}

TEST_F(WindowTest, EditCommandsGoToTheEditor) {
    type("hello");
    TSynEdit* edit = form->editWindow;
    edit->SetSelStart(1);
    // The end is exclusive and counts from 1 too: 1 to 3 selects "he", and 1 to 2 below selects
    // "h".
    edit->SetSelEnd(3);
    trigger("tbtnCopy");
    // Position 6 is just after "hello". Copy, paste, cut and undo are taken in turn from the tool
    // bar, the context menu and the Edit menu, so each route is seen to reach the same editor.
    edit->SetSelStart(6);
    trigger("rcPaste");
    EXPECT_EQ(text(), "hellohe\n");
    edit->SetSelStart(1);
    edit->SetSelEnd(2);
    trigger("mnuCut");
    EXPECT_EQ(text(), "ellohe\n");
    trigger("tbtnUndo");
    EXPECT_EQ(text(), "hellohe\n");
}

TEST_F(WindowTest, RightClickOnTheBarsOpensNothing) {
    // The window itself is included, since QMainWindow can offer its own context menu for showing
    // and hiding tool bars.
    QWidget* bars[] = {form->menuBar(), form->tbarMain, form->statusBar(), form.get()};
    for (QWidget* bar : bars) {
        QWidget* opened = nullptr;
        bool looked = false;
        // Queued before the click: a menu run with its own event loop meets it inside that
        // loop, one merely shown meets it right after; either way it is open by then.
        QTimer::singleShot(0, [&] {
            looked = true;
            // Closing the popup here also ends a menu's own event loop, without which sendEvent()
            // below would not return.
            if ((opened = QApplication::activePopupWidget()))
                opened->close();
        });
        QPoint at(bar->width() - 5, bar->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &click);
        // The queued lambda holds this round's locals by reference, so it has to run before the
        // round ends.
        ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 10000));
        EXPECT_EQ(opened, nullptr) << bar->objectName().toStdString();
    }
    // No click may have hidden the bar or changed its menu item's check mark.
    EXPECT_TRUE(form->tbarMain->isVisible());
    EXPECT_TRUE(action("mnuToolbar")->isChecked());
}

// A menu of the bar closed with Escape gives the keys back to the editor at once, however
// it was opened; the keys typed next land in the document.
TEST_F(WindowTest, EscapeFromAMenuGivesTheKeysBackToTheEditor) {
    QMenuBar* bar = form->menuBar();
    QMenu* fileMenu = form->findChild<QMenu*>("FileMenu");
    const std::function<void()> openings[] = {
        [&] {
            // A menu's title is drawn by the bar and is no widget of its own, so the click is
            // aimed at the rectangle of the menu's action.
            const QRect title = bar->actionGeometry(fileMenu->menuAction());
            QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
        },
        [&] { QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier); },
    };
    // Serves twice: empty, it tells the first round, opened by mouse, from the second; and it is
    // the text the document should hold, "e" after one round and "ee" after two.
    QString typed;
    for (const auto& open : openings) {
        const char* how = typed.isEmpty() ? "mouse" : "Alt+F";
        open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }, 5000)) << how;
        QTest::keyClick(fileMenu, Qt::Key_Escape);
        EXPECT_FALSE(fileMenu->isVisible()) << how;
        EXPECT_EQ(QApplication::focusWidget(), form->editWindow) << how;
        // Typed where the focus is: "e" to a bar holding the keys opens Edit.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("e"));
        typed += 'e';
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << how;
        EXPECT_EQ(text(), typed.toStdString() + "\n") << how;
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
}
