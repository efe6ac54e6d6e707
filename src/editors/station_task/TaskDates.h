#pragma once
// The date on which a task is next due: its start when it does not recur,
// else the next occurrence of its recurrence rule. One rule serves the task
// editor (labels, chain of custody, populate, a sample created for the task)
// and the Tasks window.

#include <QString>

#include <optional>

namespace tavo {

// The next occurrence of a recurring task, on day numbers. The series starts
// at start (which counts as its first occurrence). The result is the first
// occurrence at or after the start of today's day and before the series'
// range end:
//  - a rule with UNTIL ends there; once UNTIL has passed the result is UNTIL;
//  - a rule without UNTIL ends 3650 days after rangeFrom (the start when
//    not given; the task's start date and time of day) while that lies
//    ahead, else 3650 days after today (at rangeFrom's time of day), so an
//    old series never gives a day in the past;
//  - with no occurrence in the range the result is the range end.
// A rule that cannot be read gives no date; Problem says why, naming the
// task by its ScheduleID.
// A rule that falls too rarely to be searched in bounded time has no
// further occurrence: its date is the range end, and Note says why.
struct TaskDateResult {
    std::optional<double> When;  // day number with the time of day
    QString Problem;             // empty when When is set
    QString Note;                // set when When is the range end of a search that gave up
};
TaskDateResult nextOccurrence(const QString& ruleText, double start, double today, std::int64_t scheduleID,
                              std::optional<double> rangeFrom = std::nullopt);

// The message for a rule that cannot be read.
QString unreadableRuleMessage(std::int64_t scheduleID, const QString& ruleText);

// Why a recurring task cannot be expanded, with its rule quoted and the
// reason; empty when it can be, or when the task does not recur (or does
// not say). A schedule file bringing such a task is refused.
QString taskRuleProblem(std::optional<bool> reoccurring, const QString& ruleText, std::int64_t scheduleID);

// What the task editor hands to NextTaskDate: its Information grid's
// "Reoccurring:" and "Start Date:" cells, the rule text and the task's
// StartDate (with its time of day).
struct TaskDateInput {
    QString ReoccurringCell;  // exactly "No", or empty (not stored): the task does not recur
    QString StartDateCell;
    QString Rule;
    std::optional<double> StartDate;  // empty when the task has none
    std::int64_t ScheduleID = 0;
};

// Who asks, which decides where the series starts and how the date is
// handed on:
//  - Documents (labels, chain of custody): starts at StartDate; text: the
//    Start Date cell, or the date (no time); a date always as yyyy-MM-dd,
//    in whatever form the cell shows it (so for CreateSample too);
//  - Populate: starts at StartDate; a day number: the Start Date cell read
//    as a date-time, or the occurrence;
//  - CreateSample: starts at the Start Date cell read as a date (midnight),
//    an open series still ending 3650 days after StartDate with its time;
//    text: the Start Date cell, or the occurrence as a date-time text.
enum class TaskDateUse { Documents, Populate, CreateSample };

struct NextTaskDateResult {
    bool Ok = false;
    double When = 0;  // day number
    QString Text;     // as handed on (Documents, CreateSample); empty for Populate
    QString Problem;  // the message to show when !Ok
    QString Note;     // TaskDateResult::Note
};
NextTaskDateResult NextTaskDate(const TaskDateInput& input, TaskDateUse use, double now);

// The date-time texts the editor's cells hold and read: a date alone as
// shown or typed (dateFromText, "yyyy-MM-dd" among them), a date with a time
// "yyyy-MM-dd HH:mm[:ss]", or a time alone "HH:mm[:ss]".
std::optional<double> readDateTimeText(const QString& text);
// A day number as a date-time text: the time alone below one day, the date
// alone for a whole day, else date and time.
QString dateTimeText(double dayNumber);

}  // namespace tavo
