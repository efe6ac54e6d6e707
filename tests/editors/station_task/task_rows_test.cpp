// Which tasks the Tasks window lists, and what their rows say.

#include "editors/station_task/TaskRows.h"
#include "platform/text/DayNumber.h"

#include <gtest/gtest.h>

using namespace tavo;
using SAMPLESPACE::TTaskData;

namespace {

// ScheduleID 7 is what the hints below quote as "task 7" and what the ID cell must show.
TTaskData task(const QString& project, const QString& status = "Scheduled")
{
    TTaskData t;
    t.ProjectID = project;
    t.Status = status;
    t.ScheduleID = 7;
    return t;
}

// Every restricted case lives in project P1. The person's names are filler: only the IDs are
// matched against the filter's PersonnelID, so {9, 5} shows the task to user 5 and {9} hides it.
TTaskData restricted(const QString& type, const QString& level, std::vector<int> people = {})
{
    TTaskData t = task("P1");
    t.AccessRights.Restricted = true;
    t.AccessRights.RestrictionType = type;
    t.AccessRights.RestrictionLevel = level;
    for (int id : people) t.AccessRights.Personnel.push_back({id, "A", "B"});
    return t;
}

// Parses text in exactly the "yyyy-MM-dd HH:mm" form before turning it into a day number.
double at(const char* text) { return toDayNumber(QDateTime::fromString(text, "yyyy-MM-dd HH:mm")); }

}  // namespace

TEST(TaskRows, WhichTasksHaveARow)
{
    // As the case names pair them, UserLevel 0 is an administrator, 1 a power user and 2 a limited
    // user. An empty ProjectID means no project is open, so tasks of every project pass.
    const TaskRowFilter admin{.PersonnelID = 1, .UserLevel = 0, .ProjectID = "", .CurrentOnly = true};
    const TaskRowFilter limited{.PersonnelID = 5, .UserLevel = 2, .ProjectID = "", .CurrentOnly = true};
    const TaskRowFilter powerInP1{.PersonnelID = 5, .UserLevel = 1, .ProjectID = "P1", .CurrentOnly = true};
    const TaskRowFilter all{.PersonnelID = 5, .UserLevel = 2, .ProjectID = "", .CurrentOnly = false};
    // A value-initialised filter stands for no one logged in. An unrestricted task still shows to
    // it, but a restricted one never does.
    const TaskRowFilter nobody{};
    const struct {
        const char* what;
        TTaskData task;
        TaskRowFilter filter;
        bool shown;
    } cases[] = {
        {"open task, nothing open", task("P2"), limited, true},
        {"other project while P1 is open", task("P2"), powerInP1, false},
        {"the open project", task("P1"), powerInP1, true},
        {"project id differs in case", task("p1"), powerInP1, false},
        {"collected, current only", task("P1", "Sample Collected"), limited, false},
        {"collected, all tasks", task("P1", "Sample Collected"), all, true},
        {"collected in other letters", task("P1", "sample collected"), limited, true},
        {"listed person", restricted("Personnel", "", {9, 5}), limited, true},
        {"person not listed", restricted("Personnel", "", {9}), limited, false},
        {"power user level, power user", restricted("Level", "Power User"), powerInP1, true},
        {"power user level, administrator", restricted("Level", "Power User"), admin, true},
        {"power user level, limited user", restricted("Level", "Power User"), limited, false},
        {"unknown level, administrator", restricted("Level", "Boss"), admin, true},
        {"unknown level, power user", restricted("Level", "Boss"), powerInP1, false},
        {"restricted, nobody logged in", restricted("Level", "Guest User"), nobody, false},
        {"open task, nobody logged in", task("P1"), nobody, true},
    };
    // Each case's label goes into the failure message. The cases pin down several rules. Project
    // IDs are compared with case, so "p1" fails against "P1". Only the exact status "Sample
    // Collected" is hidden when CurrentOnly is set. An unknown level such as "Boss" opens only to
    // an administrator.
    for (const auto& c : cases) EXPECT_EQ(taskRowShown(c.task, c.filter), c.shown) << c.what;
}

