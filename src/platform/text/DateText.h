#pragma once
// Dates as the user sees and types them. On screen a date is the locale's
// short date form with a four-digit year and no time; what is typed is read
// in that form, in yyyy-MM-dd and in a few common forms. Files, databases and
// exchange texts keep their own forms: this is for the screen alone.
//
// The locale is QLocale(): the system's, unless the program (or a test) set
// another default.

#include <QDate>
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

// A day number with its time of day as shown: the short date, then the
// locale's short time when the time is not midnight.
QString shownDateTimeText(double dayNumber);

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
