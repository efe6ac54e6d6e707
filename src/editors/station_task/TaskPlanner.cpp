/*
 * Builds the week planner's items from the schedule's tasks. Each task that passes the access rule
 * and the open-project match becomes one item per occurrence on each of seven days, and recurring
 * tasks are expanded through recur::occurrences with a cap per day. Once all items are gathered,
 * plannerSlotsFor widens the shown range to whole hours around every timed item, and each timed
 * item's Slot is then counted from that range's first slot. plannerIncompleteNote turns the
 * ScheduleIDs collected in incomplete into a message, and weekStartOf and plannerTitle give the
 * week's first day and heading.
 */
#include "editors/station_task/TaskPlanner.h"

#include "platform/recurrence/Recurrence.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"


#include <algorithm>
#include <cmath>

namespace tavo {

using SAMPLESPACE::TTaskData;

int plannerDaySlot(double dateTime)
{
    // The fraction of the day number is the time of day. Adding 0.01 hour (36 seconds) keeps a
    // time stored just under a half hour from falling into the slot before it: 0.375 (09:00) gives
    // 9.01 hours, so the slot is floor(18.02) = 18.
    const double frac = dateTime - std::floor(dateTime);
    const double hour = frac * 24 + 0.01;
    // Near the end of the day the sum passes 24 hours: 23:59:50 gives 24.007 hours, slot 48, which
    // is clamped to 47.
    return std::clamp(int(std::floor(hour * 2)), 0, 47);
}

PlannerSlots plannerSlotsFor(const std::vector<TaskPlannerItem>& items, const PlannerSlots& shown)
{
    // Clamping First into 0..48 and then Last into First..48 keeps a bad setting from giving an
    // inverted range.
    PlannerSlots out = shown;
    out.First = std::clamp(out.First, 0, 48);
    out.Last = std::clamp(out.Last, out.First, 48);
    for (const TaskPlannerItem& i : items) {
        if (i.AllDay) continue;
        // Whole hours: the hour bar names the first slot of every hour.
        out.First = std::min(out.First, i.DaySlot - i.DaySlot % 2);
        // This is the start of the hour after the item, so a slot-47 item gives Last 48. DaySlot 5
        // (02:30) pulls First to at most 4 and pushes Last to at least 6.
        out.Last = std::max(out.Last, i.DaySlot + 2 - i.DaySlot % 2);
    }
    // A range with no slots (First equal to Last) is given one slot, for example 20..20 becomes
    // 20..21.
    if (out.Last <= out.First) out.Last = std::min(48, out.First + 1);
    return out;
}

std::vector<TaskPlannerItem> weekPlannerItems(const std::vector<TTaskData>& tasks, QDate firstDay,
                                              const TaskRowFilter& who, const PlannerSlots& shown,
                                              std::vector<std::int64_t>* incomplete)
{
    std::vector<TaskPlannerItem> items;
    // The week is the half-open range of day numbers [from, from + 7).
    const double from = toDayNumber(firstDay);
    const double to = from + 7;
    for (const TTaskData& t : tasks) {
        if (!taskAccessible(t, who) || !taskInOpenProject(t, who.ProjectID)) continue;
        // A task without a start has no day to be shown on.
        if (!t.StartDate) continue;
        const double start = *t.StartDate;
        const bool allDay = t.AllDayEvent.value_or(false);
        std::vector<double> times;
        if (t.Reoccurring.value_or(false)) {
            // The cap for the whole week is seven times the cap for one day.
            const recur::Expansion e =
                recur::occurrences(t.Reoccurrence, start, from, to, 7 * kPlannerOccurrencesPerDay);
            // When the expansion fails (ok false), times stays empty, so the task gets no items
            // and is not reported as incomplete.
            if (e.ok) times = e.times;
            bool gaveUp = e.ok && e.gaveUp;
            // The week's cap can be spent on its first days: then each day
            // is expanded on its own, to its own cap.
            if (e.ok && e.capped) {
                times.clear();
                gaveUp = false;
                for (int day = 0; day < 7; ++day) {
                    const recur::Expansion d = recur::occurrences(t.Reoccurrence, start, from + day,
                                                                  from + day + 1, kPlannerOccurrencesPerDay);
                    times.insert(times.end(), d.times.begin(), d.times.end());
                    gaveUp = gaveUp || d.gaveUp;
                }
            }
            // A task that gave up is reported once, even when several of its days gave up.
            if (gaveUp && incomplete) incomplete->push_back(t.ScheduleID);
        } else if (start >= from && start < to) {
            times.push_back(start);
        }
        int perDay[7] = {};
        for (double when : times) {
            const int day = int(std::floor(when) - from);
            // Times outside the week are dropped, and once a day holds kPlannerOccurrencesPerDay
            // items of this task, further ones that day are skipped.
            if (day < 0 || day > 6 || perDay[day]++ >= kPlannerOccurrencesPerDay) continue;
            items.push_back({.ScheduleID = t.ScheduleID,
                             .Day = day,
                             .AllDay = allDay,
                             .DaySlot = allDay ? 0 : plannerDaySlot(start),
                             .Text = t.Description,
                             .Name = t.TaskName,
                             .NonCompliant = taskNonCompliant(t)});
        }
    }
    // Slots can be set only after all items exist, because the first shown slot depends on every
    // timed item. All-day items keep Slot 0.
    const int first = plannerSlotsFor(items, shown).First;
    for (TaskPlannerItem& i : items)
        if (!i.AllDay) i.Slot = i.DaySlot - first;
    return items;
}

QString plannerIncompleteNote(const std::vector<std::int64_t>& scheduleIDs)
{
    if (scheduleIDs.empty()) return {};
    QStringList ids;
    for (std::int64_t id : scheduleIDs) ids << QString::number(id);
    // The wording is singular for a single ID and plural for more.
    return (scheduleIDs.size() == 1 ? "The recurrence rule of task " : "The recurrence rules of tasks ") +
           ids.join(", ") + " could not be worked out in full for this week: some of its occurrences may be missing.";
}

QDate weekStartOf(QDate day, Qt::DayOfWeek firstDay)
{
    // Steps back to the first day: Wednesday (3) with weeks starting Monday (1) gives (3 - 1 + 7)
    // % 7 = 2 days back, and Sunday (7) gives 6.
    return day.addDays(-((day.dayOfWeek() - int(firstDay) + 7) % 7));
}

// The range covers firstDay through the sixth day after it.
QString plannerTitle(QDate firstDay) { return " Schedule: " + dayRangeText(firstDay, firstDay.addDays(6)); }

}  // namespace tavo
