// The week planner's places and hit-testing, offscreen.

#include "platform/gui/planner/WeekPlanner.h"
#include "platform/text/ShownText.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace tavo;
using planner::Item;

TEST(WeekPlanner, PlacesItemsApartAndFindsThemAgain)
{
    test::ensureApplication();
    planner::WeekPlanner w;
    w.resize(750, 600);
    // Each day label holds a name and a date on two lines, which the caption-height check below
    // relies on.
    w.setDays({"Monday\n12/14/26", "Tuesday\n12/15/26", "Wednesday\n12/16/26", "Thursday\n12/17/26",
               "Friday\n12/18/26", "Saturday\n12/19/26", "Sunday\n12/20/26"});
    w.setSlots(12, 40, 16, 36);
    // The items cover the edge cases: two sharing a slot must sit side by side, all-day items go
    // into their own strip, day 7 lies past the seven days, and slot 99 lies past the last slot.
    w.setItems({
        {.Key = 1, .Day = 0, .Slot = 7, .Caption = "a"},
        {.Key = 2, .Day = 0, .Slot = 7, .Caption = "b"},   // shares a's slot
        {.Key = 3, .Day = 0, .Slot = 8, .Caption = "c"},
        {.Key = 4, .Day = 2, .AllDay = true, .Caption = "d"},
        {.Key = 5, .Day = 2, .AllDay = true, .Caption = "e"},
        {.Key = 6, .Day = 7, .Slot = 1, .Caption = "not shown"},
        {.Key = 7, .Day = 6, .Slot = 99, .Caption = "late"},  // kept in the last slot
    });
    w.show();

    // Two-line captions are never cut.
    const QFontMetrics fm(w.font());
    EXPECT_GE(w.captionHeight(), 2 * fm.height());

    // itemRect and itemAt work by position in the list given to setItems, not by Key: index 0 is
    // Key 1.
    const QRect a = w.itemRect(0), b = w.itemRect(1), c = w.itemRect(2), d = w.itemRect(3), e = w.itemRect(4);
    EXPECT_FALSE(a.intersects(b));
    EXPECT_EQ(a.top(), b.top());
    EXPECT_GT(c.top(), a.bottom());
    EXPECT_FALSE(d.intersects(e));
    EXPECT_LT(e.bottom(), a.top());  // the all-day strip lies above the slots
    EXPECT_GE(d.top(), w.captionHeight());
    // Index 5 is the day-7 item, kept but placed nowhere, so its rect is empty; index 7 is past
    // the list and gives a null rect.
    EXPECT_TRUE(w.itemRect(5).isEmpty());
    EXPECT_LE(w.itemRect(6).bottom(), w.height());
    EXPECT_GT(w.itemRect(6).top(), c.bottom());
    EXPECT_TRUE(w.itemRect(7).isNull());

    // Index 5 is left out because its empty rect has no center on any item.
    for (int i : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(w.itemAt(w.itemRect(i).center()), i) << i;
    // A point near the top-left corner, where no item lies, gives -1.
    EXPECT_EQ(w.itemAt(QPoint(5, 5)), -1);

    QSignalSpy activated(&w, &planner::WeekPlanner::itemActivated);
    QTest::mouseDClick(&w, Qt::LeftButton, {}, b.center());
    // The second double click falls five item-heights below c in a's column, where nothing lies,
    // so only b's click is reported; the signal carries b's Key, 2, rather than its index, 1.
    QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(a.center().x(), c.bottom() + 5 * c.height()));
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated[0][0].toInt(), 2);

    // A resize places the items again.
    w.resize(1050, 800);
    // The resize makes the planner place the items again, so a's rect, taken before, must now be
    // narrower than the new one.
    EXPECT_GT(w.itemRect(0).width(), a.width());
    EXPECT_EQ(w.itemAt(w.itemRect(1).center()), 1);

    QSignalSpy next(&w, &planner::WeekPlanner::nextRequested), previous(&w, &planner::WeekPlanner::previousRequested);
    // Each click on the public Next and Previous buttons emits its own signal once.
    w.NextButton->click();
    w.PreviousButton->click();
    w.PreviousButton->click();
    EXPECT_EQ(next.size(), 1);
    EXPECT_EQ(previous.size(), 2);
}

TEST(WeekPlanner, TheCurrentTimeLineLiesWithinTheShownSlots)
{
    test::ensureApplication();
    planner::WeekPlanner w;
    w.resize(750, 600);
    w.setDays({"1", "2", "3", "4", "5", "6", "7"});
    w.setSlots(12, 40, 16, 36);
    w.setItems({{.Key = 1, .Day = 3, .Slot = 7}});
    // The item in slot 7 starts at the y of 9:30, so 9:00 lies above it and 9:45 below it.
    const int nine30 = w.timeY(QTime(9, 30));
    EXPECT_EQ(nine30, w.itemRect(0).top());
    EXPECT_LT(w.timeY(QTime(9, 0)), nine30);
    EXPECT_GT(w.timeY(QTime(9, 45)), nine30);
    // 5:59 and 20:00 fall outside the shown slots and give -1, while 19:59 is still inside; an
    // invalid QTime gives -1 too.
    EXPECT_EQ(w.timeY(QTime(5, 59)), -1);
    EXPECT_EQ(w.timeY(QTime(20, 0)), -1);
    EXPECT_GE(w.timeY(QTime(19, 59)), 0);
    EXPECT_EQ(w.timeY(QTime()), -1);
}

// An item is drawn and hinted with a screenful of its texts: a description of
// megabytes neither takes the window minutes to lay out nor reaches a tooltip
// whole. Short texts are kept as they are.
TEST(WeekPlanner, AnItemKeepsAScreenfulOfALongText)
{
    test::ensureApplication();
    planner::WeekPlanner w;
    w.resize(750, 600);
    w.setDays({"Monday"});
    // A 4 MiB text used as both caption and hint.
    const QString description(4 * 1024 * 1024, u'd');
    w.setItems({{.Key = 1, .Caption = description, .Hint = description}, {.Key = 2, .Caption = "b", .Hint = "Soil"}});
    ASSERT_EQ(w.items().size(), 2u);
    // setItems cuts a long text to kShownTextChars characters and adds one ellipsis character, so
    // the hint's length is kShownTextChars + 1.
    EXPECT_EQ(w.items()[0].Caption, description.left(kShownTextChars) + QChar(0x2026));
    EXPECT_EQ(w.items()[0].Hint.size(), kShownTextChars + 1);
    EXPECT_EQ(w.items()[1].Caption, "b");
    EXPECT_EQ(w.items()[1].Hint, "Soil");
    // Showing and painting come after the checks and work only on the shortened texts.
    w.show();
    w.repaint();
}
