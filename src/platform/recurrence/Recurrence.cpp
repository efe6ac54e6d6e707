#include "platform/recurrence/Recurrence.h"

#include "platform/recurrence/RuleParts.h"

#include "platform/text/DayNumber.h"

#include <libical/ical.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <tuple>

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

// Kinds of rule that plain calendar arithmetic expands; the others go
// through libical's iterator.
enum class Shape {
    Walked,
    Fixed,    // days, hours, minutes or seconds with nothing but an interval
    Weekly,   // weeks, with or without weekdays (no positions)
    Monthly,  // months: days of the month, or weekdays with or without positions, or the start's day
    Yearly,   // years on the start's day
    Clock,    // days, hours, minutes or seconds with filters
    Never,    // filters no day can pass (the 30th of February): the start alone
};

// A rule read once: the same rule text is read again for every task that
// shares it.
struct ParsedRule {
    ParsedRule() = default;
    ParsedRule(const ParsedRule&) = delete;
    ParsedRule& operator=(const ParsedRule&) = delete;
    // The parser's copy of an RSCALE name is the rule's to free.
    ~ParsedRule() { std::free(rule.rscale); }

    bool ok = false;
    QString problem;  // why the rule is not read, when it is not
    QString text;  // without the prefix
    icalrecurrencetype rule{};
    double until = 0;
    Shape shape = Shape::Walked;
    int interval = 1;
    long long periodSeconds = 0;                    // Fixed
    std::vector<int> weekdays;                      // Weekly: libical's numbering; empty: the start's
    std::vector<int> monthDays;                     // Monthly: 1..31 or from the end -1..-31
    std::vector<std::pair<int, int>> monthWeekdays; // Monthly: position (0: every), weekday
    // Clock: the length of one step of the rule in seconds, and its filters
    // (has*: the rule names that part; *On: the values it names).
    long long unit = 0;
    bool hasMonth = false, hasWeekday = false, hasHour = false, hasMinute = false, hasSecond = false;
    bool monthOn[13] = {}, weekdayOn[8] = {}, hourOn[24] = {}, minuteOn[60] = {}, secondOn[60] = {};
    std::vector<int> yearDays;      // 1..366 or from the end -1..-366
    std::vector<int> setPositions;  // 1.. or from the end -1..
};

// The series stepped through by libical's iterator.
// Keeps an occurrence that falls in [from, to), half a second either way;
// false once the cap is reached (the expansion is then marked capped).
bool takeOccurrence(Expansion& e, double t, double from, double to, int cap)
{
    const double eps = 0.5 / 86400;
    if (t + eps < from || t + eps >= to) return true;
    if (int(e.times.size()) >= cap) {
        e.capped = true;
        return false;
    }
    e.times.push_back(t);
    return true;
}

void walk(const ParsedRule& parsed, double start, double from, double to, int cap, Expansion& e)
{
    const icalrecurrencetype& rule = parsed.rule;
    const QString& text = parsed.text;

    // Whole seconds, as the iterator gives them.
    const icaltimetype dtstart = toIcal(start);
    const double first = fromIcal(dtstart);
    const double eps = 0.5 / 86400;
    auto take = [&](double t) { return takeOccurrence(e, t, from, to, cap); };
    if (!take(first)) return;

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
                    return;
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
                    return;  // the rest of the series lies before the range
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
    // An iterator that libical will not make (a start beyond its calendar)
    // leaves the range unsearched.
    icalrecur_iterator* it = icalrecur_iterator_new(walkRule, walkStart);
    if (!it) {
        e.gaveUp = true;
        icalerror_clear_errno();
        return;
    }
    if (!shifted && rule.count == 0 && keepsRhythm && from - first > 2 &&
        !icalrecur_iterator_set_start(it, toIcal(std::floor(from) - 1))) {
        icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(walkRule, dtstart);
        if (!it) {
            e.gaveUp = true;
            icalerror_clear_errno();
            return;
        }
    }
    int step = 0;
    bool ended = false;  // the iterator had no more
    for (; step < kMaxSteps; ++step) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next)) {
            ended = true;
            break;
        }
        const double t = fromIcal(next);
        if (std::abs(t - first) < eps) continue;  // the start, counted already
        if (t + eps >= to) break;
        if (!take(t)) break;
    }
    // A series without a count or an end date that the iterator ends before
    // the range does was cut short by it (its calendar ends some centuries
    // on, and its search is bounded): later occurrences may be missing.
    if (step == kMaxSteps || (ended && walkRule.count == 0 && icaltime_is_null_time(rule.until)))
        e.gaveUp = true;
    icalrecur_iterator_free(it);
    icalerror_clear_errno();
}

}  // namespace

