#pragma once
// The parts of a recurrence rule text ("FREQ=WEEKLY;BYDAY=MO,TU;COUNT=10"),
// looked at one by one to tell a user what is wrong with a rule that is not
// read.

#include <QString>

namespace tavo::recur {

// Why the rule (without its "RRULE:" prefix) is not a recurrence rule: the
// first part that is wrong, named with its value ("its INTERVAL=0 is not a
// whole number of 1 or more", "it gives BYDAY twice (BYDAY=MO and BYDAY=TU)",
// "its part FOO=1 is no part of a recurrence rule"), or that it names no
// frequency. Empty when every part reads.
QString wrongRulePart(const QString& rule);

// The rule text without its "RRULE:" prefix and the blanks around it.
QString ruleBody(const QString& ruleText);

}  // namespace tavo::recur
