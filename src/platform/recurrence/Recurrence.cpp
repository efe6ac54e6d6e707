#include "platform/recurrence/Recurrence.h"

#include "platform/text/DayNumber.h"

#include <libical/ical.h>

#include <cmath>

namespace tavo::recur {

namespace {

icaltimetype toIcal(double day)
{
    const QDate date = dateOfDayNumber(day);
    const QTime time = timeOfDayNumber(day);
    icaltimetype t = icaltime_null_time();
    t.year = date.year();
    t.month = date.month();
    t.day = date.day();
    t.hour = time.hour();
    t.minute = time.minute();
    t.second = time.second();
    t.is_date = 0;
    return t;
}

double fromIcal(const icaltimetype& t)
{
    return toDayNumber(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Iterations walked through before the range at most: an hourly rule begun
// ten years ago still ends in reasonable time.
constexpr int kMaxSteps = 200000;

}  // namespace

Expansion occurrences(const QString& ruleText, double start, double from, double to, int cap)
{
    Expansion e;
    QString text = ruleText.trimmed();
    if (text.startsWith("RRULE:", Qt::CaseInsensitive)) text = text.mid(6);
    if (text.isEmpty()) return e;
    const QByteArray bytes = text.toUtf8();
    icalerror_clear_errno();
    const icalrecurrencetype rule = icalrecurrencetype_from_string(bytes.constData());
    if (rule.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        icalerror_clear_errno();
        return e;
    }
    e.ok = true;
    if (!icaltime_is_null_time(rule.until)) e.until = fromIcal(rule.until);
    if (cap <= 0 || to <= from) return e;

    // Whole seconds, as the iterator gives them.
    const icaltimetype dtstart = toIcal(start);
    const double first = fromIcal(dtstart);
    const double eps = 0.5 / 86400;
    auto take = [&](double t) {
        if (t + eps < from || t + eps >= to) return true;
        if (int(e.times.size()) >= cap) {
            e.capped = true;
            return false;
        }
        e.times.push_back(t);
        return true;
    };
    if (!take(first)) return e;

    icalrecur_iterator* it = icalrecur_iterator_new(rule, dtstart);
    if (!it) return e;
    // A series without a count starts walking near the range, not at its
    // start. The iterator keeps the start's rhythm only for weeks, months
    // and years, or an interval of one: other series walk from the start.
    const bool keepsRhythm = rule.interval <= 1 || rule.freq == ICAL_WEEKLY_RECURRENCE ||
                             rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE;
    if (rule.count == 0 && keepsRhythm && from - first > 2 && !icalrecur_iterator_set_start(it, toIcal(std::floor(from) - 1))) {
        icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(rule, dtstart);
        if (!it) return e;
    }
    for (int step = 0; step < kMaxSteps; ++step) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next)) break;
        const double t = fromIcal(next);
        if (std::abs(t - first) < eps) continue;  // the start, counted already
        if (t + eps >= to) break;
        if (!take(t)) break;
    }
    icalrecur_iterator_free(it);
    icalerror_clear_errno();
    return e;
}

}  // namespace tavo::recur
