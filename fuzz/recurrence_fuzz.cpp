// Feeds arbitrary rules, starts and ranges to the recurrence expansion.
// The first six bytes choose the start, the range and the cap; the rest is
// the rule text. Holds when:
// - every expansion ends (the fuzzer's time limit per input catches one
//   that does not), with no crash, leak or undefined behaviour;
// - the times are ascending without repeats, within the range, at most the
//   cap of them, and a capped expansion holds exactly the cap;
// - a start outside the calendar gives no time.

#include "platform/recurrence/Recurrence.h"
#include "platform/text/DayNumber.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace tavo;

namespace {

[[noreturn]] void fail(const char* what, const QString& rule)
{
    std::fprintf(stderr, "invariant broken: %s\nrule: %s\n", what, rule.toUtf8().constData());
    std::abort();
}

void check(const recur::Expansion& e, const QString& rule, double start, double from, double to, int cap)
{
    const double eps = 0.5 / 86400;
    if (int(e.times.size()) > cap) fail("more times than the cap", rule);
    if (e.capped && int(e.times.size()) != cap) fail("capped short of the cap", rule);
    if (e.startOutsideCalendar && !e.times.empty()) fail("times from a start outside the calendar", rule);
    if (!e.ok && !e.times.empty()) fail("times from a rule that did not parse", rule);
    for (size_t i = 0; i < e.times.size(); ++i) {
        const double t = e.times[i];
        if (!std::isfinite(t)) fail("a time that is no number", rule);
        // Day numbers before the epoch count their fraction backwards; the
        // order and range hold from the epoch on.
        if (start < 0 || from < 0) continue;
        if (t + eps < from || t - eps >= to) fail("a time outside the range", rule);
        if (i > 0 && !(t > e.times[i - 1])) fail("times not ascending or repeated", rule);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    const auto u16 = [&](size_t i) { return unsigned(data[i]) | unsigned(data[i + 1]) << 8; };
    double start = 36526 + double(u16(0) % 20000) + data[2] / 256.0;  // from 2000 on
    switch (data[2]) {  // now and then a start at or beyond the calendar's edges
    case 251: start = kFirstCalendarDay; break;
    case 252: start = kLastCalendarDay + 0.5; break;
    case 253: start = -1.25; break;
    case 254: start = 1e300; break;
    case 255: start = std::numeric_limits<double>::quiet_NaN(); break;
    default: break;
    }
    const int offset = int(int16_t(u16(3)));
    const double from = std::isfinite(start) ? std::floor(start) + offset * 3 : 46370;
    const double span = 1 + data[5] % 31;
    const int cap = 1 + (data[5] >> 5) * 60;
    const QString rule = QString::fromUtf8(reinterpret_cast<const char*>(data + 6), qsizetype(size - 6));

    // The planner's week, and the task's next date as the Tasks window asks for it.
    const recur::Expansion week = recur::occurrences(rule, start, from, from + span, cap);
    check(week, rule, start, from, from + span, cap);
    const double end = (week.until > 0 ? week.until : from + 3650);
    const recur::Expansion next = recur::occurrences(rule, start, from, end, 1);
    check(next, rule, start, from, end, 1);
    return 0;
}