TEST(TaskRows, TheDateOfATask)
{
    // Today is Wednesday afternoon. A weekly Wednesday occurrence at 09:30 has therefore already
    // passed, yet it is still the date shown, not the next week's. A Monday rule gives the next
    // Monday, 2013-09-23. A rule whose UNTIL has passed shows the UNTIL time, and a rule that does
    // not parse falls back to the start date.
    const double today = at("2013-09-18 15:00");  // a Wednesday
    const struct {
        const char* what;
        bool recurring;
        const char* rule;
        const char* start;
        const char* shown;
    } cases[] = {
        {"single task in the past", false, "", "2013-06-03 09:30", "2013-06-03 09:30"},
        {"weekly, falls on today before now", true, "RRULE:FREQ=WEEKLY;BYDAY=WE", "2013-06-05 09:30",
         "2013-09-18 09:30"},
        {"weekly, next week", true, "RRULE:FREQ=WEEKLY;BYDAY=MO", "2013-06-03 09:30", "2013-09-23 09:30"},
        {"until passed", true, "RRULE:FREQ=WEEKLY;UNTIL=20130701T000000", "2013-06-03 09:30", "2013-07-01 00:00"},
        {"no occurrence and no until", true, "RRULE:FREQ=DAILY;COUNT=2", "2013-06-03 09:30", "2023-06-01 09:30"},
        {"a rule that does not parse", true, "RRULE:NEVER", "2013-06-03 09:30", "2013-06-03 09:30"},
    };
    for (const auto& c : cases) {
        TTaskData t = task("P1");
        t.Reoccurring = c.recurring;
        t.Reoccurrence = c.rule;
        t.StartDate = at(c.start);
        // value_or(0) lets a task with no date still be formatted. None of these cases expect it
        // to be used.
        EXPECT_EQ(fromDayNumber(taskShownDate(t, today).value_or(0)).toString("yyyy-MM-dd HH:mm"), c.shown) << c.what;
    }
}

// A task with no date to show leaves its Date cell empty: a time of day
// alone has no day, and a recurring task whose rule cannot be read says
// "bad rule" (or "no rule" when it has none), its hint quoting the rule and
// the reason (or saying that the rule is empty).
TEST(TaskRows, ATaskWithNoDateToShowShowsNone)
{
    const double today = at("2013-09-18 15:00");
    const struct {
        const char* what;
        bool recurring;
        const char* rule;
        // A raw day number lets the start be set outside what at() can make: 0.5 is a time of day
        // with no day, and 0 is no start at all.
        double start;
        const char* date;  // yyyy-MM-dd, empty: none
        const char* note;
    } cases[] = {
        {"a time alone", false, "", 0.5, "", ""},
        {"no start", false, "", 0, "", ""},
        {"a single task", false, "", at("2013-06-03 09:30"), "2013-06-03", ""},
        {"a misspelt frequency", true, "RRULE:FREQ=WEKLY;BYDAY=MO", at("2013-06-03 09:30"), "", "bad rule"},
        {"week numbers", true, "RRULE:FREQ=WEEKLY;BYWEEKNO=10", at("2013-06-03 09:30"), "", "bad rule"},
        {"an empty part", true, "RRULE:FREQ=DAILY;;COUNT=2", at("2013-06-03 09:30"), "", "bad rule"},
        {"a month 13", true, "RRULE:FREQ=YEARLY;BYMONTH=13", at("2013-06-03 09:30"), "", "bad rule"},
        {"recurring with no rule", true, "", at("2013-06-03 09:30"), "", "no rule"},
        {"recurring with a rule of blanks", true, " RRULE:  ", at("2013-06-03 09:30"), "", "no rule"},
        {"a rule that is read", true, "RRULE:FREQ=WEEKLY;BYDAY=MO", at("2013-06-03 09:30"), "2013-09-23", ""},
    };
    for (const auto& c : cases) {
        TTaskData t = task("P1");
        t.Reoccurring = c.recurring;
        t.Reoccurrence = c.rule;
        t.StartDate = c.start;
        // A null QVariant in the Date cell is how "no date" is shown. The comparison on the next
        // line maps it to an empty string.
        const QVariant date = taskRowValues(t, today)[kTaskDate];
        EXPECT_EQ(date.isNull() ? QString() : dateOfDayNumber(date.toDouble()).toString("yyyy-MM-dd"), c.date) << c.what;
        EXPECT_EQ(taskDateNote(t), c.note) << c.what;
        const QString hint = taskCellHint(t, kTaskDate);
        // Only the start of a "bad rule" hint is checked, because the reason after the colon
        // differs by rule. Two reasons are checked in full after the loop.
        if (QString(c.note) == "bad rule")
            EXPECT_TRUE(hint.startsWith("The recurrence rule \"" + QString(c.rule) + "\" of task 7 cannot be read: "))
                << c.what << " " << hint.toStdString();
        if (QString(c.note) == "no rule")
            EXPECT_EQ(hint, "The recurrence rule of task 7 is empty, so it has no date.") << c.what;
    }
    // The hint names the part that is wrong.
    TTaskData t = task("P1");
    t.Reoccurring = true;
    t.StartDate = at("2013-06-03 09:30");
    t.Reoccurrence = "RRULE:FREQ=DAILY;;COUNT=2";
    EXPECT_TRUE(taskCellHint(t, kTaskDate).contains("cannot be read: it has an empty part between two \";\""));
    t.Reoccurrence = "RRULE:FREQ=YEARLY;BYMONTH=13";
    EXPECT_TRUE(taskCellHint(t, kTaskDate).contains("cannot be read: its BYMONTH=13 is no month (1 to 12)"));
}

