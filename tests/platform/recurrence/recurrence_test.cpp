// Expanding recurrence rules over a range of days.

#include "platform/recurrence/Recurrence.h"
#include "platform/text/DayNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

// The arithmetic and libical's iterator give the same series over a range.
void expectSameAsIterator(const char* rule, const char* start, const char* fromDay, int days, int cap)
{
    const double from = day(fromDay), to = from + days;
    const recur::Expansion fast = recur::occurrences(rule, at(start), from, to, cap);
    const recur::Expansion walked = recur::walkedOccurrences(rule, at(start), from, to, cap);
    ASSERT_EQ(fast.ok, walked.ok) << rule;
    EXPECT_EQ(texts(fast.times).join(", ").toStdString(), texts(walked.times).join(", ").toStdString())
        << rule << " start " << start << " from " << fromDay;
    EXPECT_EQ(fast.times, walked.times) << rule << " start " << start << " from " << fromDay;
    EXPECT_EQ(fast.capped, walked.capped) << rule << " start " << start << " from " << fromDay;
    EXPECT_EQ(fast.until, walked.until) << rule;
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

// A rule that is not read names its wrong part with the part's value, not
// a missing frequency it has; a rule of blanks is empty.
TEST(Recurrence, ARefusedRuleNamesItsWrongPart)
{
    const struct {
        const char* rule;
        const char* reason;
    } cases[] = {
        {"RRULE:FREQ=DAILY;INTERVAL=0", "its INTERVAL=0 is not a whole number from 1 to 32767"},
        {"RRULE:FREQ=DAILY;COUNT=abc", "its COUNT=abc is not a whole number from 1 to 2147483647"},
        {"RRULE:FREQ=DAILY;UNTIL=2026", "its UNTIL=2026 is no date (a rule's end is written as 20261231"},
        {"RRULE:FREQ=DAILY;UNTIL=20260101T1200", "its UNTIL=20260101T1200 is no date"},
        {"RRULE:FREQ=DAILY;FOO=1", "its part \"FOO=1\" is no part of a recurrence rule"},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=32", "its BYMONTHDAY=32 is no day of a month (1 to 31, or -31 to -1"},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=1,0", "its BYMONTHDAY=1,0 holds \"0\", which is no day of a month"},
        {"RRULE:FREQ=DAILY;BYHOUR=24", "its BYHOUR=24 is no hour of a day (0 to 23)"},
        {"RRULE:FREQ=WEEKLY;BYDAY=5XX", "its BYDAY=5XX is no weekday (MO, TU, WE, TH, FR, SA or SU"},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO;BYDAY=TU", "it gives BYDAY twice (BYDAY=MO and BYDAY=TU)"},
        {"RRULE:FREQ=DAILY;WKST=XX", "its WKST=XX names no weekday"},
        {"RRULE:FREQ=DAILY;COUNT=", "its COUNT= has no value"},
        {"RRULE:FREQ=DAILY;COUNT=3;UNTIL=20260101",
         "it gives both an end (UNTIL=20260101) and a number of occurrences (COUNT=3)"},
        {"RRULE:FREQ=WEKLY;BYDAY=MO", "its FREQ=WEKLY names no frequency the program knows (SECONDLY"},
        {"RRULE:BYDAY=MO", "it names no frequency (FREQ=SECONDLY"},
        {"nonsense", "its part \"nonsense\" is not written as NAME=VALUE"},
        // A calendar's start line is not read here; the reason says so.
        {"DTSTART;TZID=Europe/Berlin:20261215T090000\nRRULE:FREQ=DAILY",
         "it holds a start line (\"DTSTART;TZID=Europe/Berlin:20261215T090000\"), which is not read there: only "
         "the RRULE line is read"},
        {"RRULE:FREQ=DAILY\r\nDTSTART:20261215T090000", "it holds a start line (\"DTSTART:20261215T090000\")"},
        {"DTSTART;TZID=Europe/Berlin:20261215T090000", "it holds a start line"},
        // Lines joined by a blank or a Unicode line separator: the start line is quoted alone.
        {"DTSTART:20261215T090000 RRULE:FREQ=DAILY", "it holds a start line (\"DTSTART:20261215T090000\"), which"},
        {"RRULE:FREQ=DAILY\u2028DTSTART:20261215T090000", "it holds a start line (\"DTSTART:20261215T090000\"), which"},
        {"RRULE:FREQ=DAILY\nRRULE:FREQ=WEEKLY", "it holds more than one line: only the RRULE line is read"},
        {"", "the rule is empty"},
        {"   ", "the rule is empty"},
        {" RRULE:  ", "the rule is empty"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(recur::occurrences(c.rule, 41000, 41000, 41007, 10).ok) << c.rule;
        const QString why = recur::ruleProblem(c.rule);
        EXPECT_TRUE(why.startsWith(c.reason)) << c.rule << ": " << why.toStdString();
    }
    for (const char* good : {"RRULE:FREQ=DAILY;INTERVAL=2;COUNT=3", "FREQ=WEEKLY;BYDAY=MO,FR;WKST=SU;",
                             "RRULE:FREQ=MONTHLY;BYMONTHDAY=-31;UNTIL=20261231T120000Z"})
        EXPECT_EQ(recur::ruleProblem(good), "") << good;
}

// Rules that libical reads leniently (an empty part, after which it drops
// the rest; an impossible end date; a month 13; "1x" read as 1) are not read
// either, and their reason names the part. A rule that is right gives the
// same dates as before.
TEST(Recurrence, AMalformedPartIsRefusedEvenWhereLibicalReadsIt)
{
    const struct {
        const char* rule;
        const char* reason;
    } cases[] = {
        {"RRULE:FREQ=DAILY;;COUNT=2", "it has an empty part between two \";\""},
        {"RRULE:FREQ=DAILY;UNTIL=20261301", "its UNTIL=20261301 is no date"},
        {"RRULE:FREQ=DAILY;UNTIL=20260230T120000", "its UNTIL=20260230T120000 is no date"},
        {"RRULE:FREQ=YEARLY;BYMONTH=13", "its BYMONTH=13 is no month (1 to 12)"},
        {"RRULE:FREQ=DAILY;INTERVAL=1x", "its INTERVAL=1x is not a whole number from 1 to 32767"},
        {"RRULE:FREQ=DAILY;COUNT=2x", "its COUNT=2x is not a whole number"},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO,,TU", "its BYDAY=MO,,TU holds \"\", which is no weekday"},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=30;UNTIL=20140101T000000", "it gives both an end"},
    };
    for (const auto& c : cases) {
        const recur::Expansion e = recur::occurrences(c.rule, at("2026-12-14 09:00"), day("2026-12-14"),
                                                      day("2027-01-14"), 100);
        EXPECT_FALSE(e.ok) << c.rule;
        EXPECT_TRUE(e.times.empty()) << c.rule;
        EXPECT_FALSE(recur::walkedOccurrences(c.rule, at("2026-12-14 09:00"), day("2026-12-14"), day("2027-01-14"),
                                              100)
                         .ok)
            << c.rule;
        const QString why = recur::ruleProblem(c.rule);
        EXPECT_TRUE(why.startsWith(c.reason)) << c.rule << ": " << why.toStdString();
    }
    const recur::Expansion good = recur::occurrences("RRULE:FREQ=DAILY;COUNT=2;", at("2026-12-14 09:00"),
                                                     day("2026-12-14"), day("2027-01-14"), 100);
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(texts(good.times), QStringList({"2026-12-14 09:00", "2026-12-15 09:00"}));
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
                expectSameAsIterator(rule, start, r.from, r.days, r.cap);
                ++compared;
            }
    EXPECT_EQ(compared, int(std::size(rules) * std::size(starts) * std::size(ranges)));
}

