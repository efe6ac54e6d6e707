#pragma once
// Occurrences of an iCalendar recurrence rule, on day numbers (days since
// 1899-12-30, the time of day as the fraction). Times are floating local
// times: a series at 09:30 stays at 09:30 across a change of daylight saving.

#include <QString>

#include <vector>

namespace tavo::recur {

struct Expansion {
    bool ok = false;     // the rule parsed
    double until = 0;    // the rule's UNTIL, 0 when it has none
    std::vector<double> times;  // ascending
    bool capped = false; // more occurrences fell in the range than were asked for
    // The search for occurrences stopped before the range's end: the rule
    // falls too rarely (or never) to be looked through in bounded time, the
    // range holds more periods of the rule than one expansion looks through
    // (200,000), or libical's iterator ended a series without a count or an
    // end date (its calendar ends centuries before ours) or would not start.
    // The times found are right; later ones in the range may be missing.
    bool gaveUp = false;
    // The start is no date of the calendar (see DayNumber.h): no occurrences.
    bool startOutsideCalendar = false;
};

// The occurrences t of the rule with from <= t < to, at most cap of them.
// The rule text may carry the "RRULE:" prefix. The start counts as the first
// occurrence whether or not the rule itself would give it.
// Each distinct rule text is read once and kept, and the last few hundred
// answers too. Rules of days, hours,
// minutes and seconds (with any of their filters), weeks, months (by day of
// the month or by weekday) and years (on the start's day) are worked out by
// calendar arithmetic; the rest by libical's iterator. Every expansion ends
// in bounded time, whatever the rule: one that found nothing more within its
// bounded search says so (gaveUp).
// A rule parses when libical reads it and every part of it reads strictly
// (wrongRulePart: no empty part, no month 13, no end that is no date, no
// "1x" for a number). Rules with a week number (BYWEEKNO), and rules of days
// or shorter periods with a positioned weekday ("1MO"), which they cannot
// carry, do not parse either.
Expansion occurrences(const QString& ruleText, double start, double from, double to, int cap);

// Why a rule is not read (occurrences gives ok false), as a user is told it:
// "the rule is empty", "the program does not expand rules with week numbers
// (BYWEEKNO)" and the like; empty when the rule is read.
QString ruleProblem(const QString& ruleText);

// The same series, always by libical's iterator: the tests hold the
// arithmetic against it.
Expansion walkedOccurrences(const QString& ruleText, double start, double from, double to, int cap);

}  // namespace tavo::recur
