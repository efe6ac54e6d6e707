// The week planner's items: which task shows on which day and in which slot.

#include "editors/station_task/TaskPlanner.h"
#include "platform/text/DayNumber.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tavo;
using SAMPLESPACE::TTaskData;

namespace {

double at(const char* text) { return toDayNumber(QDateTime::fromString(text, "yyyy-MM-dd HH:mm")); }

TTaskData task(int id, const char* start, const char* rule = "")
{
    TTaskData t;
    t.ScheduleID = id;
    t.ProjectID = "P1";
    t.StartDate = at(start);
    t.Reoccurring = *rule != 0;
    t.Reoccurrence = rule;
    return t;
}

// "id@day:slot" per item, "id@day:all" for all-day ones.
QStringList placed(const std::vector<TaskPlannerItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << QString("%1@%2:%3").arg(i.ScheduleID).arg(i.Day).arg(i.AllDay ? QString("all") : QString::number(i.Slot));
    return out;
}

const TaskRowFilter kLimited{.PersonnelID = 5, .UserLevel = 2, .ProjectID = "", .CurrentOnly = false};

}  // namespace

TEST(TaskPlanner, OccurrencesPerWeek)
{
    const struct {
        const char* what;
        TTaskData task;
        QDate week;
        QStringList expected;
    } cases[] = {
        {"single task in the week", task(1, "2013-06-05 09:30"), {2013, 6, 3}, {"1@2:7"}},
        {"single task the week after", task(1, "2013-06-12 09:30"), {2013, 6, 3}, {}},
        {"Mondays, a later week from a Thursday", task(2, "2013-06-03 09:30", "RRULE:FREQ=WEEKLY;BYDAY=MO"),
         {2013, 6, 27}, {"2@4:7"}},
        {"Mondays, after the until", task(2, "2013-06-03 09:30", "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20130620T000000"),
         {2013, 6, 24}, {}},
        {"daily over a month end", task(3, "2013-06-01 14:00", "RRULE:FREQ=DAILY;INTERVAL=3"), {2013, 6, 28},
         {"3@0:16", "3@3:16", "3@6:16"}},
        {"daily over the change to summer time", task(4, "2024-03-01 09:30", "RRULE:FREQ=DAILY"), {2024, 3, 30},
         {"4@0:7", "4@1:7", "4@2:7", "4@3:7", "4@4:7", "4@5:7", "4@6:7"}},
        {"twice a day", task(5, "2013-06-01 08:00", "RRULE:FREQ=DAILY;BYHOUR=8,15"), {2013, 6, 3},
         {"5@0:4", "5@0:4", "5@1:4", "5@1:4", "5@2:4", "5@2:4", "5@3:4", "5@3:4", "5@4:4", "5@4:4", "5@5:4",
          "5@5:4", "5@6:4", "5@6:4"}},
        // Times outside the hours set widen them: the slots are counted from
        // the earliest whole hour shown.
        {"before the first slot", task(6, "2013-06-05 05:00"), {2013, 6, 3}, {"6@2:0"}},
        {"after the last slot", task(6, "2013-06-05 23:00"), {2013, 6, 3}, {"6@2:34"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placed(weekPlannerItems({c.task}, c.week, kLimited, {})), c.expected) << c.what;
}

// The hours shown widen to the earliest and the latest task of the week, to
// whole hours, so that every task sits at its own time; all-day tasks and
// tasks within the hours set leave them as set.
TEST(TaskPlanner, TheHoursWidenToTheEarliestAndLatestTask)
{
    TTaskData allDay = task(9, "2013-06-04 00:00");
    allDay.AllDayEvent = true;
    const PlannerSlots set;  // 06:00 to 20:00, working 08:00 to 18:00
    const struct {
        const char* what;
        std::vector<TTaskData> tasks;
        int first, last;
        QStringList expected;
    } cases[] = {
        {"within the hours", {task(1, "2013-06-05 09:30"), allDay}, 12, 40, {"1@2:7", "9@1:all"}},
        {"02:30 sits in the 02:00 row", {task(2, "2013-06-05 02:30"), task(1, "2013-06-05 09:30")}, 4, 40,
         {"2@2:1", "1@2:15"}},
        {"midnight and 23:45", {task(3, "2013-06-06 00:00"), task(4, "2013-06-07 23:45")}, 0, 48,
         {"3@3:0", "4@4:47"}},
        {"20:00 needs the hour after it", {task(5, "2013-06-05 20:00")}, 12, 42, {"5@2:28"}},
        {"a recurring task at 04:10", {task(6, "2013-06-01 04:10", "RRULE:FREQ=DAILY;COUNT=4")}, 8, 40,
         {"6@0:0", "6@1:0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto items = weekPlannerItems(c.tasks, {2013, 6, 3}, kLimited, set);
        const PlannerSlots shown = plannerSlotsFor(items, set);
        EXPECT_EQ(shown.First, c.first);
        EXPECT_EQ(shown.Last, c.last);
        EXPECT_EQ(shown.ActiveFirst, set.ActiveFirst);
        EXPECT_EQ(shown.ActiveLast, set.ActiveLast);
        EXPECT_EQ(placed(items), c.expected);
        for (const auto& i : items)
            if (!i.AllDay) {
                EXPECT_EQ(shown.First + i.Slot, i.DaySlot);
                EXPECT_LT(i.Slot, shown.Last - shown.First);
            }
    }
}

TEST(TaskPlanner, AccessProjectAllDayAndCaps)
{
    TTaskData allDay = task(1, "2013-06-05 00:00");
    allDay.AllDayEvent = true;
    TTaskData other = task(2, "2013-06-05 10:00");
    other.ProjectID = "P2";
    TTaskData secret = task(3, "2013-06-05 10:00");
    secret.AccessRights = {.Restricted = true, .RestrictionType = "Level", .RestrictionLevel = "Administrator"};
    TTaskData collected = task(4, "2013-06-05 10:00");
    collected.Status = "Sample Collected";
    const std::vector<TTaskData> tasks{allDay, other, secret, collected};
    EXPECT_EQ(placed(weekPlannerItems(tasks, {2013, 6, 3}, kLimited, {})), QStringList({"1@2:all", "2@2:8", "4@2:8"}));
    TaskRowFilter inP1 = kLimited;
    inP1.ProjectID = "P1";
    EXPECT_EQ(placed(weekPlannerItems(tasks, {2013, 6, 3}, inP1, {})), QStringList({"1@2:all", "4@2:8"}));

    // An endless minute-by-minute series is cut to the per-day cap.
    const auto dense = weekPlannerItems({task(9, "2010-01-01 00:00", "RRULE:FREQ=MINUTELY")}, {2013, 6, 3}, kLimited, {});
    EXPECT_LE(dense.size(), size_t(7 * kPlannerOccurrencesPerDay));
    EXPECT_FALSE(dense.empty());
}

// Rules that fall rarely or never leave the week as it is; a series begun
// years ago shows in this week; a start beyond the calendar shows nowhere.
TEST(TaskPlanner, RareLongAndOutOfCalendarSeries)
{
    TTaskData beyond = task(4, "2016-01-04 08:00", "RRULE:FREQ=DAILY");
    beyond.StartDate = 1e300;
    const std::vector<TTaskData> tasks{
        task(1, "2016-01-04 08:00", "RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30"),
        task(2, "2016-01-04 08:00", "RRULE:FREQ=MINUTELY;BYMONTHDAY=31;BYMONTH=4"),
        task(3, "2016-01-04 08:00", "RRULE:FREQ=WEEKLY;BYDAY=TU,TU"),
        beyond,
        task(5, "2016-01-04 08:00", "RRULE:FREQ=MINUTELY;INTERVAL=10;BYDAY=MO,TU,WE,TH,FR"),
    };
    const auto items = weekPlannerItems(tasks, {2026, 12, 14}, kLimited, {});
    QStringList days;
    for (const auto& i : items)
        if (i.ScheduleID != 5) days << QString("%1@%2").arg(i.ScheduleID).arg(i.Day);
    EXPECT_EQ(days, QStringList({"3@1"}));
    int perDay[7] = {};
    for (const auto& i : items)
        if (i.ScheduleID == 5) ++perDay[i.Day];
    for (int d = 0; d < 7; ++d) EXPECT_EQ(perDay[d], d < 5 ? kPlannerOccurrencesPerDay : 0) << d;
}

TEST(TaskPlanner, Titles)
{
    {
        const test::DefaultLocale locale("en_US");
        EXPECT_EQ(plannerTitle({2013, 6, 28}), " Schedule: June 28 - July 4, 2013");
        EXPECT_EQ(plannerTitle({2013, 6, 3}), " Schedule: June 3 - 9, 2013");
        EXPECT_EQ(plannerTitle({2013, 12, 29}), " Schedule: December 29 - January 4, 2014");
    }
    // The days as the locale writes them, beside its own day names.
    const test::DefaultLocale locale("de_DE");
    EXPECT_EQ(plannerTitle({2026, 12, 15}), " Schedule: 15. - 21. Dezember 2026");
    EXPECT_EQ(plannerTitle({2026, 12, 29}), " Schedule: 29. Dezember - 4. Januar 2027");
}

// A series the expansion gives up on is named, so that the planner can say
// that the week may lack some of its occurrences; others are not.
TEST(TaskPlanner, SeriesNotWorkedOutInFullAreNamed)
{
    // A series begun before 1900 is walked by libical's iterator, which ends
    // an open series centuries before the calendar does.
    const std::vector<TTaskData> tasks = {task(8, "1890-01-06 08:00", "RRULE:FREQ=WEEKLY;BYDAY=MO"),
                                          task(9, "2013-06-03 09:30", "RRULE:FREQ=WEEKLY;BYDAY=MO")};
    std::vector<std::int64_t> incomplete;
    const std::vector<TaskPlannerItem> items = weekPlannerItems(tasks, {2999, 1, 1}, kLimited, {}, &incomplete);
    EXPECT_EQ(placed(items), QStringList({"9@6:7"}));
    EXPECT_EQ(incomplete, std::vector<std::int64_t>({8}));
    EXPECT_EQ(plannerIncompleteNote(incomplete).toStdString(),
              "The recurrence rule of task 8 could not be worked out in full for this week: some of its occurrences "
              "may be missing.");
    EXPECT_TRUE(plannerIncompleteNote({}).isEmpty());
}
