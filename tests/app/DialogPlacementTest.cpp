// Where a dialog goes to leave an area of the screen uncovered.

#include "app/DialogPlacement.h"
#include "app/FindDialogs.h"

#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST(DialogPlacementTest, NearestPlaceThatUncoversTheArea) {
    const QRect room(0, 0, 1000, 800);
    const int gap = placement::kClearance;
    struct Case {
        const char* what;
        QRect frame;
        QRect area;
        QPoint expected;
    } cases[] = {
        {"not covering: stays", {100, 100, 300, 200}, {500, 500, 50, 10}, {100, 100}},
        {"just clear of the gap: stays",
         {100, 100, 300, 200},
         {100, 300 + gap, 50, 10},
         {100, 100}},
        {"covering the top: moves down",
         {100, 100, 300, 200},
         {150, 110, 50, 10},
         {100, 120 + gap}},
        {"covering the bottom: moves up",
         {100, 100, 300, 200},
         {150, 290, 50, 10},
         {100, 290 - gap - 200}},
        {"no room above or below: moves aside",
         {100, 0, 300, 790},
         {150, 400, 50, 10},
         {200 + gap, 0}},
        {"at the screen's edge: the other side", {0, 0, 300, 200}, {10, 5, 50, 10}, {0, 15 + gap}},
        {"a match as large as the screen: stays", {100, 100, 300, 200}, room, {100, 100}},
        {"an empty area: stays", {100, 100, 300, 200}, {}, {100, 100}},
    };
    for (const Case& c : cases) {
        const QPoint at = placement::clearOf(c.frame, c.area, room);
        EXPECT_EQ(at, c.expected) << c.what << ": frame " << text(c.frame) << ", area "
                                  << text(c.area) << ", got " << at.x() << "," << at.y();
        const QRect placed(at, c.frame.size());
        EXPECT_TRUE(room.contains(placed)) << c.what;
    }
}

// Opens `dialog` and has it keep clear of an area over its middle; `opened` is where it
// was first, `area` the area. Fails the test when the dialog does not move off.
void openOffArea(TFindDialog& dialog, QPoint& opened, QRect& area) {
    dialog.Execute();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    opened = dialog.pos();
    area = QRect(dialog.frameGeometry().center(), QSize(60, 14));
    dialog.keepClearOf(area);
    QTest::qWait(50);
    ASSERT_FALSE(dialog.frameGeometry().intersects(area)) << text(dialog.frameGeometry());
}

// The window manager may report a place for the dialog short of the one asked for (when it
// had not told the dialog's frame yet), also after the dialog moved off again: the dialog
// moves off the area each time. A move a second later is the user's own, and stays.
TEST(DialogPlacementTest, FindDialogMovesOffAgainWhenPlacedShort) {
    TFindDialog dialog;
    QPoint opened;
    QRect area;
    ASSERT_NO_FATAL_FAILURE(openOffArea(dialog, opened, area));

    for (int time = 1; time <= 2; ++time) {
        dialog.move(opened); // where the window manager put it
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.frameGeometry().intersects(area); }, 2000))
            << "placed short " << time << " times: " << text(dialog.frameGeometry());
    }

    QTest::qWait(1100);
    dialog.move(opened); // where the user put it
    QTest::qWait(50);
    EXPECT_EQ(dialog.pos(), opened);
}

// A move more than a second after the dialog moved off the area is the user's own: it
// stays, also over the area.
TEST(DialogPlacementTest, FindDialogLeavesTheUsersLaterMove) {
    TFindDialog dialog;
    QPoint opened;
    QRect area;
    ASSERT_NO_FATAL_FAILURE(openOffArea(dialog, opened, area));

    QTest::qWait(1100);
    dialog.move(opened); // where the user put it
    QTest::qWait(50);
    EXPECT_EQ(dialog.pos(), opened);
}

} // namespace