// Rules of hours, minutes and seconds whose day filters fall rarely or
// never end with their answer: the start alone, or what a bounded search
// found, saying that it gave up.
TEST(Recurrence, RulesThatRarelyOrNeverFallEnd)
{
    const struct {
        const char* rule;
        const char* start;
        QStringList expected;
        bool gaveUp;
    } cases[] = {
        {"RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30", "2016-01-04 08:00", {}, false},
        {"RRULE:FREQ=MINUTELY;BYMONTHDAY=31;BYMONTH=4", "2016-01-04 08:00", {}, false},
        {"RRULE:FREQ=SECONDLY;BYMONTH=4,6,9,11;BYMONTHDAY=31", "2016-01-04 08:00", {}, false},
        {"RRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30,31", "2016-01-04 08:00", {}, false},
        // Positions that no month has.
        {"RRULE:FREQ=MONTHLY;BYDAY=-9FR", "2016-01-04 08:00", {}, false},
        {"RRULE:FREQ=MONTHLY;BYSETPOS=20", "2016-01-04 08:00", {}, false},
        {"RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=7SU", "2016-01-04 08:00", {}, false},
        // No day of the range passes: the range is looked through to its end.
        {"RRULE:FREQ=MINUTELY;BYYEARDAY=366;BYMONTH=1", "2016-01-04 08:00", {}, false},
        // Odd minutes from a start on an even one: the search gives up.
        {"RRULE:FREQ=MINUTELY;INTERVAL=2;BYMINUTE=1,3,5", "2016-01-04 08:00", {}, true},
        {"RRULE:FREQ=SECONDLY;INTERVAL=2;BYSECOND=1", "2016-01-04 08:00:00", {}, true},
        // Rare, but within reach: the last day of February in leap years.
        {"RRULE:FREQ=HOURLY;INTERVAL=6;BYMONTH=2;BYMONTHDAY=29", "2016-01-04 08:00",
         {"2028-02-29 02:00", "2028-02-29 08:00", "2028-02-29 14:00", "2028-02-29 20:00", "2032-02-29 02:00",
          "2032-02-29 08:00", "2032-02-29 14:00", "2032-02-29 20:00", "2036-02-29 02:00", "2036-02-29 08:00",
          "2036-02-29 14:00", "2036-02-29 20:00"},
         false},
    };
    for (const auto& c : cases) {
        const double start = toDayNumber(QDateTime::fromString(QString(c.start).left(16), "yyyy-MM-dd HH:mm"));
        const recur::Expansion e = recur::occurrences(c.rule, start, day("2026-12-14"), day("2036-12-14"), 100);
        EXPECT_TRUE(e.ok) << c.rule;
        EXPECT_EQ(texts(e.times), c.expected) << c.rule;
        EXPECT_EQ(e.gaveUp, c.gaveUp) << c.rule;
    }
    // The start still counts.
    const recur::Expansion first =
        recur::occurrences("RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30", at("2026-12-15 09:00"), day("2026-12-14"),
                           day("2026-12-21"), 10);
    EXPECT_EQ(texts(first.times), QStringList({"2026-12-15 09:00"}));
}

