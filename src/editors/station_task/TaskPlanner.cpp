#include "editors/station_task/TaskPlanner.h"

#include "platform/recurrence/Recurrence.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"


#include <algorithm>
#include <cmath>

namespace tavo {

using SAMPLESPACE::TTaskData;

int plannerSlot(double dateTime, const PlannerSlots& shown)
{
    const double frac = dateTime - std::floor(dateTime);
    const double hour = frac * 24 + 0.01;
    const int slot = int(std::floor(hour * 2)) - shown.First;
    return std::clamp(slot, 0, std::max(0, shown.Last - shown.First - 1));
}

std::vector<TaskPlannerItem> weekPlannerItems(const std::vector<TTaskData>& tasks, QDate firstDay,
                                              const TaskRowFilter& who, const PlannerSlots& shown,
                                              std::vector<int>* incomplete)
{
    std::vector<TaskPlannerItem> items;
    const double from = toDayNumber(firstDay);
    const double to = from + 7;
    for (const TTaskData& t : tasks) {
        if (!taskAccessible(t, who) || !taskInOpenProject(t, who.ProjectID)) continue;
        std::vector<double> times;
        if (t.Reoccurring) {
            const recur::Expansion e =
                recur::occurrences(t.Reoccurrence, t.StartDate, from, to, 7 * kPlannerOccurrencesPerDay);
            if (e.ok) times = e.times;
            bool gaveUp = e.ok && e.gaveUp;
            // The week's cap can be spent on its first days: then each day
            // is expanded on its own, to its own cap.
            if (e.ok && e.capped) {
                times.clear();
                gaveUp = false;
                for (int day = 0; day < 7; ++day) {
                    const recur::Expansion d = recur::occurrences(t.Reoccurrence, t.StartDate, from + day,
                                                                  from + day + 1, kPlannerOccurrencesPerDay);
                    times.insert(times.end(), d.times.begin(), d.times.end());
                    gaveUp = gaveUp || d.gaveUp;
                }
            }
            if (gaveUp && incomplete) incomplete->push_back(t.ScheduleID);
        } else if (t.StartDate >= from && t.StartDate < to) {
            times.push_back(t.StartDate);
        }
        int perDay[7] = {};
        for (double when : times) {
            const int day = int(std::floor(when) - from);
            if (day < 0 || day > 6 || perDay[day]++ >= kPlannerOccurrencesPerDay) continue;
            items.push_back({.ScheduleID = t.ScheduleID,
                             .Day = day,
                             .AllDay = t.AllDayEvent,
                             .Slot = t.AllDayEvent ? 0 : plannerSlot(t.StartDate, shown),
                             .Text = t.Description,
                             .Name = t.TaskName,
                             .NonCompliant = taskNonCompliant(t)});
        }
    }
    return items;
}

QString plannerIncompleteNote(const std::vector<int>& scheduleIDs)
{
    if (scheduleIDs.empty()) return {};
    QStringList ids;
    for (int id : scheduleIDs) ids << QString::number(id);
    return (scheduleIDs.size() == 1 ? "The recurrence rule of task " : "The recurrence rules of tasks ") +
           ids.join(", ") + " could not be worked out in full for this week: some of its occurrences may be missing.";
}

QString plannerTitle(QDate firstDay) { return " Schedule: " + dayRangeText(firstDay, firstDay.addDays(6)); }

}  // namespace tavo
