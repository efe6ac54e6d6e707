#pragma once
// What the Tasks window shows of the schedule: which tasks have a row, the
// texts of a row, the date of a task and the hints of its cells.

#include "data/StationTaskRecords.h"
#include "platform/grid/GridModel.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace tavo {

// Who looks and what is open.
struct TaskRowFilter {
    int PersonnelID = -1;
    int UserLevel = -1;
    QString ProjectID;  // the open project's; empty when none is open
    bool CurrentOnly = true;  // "Show Current Tasks Only"
};

// The grid's columns; the last, "ID", is the hidden ScheduleID key.
enum TaskColumn {
    kTaskProject, kTaskName, kTaskDescription, kTaskPriority, kTaskStatus, kTaskDate,
    kTaskReoccurring, kTaskMediaType, kTaskParameters, kTaskPersonnel, kTaskID, kTaskColumnCount
};
std::vector<grid::Column> taskGridColumns();

// The access rule, then the open project (exact ProjectID), then, when only
// current tasks are asked for, a Status other than exactly "Sample Collected".
bool taskAccessible(const SAMPLESPACE::TTaskData& task, const TaskRowFilter& who);
bool taskInOpenProject(const SAMPLESPACE::TTaskData& task, const QString& projectID);
bool taskRowShown(const SAMPLESPACE::TTaskData& task, const TaskRowFilter& filter);

bool taskNonCompliant(const SAMPLESPACE::TTaskData& task);

// The date a task shows (a day number with its time): a single task's
// StartDate; for a recurring task its next occurrence (nextOccurrence in
// TaskDates.h). A rule that does not parse shows the StartDate; a task
// without a StartDate shows none.
std::optional<double> taskShownDate(const SAMPLESPACE::TTaskData& task, double today);

// One row of the grid, one value per column. The date is empty when the task
// has none to show: a time of day alone has no day, and a recurring task
// whose rule cannot be read has no next date (taskDateNote says so).
std::vector<QVariant> taskRowValues(const SAMPLESPACE::TTaskData& task, double today);

// What the Date cell says in place of a date: "bad rule" for a recurring
// task whose rule the program cannot expand, "no rule" for one without a
// rule; empty otherwise.
QString taskDateNote(const SAMPLESPACE::TTaskData& task);

// The hint of a cell: the whole Name and Status, the rule's parts one a line, the
// parameters or the people one a line; for the date of a recurring task,
// why it has no next occurrence when its rule falls too rarely or cannot be
// read; empty for other columns.
QString taskCellHint(const SAMPLESPACE::TTaskData& task, int column);

}  // namespace tavo