// A series begun years ago gives its occurrences in a range far from its
// start, whatever the number of occurrences in between.
TEST(Recurrence, LongSeriesReachTheRange)
{
    const recur::Expansion e = recur::occurrences("RRULE:FREQ=MINUTELY;INTERVAL=10;BYDAY=MO,TU,WE,TH,FR",
                                                  at("2016-01-04 08:00"), day("2026-12-14"), day("2026-12-21"), 1000);
    ASSERT_EQ(e.times.size(), 5u * 144u);
    EXPECT_EQ(texts({e.times.front(), e.times[143], e.times[144], e.times.back()}),
              QStringList({"2026-12-14 00:00", "2026-12-14 23:50", "2026-12-15 00:00", "2026-12-18 23:50"}));
    EXPECT_FALSE(e.gaveUp);

    // Five-hour steps from 04:30 on a Saturday in 2016 meet 09:30, 14:30 and
    // 19:30 of a Saturday every fifth week only: the 9th of January 2027 is one.
    const recur::Expansion hourly = recur::occurrences("RRULE:FREQ=HOURLY;INTERVAL=5;BYDAY=SA;BYHOUR=9,14,19",
                                                       at("2016-01-02 04:30"), day("2026-12-14"), day("2027-01-14"), 100);
    EXPECT_EQ(texts(hourly.times), QStringList({"2027-01-09 09:30", "2027-01-09 14:30", "2027-01-09 19:30"}));
}

