/*
 * Decides which schedule tasks the Tasks window lists and what each row and cell shows.
 * taskRowShown combines the access rule, the open-project match and the current-only status test.
 * taskRowValues fills one QVariant per TaskColumn, in the order taskGridColumns declares. It takes
 * the date from taskShownDate and leaves it blank when taskDateNote reports a rule problem.
 * taskCellHint gives the longer text behind a cell, and both rows and hints read people through
 * peopleOf, so personnel with blank names appear in neither the Personnel column nor its hint.
 */
#include "editors/station_task/TaskRows.h"

#include "platform/grid/SheetRows.h"

#include "data/AccessRule.h"
#include "editors/station_task/TaskDates.h"
#include "platform/recurrence/RuleParts.h"
#include "platform/text/DayNumber.h"
#include "platform/text/PersonName.h"

#include <QStringList>

#include <cmath>

namespace tavo {

using SAMPLESPACE::TTaskData;

std::vector<grid::Column> taskGridColumns()
{
    const Qt::Alignment centre = Qt::AlignCenter;
    // The order of these columns must match the TaskColumn enum, since rows are filled by those
    // indexes. ID has width 0, which keeps it hidden while it serves as the row key.
    return {
        {.Header = "Project", .Width = 160, .Align = centre, .ReadOnly = true},
        {.Header = "Name", .Width = 160, .Align = centre, .ReadOnly = true},
        {.Header = "Description", .Width = 80, .Align = centre, .ReadOnly = true},
        {.Header = "Priority", .Width = 60, .Align = centre, .ReadOnly = true},
        {.Header = "Status", .Width = 120, .Align = centre, .ReadOnly = true},
        {.Header = "Date", .Width = 90, .Align = centre, .Kind = grid::CellKind::Date, .ReadOnly = true},
        {.Header = "Reoccurring", .Width = 90, .Align = centre, .ReadOnly = true},
        {.Header = "Media Type", .Width = 120, .Align = centre, .ReadOnly = true},
        {.Header = "Parameters", .Width = 140, .Align = centre, .ReadOnly = true},
        {.Header = "Personnel", .Width = 160, .Align = centre, .ReadOnly = true},
        {.Header = "ID", .Width = 0, .Kind = grid::CellKind::Integer, .ReadOnly = true, .Key = true},
    };
}

bool taskAccessible(const TTaskData& task, const TaskRowFilter& who)
{
    return accessAllowed(task.AccessRights, who.PersonnelID, who.UserLevel);
}

bool taskInOpenProject(const TTaskData& task, const QString& projectID)
{
    // An empty projectID means no project is open, so every task passes.
    return projectID.isEmpty() || task.ProjectID == projectID;
}

bool taskRowShown(const TTaskData& task, const TaskRowFilter& filter)
{
    // The status test is an exact match, so "sample collected" or a status with extra text still
    // counts as current.
    return taskAccessible(task, filter) && taskInOpenProject(task, filter.ProjectID) &&
           (!filter.CurrentOnly || task.Status != "Sample Collected");
}

// QString::contains is case-sensitive by default, so only this exact spelling marks a task.
bool taskNonCompliant(const TTaskData& task) { return task.Status.contains("Non-compliant"); }

std::optional<double> taskShownDate(const TTaskData& task, double today)
{
    if (!task.StartDate) return std::nullopt;
    if (!task.Reoccurring.value_or(false)) return task.StartDate;
    // When nextOccurrence yields no When, the task falls back to its StartDate.
    return nextOccurrence(task.Reoccurrence, *task.StartDate, today, task.ScheduleID).When.value_or(*task.StartDate);
}

namespace {

template <class T, class F>
QString firstAndMore(const std::vector<T>& list, F name)
{
    if (list.empty()) return {};
    // Only the first name is shown, with " ..." added when there are more: parameters pH, Lead and
    // Zinc give "pH ...". An empty list gives an empty string.
    return name(list.front()) + (list.size() > 1 ? " ..." : "");
}

// The task's people: a row whose every part of the name is blank is no one.
std::vector<SAMPLESPACE::SPersonnel> peopleOf(const TTaskData& t)
{
    std::vector<SAMPLESPACE::SPersonnel> out;
    for (const auto& p : t.Personnel)
        if (namesPerson(p.FirstName, p.LastName)) out.push_back(p);
    return out;
}

}  // namespace

std::vector<QVariant> taskRowValues(const TTaskData& t, double today)
{
    // Sizing the vector by kTaskColumnCount gives every column a value. A Date left unset stays an
    // invalid QVariant, which shows as an empty cell.
    std::vector<QVariant> v(kTaskColumnCount);
    v[kTaskProject] = t.ProjectID;
    v[kTaskName] = t.TaskName;
    v[kTaskDescription] = t.Description;
    v[kTaskPriority] = t.Priority;
    // Any status that contains "Non-compliant" is shown as that word alone.
    v[kTaskStatus] = taskNonCompliant(t) ? QString("Non-compliant") : t.Status;
    // A date is written only when there is one, it is a real date rather than a time of day alone,
    // and the rule has no problem. floor drops the time, so 41453.75 becomes 41453.
    if (const std::optional<double> shown = taskShownDate(t, today);
        shown && dayNumberIsDate(*shown) && taskDateNote(t).isEmpty())
        v[kTaskDate] = std::floor(*shown);
    // Shown empty when the schedule left it so, as the station editor does.
    v[kTaskReoccurring] = grid::yesNoText(t.Reoccurring);
    v[kTaskMediaType] = t.MediaType;
    v[kTaskParameters] = firstAndMore(t.Parameters, [](const auto& p) { return p.Parameter; });
    v[kTaskPersonnel] = firstAndMore(peopleOf(t), [](const auto& p) { return personName(p.FirstName, p.LastName); });
    // The ScheduleID is stored as qlonglong so that QVariant holds the full 64-bit value.
    v[kTaskID] = qlonglong(t.ScheduleID);
    return v;
}

QString taskDateNote(const TTaskData& t)
{
    // Short enough for the Date column; the cell's hint gives the whole reason.
    if (taskRuleProblem(t.Reoccurring, t.Reoccurrence, t.ScheduleID).isEmpty()) return {};
    // A rule problem with an empty rule body reads "no rule", and any other problem reads "bad
    // rule".
    return recur::ruleBody(t.Reoccurrence).isEmpty() ? QStringLiteral("no rule") : QStringLiteral("bad rule");
}

QString taskCellHint(const TTaskData& t, int column)
{
    QString hint;
    switch (column) {
    case kTaskName: return t.TaskName;  // the whole name that a narrow column cuts
    case kTaskStatus: return t.Status;
    case kTaskDate: {
        // A task that does not recur has no date hint.
        if (!t.Reoccurring.value_or(false)) return {};
        if (const QString why = taskRuleProblem(t.Reoccurring, t.Reoccurrence, t.ScheduleID); !why.isEmpty())
            return why;
        const TaskDateResult due =
            nextOccurrence(t.Reoccurrence, t.StartDate.value_or(0), nowDayNumber(), t.ScheduleID);
        // When there is a next date, the hint is its Note; otherwise it is the reason there is
        // none.
        return due.When ? due.Note : due.Problem;
    }
    case kTaskReoccurring: {
        const int colon = t.Reoccurrence.indexOf(':');
        // Drops everything up to and including the first colon, then puts each ';' part on its own
        // line. "RRULE:FREQ=WEEKLY;BYDAY=MO" becomes "FREQ=WEEKLY \nBYDAY=MO", and replace edits
        // hint in place and returns it.
        hint = colon < 0 ? t.Reoccurrence : t.Reoccurrence.mid(colon + 1);
        return hint.replace(";", " \n");
    }
    // One line each, with no empty line before, between or after them.
    case kTaskParameters: {
        QStringList lines;
        for (const auto& p : t.Parameters) lines << p.Parameter;
        // join puts newlines only between entries, so the hint has no leading or trailing blank
        // line.
        return lines.join('\n');
    }
    case kTaskPersonnel: {
        QStringList lines;
        for (const auto& p : peopleOf(t)) lines << personName(p.FirstName, p.LastName);
        return lines.join('\n');
    }
    default: return {};
    }
}

}  // namespace tavo
