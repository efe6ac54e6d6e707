/*
 * Checks a recurrence rule text one part at a time and returns a sentence naming the first thing
 * wrong with it, or an empty string when every part reads. wrongRulePart first refuses start lines
 * and extra lines, then splits the rule on ";". Each part must be NAME=VALUE with a known name
 * that has not been seen before, and its value is checked by valueProblem. valueProblem sends each
 * value to wholeNumber, isWeekday, isUntil or the numberParts table. The tables and patterns are
 * statics built on first use, and ruleBody only strips the "RRULE:" prefix.
 */
#include "platform/recurrence/RuleParts.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

#include <optional>

namespace tavo::recur {

namespace {

// The frequency list as the messages quote it, next to the name that was refused.
const char* const kFrequencies = "SECONDLY, MINUTELY, HOURLY, DAILY, WEEKLY, MONTHLY or YEARLY";
const char* const kWeekdays = "MO, TU, WE, TH, FR, SA or SU";

// A list part of whole numbers: what one of them is, and its range. A
// signed part also counts from the end of its period (-1 the last).
struct NumberPart {
    const char* what;
    int low;
    int high;
    bool fromTheEnd;
};

const QHash<QString, NumberPart>& numberParts()
{
    // RSCALE and SKIP are known parts but have no entry here, so their values are checked only for
    // being non-empty. A signed part with low 1 refuses 0 both ways.
    static const QHash<QString, NumberPart> parts{
        {"BYSECOND", {"second of a minute", 0, 60, false}}, {"BYMINUTE", {"minute of an hour", 0, 59, false}},
        {"BYHOUR", {"hour of a day", 0, 23, false}},        {"BYMONTHDAY", {"day of a month", 1, 31, true}},
        {"BYYEARDAY", {"day of a year", 1, 366, true}},     {"BYWEEKNO", {"week of a year", 1, 53, true}},
        {"BYMONTH", {"month", 1, 12, false}},               {"BYSETPOS", {"position in a period", 1, 366, true}},
    };
    return parts;
}

std::optional<long long> wholeNumber(const QString& text)
{
    // At most ten digits with an optional sign, so toLongLong cannot overflow: " +7 " reads as 7,
    // while "1x" and "5.0" read as nothing.
    static const QRegularExpression form("^[+-]?[0-9]{1,10}$");
    const QString t = text.trimmed();
    if (!form.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

QString rangeText(const NumberPart& p)
{
    // For BYMONTHDAY this gives "1 to 31, or -31 to -1 counted from the end".
    return p.fromTheEnd ? QString("%1 to %2, or -%2 to -%1 counted from the end").arg(p.low).arg(p.high)
                        : QString("%1 to %2").arg(p.low).arg(p.high);
}

bool inRange(const NumberPart& p, long long n)
{
    // For BYMONTHDAY, -31 and 31 pass, and 0 and -32 fail.
    return (n >= p.low && n <= p.high) || (p.fromTheEnd && n <= -p.low && n >= -p.high);
}

bool isWeekday(const QString& text)
{
    // The position is optional and case does not matter: "2tu" and "-1FR" pass, while "0MO" and
    // "54MO" fail the range below.
    static const QRegularExpression form("^([+-]?([0-9]{1,2}))?(MO|TU|WE|TH|FR|SA|SU)$",
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return false;
    if (m.captured(1).isEmpty()) return true;
    const int position = m.captured(2).toInt();
    return position >= 1 && position <= 53;
}

bool isUntil(const QString& text)
{
    // A date in eight digits, optionally followed by T and six digits and a Z. QDate and QTime
    // refuse impossible values such as 20260230 or hour 24.
    static const QRegularExpression form("^([0-9]{4})([0-9]{2})([0-9]{2})(T([0-9]{2})([0-9]{2})([0-9]{2})Z?)?$");
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch()) return false;
    if (!QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid()) return false;
    return m.captured(4).isEmpty() ||
           QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt()).isValid();
}

// What is wrong with the value of a part the rule may have; empty when
// nothing is, or when the part is not one of those.
QString valueProblem(const QString& name, const QString& value)
{
    // This check comes first, so even a part with no check of its own (RSCALE=) is refused when
    // its value is blank.
    if (value.trimmed().isEmpty()) return "has no value";
    if (name == "FREQ") {
        static const QStringList known{"SECONDLY", "MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
        return known.contains(value.trimmed(), Qt::CaseInsensitive)
                   ? QString()
                   : QString("names no frequency the program knows (%1)").arg(kFrequencies);
    }
    if (name == "COUNT" || name == "INTERVAL") {
        // COUNT may be any positive int. INTERVAL may go up to 32767.
        const long long most = name == "COUNT" ? 2147483647LL : 32767LL;
        const auto n = wholeNumber(value);
        return n && *n >= 1 && *n <= most ? QString()
                                          : QString("is not a whole number from 1 to %1").arg(most);
    }
    if (name == "UNTIL")
        return isUntil(value) ? QString()
                              : "is no date (a rule's end is written as 20261231, or as 20261231T120000 with a time)";
    if (name == "WKST")
        return isWeekday(value) && value.trimmed().size() == 2 ? QString()
                                                               : QString("names no weekday (%1)").arg(kWeekdays);
    const QStringList items = value.split(',');
    if (name == "BYDAY") {
        for (const QString& item : items)
            if (!isWeekday(item)) {
                const QString what = QString("no weekday (%1, with a position from 1 to 53 or -53 to -1 where "
                                             "wanted, such as 2TU or -1FR)")
                                         .arg(kWeekdays);
                // A list names the item at fault. A single value is spoken of as a whole.
                return items.size() == 1 ? "is " + what : QString("holds \"%1\", which is %2").arg(item, what);
            }
        return {};
    }
    const auto part = numberParts().constFind(name);
    // Names that are neither in this table nor handled above pass unchecked.
    if (part == numberParts().cend()) return {};
    for (const QString& item : items) {
        const auto n = wholeNumber(item);
        // Each comma item on its own: "1,,3" fails on its empty item.
        if (n && inRange(*part, *n)) continue;
        const QString what = QString("no %1 (%2)").arg(part->what, rangeText(*part));
        return items.size() == 1 ? "is " + what : QString("holds \"%1\", which is %2").arg(item, what);
    }
    return {};
}

bool isKnownPart(const QString& name)
{
    // The caller upper-cases the name first, so "freq" matches here.
    static const QStringList others{"FREQ", "COUNT", "INTERVAL", "UNTIL", "WKST", "BYDAY", "RSCALE", "SKIP"};
    return others.contains(name) || numberParts().contains(name);
}

}  // namespace

QString ruleBody(const QString& ruleText)
{
    const QString t = ruleText.trimmed();
    // Six is the length of "RRULE:". The prefix is matched in any case.
    return t.startsWith("RRULE:", Qt::CaseInsensitive) ? t.mid(6).trimmed() : t;
}

QString wrongRulePart(const QString& rule)
{
    // A calendar's start line ("DTSTART;TZID=…:…") before or beside the rule
    // is not read here: the series starts at the task's own start date.
    // The start line is quoted alone: up to the end of its line, or to the
    // first blank where a file joined the lines with one (an attribute's
    // line breaks read as blanks).
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]+"));
    static const QRegularExpression blank(QStringLiteral("\\s"));
    // The first word of the start line is quoted, cut to 60 characters, so a joined rule is not
    // quoted whole.
    for (const QString& line : rule.split(lineBreaks, Qt::SkipEmptyParts))
        if (line.trimmed().startsWith("DTSTART", Qt::CaseInsensitive))
            return QString("it holds a start line (\"%1\"), which is not read there: only the RRULE line is read, "
                           "and the series starts at the task's own start date")
                .arg(line.trimmed().section(blank, 0, 0).left(60));
    // Past the start-line check, only CR and LF count as a second line.
    if (rule.contains('\n') || rule.contains('\r'))
        return "it holds more than one line: only the RRULE line is read";
    QStringList parts = rule.split(';');
    // A rule may end with ";".
    if (parts.size() > 1 && parts.last().trimmed().isEmpty()) parts.removeLast();
    QHash<QString, QString> seen;
    for (const QString& part : parts) {
        if (part.trimmed().isEmpty()) return "it has an empty part between two \";\"";
        const qsizetype eq = part.indexOf('=');
        if (eq < 0) return QString("its part \"%1\" is not written as NAME=VALUE").arg(part);
        // Only the name is upper-cased. The value keeps its case, and the value checks ignore case
        // where they compare words.
        const QString name = part.left(eq).toUpper();
        if (!isKnownPart(name)) return QString("its part \"%1\" is no part of a recurrence rule").arg(part);
        // The whole part is kept as written, so a repeat quotes both parts exactly as the user
        // typed them.
        if (const auto before = seen.constFind(name); before != seen.cend())
            return QString("it gives %1 twice (%2 and %3)").arg(name, *before, part);
        seen.insert(name, part);
        if (const QString why = valueProblem(name, part.mid(eq + 1)); !why.isEmpty())
            return QString("its %1 %2").arg(part, why);
    }
    // This is checked only after every part has read, so a wrong part earlier in the rule is
    // reported before a missing FREQ.
    if (!seen.contains("FREQ")) return QString("it names no frequency (FREQ=%1)").arg(kFrequencies);
    if (seen.contains("COUNT") && seen.contains("UNTIL"))
        return QString("it gives both an end (%1) and a number of occurrences (%2); a rule has one or the other")
            .arg(seen["UNTIL"], seen["COUNT"]);
    return {};
}

}  // namespace tavo::recur
