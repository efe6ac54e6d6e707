/*
 * Converts dates and times to day numbers counted from 1899-12-30, and back. splitDayNumber is the
 * one way back: fromDayNumber, dateOfDayNumber and timeOfDayNumber all go through it, and it
 * refuses numbers outside the calendar first.
 */
#include "platform/text/DayNumber.h"

#include <cmath>
#include <utility>

namespace tavo {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}

bool dayNumberInCalendar(double day)
{
    // The whole part counts the day; -657434.5 is noon of the first day.
    return day > kFirstCalendarDay - 1 && day < kLastCalendarDay + 1;
}

QString calendarRangeText() { return "years 100 to 9999"; }

bool dayNumberIsDate(double day) { return day >= kFirstDateDay && dayNumberInCalendar(day); }

double toDayNumber(const QDate& date, const QTime& time)
{
    const double days = double(kEpoch.daysTo(date));
    const double frac = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / kMsPerDay;
    // Before the epoch the fraction is subtracted: 1899-12-29 06:00 is days -1 and fraction 0.25,
    // which gives -1.25.
    return days >= 0 ? days + frac : days - frac;
}

double toDayNumber(const QDateTime& dt) { return toDayNumber(dt.date(), dt.time()); }

namespace {

// The date and the time of day of a day number, without a time zone.
std::pair<QDate, QTime> splitDayNumber(double day)
{
    // Outside the calendar there is no date, so both halves come back invalid.
    if (!dayNumberInCalendar(day)) return {QDate(), QTime()};
    const double whole = std::trunc(day);
    // Truncation goes toward zero, so -1.25 splits into day -1 and fraction 0.25, which is 06:00.
    const double frac = std::fabs(day - whole);
    long long ms = std::llround(frac * kMsPerDay);
    long long days = (long long)whole;
    // Rounding can reach a whole day: 0.9999999999 rounds to 86400000 ms, which carries into day 1
    // at 00:00. For a negative number the carry goes down a day.
    if (ms >= (long long)kMsPerDay) {
        ms -= (long long)kMsPerDay;
        days += day >= 0 ? 1 : -1;
    }
    return {kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms))};
}

}  // namespace

QDateTime fromDayNumber(double day)
{
    const auto [date, time] = splitDayNumber(day);
    return QDateTime(date, time);
}

QDate dateOfDayNumber(double day) { return splitDayNumber(day).first; }

QTime timeOfDayNumber(double day) { return splitDayNumber(day).second; }

// The current local time, taken with no time zone conversion.
double nowDayNumber() { return toDayNumber(QDateTime::currentDateTime()); }

}  // namespace tavo
