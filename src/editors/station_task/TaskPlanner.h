#pragma once
// The week planner's items: one per occurrence of a task on each of seven
// days, placed in half-hour shown.

#include "data/StationTaskRecords.h"
#include "editors/station_task/TaskRows.h"

#include <QDate>
#include <QString>

#include <vector>

namespace tavo {

// Half-hour shown of the day: the first and last shown, the first and last
// of the working hours.
struct PlannerSlots {
    int First = 12, Last = 40, ActiveFirst = 16, ActiveLast = 36;
};

struct TaskPlannerItem {
    int ScheduleID = 0;
    int Day = 0;          // 0..6
    bool AllDay = false;  // in the header, no slot
    int Slot = 0;         // counted from the first shown slot, clamped to the shown shown
    QString Text;         // Description
    QString Name;         // TaskName
    bool NonCompliant = false;
};

// Occurrences of one series kept per day at most.
constexpr int kPlannerOccurrencesPerDay = 48;

// The slot of a time of day: hours × 2 (plus 36 seconds) less the first shown
// slot, kept within the shown shown.
int plannerSlot(double dateTime, const PlannerSlots& shown);

// The items of the seven days from firstDay for the tasks that pass the
// access rule and the open project. Each series is expanded over the seven
// days, at most kPlannerOccurrencesPerDay a day (a series denser than that
// day by day).
// With incomplete, the tasks whose series could not be worked out in full
// over the week (the expansion gave up) are added to it by ScheduleID.
std::vector<TaskPlannerItem> weekPlannerItems(const std::vector<SAMPLESPACE::TTaskData>& tasks, QDate firstDay,
                                              const TaskRowFilter& who, const PlannerSlots& shown,
                                              std::vector<int>* incomplete = nullptr);

// What the planner says of the tasks whose series it could not work out in
// full; empty when there are none.
QString plannerIncompleteNote(const std::vector<int>& scheduleIDs);

// " Schedule: " and the seven days from firstDay in the locale's long date
// form (dayRangeText): " Schedule: June 28 - July 4, 2013", or
// " Schedule: June 3 - 9, 2013" within a month.
QString plannerTitle(QDate firstDay);

}  // namespace tavo
