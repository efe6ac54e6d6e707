#include "platform/text/DateText.h"

#include "platform/text/DayNumber.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace tavo {

QString shortDateFormat()
{
    // Kept for the locale it was made for: a filtered list asks once a row.
    thread_local QLocale madeFor = QLocale::c();
    thread_local QString format;
    const QLocale locale;
    if (format.isEmpty() || !(locale == madeFor)) {
        // Only a year of exactly two letters is widened; "yyyy" stays as it is.
        static const QRegularExpression twoDigitYear("(?<!y)yy(?!y)");
        format = locale.dateFormat(QLocale::ShortFormat);
        format.replace(twoDigitYear, "yyyy");
        madeFor = locale;
    }
    return format;
}

QString shortDateText(const QDate& date)
{
    return date.isValid() ? QLocale().toString(date, shortDateFormat()) : QString();
}

QString shortDateText(double dayNumber) { return shortDateText(dateOfDayNumber(dayNumber)); }

QString storedDateText(double dayNumber) { return dayNumberIsDate(dayNumber) ? shortDateText(dayNumber) : QString(); }

QString shownDateTimeText(double dayNumber)
{
    const QDateTime when = fromDayNumber(dayNumber);
    const QString date = shortDateText(when.date());
    if (date.isEmpty() || when.time() == QTime(0, 0)) return date;
    return date + ' ' + QLocale().toString(when.time(), QLocale::ShortFormat);
}

bool dateInCalendar(const QDate& date)
{
    return date.isValid() && dayNumberIsDate(toDayNumber(date));
}

std::optional<QDate> dateFromText(const QString& text)
{
    // A real date the program cannot hold ("0001-01-01") or show back
    // ("1753-01-01", whose day number an editor takes for no date) is
    // refused as an impossible one is.
    const std::optional<QDate> d = calendarDateFromText(text);
    return d && dateInCalendar(*d) ? d : std::nullopt;
}

std::optional<QDate> calendarDateFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QLocale locale;
    const QString own = locale.dateFormat(QLocale::ShortFormat);
    const QStringList formats = {shortDateFormat(), "yyyy-MM-dd", own,       "d.M.yyyy", "d/M/yyyy",
                                 "d-M-yyyy",        "yyyy-M-d",   "d.M.yy",  "d/M/yy"};
    for (const QString& f : formats) {
        // The locale reads its own month and day names ("5 Mar 2024").
        QDate d = locale.toDate(t, f);
        if (!d.isValid()) continue;
        // Qt reads "yy" as 1900 to 1999; a user writing "24" means 2024.
        const bool twoDigits = !f.contains("yyyy") && f.contains("yy");
        if (twoDigits && d.year() < 1950) d = d.addYears(100);
        return d;
    }
    return std::nullopt;
}

}  // namespace tavo
