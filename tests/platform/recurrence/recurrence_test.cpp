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

// The arithmetic for days, weeks, months and years gives what libical's own
// iterator gives, to the bit, over month ends, leap days, intervals, counts
// and ends, from ranges near the start, across skipped years and after the
// series has ended.
TEST(Recurrence, ArithmeticAgreesWithTheIterator)
{
    const char* rules[] = {
        "RRULE:FREQ=DAILY",
        "RRULE:FREQ=DAILY;INTERVAL=3",
        "RRULE:FREQ=DAILY;INTERVAL=2;COUNT=500",
        "RRULE:FREQ=DAILY;COUNT=1",
        "RRULE:FREQ=HOURLY;INTERVAL=7;COUNT=2000",
        "RRULE:FREQ=MINUTELY;INTERVAL=45",
        "RRULE:FREQ=WEEKLY",
        "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR",
        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SA",
        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,TH;WKST=SU",
        "RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=MO,SU;WKST=WE",
        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TU,SU;WKST=TH",
        "RRULE:FREQ=WEEKLY;INTERVAL=3;BYDAY=SA,SU,WE;WKST=SU",
        "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,SU;WKST=WE",
        "RRULE:FREQ=WEEKLY;BYDAY=TH;COUNT=200",
        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;COUNT=57",
        "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20301231T000000",
        "RRULE:FREQ=WEEKLY;BYDAY=FR;UNTIL=20140110",
        "RRULE:FREQ=WEEKLY;BYDAY=FR;UNTIL=20140110T093000Z",
        "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=30;UNTIL=20140101T000000",
        "RRULE:FREQ=MONTHLY;INTERVAL=0;BYMONTHDAY=3",
        "RRULE:FREQ=MONTHLY",
        "RRULE:FREQ=MONTHLY;INTERVAL=5",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=15",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=31",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=29",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=-3,1,15",
        "RRULE:FREQ=MONTHLY;INTERVAL=12;BYMONTHDAY=31",
        "RRULE:FREQ=MONTHLY;INTERVAL=7;BYMONTHDAY=30,31",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=31;COUNT=25",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=1;COUNT=150",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=1;UNTIL=20200101T000000",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=10;UNTIL=20150310",
        "RRULE:FREQ=MONTHLY;BYDAY=1MO",
        "RRULE:FREQ=MONTHLY;BYDAY=-1FR",
        "RRULE:FREQ=MONTHLY;BYDAY=5WE",
        "RRULE:FREQ=MONTHLY;BYDAY=2TU,-2TH",
        "RRULE:FREQ=MONTHLY;BYDAY=SA",
        "RRULE:FREQ=MONTHLY;INTERVAL=3;BYDAY=1MO;COUNT=40",
        "RRULE:FREQ=YEARLY",
        "RRULE:FREQ=YEARLY;INTERVAL=3",
        "RRULE:FREQ=YEARLY;COUNT=9",
        "RRULE:FREQ=YEARLY;INTERVAL=2;UNTIL=20220601T120000",
    };
    const char* starts[] = {"2013-06-03 09:30", "2001-01-31 07:00", "2009-10-08 18:45", "2024-02-29 23:59",
                            "2012-12-30 00:00", "2008-03-31 12:00", "2005-01-01 06:15", "2010-03-01 08:00"};
    const struct {
        const char* from;
        int days;
        int cap;
    } ranges[] = {
        {"2000-01-01", 20000, 1}, {"2001-02-01", 1, 5},  {"2009-10-08", 40, 100}, {"2013-06-03", 3, 10},
        {"2014-01-10", 7, 10},    {"2016-02-28", 3, 10}, {"2019-12-31", 70, 100}, {"2024-02-29", 400, 100},
        {"2026-12-14", 3650, 1},  {"2031-01-01", 9, 10},
        {"2022-08-01", 3, 10},  // the last of 150 monthly firsts from March 2010
    };
    int compared = 0;
    for (const char* rule : rules)
        for (const char* start : starts)
            for (const auto& r : ranges) {
                const double from = day(r.from), to = from + r.days;
                const recur::Expansion fast = recur::occurrences(rule, at(start), from, to, r.cap);
                const recur::Expansion walked = recur::walkedOccurrences(rule, at(start), from, to, r.cap);
                ASSERT_EQ(fast.ok, walked.ok) << rule;
                EXPECT_EQ(texts(fast.times).join(", ").toStdString(), texts(walked.times).join(", ").toStdString())
                    << rule << " start " << start << " from " << r.from;
                EXPECT_EQ(fast.times, walked.times) << rule << " start " << start << " from " << r.from;
                EXPECT_EQ(fast.capped, walked.capped) << rule << " start " << start << " from " << r.from;
                EXPECT_EQ(fast.until, walked.until) << rule;
                ++compared;
            }
    EXPECT_EQ(compared, int(std::size(rules) * std::size(starts) * std::size(ranges)));
}
