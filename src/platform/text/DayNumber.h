#pragma once
// Date-times as day numbers: days since 1899-12-30, the time of day as the
// fraction. Dates before the epoch are negative; their fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00).

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tavo {

// The calendar day numbers stand for: 0100-01-01 (day -657434) to
// 9999-12-31 (day 2958465), any time of those days. A number outside it (or
// no number at all) is no date: it is refused where it is read, and the
// conversions below give an invalid date and time for it.
constexpr double kFirstCalendarDay = -657434;
constexpr double kLastCalendarDay = 2958465;
bool dayNumberInCalendar(double day);
// "years 100 to 9999", for messages that refuse a day number.
QString calendarRangeText();

// The first day a date may be entered for: day 1, 1899-12-31. Day 0
// (1899-12-30) is what an empty date column reads as, and the lists, editors
// and exports take a day number of 0 or less for no date, so an earlier date
// would be stored and come back as no date.
constexpr double kFirstDateDay = 1;
// Whether a day number is a date that can be told from no date: a day of the
// calendar from kFirstDateDay (1899-12-31) to 9999-12-31, any time of it.
bool dayNumberIsDate(double day);

double toDayNumber(const QDate& date, const QTime& time = QTime(0, 0));
double toDayNumber(const QDateTime& dt);
QDateTime fromDayNumber(double day);
// The date and the time of day alone, with no time zone to consult.
QDate dateOfDayNumber(double day);
QTime timeOfDayNumber(double day);
double nowDayNumber();

}  // namespace tavo
