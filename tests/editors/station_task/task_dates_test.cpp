// When a task is next due: the recurrence rule checked against a plain walk
// over the calendar written here, and the three ways the editor hands the
// date on.

#include "editors/station_task/TaskDates.h"
#include "platform/text/DayNumber.h"
#include "platform/text/DateText.h"
#include "support/FirstDates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <functional>
#include <optional>

using namespace tavo;

namespace {

double at(const char* text)
{
    return toDayNumber(QDateTime::fromString(text, "yyyy-MM-dd HH:mm"));
}

QString shown(double day) { return fromDayNumber(day).toString("yyyy-MM-dd HH:mm"); }

// A series as plain calendar facts: which days after the start it falls on,
// how many times at most (the start included) and the end it stops before.
struct Series {
    std::function<bool(QDate day, QDate start)> fallsOn;
    int count = 0;        // 0: no limit
    const char* until = nullptr;  // "yyyy-MM-dd HH:mm"
};

// The expected date, walking day by day from the start: the first
// occurrence on or after today's day and before the end; the end when there
// is none. Without UNTIL the end is 3650 days after the start, or after today
// (at the start's time) once that has passed.
double expectedDate(const Series& s, double start, double today)
{
    const QDate first = dateOfDayNumber(start);
    const double timeOfDay = start - std::floor(start);
    const double dayStart = std::floor(today);
    double end = s.until ? at(s.until) : start + 3650;
    if (!s.until && end < dayStart) end = dayStart + timeOfDay + 3650;
    int seen = 0;
    for (QDate d = first; toDayNumber(d) + timeOfDay < end; d = d.addDays(1)) {
        if (d != first && !s.fallsOn(d, first)) continue;
        if (s.count && ++seen > s.count) break;
        const double t = toDayNumber(d) + timeOfDay;
        if (t >= dayStart) return t;
    }
    return end;
}

bool weekdayIn(QDate d, std::initializer_list<int> days)
{
    for (int w : days)
        if (d.dayOfWeek() == w) return true;
    return false;
}

// Whole weeks between the weeks of two days, weeks beginning on the given
// weekday (Monday 1 .. Sunday 7).
int weeksApart(QDate a, QDate b, int weekStart = 1)
{
    auto weekOf = [&](QDate d) { return d.addDays(-((d.dayOfWeek() - weekStart + 7) % 7)); };
    return int(weekOf(a).daysTo(weekOf(b)) / 7);
}

int monthsApart(QDate a, QDate b) { return (b.year() - a.year()) * 12 + b.month() - a.month(); }

TEST(TaskDates, RulesAgainstTheCalendar)
{
    const struct {
        const char* what;
        const char* rule;
        Series series;
    } rules[] = {
        {"daily", "RRULE:FREQ=DAILY", {[](QDate, QDate) { return true; }}},
        {"every third day", "RRULE:FREQ=DAILY;INTERVAL=3", {[](QDate d, QDate s) { return s.daysTo(d) % 3 == 0; }}},
        {"weekly on Monday and Thursday", "RRULE:FREQ=WEEKLY;BYDAY=MO,TH",
         {[](QDate d, QDate) { return weekdayIn(d, {1, 4}); }}},
        {"weekly on the start's weekday", "FREQ=WEEKLY", {[](QDate d, QDate s) { return d.dayOfWeek() == s.dayOfWeek(); }}},
        {"every other week on Monday and Thursday", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH",
         {[](QDate d, QDate s) { return weeksApart(s, d) % 2 == 0 && weekdayIn(d, {1, 4}); }}},
        {"every third week", "RRULE:FREQ=WEEKLY;INTERVAL=3",
         {[](QDate d, QDate s) { return d.dayOfWeek() == s.dayOfWeek() && weeksApart(s, d) % 3 == 0; }}},
        {"monthly on the 15th", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15", {[](QDate d, QDate) { return d.day() == 15; }}},
        {"yearly on the start's day", "RRULE:FREQ=YEARLY",
         {[](QDate d, QDate s) { return d.month() == s.month() && d.day() == s.day(); }}},
        {"daily, five times", "RRULE:FREQ=DAILY;COUNT=5", {[](QDate, QDate) { return true; }, 5}},
        {"monthly on the 15th, 12 times", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15;COUNT=12",
         {[](QDate d, QDate) { return d.day() == 15; }, 12}},
        {"weekly on Friday, 40 times", "RRULE:FREQ=WEEKLY;BYDAY=FR;COUNT=40",
         {[](QDate d, QDate) { return d.dayOfWeek() == 5; }, 40}},
        {"Mondays and Thursdays, 30 times", "RRULE:FREQ=WEEKLY;BYDAY=MO,TH;COUNT=30",
         {[](QDate d, QDate) { return weekdayIn(d, {1, 4}); }, 30}},
        {"every other day, 500 times", "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=500",
         {[](QDate d, QDate s) { return s.daysTo(d) % 2 == 0; }, 500}},
        {"every other week on Thursday, 100 times", "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TH;COUNT=100",
         {[](QDate d, QDate s) { return weeksApart(s, d) % 2 == 0 && d.dayOfWeek() == 4; }, 100}},
        {"weekly until the end of 2014", "RRULE:FREQ=WEEKLY;BYDAY=WE;UNTIL=20141231T235959",
         {[](QDate d, QDate) { return d.dayOfWeek() == 3; }, 0, "2014-12-31 23:59"}},
        {"every other week on Sunday and Thursday, weeks from Sunday",
         "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,TH;WKST=SU",
         {[](QDate d, QDate s) { return weeksApart(s, d, 7) % 2 == 0 && weekdayIn(d, {7, 4}); }}},
        {"monthly on the 31st", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31", {[](QDate d, QDate) { return d.day() == 31; }}},
        {"monthly on the last day", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1",
         {[](QDate d, QDate) { return d.day() == d.daysInMonth(); }}},
        {"monthly on the start's day", "RRULE:FREQ=MONTHLY", {[](QDate d, QDate s) { return d.day() == s.day(); }}},
        {"every other month on the 30th and 31st", "RRULE:FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=30,31",
         {[](QDate d, QDate s) { return monthsApart(s, d) % 2 == 0 && d.day() >= 30; }}},
        {"every seventh month on the 29th", "RRULE:FREQ=MONTHLY;INTERVAL=7;BYMONTHDAY=29",
         {[](QDate d, QDate s) { return monthsApart(s, d) % 7 == 0 && d.day() == 29; }}},
        {"monthly on the 31st, 7 times", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31;COUNT=7",
         {[](QDate d, QDate) { return d.day() == 31; }, 7}},
        {"monthly on the first Monday", "RRULE:FREQ=MONTHLY;BYDAY=1MO",
         {[](QDate d, QDate) { return d.dayOfWeek() == 1 && d.day() <= 7; }}},
        {"monthly on the last Friday", "RRULE:FREQ=MONTHLY;BYDAY=-1FR",
         {[](QDate d, QDate) { return d.dayOfWeek() == 5 && d.day() + 7 > d.daysInMonth(); }}},
        {"every third month on the second Tuesday, 20 times", "RRULE:FREQ=MONTHLY;INTERVAL=3;BYDAY=2TU;COUNT=20",
         {[](QDate d, QDate s) { return monthsApart(s, d) % 3 == 0 && d.dayOfWeek() == 2 && (d.day() - 1) / 7 == 1; },
          20}},
        {"monthly on the 15th until March 2012", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15;UNTIL=20120315T000000",
         {[](QDate d, QDate) { return d.day() == 15; }, 0, "2012-03-15 00:00"}},
        {"every third year", "RRULE:FREQ=YEARLY;INTERVAL=3",
         {[](QDate d, QDate s) {
             return d.month() == s.month() && d.day() == s.day() && (d.year() - s.year()) % 3 == 0;
         }}},
        {"yearly, 5 times", "RRULE:FREQ=YEARLY;COUNT=5",
         {[](QDate d, QDate s) { return d.month() == s.month() && d.day() == s.day(); }, 5}},
        {"every other year until mid 2014", "RRULE:FREQ=YEARLY;INTERVAL=2;UNTIL=20140601T120000",
         {[](QDate d, QDate s) {
             return d.month() == s.month() && d.day() == s.day() && (d.year() - s.year()) % 2 == 0;
         }, 0, "2014-06-01 12:00"}},
    };
    // Mondays, a Thursday, a Wednesday, a leap day and a month's end.
    const char* starts[] = {"2013-06-03 09:30", "2001-01-15 07:00", "2009-10-08 18:45", "2009-10-07 06:15",
                            "2008-02-29 10:00", "2004-01-31 16:00"};
    const char* todays[] = {
        "2013-06-03 15:00",  // the start's day, later than its hour
        "2002-05-20 00:00",
        "2003-10-11 08:00",  // just after a counted series ends
        "2001-12-15 06:00",  // the day of the last of twelve monthly 15ths from January
        "2001-12-16 09:00",  // the day after it
        "2014-02-28 06:00",  // the day of the last of 40 Fridays from June 2013
        "2005-01-16 09:00",  // the day after five yearly ones
        "2012-03-15 08:00",  // an UNTIL's own day
        "2013-09-13 08:00",
        "2014-03-01 08:00",
        "2010-03-04 19:00",
        "2013-06-01 08:00",  // before the start
        "2013-09-18 15:00",
        "2014-12-31 12:00",
        "2026-12-14 10:00",  // long after: an open series still gives a day ahead
    };
    for (const auto& r : rules)
        for (const char* start : starts)
            for (const char* today : todays) {
                const TaskDateResult got = nextOccurrence(r.rule, at(start), at(today), 7);
                ASSERT_TRUE(got.When.has_value()) << r.what;
                EXPECT_EQ(shown(*got.When), shown(expectedDate(r.series, at(start), at(today))))
                    << r.what << ", start " << start << ", today " << today;
                if (!r.series.until && !r.series.count)
                    EXPECT_GE(*got.When, std::floor(at(today))) << r.what << " gave a past day";
            }
}

TEST(TaskDates, UnreadableRulesGiveNoDateAndNameTheTask)
{
    for (const char* rule : {"", "RRULE:", "RRULE:NEVER", "RRULE:FREQ=SOMETIMES", "RRULE:FREQ=WEEKLY;BYDAY=XX",
                             "RRULE:BYDAY=MO", "\x01\x02 junk"}) {
        const TaskDateResult r = nextOccurrence(rule, at("2013-06-03 09:30"), at("2013-09-18 15:00"), 42);
        EXPECT_FALSE(r.When.has_value()) << rule;
        EXPECT_TRUE(r.Problem.contains("task 42")) << rule;
    }
}

TEST(TaskDates, DenseAndImpossibleRulesEndPromptly)
{
    QElapsedTimer clock;
    clock.start();
    for (const char* rule : {"RRULE:FREQ=SECONDLY", "RRULE:FREQ=MINUTELY;INTERVAL=7",
                             "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "RRULE:FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4"}) {
        const TaskDateResult r = nextOccurrence(rule, at("1995-01-01 00:00"), at("2026-12-14 10:00"), 3);
        EXPECT_TRUE(r.When.has_value()) << rule;
        if (r.When) EXPECT_GE(*r.When, at("2026-12-14 00:00")) << rule;
    }
    // Not a speed target: a hang would never get here.
    EXPECT_LT(clock.elapsed(), 60000);
}

// Rules that fall rarely or never, begun years ago, give their next
// occurrence or the range end; where a bounded search gave up, the date says
// why. A start outside the calendar gives no date.
TEST(TaskDates, RarelyFallingRulesAndStartsOutsideTheCalendar)
{
    const double start = at("2016-01-04 08:00"), today = at("2026-12-14 10:00");
    const struct {
        const char* rule;
        const char* expected;
        bool noted;
    } cases[] = {
        {"RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30", "2036-12-11 08:00", false},
        {"RRULE:FREQ=MINUTELY;BYMONTHDAY=31;BYMONTH=4", "2036-12-11 08:00", false},
        {"RRULE:FREQ=MINUTELY;INTERVAL=10;BYDAY=MO,TU,WE,TH,FR", "2026-12-14 00:00", false},
        {"RRULE:FREQ=HOURLY;INTERVAL=6;BYMONTH=2;BYMONTHDAY=29", "2028-02-29 02:00", false},
        {"RRULE:FREQ=SECONDLY;INTERVAL=2;BYSECOND=1", "2036-12-11 08:00", true},
    };
    for (const auto& c : cases) {
        const TaskDateResult r = nextOccurrence(c.rule, start, today, 5);
        ASSERT_TRUE(r.When.has_value()) << c.rule;
        EXPECT_EQ(shown(*r.When), c.expected) << c.rule;
        EXPECT_EQ(r.Note.contains("task 5"), c.noted) << c.rule;
    }
    const NextTaskDateResult viaEditor = NextTaskDate(
        {.ReoccurringCell = "Yes", .Rule = "RRULE:FREQ=SECONDLY;INTERVAL=2;BYSECOND=1", .StartDate = start, .ScheduleID = 5},
        TaskDateUse::Documents, today);
    EXPECT_TRUE(viaEditor.Ok);
    EXPECT_FALSE(viaEditor.Note.isEmpty());
    for (double outside : {1e300, 1e18, -1e18}) {
        const TaskDateResult r = nextOccurrence("RRULE:FREQ=DAILY", outside, today, 5);
        EXPECT_FALSE(r.When.has_value()) << outside;
        EXPECT_TRUE(r.Problem.contains("task 5")) << outside;
    }
}

TEST(TaskDates, WhatTheEditorHandsOn)
{
    const double now = at("2013-09-18 15:00");
    const TaskDateInput single{.ReoccurringCell = "No", .StartDateCell = "2013-06-03", .Rule = "RRULE:FREQ=DAILY",
                               .StartDate = at("2013-06-03 09:30"), .ScheduleID = 5};
    TaskDateInput weekly = single;
    weekly.ReoccurringCell = "Yes";
    weekly.Rule = "RRULE:FREQ=WEEKLY;BYDAY=MO";
    TaskDateInput unreadable = weekly;
    unreadable.Rule = "RRULE:FREQ=NEVER";
    TaskDateInput badCell = single;
    badCell.StartDateCell = "3 June";
    TaskDateInput badCellRecurring = weekly;
    badCellRecurring.StartDateCell = "3 June";
    // The cell as the user's dates show (month first here).
    const test::DefaultLocale locale("en_US");
    TaskDateInput shownCell = single;
    shownCell.StartDateCell = "6/3/2013";
    TaskDateInput shownCellRecurring = weekly;
    shownCellRecurring.StartDateCell = "6/3/2013";

    const struct {
        const char* what;
        TaskDateInput in;
        TaskDateUse use;
        bool ok;
        QString text;
        const char* when;  // nullptr: not looked at
    } cases[] = {
        {"single, documents: the cell as shown", single, TaskDateUse::Documents, true, "2013-06-03", nullptr},
        {"single, populate: the cell read, midnight", single, TaskDateUse::Populate, true, "", "2013-06-03 00:00"},
        {"single, create sample: the cell", single, TaskDateUse::CreateSample, true, "2013-06-03", nullptr},
        {"weekly, documents: the date alone", weekly, TaskDateUse::Documents, true, "2013-09-23", "2013-09-23 09:30"},
        {"weekly, populate: with the start's time", weekly, TaskDateUse::Populate, true, "", "2013-09-23 09:30"},
        {"weekly, create sample: from the cell's midnight", weekly, TaskDateUse::CreateSample, true, "2013-09-23",
         "2013-09-23 00:00"},
        {"any other Reoccurring text recurs", [&] { auto i = weekly; i.ReoccurringCell = "no"; return i; }(),
         TaskDateUse::Documents, true, "2013-09-23", nullptr},
        {"unreadable rule", unreadable, TaskDateUse::Documents, false, "", nullptr},
        {"single, populate, cell no date", badCell, TaskDateUse::Populate, false, "", nullptr},
        {"single, documents, cell no date: shown as it is", badCell, TaskDateUse::Documents, true, "3 June", nullptr},
        {"recurring, create sample, cell no date", badCellRecurring, TaskDateUse::CreateSample, false, "", nullptr},
        {"single, documents, cell as the user's dates show: yyyy-MM-dd", shownCell, TaskDateUse::Documents, true,
         "2013-06-03", nullptr},
        {"single, populate, cell as the user's dates show", shownCell, TaskDateUse::Populate, true, "",
         "2013-06-03 00:00"},
        {"weekly, create sample, cell as the user's dates show", shownCellRecurring, TaskDateUse::CreateSample, true,
         "2013-09-23", "2013-09-23 00:00"},
    };
    for (const auto& c : cases) {
        const NextTaskDateResult r = NextTaskDate(c.in, c.use, now);
        EXPECT_EQ(r.Ok, c.ok) << c.what;
        EXPECT_EQ(r.Text, c.text) << c.what;
        EXPECT_EQ(r.Problem.isEmpty(), c.ok) << c.what;
        if (c.when) EXPECT_EQ(shown(r.When), c.when) << c.what;
    }
    EXPECT_TRUE(NextTaskDate(unreadable, TaskDateUse::Populate, now).Problem.contains("task 5"));
}

TEST(TaskDates, DateTimeTexts)
{
    const struct {
        const char* text;
        std::optional<double> day;
        const char* back;
    } cases[] = {
        {"2013-06-03", at("2013-06-03 00:00"), "2013-06-03"},
        {"2013-06-03 09:30", at("2013-06-03 09:30"), "2013-06-03 09:30:00"},
        {" 2013-06-03 09:30:15 ", at("2013-06-03 09:30") + 15.0 / 86400, "2013-06-03 09:30:15"},
        {"09:30", 9.5 / 24, "09:30:00"},
        {"2013-02-30", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"June 3", std::nullopt, nullptr},
        {"03.06.2013", at("2013-06-03 00:00"), "2013-06-03"},  // as the user's dates show
        {"31.02.2013", std::nullopt, nullptr},
        // Real dates outside the years 100 to 9999, with or without a time.
        {"0001-01-01", std::nullopt, nullptr},
        {"0001-01-01 09:30", std::nullopt, nullptr},
        {"10000-01-01", std::nullopt, nullptr},
    };
    const test::DefaultLocale locale("de_DE");
    for (const auto& c : cases) {
        const auto day = readDateTimeText(c.text);
        ASSERT_EQ(day.has_value(), c.day.has_value()) << c.text;
        if (!day) continue;
        EXPECT_NEAR(*day, *c.day, 1e-9) << c.text;
        EXPECT_EQ(dateTimeText(*day), c.back) << c.text;
    }
}

}  // namespace

TEST(TaskDates, AStartDateUpToTheDayThatMeansNoDateIsRefusedAndALaterOneHandedOnAsTyped)
{
    const test::DefaultLocale locale("en_US");
    for (const test::FirstDateCase& c : test::firstDateCases()) {
        const QString typed = shortDateText(c.date);
        SCOPED_TRACE(typed.toStdString());
        for (const QString& cell : {typed, c.date.toString(Qt::ISODate) + " 09:30"}) {
            EXPECT_EQ(readDateTimeText(cell).has_value(), c.accepted) << cell.toStdString();
            // The date the task hands to the samples it makes.
            const TaskDateInput in{.ReoccurringCell = "No", .StartDateCell = cell, .ScheduleID = 5};
            const NextTaskDateResult r = NextTaskDate(in, TaskDateUse::Populate, at("2013-06-03 12:00"));
            EXPECT_EQ(r.Ok, c.accepted) << cell.toStdString();
            if (r.Ok) EXPECT_EQ(shortDateText(r.When), typed);
            else EXPECT_EQ(r.Problem, "'" + cell + "' is not a valid date and time");
        }
    }
}

// A task without a day (no start date, or a time of day alone) gives its
// samples no date: populate is refused, never dated 30 Dec 1899.
TEST(TaskDates, PopulateFromATaskWithoutADayIsRefused)
{
    for (const QString cell : {"", "12:00", "00:00:01"}) {
        const TaskDateInput in{.ReoccurringCell = "No", .StartDateCell = cell, .StartDate = 0.5, .ScheduleID = 5};
        const NextTaskDateResult r = NextTaskDate(in, TaskDateUse::Populate, at("2013-06-03 12:00"));
        EXPECT_FALSE(r.Ok) << cell.toStdString();
        EXPECT_EQ(r.Problem, "Task 5 has no start date, so the samples it makes cannot be dated.") << cell.toStdString();
    }
}

// Create takes the same date as Populate: a task without a day makes no
// sample dated 30 Dec 1899 either way, and the labels and chain of custody
// leave the date blank rather than print a time of day as the date.
TEST(TaskDates, ATaskWithoutADayDatesNoSampleAndNoDocument)
{
    const struct {
        TaskDateUse use;
        bool ok;
    } uses[] = {{TaskDateUse::Populate, false}, {TaskDateUse::CreateSample, false}, {TaskDateUse::Documents, true}};
    for (const QString cell : {"", "12:00", "12:00:00", "00:00:01"}) {
        for (const auto& u : uses) {
            SCOPED_TRACE(cell.toStdString() + " / " + std::to_string(int(u.use)));
            const TaskDateInput in{.ReoccurringCell = "No", .StartDateCell = cell, .StartDate = 0.5, .ScheduleID = 103};
            const NextTaskDateResult r = NextTaskDate(in, u.use, at("2013-06-03 12:00"));
            EXPECT_EQ(r.Ok, u.ok);
            if (!u.ok)
                EXPECT_EQ(r.Problem, "Task 103 has no start date, so the samples it makes cannot be dated.");
            EXPECT_TRUE(r.Text.isEmpty()) << r.Text.toStdString();
            EXPECT_FALSE(r.Ok && r.When != 0) << r.When;
        }
    }
    // A day with its time still dates a created sample, time and all.
    const TaskDateInput dated{.ReoccurringCell = "No", .StartDateCell = "2013-06-03 09:30",
                              .StartDate = at("2013-06-03 09:30"), .ScheduleID = 103};
    const NextTaskDateResult created = NextTaskDate(dated, TaskDateUse::CreateSample, at("2013-06-03 12:00"));
    ASSERT_TRUE(created.Ok);
    EXPECT_EQ(shown(created.When), "2013-06-03 09:30");
}

TEST(TaskDates, AnOpenSeriesWithNothingLeftEndsAtTheTasksStartAndTime)
{
    // Two occurrences, both past; no UNTIL: the range end is the date.
    const double start = at("2013-06-03 09:30");
    const TaskDateInput in{.ReoccurringCell = "Yes", .StartDateCell = "2013-06-03",
                           .Rule = "RRULE:FREQ=WEEKLY;COUNT=2", .StartDate = start, .ScheduleID = 5};
    const double now = at("2013-09-18 15:00");
    const QString expected = shown(start + 3650);
    EXPECT_TRUE(expected.endsWith("09:30")) << expected.toStdString();
    for (const TaskDateUse use : {TaskDateUse::Documents, TaskDateUse::Populate, TaskDateUse::CreateSample}) {
        const NextTaskDateResult r = NextTaskDate(in, use, now);
        ASSERT_TRUE(r.Ok) << int(use);
        EXPECT_EQ(shown(r.When), expected) << int(use);
    }
    EXPECT_EQ(NextTaskDate(in, TaskDateUse::CreateSample, now).Text, dateTimeText(start + 3650));
    // A series whose range end has passed too: 3650 days after today, at the task's time.
    EXPECT_EQ(shown(NextTaskDate(in, TaskDateUse::CreateSample, at("2026-12-14 08:00")).When),
              shown(at("2026-12-14 09:30") + 3650));
}
