#pragma once
// Date-times as day numbers: days since 1899-12-30, the time of day as the
// fraction. Dates before the epoch are negative; their fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00).

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace tavo {

double toDayNumber(const QDate& date, const QTime& time = QTime(0, 0));
double toDayNumber(const QDateTime& dt);
QDateTime fromDayNumber(double day);
// The date and the time of day alone, with no time zone to consult.
QDate dateOfDayNumber(double day);
QTime timeOfDayNumber(double day);
double nowDayNumber();

}  // namespace tavo
