// Expanding recurrence rules over a range of days.

#include "platform/recurrence/Recurrence.h"
#include "platform/text/DayNumber.h"

#include <gtest/gtest.h>

using namespace tavo;

namespace {

double at(const char* text) { return toDayNumber(QDateTime::fromString(text, "yyyy-MM-dd HH:mm")); }
double day(const char* text) { return toDayNumber(QDate::fromString(text, "yyyy-MM-dd")); }

QStringList texts(const std::vector<double>& times)
{
    QStringList out;
    for (double t : times) out << fromDayNumber(t).toString("yyyy-MM-dd HH:mm");
    return out;
}

}  // namespace

TEST(Recurrence, OccurrencesInARange)
{
    const struct {
        const char* rule;
        const char* start;
        const char* from;
        const char* to;
        QStringList expected;
    } cases[] = {
        // Mondays, weeks after the start; the prefix is optional.
        {"RRULE:FREQ=WEEKLY;BYDAY=MO", "2013-06-03 09:30", "2013-06-24", "2013-07-01", {"2013-06-24 09:30"}},
        {"FREQ=WEEKLY;BYDAY=MO", "2013-06-03 09:30", "2013-06-25", "2013-07-02", {"2013-07-01 09:30"}},
        // Every other week keeps to the start's weeks.
        {"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", "2013-06-03 08:00", "2013-06-09", "2013-06-24", {"2013-06-17 08:00"}},
        {"RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", "2013-06-03 08:00", "2014-06-01", "2014-06-15", {"2014-06-02 08:00"}},
        {"RRULE:FREQ=MONTHLY;INTERVAL=5", "2013-06-03 08:00", "2014-04-01", "2014-05-01", {"2014-04-03 08:00"}},
        {"RRULE:FREQ=HOURLY;INTERVAL=7", "2013-06-03 08:00", "2013-07-03", "2013-07-04",
         {"2013-07-03 02:00", "2013-07-03 09:00", "2013-07-03 16:00", "2013-07-03 23:00"}},
        {"RRULE:FREQ=DAILY;INTERVAL=3", "2013-06-03 08:00", "2014-06-01", "2014-06-04", {"2014-06-01 08:00"}},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO,FR", "2013-06-03 08:00", "2015-01-01", "2015-01-06",
         {"2015-01-02 08:00", "2015-01-05 08:00"}},
        // The start counts even where the rule itself would not fall.
        {"RRULE:FREQ=WEEKLY;BYDAY=TU", "2013-06-03 10:00", "2013-06-03", "2013-06-05",
         {"2013-06-03 10:00", "2013-06-04 10:00"}},
        // Over a change to summer time the time of day stays.
        {"RRULE:FREQ=DAILY", "2024-03-28 09:30", "2024-03-30", "2024-04-02",
         {"2024-03-30 09:30", "2024-03-31 09:30", "2024-04-01 09:30"}},
        {"RRULE:FREQ=DAILY", "2024-10-20 23:30", "2024-10-26", "2024-10-28", {"2024-10-26 23:30", "2024-10-27 23:30"}},
        // Month ends: the last day of each month, a 31st that February lacks.
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=-1", "2024-01-31 12:00", "2024-02-01", "2024-03-01", {"2024-02-29 12:00"}},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=31", "2024-01-31 12:00", "2024-02-01", "2024-03-01", {}},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=31", "2024-01-31 12:00", "2024-02-01", "2024-04-01", {"2024-03-31 12:00"}},
        // A range across the year's end.
        {"RRULE:FREQ=WEEKLY;BYDAY=TU", "2024-12-03 07:00", "2024-12-28", "2025-01-04", {"2024-12-31 07:00"}},
        // Series that have ended.
        {"RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20130617T235959", "2013-06-03 09:30", "2013-06-24", "2013-07-01", {}},
        {"RRULE:FREQ=DAILY;COUNT=3", "2013-06-03 09:30", "2013-06-05", "2013-06-10", {"2013-06-05 09:30"}},
        // A range before the start.
        {"RRULE:FREQ=DAILY", "2013-06-03 09:30", "2013-05-01", "2013-06-03", {}},
    };
    for (const auto& c : cases) {
        const recur::Expansion e = recur::occurrences(c.rule, at(c.start), day(c.from), day(c.to), 100);
        EXPECT_TRUE(e.ok) << c.rule;
        EXPECT_EQ(texts(e.times), c.expected) << c.rule << " from " << c.from;
        EXPECT_FALSE(e.capped) << c.rule;
    }
}

TEST(Recurrence, TheRuleEndAndBadRules)
{
    const recur::Expansion until =
        recur::occurrences("RRULE:FREQ=WEEKLY;UNTIL=20130617T120000", at("2013-06-03 09:30"), 0, 0, 0);
    ASSERT_TRUE(until.ok);
    EXPECT_EQ(fromDayNumber(until.until).toString("yyyy-MM-dd HH:mm"), "2013-06-17 12:00");
    EXPECT_EQ(recur::occurrences("RRULE:FREQ=DAILY", 41000, 0, 0, 0).until, 0);
    for (const char* bad : {"", "RRULE:", "RRULE:BYDAY=MO", "RRULE:FREQ=SOMETIMES", "nonsense"})
        EXPECT_FALSE(recur::occurrences(bad, 41000, 41000, 41007, 10).ok) << bad;
}

TEST(Recurrence, ADenseRuleIsCapped)
{
    // Every minute, for years: a day asked for gives the cap and no more.
    const recur::Expansion e =
        recur::occurrences("RRULE:FREQ=MINUTELY", at("2013-06-03 00:00"), day("2013-06-10"), day("2013-06-11"), 48);
    EXPECT_EQ(e.times.size(), 48u);
    EXPECT_TRUE(e.capped);
}
