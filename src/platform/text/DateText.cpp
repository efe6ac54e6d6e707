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

QString storedDateText(const std::optional<double>& dayNumber)
{
    return dayNumber ? storedDateText(*dayNumber) : QString();
}

QString shownDateTimeText(double dayNumber)
{
    const QDateTime when = fromDayNumber(dayNumber);
    const QString date = shortDateText(when.date());
    if (date.isEmpty() || when.time() == QTime(0, 0)) return date;
    return date + ' ' + shownTimeText(when.time());
}

namespace {

// Whether a format letter appears outside the quoted text of a format.
bool hasFormatLetter(const QString& format, QChar letter)
{
    bool quoted = false;
    for (QChar c : format) {
        if (c == '\'') quoted = !quoted;
        else if (!quoted && c.toLower() == letter) return true;
    }
    return false;
}

}  // namespace

QString shortTimeFormat()
{
    thread_local QLocale madeFor = QLocale::c();
    thread_local QString format;
    const QLocale locale;
    if (format.isEmpty() || !(locale == madeFor)) {
        // Seconds go with the separator before them ("HH:mm:ss" gives "HH:mm").
        static const QRegularExpression seconds("[^a-zA-Z']?s+");
        format = locale.timeFormat(QLocale::ShortFormat);
        format.remove(seconds);
        format = format.trimmed();
        madeFor = locale;
    }
    return format;
}

QString shownTimeText(const QTime& time)
{
    return time.isValid() ? QLocale().toString(time, shortTimeFormat()) : QString();
}

QString shownTimeText(double dayNumber) { return shownTimeText(timeOfDayNumber(dayNumber)); }

QString shownHourText(int hour)
{
    const QTime time(hour, 0);
    if (!time.isValid()) return {};
    if (hasFormatLetter(shortTimeFormat(), 'a')) return QLocale().toString(time, "h ap");
    return shownTimeText(time);
}

QString dayRangeText(const QDate& first, const QDate& last)
{
    const QLocale locale;
    // The long form without the weekday and the separators that went with it.
    static const QRegularExpression weekday("d{3,4}[,.\\s]*|[,\\s]*d{3,4}");
    QString full = locale.dateFormat(QLocale::LongFormat);
    full.remove(weekday);
    full = full.trimmed();
    // Without the year: only a year at the start or the end goes, with its
    // separators; a year amid the form keeps it whole on both sides.
    static const QRegularExpression yearAtEnd("[,.\\s]*y+$");
    static const QRegularExpression yearAtStart("^y+[,.\\s]*");
    QString noYear = full;
    noYear.remove(yearAtEnd);
    if (noYear == full) noYear.remove(yearAtStart);
    if (noYear == full || noYear.isEmpty()) return locale.toString(first, full) + " - " + locale.toString(last, full);

    QString firstForm = noYear, lastForm = full;
    if (first.year() == last.year() && first.month() == last.month()) {
        // The month once: after the first day where it leads ("June 3 - 9,
        // 2013"), before the last where it follows ("15. - 21. Dezember 2026").
        static const QRegularExpression leadingMonth("^M{3,4}\\s*");
        static const QRegularExpression trailingMonth("\\s*M{3,4}$");
        if (QString(noYear).contains(leadingMonth)) lastForm.remove(leadingMonth);
        else if (QString(noYear).contains(trailingMonth)) firstForm.remove(trailingMonth);
    }
    return locale.toString(first, firstForm) + " - " + locale.toString(last, lastForm);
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