TEST(TaskRows, RowTextsAndHints)
{
    // The status cell shows only "Non-compliant", its hint keeps the whole status text, and
    // taskNonCompliant reports true.
    TTaskData t = task("P1", "Late; Non-compliant pH");
    t.TaskName = "Well round";
    t.Reoccurring = true;
    t.Reoccurrence = "RRULE:FREQ=WEEKLY;BYDAY=MO";
    t.StartDate = at("2013-06-03 09:30");
    t.Parameters = {{.Parameter = "pH"}, {.Parameter = "Lead"}, {.Parameter = "Zinc"}};
    t.Personnel = {{3, "Ana", "Ruiz"}};
    // Today is Tuesday 2013-06-04 08:00. The weekly Monday rule that began on 2013-06-03 therefore
    // shows its next occurrence, 2013-06-10.
    const auto v = taskRowValues(t, at("2013-06-04 08:00"));
    ASSERT_EQ(v.size(), size_t(kTaskColumnCount));
    EXPECT_EQ(v[kTaskStatus].toString(), "Non-compliant");
    EXPECT_EQ(v[kTaskReoccurring].toString(), "Yes");
    // With several parameters, the cell shows the first one followed by " ...". The hint lists
    // every parameter, one per line.
    EXPECT_EQ(v[kTaskParameters].toString(), "pH ...");
    EXPECT_EQ(v[kTaskPersonnel].toString(), "Ana Ruiz");
    EXPECT_EQ(dateOfDayNumber(v[kTaskDate].toDouble()), QDate(2013, 6, 10));
    EXPECT_EQ(v[kTaskID].toInt(), 7);
    EXPECT_TRUE(taskNonCompliant(t));

    EXPECT_EQ(taskCellHint(t, kTaskStatus), "Late; Non-compliant pH");
    // The recurrence hint drops the "RRULE:" prefix and puts each part on its own line, joined by
    // " \n".
    EXPECT_EQ(taskCellHint(t, kTaskReoccurring), "FREQ=WEEKLY \nBYDAY=MO");
    EXPECT_EQ(taskCellHint(t, kTaskParameters), "pH\nLead\nZinc");
    EXPECT_EQ(taskCellHint(t, kTaskPersonnel), "Ana Ruiz");
    // A name without its last part is joined without a stray blank.
    TTaskData lastMissing = t;
    lastMissing.Personnel = {{1, "root", ""}, {3, "Lena", "Müller"}};
    // A today of 0 is enough here, since only the Personnel cell is read.
    EXPECT_EQ(taskRowValues(lastMissing, 0)[kTaskPersonnel].toString(), "root ...");
    EXPECT_EQ(taskCellHint(lastMissing, kTaskPersonnel), "root\nLena Müller");
    // Blank rows are no one, as everywhere else: one person between two
    // blank rows is that person alone, with no empty line in the hint.
    const struct {
        std::vector<SAMPLESPACE::SPersonnel> people;
        const char* cell;
        const char* hint;
    } blanks[] = {
        {{{0, "", ""}, {2, "Kim", ""}, {0, " ", ""}}, "Kim", "Kim"},
        {{{0, "", ""}, {0, "", ""}}, "", ""},
        {{{0, "", " "}, {2, "Kim", ""}, {3, "", "Ng"}}, "Kim ...", "Kim\nNg"},
    };
    // Rows with ID 0 and blank names, including a name that is a single space, count as no one and
    // are dropped. A row with only a last name, such as {3, "", "Ng"}, still counts and shows as
    // that name alone.
    for (const auto& b : blanks) {
        TTaskData withBlanks = t;
        withBlanks.Personnel = b.people;
        EXPECT_EQ(taskRowValues(withBlanks, 0)[kTaskPersonnel].toString(), b.cell);
        EXPECT_EQ(taskCellHint(withBlanks, kTaskPersonnel), b.hint);
    }
    EXPECT_EQ(taskCellHint(t, kTaskName), "Well round");
    // A rule that is read gives the Date cell no hint.
    EXPECT_EQ(taskCellHint(t, kTaskDate), "");
    // A rule that falls too rarely to search says so on its date.
    TTaskData rare = t;
    // With INTERVAL=2 and BYSECOND=1, the rule needs odd seconds on every second tick, so no date
    // can be found. The hint must say the rule falls too rarely.
    rare.Reoccurrence = "RRULE:FREQ=SECONDLY;INTERVAL=2;BYSECOND=1";
    EXPECT_TRUE(taskCellHint(rare, kTaskDate).contains("falls too rarely")) << taskCellHint(rare, kTaskDate).toStdString();
    t.Parameters.clear();
    // A task with no parameters leaves the cell empty rather than showing " ...".
    EXPECT_EQ(taskRowValues(t, 0)[kTaskParameters].toString(), "");

    // The grid has one column description per row value. The ID column is marked as the key.
    const auto columns = taskGridColumns();
    ASSERT_EQ(columns.size(), size_t(kTaskColumnCount));
    EXPECT_TRUE(columns[kTaskID].Key);
}
