#pragma once
// The week planner's items: one per occurrence of a task on each of seven
// days, placed in half-hour slots.

#include "data/StationTaskRecords.h"
#include "editors/station_task/TaskRows.h"

#include <QDate>
#include <QString>

#include <vector>

namespace tavo {

// Half-hour slots of the day: the first and last shown, the first and last
// of the working hours.
struct PlannerSlots {
    int First = 12, Last = 40, ActiveFirst = 16, ActiveLast = 36;
};

struct TaskPlannerItem {
    std::int64_t ScheduleID = 0;
    int Day = 0;          // 0..6
    bool AllDay = false;  // in the header, no slot
    int Slot = 0;         // counted from the first slot of plannerSlotsFor(items, shown)
    int DaySlot = 0;      // half hours after midnight (0..47)
    QString Text;         // Description
    QString Name;         // TaskName
    bool NonCompliant = false;
};

// Occurrences of one series kept per day at most.
constexpr int kPlannerOccurrencesPerDay = 48;

// The half-hour slot of a time of day, counted from midnight: hours × 2
// (plus 36 seconds), 0 to 47.
int plannerDaySlot(double dateTime);

// The slots shown for the items: those set, widened to whole hours so that
// the earliest timed item and the latest sit in their own slots (a task at
// 02:30 widens a day shown from 06:00 to begin at 02:00). The working hours
// stay as set.
PlannerSlots plannerSlotsFor(const std::vector<TaskPlannerItem>& items, const PlannerSlots& shown);

// The items of the seven days from firstDay for the tasks that pass the
// access rule and the open project. Each series is expanded over the seven
// days, at most kPlannerOccurrencesPerDay a day (a series denser than that
// day by day).
// Each timed item's Slot is counted from the first of plannerSlotsFor(the
// items, shown), so that every item is drawn at its own time.
// With incomplete, the tasks whose series could not be worked out in full
// over the week (the expansion gave up) are added to it by ScheduleID.
std::vector<TaskPlannerItem> weekPlannerItems(const std::vector<SAMPLESPACE::TTaskData>& tasks, QDate firstDay,
                                              const TaskRowFilter& who, const PlannerSlots& shown,
                                              std::vector<std::int64_t>* incomplete = nullptr);

// What the planner says of the tasks whose series it could not work out in
// full; empty when there are none.
QString plannerIncompleteNote(const std::vector<std::int64_t>& scheduleIDs);

// The first day of the week that holds day, the week starting on firstDay
// of the week (the locale's: Monday under de_DE, Sunday under en_US).
QDate weekStartOf(QDate day, Qt::DayOfWeek firstDay);

// " Schedule: " and the seven days from firstDay in the locale's long date
// form (dayRangeText): " Schedule: June 28 - July 4, 2013", or
// " Schedule: June 3 - 9, 2013" within a month.
QString plannerTitle(QDate firstDay);

}  // namespace tavo