// Repeated values in a rule's lists give each occurrence once, in both
// expansions, and a count counts each once; values out of order give their
// times in order.
TEST(Recurrence, RepeatedValuesGiveEachOccurrenceOnce)
{
    for (const char* rule : {"RRULE:FREQ=WEEKLY;BYDAY=TU,TU", "RRULE:FREQ=WEEKLY;BYDAY=TU,TH,TU;COUNT=5",
                             "RRULE:FREQ=MONTHLY;BYMONTHDAY=3,3", "RRULE:FREQ=DAILY;BYHOUR=8,8,9"}) {
        const double from = day("2013-06-01"), to = day("2013-08-01");
        const recur::Expansion fast = recur::occurrences(rule, at("2013-06-04 10:00"), from, to, 100);
        const recur::Expansion walked = recur::walkedOccurrences(rule, at("2013-06-04 10:00"), from, to, 100);
        QStringList once = texts(fast.times);
        once.removeDuplicates();
        EXPECT_EQ(texts(fast.times), once) << rule;
        EXPECT_EQ(texts(walked.times), once) << rule;
    }
    // Times of a day listed out of order come in order.
    const recur::Expansion hours = recur::occurrences("RRULE:FREQ=WEEKLY;BYHOUR=5,1;BYMINUTE=30,10",
                                                      at("2013-06-04 10:00"), day("2013-06-10"), day("2013-06-12"), 100);
    EXPECT_EQ(texts(hours.times),
              QStringList({"2013-06-11 01:10", "2013-06-11 01:30", "2013-06-11 05:10", "2013-06-11 05:30"}));
    const recur::Expansion counted =
        recur::occurrences("RRULE:FREQ=WEEKLY;BYDAY=TU,TU;COUNT=3", at("2013-06-04 10:00"), day("2013-06-01"),
                           day("2013-12-01"), 100);
    EXPECT_EQ(texts(counted.times), QStringList({"2013-06-04 10:00", "2013-06-11 10:00", "2013-06-18 10:00"}));
}

// The hour, minute and second rules' own arithmetic gives what libical's
// iterator gives where the iterator keeps to the standard and is quick:
// filters of days, hours and minutes, counts and ends.
TEST(Recurrence, ClockArithmeticAgreesWithTheIterator)
{
    const char* rules[] = {
        "RRULE:FREQ=DAILY;BYDAY=MO,WE,FR",
        "RRULE:FREQ=DAILY;INTERVAL=3;BYDAY=SA,SU",
        "RRULE:FREQ=DAILY;BYHOUR=8,15",
        "RRULE:FREQ=DAILY;BYMONTHDAY=1,15",
        "RRULE:FREQ=DAILY;BYMONTH=3,9;BYDAY=TU;COUNT=30",
        "RRULE:FREQ=DAILY;BYHOUR=9;UNTIL=20140301T000000",
        "RRULE:FREQ=HOURLY;BYDAY=SA,SU",
        "RRULE:FREQ=HOURLY;BYMINUTE=15,45",
        "RRULE:FREQ=HOURLY;BYMONTHDAY=13;BYDAY=FR",
        "RRULE:FREQ=MINUTELY;INTERVAL=90;BYDAY=TU,TH",
        "RRULE:FREQ=MINUTELY;INTERVAL=15;BYHOUR=9,10",
        "RRULE:FREQ=SECONDLY;INTERVAL=600;BYHOUR=0,12",
    };
    const char* starts[] = {"2013-06-03 09:30", "2012-02-28 23:10", "2013-12-31 00:00"};
    const struct {
        const char* from;
        int days;
        int cap;
    } ranges[] = {{"2013-06-01", 3, 100}, {"2013-07-02", 9, 50}, {"2014-02-27", 4, 200}, {"2014-03-01", 60, 1}};
    for (const char* rule : rules)
        for (const char* start : starts)
            for (const auto& r : ranges) expectSameAsIterator(rule, start, r.from, r.days, r.cap);
}

// Where libical 3.0's iterator strays from the standard for these rules
// (set positions, hours that limit an hourly rule, days counted from the
// end of a month or year, seconds of a minutely rule), the arithmetic keeps to it.
TEST(Recurrence, ClockRulesAsTheStandardHasThem)
{
    const struct {
        const char* rule;
        const char* from;
        const char* to;
        QStringList expected;
    } cases[] = {
        {"RRULE:FREQ=DAILY;BYHOUR=6,18;BYMINUTE=0,30;BYSETPOS=1,-1", "2013-06-03", "2013-06-05",
         {"2013-06-03 09:30", "2013-06-03 18:30", "2013-06-04 06:00", "2013-06-04 18:30"}},
        {"RRULE:FREQ=DAILY;BYMONTHDAY=1,15,-1", "2014-02-27", "2014-03-02", {"2014-02-28 09:30", "2014-03-01 09:30"}},
        {"RRULE:FREQ=DAILY;BYYEARDAY=1,100,-1", "2013-12-30", "2014-04-11",
         {"2013-12-31 09:30", "2014-01-01 09:30", "2014-04-10 09:30"}},
        {"RRULE:FREQ=HOURLY;INTERVAL=5;BYHOUR=8,9,10,11,12", "2014-02-27", "2014-03-03",
         {"2014-02-27 08:30", "2014-02-28 09:30", "2014-03-01 10:30", "2014-03-02 11:30"}},
        {"RRULE:FREQ=HOURLY;INTERVAL=2;BYMINUTE=0,20,40;BYSETPOS=-1", "2013-06-03", "2013-06-04",
         {"2013-06-03 09:30", "2013-06-03 09:40", "2013-06-03 11:40", "2013-06-03 13:40", "2013-06-03 15:40",
          "2013-06-03 17:40", "2013-06-03 19:40", "2013-06-03 21:40", "2013-06-03 23:40"}},
        {"RRULE:FREQ=MINUTELY;BYSECOND=0,30;BYHOUR=12;BYMINUTE=0,1", "2013-06-03", "2013-06-04",
         {"2013-06-03 09:30", "2013-06-03 12:00", "2013-06-03 12:00", "2013-06-03 12:01", "2013-06-03 12:01"}},
        // Twenty-minute steps from half past never meet minutes 0 and 20.
        {"RRULE:FREQ=SECONDLY;INTERVAL=1200;BYMINUTE=0,20;BYHOUR=7", "2013-06-03", "2013-06-10",
         {"2013-06-03 09:30"}},
    };
    for (const auto& c : cases) {
        const recur::Expansion e = recur::occurrences(c.rule, at("2013-06-03 09:30"), day(c.from), day(c.to), 100);
        EXPECT_EQ(texts(e.times), c.expected) << c.rule;
    }
}

