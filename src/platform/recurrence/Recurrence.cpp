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

// The period in seconds after which the series repeats itself exactly, or
// 0 when it has none that is simple to see: a rule of days, hours, minutes
// or seconds with nothing but its interval, or of weeks whose only other
// part is BYDAY (without positions). Such a series may begin at any whole
// period after one of its occurrences. onStart tells whether the start
// itself is one (a weekly BYDAY that does not name the start's weekday).
long long fixedPeriodSeconds(const icalrecurrencetype& rule, const QString& text, const icaltimetype& start,
                             bool& onStart)
{
    onStart = true;
    const int interval = rule.interval < 1 ? 1 : rule.interval;
    const QString upper = text.toUpper();
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
    case ICAL_HOURLY_RECURRENCE:
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_SECONDLY_RECURRENCE: {
        if (upper.contains("BY")) return 0;
        const long long unit = rule.freq == ICAL_DAILY_RECURRENCE    ? 86400
                               : rule.freq == ICAL_HOURLY_RECURRENCE ? 3600
                               : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                       : 1;
        return unit * interval;
    }
    case ICAL_WEEKLY_RECURRENCE: {
        if (QString(upper).remove("BYDAY").contains("BY")) return 0;
        bool hasDays = false, startsOnOne = false;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            hasDays = true;
            if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return 0;
            if (int(icalrecurrencetype_day_day_of_week(rule.by_day[i])) == icaltime_day_of_week(start))
                startsOnOne = true;
        }
        onStart = !hasDays || startsOnOne;
        return 7LL * 86400 * interval;
    }
    default: return 0;
    }
}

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

    // The iterator gives the start only when the rule itself falls on it;
    // the start is counted above either way, so a counted series has one
    // occurrence less left for the iterator when it does not.
    icalrecurrencetype walkRule = rule;
    icaltimetype afterStart = icaltime_null_time();  // the iterator's first other than the start
    if (icalrecur_iterator* probe = icalrecur_iterator_new(rule, dtstart)) {
        for (int i = 0; i < 2 && icaltime_is_null_time(afterStart); ++i) {
            const icaltimetype next = icalrecur_iterator_next(probe);
            if (icaltime_is_null_time(next)) break;
            if (std::abs(fromIcal(next) - first) >= eps) {
                afterStart = next;
                if (i == 0 && rule.count > 0 && --walkRule.count <= 0) {
                    icalrecur_iterator_free(probe);
                    icalerror_clear_errno();
                    return e;
                }
            }
        }
        icalrecur_iterator_free(probe);
    }

    // The walk begins near the range, not at the start, where that keeps
    // the series as it is. A series whose occurrences repeat with a fixed
    // period begins at the last whole period before the range, counted from
    // an occurrence (a counted one with its count less what those periods
    // held); otherwise a series without a count moves the iterator there
    // when it keeps the start's rhythm (weeks, months and years, or an
    // interval of one). Other series walk from the start.
    const bool keepsRhythm = rule.interval <= 1 || rule.freq == ICAL_WEEKLY_RECURRENCE ||
                             rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE;
    icaltimetype walkStart = dtstart;
    bool shifted = false;
    bool onStart = true;
    const long long period = from - first > 2 ? fixedPeriodSeconds(rule, text, dtstart, onStart) : 0;
    const icaltimetype anchor = onStart ? dtstart : afterStart;
    if (period > 0 && !icaltime_is_null_time(anchor)) {
        const long long ahead = std::llround((std::floor(from) - 1 - fromIcal(anchor)) * 86400);
        if (ahead > period) {
            const long long periods = ahead / period;
            bool canShift = true;
            if (rule.count > 0) {
                // Occurrences in one period from the anchor.
                long long perPeriod = 0;
                icalrecurrencetype open = rule;
                open.count = 0;
                if (icalrecur_iterator* probe = icalrecur_iterator_new(open, anchor)) {
                    for (int i = 0; i < 16; ++i) {
                        const icaltimetype next = icalrecur_iterator_next(probe);
                        if (icaltime_is_null_time(next) ||
                            (fromIcal(next) - fromIcal(anchor)) * 86400 >= double(period) - 0.5)
                            break;
                        ++perPeriod;
                    }
                    icalrecur_iterator_free(probe);
                }
                const long long passed = periods * perPeriod;
                canShift = perPeriod > 0;
                if (canShift && passed >= walkRule.count) {
                    icalerror_clear_errno();
                    return e;  // the rest of the series lies before the range
                }
                if (canShift) walkRule.count = int(walkRule.count - passed);
            }
            if (canShift) {
                const long long shift = periods * period;
                walkStart = anchor;
                icaltime_adjust(&walkStart, int(shift / 86400), 0, 0, int(shift % 86400));
                shifted = true;
            }
        }
    }
    icalrecur_iterator* it = icalrecur_iterator_new(walkRule, walkStart);
    if (!it) return e;
    if (!shifted && rule.count == 0 && keepsRhythm && from - first > 2 &&
        !icalrecur_iterator_set_start(it, toIcal(std::floor(from) - 1))) {
        icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(walkRule, dtstart);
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
