#include "editors/station_task/TaskDates.h"

#include "platform/recurrence/Recurrence.h"
#include "platform/recurrence/RuleParts.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"

#include <cmath>

namespace tavo {

namespace {

// A series without an end of its own is looked at this many days ahead.
constexpr double kOpenSeriesDays = 3650;

QString notADateMessage(const QString& text) { return "'" + text + "' is not a valid date and time"; }

}  // namespace

QString unreadableRuleMessage(std::int64_t scheduleID, const QString& ruleText)
{
    return "The recurrence rule of task " + QString::number(scheduleID) + " cannot be read, so it has no date: " +
           ruleText;
}

QString taskRuleProblem(std::optional<bool> reoccurring, const QString& ruleText, std::int64_t scheduleID)
{
    if (!reoccurring.value_or(false)) return {};
    const QString why = recur::ruleProblem(ruleText);
    if (why.isEmpty()) return {};
    // A rule of blanks is told as empty, not quoted.
    if (recur::ruleBody(ruleText).isEmpty())
        return "The recurrence rule of task " + QString::number(scheduleID) + " is empty, so it has no date.";
    return "The recurrence rule \"" + ruleText + "\" of task " + QString::number(scheduleID) +
           " cannot be read: " + why + ".";
}

TaskDateResult nextOccurrence(const QString& ruleText, double start, double today, std::int64_t scheduleID,
                              std::optional<double> rangeFrom)
{
    TaskDateResult r;
    const double from = rangeFrom.value_or(start);
    if (!std::isfinite(start) || !std::isfinite(today) || !std::isfinite(from)) {
        r.Problem = unreadableRuleMessage(scheduleID, ruleText);
        return r;
    }
    const recur::Expansion probe = recur::occurrences(ruleText, start, 0, 0, 0);
    if (!probe.ok) {
        r.Problem = taskRuleProblem(true, ruleText, scheduleID);
        if (r.Problem.isEmpty()) r.Problem = unreadableRuleMessage(scheduleID, ruleText);
        return r;
    }
    if (!dayNumberInCalendar(start)) {
        r.Problem = "The start of task " + QString::number(scheduleID) + " is no date of the " +
                    calendarRangeText() + ", so it has no date.";
        return r;
    }
    const double dayStart = std::floor(today);
    double end = probe.until;
    if (end == 0) {
        end = from + kOpenSeriesDays;
        // A series begun long ago is looked at from today, at its own time of day.
        if (end < dayStart) end = dayStart + (from - std::floor(from)) + kOpenSeriesDays;
    }
    const recur::Expansion e = recur::occurrences(ruleText, start, dayStart, end, 1);
    r.When = e.times.empty() ? end : e.times.front();
    if (e.times.empty() && e.gaveUp)
        r.Note = "The recurrence rule of task " + QString::number(scheduleID) +
                 " falls too rarely to find its next occurrence, so it has none; the date shown is the end of "
                 "its range.";
    return r;
}

std::optional<double> readDateTimeText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // A date alone as shown or typed (yyyy-MM-dd among them).
    if (const std::optional<QDate> d = dateFromText(t)) return toDayNumber(*d);
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"}) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid() && dateInCalendar(dt.date())) return toDayNumber(dt.date(), dt.time());
    }
    for (const char* f : {"HH:mm:ss", "HH:mm", "H:mm"}) {
        const QTime tm = QTime::fromString(t, f);
        if (tm.isValid()) return tm.msecsSinceStartOfDay() / 86400000.0;
    }
    return std::nullopt;
}

QString dateTimeText(double day)
{
    const QDateTime dt = fromDayNumber(day);
    if (day >= 0 && day < 1) return dt.time().toString("HH:mm:ss");
    if (day == std::floor(day)) return dt.date().toString("yyyy-MM-dd");
    return dt.toString("yyyy-MM-dd HH:mm:ss");
}

NextTaskDateResult NextTaskDate(const TaskDateInput& in, TaskDateUse use, double now)
{
    NextTaskDateResult r;
    // Empty: the schedule did not say that the task recurs.
    if (in.ReoccurringCell == "No" || in.ReoccurringCell.isEmpty()) {
        const auto when = readDateTimeText(in.StartDateCell);
        const bool noDay = in.StartDateCell.trimmed().isEmpty() || (when && !dayNumberIsDate(*when));
        // No date, or a time of day alone: there is no day to date the
        // samples on, whether populated or created one by one.
        if (noDay && use != TaskDateUse::Documents) {
            r.Problem = "Task " + QString::number(in.ScheduleID) +
                        " has no start date, so the samples it makes cannot be dated.";
            return r;
        }
        if (use == TaskDateUse::Populate) {
            if (!when) {
                r.Problem = notADateMessage(in.StartDateCell);
                return r;
            }
            r.When = *when;
        } else if (noDay) {
            // The documents leave the date blank: a time of day alone is no date.
        } else {
            // The documents write a date in their own form, whatever form it is shown in.
            const std::optional<QDate> shown = dateFromText(in.StartDateCell);
            r.Text = shown ? shown->toString("yyyy-MM-dd") : in.StartDateCell;
            r.When = when ? *when : in.StartDate.value_or(0);
        }
        r.Ok = true;
        return r;
    }
    // No start date: the series cannot be walked (told as no date).
    double start = in.StartDate.value_or(0);
    std::optional<double> rangeFrom;
    if (use == TaskDateUse::CreateSample) {
        const auto cell = readDateTimeText(in.StartDateCell);
        if (!cell) {
            r.Problem = notADateMessage(in.StartDateCell);
            return r;
        }
        start = std::floor(*cell);
        // The series is walked from the cell's midnight, yet an open one ends
        // 3650 days after the task's start with its time of day.
        if (in.StartDate && *in.StartDate != 0) rangeFrom = *in.StartDate;
    }
    const TaskDateResult next = nextOccurrence(in.Rule, start, now, in.ScheduleID, rangeFrom);
    if (!next.When) {
        r.Problem = next.Problem;
        return r;
    }
    r.Ok = true;
    r.When = *next.When;
    r.Note = next.Note;
    if (use == TaskDateUse::Documents) r.Text = dateOfDayNumber(r.When).toString("yyyy-MM-dd");
    else if (use == TaskDateUse::CreateSample) r.Text = dateTimeText(r.When);
    return r;
}

}  // namespace tavo