// Parts that rules of weeks and shorter periods cannot carry, and starts
// outside the calendar.
TEST(Recurrence, WhatCannotBeExpanded)
{
    for (const char* bad : {"RRULE:FREQ=HOURLY;BYWEEKNO=20", "RRULE:FREQ=YEARLY;BYWEEKNO=20",
                            "RRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "RRULE:FREQ=MINUTELY;BYDAY=1MO",
                            "RRULE:FREQ=DAILY;BYDAY=-1FR", "RRULE:FREQ=WEEKLY;BYDAY=2TU",
                            "RRULE:FREQ=WEEKLY;BYDAY=TU,31TU;COUNT=4"})
        EXPECT_FALSE(recur::occurrences(bad, 41000, 41000, 41007, 10).ok) << bad;
    for (double start : {1e300, 1e18, -1e18, 2958466.0, -657435.0, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        const recur::Expansion e = recur::occurrences("RRULE:FREQ=DAILY", start, 46370, 46377, 10);
        EXPECT_TRUE(e.ok) << start;
        EXPECT_TRUE(e.startOutsideCalendar) << start;
        EXPECT_TRUE(e.times.empty()) << start;
    }
    // The last day of the calendar still counts; nothing lies after it.
    const recur::Expansion last = recur::occurrences("RRULE:FREQ=HOURLY;BYHOUR=10,11", 2958465.25, 2958465, 1e300, 10);
    EXPECT_EQ(texts(last.times), QStringList({"9999-12-31 06:00", "9999-12-31 10:00", "9999-12-31 11:00"}));
}

// An expansion looks through at most 200,000 periods of a rule: a range that
// holds more stops there and says that it gave up, however large the cap;
// a range within reach is not marked.
TEST(Recurrence, RangesBeyondTheSearchSayTheyGaveUp)
{
    const struct {
        const char* rule;
        const char* start;
        const char* to;
        bool gaveUp;
    } cases[] = {
        {"RRULE:FREQ=DAILY", "2000-01-01 08:00", "9999-12-31", true},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO", "2000-01-03 08:00", "9999-12-31", true},
        // Before 1900 the series is walked by libical's iterator, which ends
        // an open series centuries before the calendar does.
        {"RRULE:FREQ=WEEKLY;BYDAY=MO", "1000-01-06 08:00", "9999-12-31", true},
        {"RRULE:FREQ=MONTHLY", "0100-01-01 08:00", "9999-12-31", true},
        {"RRULE:FREQ=MONTHLY", "1900-01-01 08:00", "9999-12-31", false},
        {"RRULE:FREQ=DAILY", "2000-01-01 08:00", "2400-01-01", false},
    };
    for (const auto& c : cases) {
        const double start = at(c.start);
        const recur::Expansion e = recur::occurrences(c.rule, start, start, day(c.to), 1000000);
        ASSERT_TRUE(e.ok) << c.rule;
        EXPECT_FALSE(e.capped) << c.rule;
        EXPECT_EQ(e.gaveUp, c.gaveUp) << c.rule << " " << c.start << " " << e.times.size();
    }
}
