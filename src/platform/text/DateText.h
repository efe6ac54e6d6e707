#pragma once
// Dates as the user sees and types them. On screen a date is the locale's
// short date form with a four-digit year and no time; what is typed is read
// in that form, in yyyy-MM-dd and in a few common forms. Files, databases and
// exchange texts keep their own forms: this is for the screen alone.
//
// The locale is QLocale(): the system's, unless the program (or a test) set
// another default.

#include <QDate>
#include <QTime>
#include <QString>

#include <optional>

namespace tavo {

// The locale's short date format with a two-digit year widened to four
// ("M/d/yy" gives "M/d/yyyy", "dd.MM.yy" gives "dd.MM.yyyy").
QString shortDateFormat();
// A date in that form; empty for an invalid date.
QString shortDateText(const QDate& date);
// The date part of a day number in that form (day 0 is 1899-12-30); empty
// for a number outside the calendar.
QString shortDateText(double dayNumber);
// A stored date as the lists and editors show it: the short date of a day
// number that is a date (dayNumberIsDate); empty for no date (0 or less) and
// for a time of day alone (0 to 1), which has no day of its own.
QString storedDateText(double dayNumber);
// The same for a date column that may be empty: empty for none.
QString storedDateText(const std::optional<double>& dayNumber);

// A day number with its time of day as shown: the short date, then the
// time (shownTimeText) when it is not midnight.
QString shownDateTimeText(double dayNumber);

// The locale's short time format without its seconds ("h:mm AP" in the
// United States, "HH:mm" in Germany): a time field's display format.
QString shortTimeFormat();
// A time of day in that form ("9:05 AM", "09:05"); empty for an invalid time.
QString shownTimeText(const QTime& time);
// The time of day of a day number in that form (its whole days ignored).
QString shownTimeText(double dayNumber);
// A whole hour as the hour bar of a day shows it: "6 am" and "12 pm" where
// the locale keeps a 12-hour clock, its short time ("06:00") elsewhere.
QString shownHourText(int hour);

// A span of days as a title names it, in the locale's long date form without
// the weekday: "June 28 - July 4, 2013", "June 3 - 9, 2013" within a month,
// "15. - 21. Dezember 2026" in Germany.
QString dayRangeText(const QDate& first, const QDate& last);

// Whether a date is one the program can hold and show back: a valid date
// from 1899-12-31 to 9999-12-31 (dayNumberIsDate).
bool dateInCalendar(const QDate& date);

// A date as the user types it: the shown form, yyyy-MM-dd, the locale's own
// short form, d.M.yyyy, d/M/yyyy or d-M-yyyy (a two-digit year counts from
// 1950 to 2049); nullopt for anything else, an impossible date and a date
// before 1899-12-31 or after 9999-12-31 included.
std::optional<QDate> dateFromText(const QString& text);
// The same reading, whether or not the program can hold the date: a text
// that is a date of the calendar, however early or late.
std::optional<QDate> calendarDateFromText(const QString& text);

}  // namespace tavo
