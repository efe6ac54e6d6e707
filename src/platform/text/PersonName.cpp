/*
 * Joins the trimmed first and last names with one blank, or returns whichever part is non-empty;
 * namesPerson reuses that result so both follow one rule.
 */
#include "platform/text/PersonName.h"

namespace tavo {

QString personName(const QString& firstName, const QString& lastName)
{
    const QString first = firstName.trimmed(), last = lastName.trimmed();
    if (first.isEmpty()) return last;
    if (last.isEmpty()) return first;
    return first + ' ' + last;
}

bool namesPerson(const QString& firstName, const QString& lastName)
{
    return !personName(firstName, lastName).isEmpty();
}

}  // namespace tavo