namespace {

// ---- Calendar arithmetic on whole days since 1899-12-30 (proleptic
// Gregorian, as QDate and libical count).

constexpr long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

constexpr long long civilDays(long long y, int m, int d)  // days since 1970-01-01
{
    y -= m <= 2;
    const long long era = floorDiv(y, 400);
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
constexpr long long kEpochDays = civilDays(1899, 12, 30);

long long dayOf(long long y, int m, int d) { return civilDays(y, m, d) - kEpochDays; }

struct Civil {
    long long year;
    int month, day;
};

Civil civilOf(long long day)
{
    const long long z = day + kEpochDays + 719468;
    const long long era = floorDiv(z, 146097);
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

int monthLength(long long y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    return m == 2 && leap ? 29 : days[m - 1];
}

// libical's numbering, 1 Sunday .. 7 Saturday; day 0 was a Saturday.
int weekdayOf(long long day) { return int(((day % 7) + 13) % 7) + 1; }

constexpr long long kDaySeconds = 86400;

// A moment in whole seconds since 1899-12-30 as the walk sees it: the day
// number to the millisecond, then the whole seconds of that.
long long secondsOf(double day)
{
    const double whole = std::trunc(day);
    long long ms = std::llround(std::fabs(day - whole) * 86400000.0);
    long long days = (long long)whole;
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    return days * kDaySeconds + ms / 1000;
}

// The day number of a moment, to the same bits as the walk's.
double dayNumberOf(long long seconds)
{
    const long long day = floorDiv(seconds, kDaySeconds);
    const double fraction = double((seconds - day * kDaySeconds) * 1000) / 86400000.0;
    // Before the epoch the fraction counts away from zero, as toDayNumber's.
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

icaltimetype icalOf(long long seconds)
{
    const long long day = floorDiv(seconds, kDaySeconds);
    const long long s = seconds - day * kDaySeconds;
    const Civil c = civilOf(day);
    icaltimetype t = icaltime_null_time();
    t.year = int(c.year);
    t.month = c.month;
    t.day = c.day;
    t.hour = int(s / 3600);
    t.minute = int(s / 60 % 60);
    t.second = int(s % 60);
    t.is_date = 0;
    return t;
}

// Periods looked through at most once the range has begun: a rule that
// never falls (the 31st of every April) gives up there.
constexpr long long kMaxPeriods = 200000;

template <size_t N>
bool unused(const short (&by)[N])
{
    return by[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

template <size_t N>
std::vector<short> valuesOf(const short (&by)[N])
{
    std::vector<short> out;
    for (size_t i = 0; i < N && by[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(by[i]);
    return out;
}

bool isClockFrequency(icalrecurrencetype_frequency f)
{
    return f == ICAL_DAILY_RECURRENCE || f == ICAL_HOURLY_RECURRENCE || f == ICAL_MINUTELY_RECURRENCE ||
           f == ICAL_SECONDLY_RECURRENCE;
}

// A rule of days or shorter periods that names any filter: its days, hours,
// minutes and seconds are all worked out here, since libical's iterator
// steps through every hour or minute of a day the filters shut out (minutes
// for each call, for a rule that falls rarely or never). False when the rule
// holds a part that such a rule cannot carry.
bool classifyClock(ParsedRule& p)
{
    const icalrecurrencetype& r = p.rule;
    if ((r.rscale && *r.rscale) || !unused(r.by_week_no)) return false;
    p.unit = r.freq == ICAL_DAILY_RECURRENCE    ? kDaySeconds
             : r.freq == ICAL_HOURLY_RECURRENCE ? 3600
             : r.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                  : 1;
    for (short m : valuesOf(r.by_month)) {
        p.hasMonth = true;
        const int month = icalrecurrencetype_month_month(m);
        if (icalrecurrencetype_month_is_leap(m) || month < 1 || month > 12) return false;
        p.monthOn[month] = true;
    }
    for (short d : valuesOf(r.by_day)) {
        p.hasWeekday = true;
        if (icalrecurrencetype_day_position(d) != 0) return false;
        const int w = int(icalrecurrencetype_day_day_of_week(d));
        if (w < 1 || w > 7) return false;
        p.weekdayOn[w] = true;
    }
    for (short d : valuesOf(r.by_month_day)) {
        if (d == 0 || d > 31 || d < -31) return false;
        p.monthDays.push_back(d);
    }
    for (short d : valuesOf(r.by_year_day)) {
        if (d == 0 || d > 366 || d < -366) return false;
        p.yearDays.push_back(d);
    }
    // Values outside the clock match nothing.
    for (short h : valuesOf(r.by_hour)) {
        p.hasHour = true;
        if (h >= 0 && h < 24) p.hourOn[h] = true;
    }
    for (short m : valuesOf(r.by_minute)) {
        p.hasMinute = true;
        if (m >= 0 && m < 60) p.minuteOn[m] = true;
    }
    for (short sec : valuesOf(r.by_second)) {
        p.hasSecond = true;
        if (sec >= 0 && sec < 60) p.secondOn[sec] = true;
    }
    for (short pos : valuesOf(r.by_set_pos)) {
        if (pos == 0) return false;
        p.setPositions.push_back(pos);
    }
    p.shape = Shape::Clock;
    return true;
}

// True when the rule's months and days of the month have no day in common
// (the 30th of February, the 31st of April): it never falls.
bool neverFalls(const icalrecurrencetype& r)
{
    const std::vector<short> days = valuesOf(r.by_month_day);
    if (days.empty()) return false;
    std::vector<short> months = valuesOf(r.by_month);
    if (months.empty()) return false;
    static constexpr int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (short m : months) {
        const int month = icalrecurrencetype_month_month(m);
        if (icalrecurrencetype_month_is_leap(m) || month < 1 || month > 12) return false;
        for (short d : days)
            if (d != 0 && std::abs(d) <= longest[month - 1]) return false;
    }
    return true;
}

// Removes repeated values from a list of the rule ("TU,TU"), so that no
// occurrence comes twice and a count counts each once.
template <size_t N>
void dropRepeats(short (&by)[N])
{
    size_t kept = 0;
    for (size_t i = 0; i < N && by[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (std::find(by, by + kept, by[i]) == by + kept) by[kept++] = by[i];
    for (size_t i = kept; i < N && by[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) by[i] = ICAL_RECURRENCE_ARRAY_MAX;
}

// Puts a list of hours, minutes or seconds in ascending order: libical's
// iterator gives a day's times in the order the rule lists them
// ("BYHOUR=5,1" gave 05:00 before 01:00).
template <size_t N>
void sortValues(short (&by)[N])
{
    size_t n = 0;
    while (n < N && by[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    std::sort(by, by + n);
}

// Drops the weekdays whose position no month (or year) has: the ninth
// Friday of a month. libical's iterator looks for them for ever. False when
// the rule named weekdays and none is left: it never falls.
bool dropImpossiblePositions(icalrecurrencetype& r)
{
    if (isClockFrequency(r.freq)) return true;  // positions are refused there
    const bool inMonth = r.freq == ICAL_MONTHLY_RECURRENCE ||
                         (r.freq == ICAL_YEARLY_RECURRENCE && r.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX);
    const int limit = inMonth ? 5 : 53;
    size_t kept = 0, named = 0;
    for (size_t i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        ++named;
        if (std::abs(icalrecurrencetype_day_position(r.by_day[i])) <= limit) r.by_day[kept++] = r.by_day[i];
    }
    for (size_t i = kept; i < named; ++i) r.by_day[i] = ICAL_RECURRENCE_ARRAY_MAX;
    return named == 0 || kept > 0;
}

// Drops the set positions beyond the most occurrences one period of the
// rule can hold (the 20th of a month's single day): libical's iterator looks
// for them for ever. False when the rule named positions and none is left.
bool dropImpossibleSetPositions(icalrecurrencetype& r)
{
    if (isClockFrequency(r.freq) || r.by_set_pos[0] == ICAL_RECURRENCE_ARRAY_MAX) return true;
    const auto count = [](const auto& by) { return (long long)valuesOf(by).size(); };
    const auto orOne = [](long long n) { return n > 0 ? n : 1LL; };
    long long days = 1;
    const long long weekdays = count(r.by_day), monthDays = count(r.by_month_day);
    switch (r.freq) {
    case ICAL_WEEKLY_RECURRENCE: days = std::min(7LL, orOne(weekdays)); break;
    case ICAL_MONTHLY_RECURRENCE:
        days = monthDays > 0 ? monthDays : weekdays > 0 ? 5 * weekdays : 1;
        days = std::min(31LL, days);
        break;
    default:
        days = (weekdays || monthDays || count(r.by_year_day) || count(r.by_week_no)) ? 366
                                                                                     : orOne(count(r.by_month));
        break;
    }
    const long long most = days * orOne(count(r.by_hour)) * orOne(count(r.by_minute)) * orOne(count(r.by_second));
    size_t kept = 0, named = 0;
    for (size_t i = 0; i < ICAL_BY_SETPOS_SIZE && r.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        ++named;
        if (r.by_set_pos[i] != 0 && std::abs(r.by_set_pos[i]) <= most) r.by_set_pos[kept++] = r.by_set_pos[i];
    }
    for (size_t i = kept; i < named; ++i) r.by_set_pos[i] = ICAL_RECURRENCE_ARRAY_MAX;
    return kept > 0;
}

void classify(ParsedRule& p)
{
    const icalrecurrencetype& r = p.rule;
    p.interval = r.interval < 1 ? 1 : r.interval;
    if (!dropImpossiblePositions(p.rule) || !dropImpossibleSetPositions(p.rule) || neverFalls(r)) {
        p.shape = Shape::Never;
        return;
    }
    if (isClockFrequency(r.freq) &&
        (!unused(r.by_second) || !unused(r.by_minute) || !unused(r.by_hour) || !unused(r.by_day) ||
         !unused(r.by_month_day) || !unused(r.by_year_day) || !unused(r.by_week_no) || !unused(r.by_month) ||
         !unused(r.by_set_pos) || (r.rscale && *r.rscale))) {
        if (!classifyClock(p)) p.ok = false;
        return;
    }
    if ((r.rscale && *r.rscale) || r.skip != ICAL_SKIP_OMIT || r.week_start < ICAL_SUNDAY_WEEKDAY ||
        r.week_start > ICAL_SATURDAY_WEEKDAY || !unused(r.by_second) || !unused(r.by_minute) ||
        !unused(r.by_hour) || !unused(r.by_year_day) || !unused(r.by_week_no) || !unused(r.by_month) ||
        !unused(r.by_set_pos))
        return;
    const std::vector<short> days = valuesOf(r.by_day), monthDays = valuesOf(r.by_month_day);
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
    case ICAL_HOURLY_RECURRENCE:
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_SECONDLY_RECURRENCE:
        if (!days.empty() || !monthDays.empty()) return;
        p.periodSeconds = p.interval * (r.freq == ICAL_DAILY_RECURRENCE    ? kDaySeconds
                                        : r.freq == ICAL_HOURLY_RECURRENCE ? 3600
                                        : r.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                             : 1);
        p.shape = Shape::Fixed;
        return;
    case ICAL_WEEKLY_RECURRENCE:
        // libical keeps its own rhythm for longer intervals with weeks
        // beginning on a day other than Monday or Sunday: those go the long way.
        if (!monthDays.empty() ||
            (p.interval > 1 && r.week_start != ICAL_MONDAY_WEEKDAY && r.week_start != ICAL_SUNDAY_WEEKDAY))
            return;
        for (short d : days) {
            if (icalrecurrencetype_day_position(d) != 0) return;
            p.weekdays.push_back(int(icalrecurrencetype_day_day_of_week(d)));
        }
        p.shape = Shape::Weekly;
        return;
    case ICAL_MONTHLY_RECURRENCE:
        if (!days.empty() && !monthDays.empty()) return;
        for (short d : monthDays) {
            if (d == 0 || d > 31 || d < -31) return;
            p.monthDays.push_back(d);
        }
        for (short d : days) {
            const int pos = icalrecurrencetype_day_position(d);
            if (pos > 5 || pos < -5) return;
            p.monthWeekdays.push_back({pos, int(icalrecurrencetype_day_day_of_week(d))});
        }
        p.shape = Shape::Monthly;
        return;
    case ICAL_YEARLY_RECURRENCE:
        if (days.empty() && monthDays.empty()) p.shape = Shape::Yearly;
        return;
    default: return;
    }
}

std::shared_ptr<const ParsedRule> parsedRule(const QString& ruleText)
{
    thread_local QHash<QString, std::shared_ptr<const ParsedRule>> cache;
    if (const auto found = cache.constFind(ruleText); found != cache.cend()) return *found;
    auto p = std::make_shared<ParsedRule>();
    p->text = ruleBody(ruleText);
    if (!p->text.isEmpty()) {
        const QByteArray bytes = p->text.toUtf8();
        icalerror_clear_errno();
        p->rule = icalrecurrencetype_from_string(bytes.constData());
        const bool libicalReads = p->rule.freq != ICAL_NO_RECURRENCE && icalerrno == ICAL_NO_ERROR;
        // Every part is read strictly as well: libical passes over an empty
        // part (dropping what follows it), a month 13, an impossible end
        // date or "1x" read as 1, and a series would then run otherwise than
        // its text says. libical refuses a rule as a whole, whatever part of
        // it is wrong: either way the user is told which part that is.
        p->problem = wrongRulePart(p->text);
        if (p->problem.isEmpty() && !libicalReads) p->problem = "it is not written as a recurrence rule is";
        p->ok = p->problem.isEmpty();
        icalerror_clear_errno();
        if (p->ok) {
            icalrecurrencetype& r = p->rule;
            dropRepeats(r.by_second), dropRepeats(r.by_minute), dropRepeats(r.by_hour), dropRepeats(r.by_day);
            dropRepeats(r.by_month_day), dropRepeats(r.by_year_day), dropRepeats(r.by_week_no);
            dropRepeats(r.by_month), dropRepeats(r.by_set_pos);
            sortValues(r.by_second), sortValues(r.by_minute), sortValues(r.by_hour);
            if (!icaltime_is_null_time(r.until)) {
                const icaltimetype& u = r.until;
                // An end outside the calendar is no end that a day number can hold.
                if (u.year >= 100 && u.year <= 9999) p->until = fromIcal(u);
                else {
                    p->ok = false;
                    p->problem = "its end (UNTIL) is no date of the calendar";
                }
            }
        }
        // libical's iterator reads past its own tables on week numbers for
        // some starts (and takes its time over others): such a rule is not
        // read, rather than risk the program.
        if (p->ok && !unused(p->rule.by_week_no)) {
            p->ok = false;
            p->problem = "the program does not expand rules with week numbers (BYWEEKNO)";
        }
        // A weekday's position ("2TU") belongs to months and years; in a
        // weekly rule libical lands it on other days or gives the same day
        // twice ("TU,31TU"), so such a rule is not read either.
        if (p->ok && p->rule.freq == ICAL_WEEKLY_RECURRENCE)
            for (short d : valuesOf(p->rule.by_day))
                if (icalrecurrencetype_day_position(d) != 0) {
                    p->ok = false;
                    p->problem = "a weekday with a position (such as 2TU) belongs to monthly and yearly rules, "
                                 "not to a weekly one";
                }
        if (p->ok) {
            classify(*p);
            if (!p->ok)
                p->problem = "a weekday with a position (such as 1MO) belongs to monthly and yearly rules, not "
                             "to a rule of days or shorter periods";
            // A rule that libical reads but will not iterate gives the start
            // alone. Asked once here: libical may take a while to refuse.
            if (p->ok && p->shape != Shape::Never && p->shape != Shape::Clock) {
                icaltimetype probeStart = icaltime_null_time();
                probeStart.year = 2001;
                probeStart.month = probeStart.day = 1;
                if (icalrecur_iterator* probe = icalrecur_iterator_new(p->rule, probeStart))
                    icalrecur_iterator_free(probe);
                else
                    p->shape = Shape::Never;
                icalerror_clear_errno();
            }
        }
    }
    else {
        p->problem = "the rule is empty";
    }
    if (cache.size() >= 512) cache.clear();
    cache.insert(ruleText, p);
    return p;
}

// Periods, days and times looked at at most by one expansion of a rule of
// days or shorter periods: a rule that never falls within them (every
// second Tuesday that is also the 366th day of a year) gives up there.
constexpr long long kMaxClockWork = 1000000;

long long ceilDiv(long long a, long long b) { return -floorDiv(-a, b); }

// Whether a day passes the rule's filters of months and days.
bool dayPasses(const ParsedRule& p, long long day)
{
    if (p.hasWeekday && !p.weekdayOn[weekdayOf(day)]) return false;
    if (!p.hasMonth && p.monthDays.empty() && p.yearDays.empty()) return true;
    const Civil c = civilOf(day);
    if (p.hasMonth && !p.monthOn[c.month]) return false;
    if (!p.monthDays.empty()) {
        const int length = monthLength(c.year, c.month);
        bool on = false;
        for (int d : p.monthDays) on = on || (d > 0 ? d : length + 1 + d) == c.day;
        if (!on) return false;
    }
    if (!p.yearDays.empty()) {
        const long long first = dayOf(c.year, 1, 1);
        const long long length = dayOf(c.year + 1, 1, 1) - first;
        const long long yearDay = day - first + 1;
        bool on = false;
        for (int d : p.yearDays) on = on || (d > 0 ? d : length + 1 + d) == yearDay;
        if (!on) return false;
    }
    return true;
}

// A rule of days, hours, minutes or seconds with filters. Its steps are
// whole intervals from the start's day (hour, minute, second); a step whose
// day, hour or minute the filters shut out is passed over to the next day,
// hour or minute in one go; within a step the times are the rule's hours,
// minutes and seconds finer than its period (the start's where it names
// none), then its set positions. Without a count the walk begins at the day
// before the range.
template <class Offer>
void expandClock(const ParsedRule& p, long long startSeconds, long long fromDay, double to, Offer& offer,
                 Expansion& e)
{
    const long long unit = p.unit;
    const long long period = unit * p.interval;
    const long long base = floorDiv(startSeconds, unit) * unit;
    const long long startDay = floorDiv(startSeconds, kDaySeconds);
    const long long timeOfDay = startSeconds - startDay * kDaySeconds;
    const bool hasUntil = !icaltime_is_null_time(p.rule.until);
    const long long untilDay =
        hasUntil ? dayOf(p.rule.until.year, p.rule.until.month, p.rule.until.day) : 0;
    std::vector<int> hours, minutes, seconds;
    for (int h = 0; h < 24; ++h)
        if (p.hourOn[h]) hours.push_back(h);
    for (int m = 0; m < 60; ++m)
        if (p.minuteOn[m]) minutes.push_back(m);
    for (int sec = 0; sec < 60; ++sec)
        if (p.secondOn[sec]) seconds.push_back(sec);
    if (!p.hasHour) hours = {int(timeOfDay / 3600)};
    if (!p.hasMinute) minutes = {int(timeOfDay / 60 % 60)};
    if (!p.hasSecond) seconds = {int(timeOfDay % 60)};

    long long k = 0;
    if (p.rule.count <= 0 && fromDay * kDaySeconds > base) k = floorDiv(fromDay * kDaySeconds - base, period);
    // The first step at or after a moment.
    auto stepAt = [&](long long seconds) { return std::max(k + 1, ceilDiv(seconds - base, period)); };
    long long work = 0;
    long long lastDay = std::numeric_limits<long long>::min();
    bool lastPasses = false;
    std::vector<long long> set, chosen;
    for (;;) {
        if (++work > kMaxClockWork) {
            e.gaveUp = true;
            return;
        }
        const long long begin = base + k * period;
        const long long day = floorDiv(begin, kDaySeconds);
        if (double(day) >= to || (hasUntil && day > untilDay) || day > (long long)kLastCalendarDay) return;
        if (day != lastDay) {
            lastDay = day;
            lastPasses = dayPasses(p, day);
        }
        if (!lastPasses) {
            k = stepAt((day + 1) * kDaySeconds);
            continue;
        }
        const long long inDay = begin - day * kDaySeconds;
        if (unit < kDaySeconds && p.hasHour && !p.hourOn[inDay / 3600]) {
            k = stepAt(begin - inDay % 3600 + 3600);
            continue;
        }
        if (unit < 3600 && p.hasMinute && !p.minuteOn[inDay / 60 % 60]) {
            k = stepAt(begin - inDay % 60 + 60);
            continue;
        }
        if (unit < 60 && p.hasSecond && !p.secondOn[inDay % 60]) {
            ++k;
            continue;
        }
        set.clear();
        if (unit == kDaySeconds) {
            for (int h : hours)
                for (int m : minutes)
                    for (int sec : seconds) set.push_back(begin + h * 3600 + m * 60 + sec);
        } else if (unit == 3600) {
            for (int m : minutes)
                for (int sec : seconds) set.push_back(begin + m * 60 + sec);
        } else if (unit == 60) {
            for (int sec : seconds) set.push_back(begin + sec);
        } else {
            set.push_back(begin);
        }
        work += (long long)set.size();
        const std::vector<long long>* times = &set;
        if (!p.setPositions.empty()) {
            chosen.clear();
            const long long n = (long long)set.size();
            for (int pos : p.setPositions) {
                const long long i = pos > 0 ? pos - 1 : n + pos;
                if (i >= 0 && i < n) chosen.push_back(set[size_t(i)]);
            }
            std::sort(chosen.begin(), chosen.end());
            chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
            times = &chosen;
        }
        for (long long t : *times)
            if (t > startSeconds && !offer(t)) return;
        ++k;
    }
}

// The series by calendar arithmetic: the start, then the rule's occurrences
// after it, each period of the rule (a whole number of intervals from the
// start's) taken whole. Periods wholly before the range are skipped
// without looking at them, or, for a counted series, only counted.
void expand(const ParsedRule& p, double start, double from, double to, int cap, Expansion& e)
{
    const long long startSeconds = secondsOf(start);
    const long long startDay = floorDiv(startSeconds, kDaySeconds);
    const long long timeOfDay = startSeconds - startDay * kDaySeconds;
    const double eps = 0.5 / 86400;
    auto take = [&](double t) { return takeOccurrence(e, t, from, to, cap); };
    if (!take(dayNumberOf(startSeconds))) return;

    // Occurrences left after the start; -1 without a count.
    long long left = p.rule.count > 0 ? p.rule.count - 1 : -1;
    if (left == 0) return;
    const bool hasUntil = !icaltime_is_null_time(p.rule.until);
    // One occurrence after the start; false once the series or the range ends.
    auto offer = [&](long long seconds) {
        if (hasUntil && icaltime_compare(icalOf(seconds), p.rule.until) > 0) return false;
        const double t = dayNumberOf(seconds);
        if (t + eps >= to) return false;
        if (!take(t)) return false;
        return !(left > 0 && --left == 0);
    };
    // Passing over occurrences before the range; false when the count runs out.
    auto pass = [&](long long n) {
        if (left < 0 || n <= 0) return true;
        if (n >= left) return false;
        left -= n;
        return true;
    };
    // A period that begins at or after the range's end (or the rule's) ends the walk.
    auto beyond = [&](long long firstDay) {
        return double(firstDay) >= to ||
               (hasUntil && firstDay > dayOf(p.rule.until.year, p.rule.until.month, p.rule.until.day));
    };
    const long long fromDay = (long long)std::floor(from) - 1;

    switch (p.shape) {
    case Shape::Fixed: {
        const long long period = p.periodSeconds;
        const long long fromSeconds = (long long)std::floor(from * kDaySeconds) - 2;
        const long long k0 = std::max(1LL, floorDiv(fromSeconds - startSeconds, period));
        if (!pass(k0 - 1)) return;
        for (long long k = k0; k < k0 + kMaxPeriods; ++k)
            if (!offer(startSeconds + k * period)) return;
        e.gaveUp = true;
        return;
    }
    case Shape::Weekly: {
        const int weekStart = int(p.rule.week_start);
        bool inWeek[7] = {};
        if (p.weekdays.empty()) inWeek[(weekdayOf(startDay) - weekStart + 7) % 7] = true;
        for (int d : p.weekdays) inWeek[(d - weekStart + 7) % 7] = true;
        int offsets[7], n = 0;
        for (int i = 0; i < 7; ++i)
            if (inWeek[i]) offsets[n++] = i;
        const long long week0 = startDay - (weekdayOf(startDay) - weekStart + 7) % 7;
        const long long span = 7LL * p.interval;
        const long long k0 = std::max(0LL, floorDiv(fromDay - week0, span));
        if (k0 > 0) {
            long long passed = (k0 - 1) * n;
            for (int i = 0; i < n; ++i) passed += week0 + offsets[i] > startDay;
            if (!pass(passed)) return;
        }
        for (long long k = k0; k < k0 + kMaxPeriods; ++k) {
            const long long first = week0 + k * span;
            if (beyond(first)) return;
            for (int i = 0; i < n; ++i) {
                const long long day = first + offsets[i];
                if (day > startDay && !offer(day * kDaySeconds + timeOfDay)) return;
            }
        }
        e.gaveUp = true;
        return;
    }
    case Shape::Monthly: {
        const Civil s = civilOf(startDay);
        const long long month0 = s.year * 12 + s.month - 1;
        // The days of the period's month on which the rule falls, in order.
        auto daysOf = [&](long long k, long long& firstDay, int* out) {
            const long long m = month0 + k * p.interval;
            const long long y = floorDiv(m, 12);
            const int month = int(m - y * 12) + 1;
            const int length = monthLength(y, month);
            firstDay = dayOf(y, month, 1);
            bool on[32] = {};
            if (!p.monthDays.empty()) {
                for (int d : p.monthDays) {
                    const int day = d > 0 ? d : length + 1 + d;
                    if (day >= 1 && day <= length) on[day] = true;
                }
            } else if (!p.monthWeekdays.empty()) {
                const int firstWeekday = weekdayOf(firstDay);
                for (const auto& [pos, weekday] : p.monthWeekdays) {
                    const int firstOn = 1 + (weekday - firstWeekday + 7) % 7;
                    const int lastOn = firstOn + 7 * ((length - firstOn) / 7);
                    if (pos == 0)
                        for (int d = firstOn; d <= length; d += 7) on[d] = true;
                    else if (const int d = pos > 0 ? firstOn + 7 * (pos - 1) : lastOn + 7 * (pos + 1);
                             d >= 1 && d <= length)
                        on[d] = true;
                }
            } else if (s.day <= length) {
                on[s.day] = true;
            }
            int n = 0;
            for (int d = 1; d <= length; ++d)
                if (on[d]) out[n++] = d;
            return n;
        };
        const Civil f = civilOf(std::max(fromDay, startDay));
        const long long k0 = std::max(0LL, floorDiv(f.year * 12 + f.month - 1 - month0, p.interval));
        int days[31];
        long long firstDay = 0;
        if (left > 0) {
            long long passed = 0;
            for (long long k = 0; k < k0; ++k) {
                const int n = daysOf(k, firstDay, days);
                for (int i = 0; i < n; ++i) passed += firstDay + days[i] - 1 > startDay;
                if (passed >= left) return;
            }
            if (!pass(passed)) return;
        }
        for (long long k = k0; k < k0 + kMaxPeriods; ++k) {
            const int n = daysOf(k, firstDay, days);
            if (beyond(firstDay)) return;
            for (int i = 0; i < n; ++i) {
                const long long day = firstDay + days[i] - 1;
                if (day > startDay && !offer(day * kDaySeconds + timeOfDay)) return;
            }
        }
        e.gaveUp = true;
        return;
    }
    case Shape::Yearly: {
        const Civil s = civilOf(startDay);
        const Civil f = civilOf(std::max(fromDay, startDay));
        const long long k0 = std::max(1LL, floorDiv(f.year - s.year, p.interval));
        auto falls = [&](long long k) { return s.day <= monthLength(s.year + k * p.interval, s.month); };
        if (left > 0) {
            long long passed = 0;
            for (long long k = 1; k < k0; ++k) passed += falls(k);
            if (!pass(passed)) return;
        }
        for (long long k = k0; k < k0 + kMaxPeriods; ++k) {
            const long long y = s.year + k * p.interval;
            if (beyond(dayOf(y, 1, 1))) return;
            if (falls(k) && !offer(dayOf(y, s.month, s.day) * kDaySeconds + timeOfDay)) return;
        }
        e.gaveUp = true;
        return;
    }
    case Shape::Clock: expandClock(p, startSeconds, fromDay, to, offer, e); return;
    case Shape::Never:
    case Shape::Walked: return;
    }
}

}  // namespace

namespace {

// The rule read, and whether there is anything to expand: a start and a
// range within the calendar (the range cut to it).
std::shared_ptr<const ParsedRule> prepare(const QString& ruleText, double start, double& from, double& to, int cap,
                                          Expansion& e)
{
    const std::shared_ptr<const ParsedRule> p = parsedRule(ruleText);
    if (!p->ok) return nullptr;
    e.ok = true;
    e.until = p->until;
    if (!dayNumberInCalendar(start)) {
        e.startOutsideCalendar = true;
        return nullptr;
    }
    if (std::isnan(from) || std::isnan(to)) return nullptr;
    from = std::max(from, kFirstCalendarDay - 1);
    to = std::min(to, kLastCalendarDay + 1);
    if (cap <= 0 || to <= from) return nullptr;
    return p;
}

}  // namespace

namespace {
Expansion expandOnce(const QString& ruleText, double start, double from, double to, int cap);
}  // namespace

QString ruleProblem(const QString& ruleText)
{
    const std::shared_ptr<const ParsedRule> p = parsedRule(ruleText);
    return p->ok ? QString() : p->problem;
}

Expansion walkedOccurrences(const QString& ruleText, double start, double from, double to, int cap)
{
    Expansion e;
    if (const auto p = prepare(ruleText, start, from, to, cap, e)) walk(*p, start, from, to, cap, e);
    return e;
}

Expansion occurrences(const QString& ruleText, double start, double from, double to, int cap)
{
    // The Tasks window asks for the same expansions at every refresh (each
    // task's next date, the week shown): the last few answers are kept, so a
    // rule that libical takes long over costs that once, not every time.
    using Key = std::tuple<QString, double, double, double, int>;
    thread_local std::map<Key, Expansion> answered;
    Key key{ruleText, start, from, to, cap};
    const bool keyable = !std::isnan(start) && !std::isnan(from) && !std::isnan(to);
    if (keyable)
        if (const auto found = answered.find(key); found != answered.end()) return found->second;
    Expansion e = expandOnce(ruleText, start, from, to, cap);
    if (keyable) {
        if (answered.size() >= 256) answered.clear();
        answered.emplace(std::move(key), e);
    }
    return e;
}

namespace {

Expansion expandOnce(const QString& ruleText, double start, double from, double to, int cap)
{
    Expansion e;
    const std::shared_ptr<const ParsedRule> p = prepare(ruleText, start, from, to, cap, e);
    if (!p) return e;
    // Day numbers before 1899-12-30 count their fraction backwards; those
    // few go the long way, but for rules the iterator could take minutes over.
    if (p->shape == Shape::Never) takeOccurrence(e, fromIcal(toIcal(start)), from, to, cap);
    else if (p->shape == Shape::Clock || (p->shape != Shape::Walked && start >= 0 && from >= 0))
        expand(*p, start, from, to, cap, e);
    else walk(*p, start, from, to, cap, e);
    return e;
}

}  // namespace

}  // namespace tavo::recur
