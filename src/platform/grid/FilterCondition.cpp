/*
 * Parses a column filter's condition text into terms and tests cells against them. The constructor
 * splits the text on " & ", and parseTerm sorts each piece into empty, any, a comparison or a '*'
 * pattern; a comparison's operand is read once as a number and once as a date. matches wraps the
 * cell's type, value and text maker in a Cell, which makes the text at most once and shares it
 * among the terms. termMatches then compares by number, by date or by case-insensitive text,
 * depending on the column type and on whether the operand read as one.
 */
#include "platform/grid/FilterCondition.h"

#include "platform/grid/GridModel.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"


namespace tavo::grid {

FilterType filterTypeOf(CellKind kind)
{
    switch (kind) {
    case CellKind::Integer:
    case CellKind::Float: return FilterType::Number;
    case CellKind::Date: return FilterType::Date;
    default: return FilterType::Text;
    }
}

// The segments come from splitting on '*'. One segment means there was no '*', so the whole text
// must equal it. With more, the text must start with the first, end with the last and hold the
// middle ones in order between them: "a*b*c" matches "aXbYc" but fails "acb" at the end check.
bool wildcardMatches(const QString& text, const QStringList& segments)
{
    if (segments.size() == 1) return text.compare(segments.front(), Qt::CaseInsensitive) == 0;
    const QString& first = segments.front();
    const QString& last = segments.back();
    // Keeps the first and last segments from overlapping. "aba" against "ab*ba" needs 4 characters
    // and fails here, though it starts with "ab" and ends with "ba".
    if (text.size() < first.size() + last.size()) return false;
    if (!text.startsWith(first, Qt::CaseInsensitive) || !text.endsWith(last, Qt::CaseInsensitive)) return false;
    // The middle pieces, each at its leftmost place after the one before:
    // taking the leftmost place never loses a match, so nothing is retried.
    qsizetype pos = first.size();
    const qsizetype end = text.size() - last.size();
    for (qsizetype i = 1; i + 1 < segments.size(); ++i) {
        const QString& piece = segments[i];
        if (piece.isEmpty()) continue;
        // The search stops before the last segment, so a middle piece cannot use characters that
        // the last segment matched. Empty pieces, from "**", are skipped above.
        const qsizetype at = QStringView(text).left(end).indexOf(piece, pos, Qt::CaseInsensitive);
        if (at < 0) return false;
        pos = at + piece.size();
    }
    return true;
}

FilterCondition::FilterCondition(const QString& text) : m_text(text)
{
    if (text.isEmpty()) return;
    // An empty text yields no terms, so isEmpty holds. " & " alone splits into two blank pieces,
    // which become two Empty terms.
    for (const QString& raw : text.split(" & ")) m_terms.push_back(parseTerm(raw));
}

FilterCondition::Term FilterCondition::parseTerm(const QString& raw)
{
    Term t;
    const QString s = raw.trimmed();
    if (s.isEmpty()) {
        t.op = Op::Empty;
        return t;
    }
    // Only a lone '*' is Any. "a*" or "**" become patterns.
    if (s == "*") {
        t.op = Op::Any;
        return t;
    }
    struct Prefix {
        const char* text;
        Op op;
    };
    // Two-character operators first.
    static const Prefix prefixes[] = {{"<>", Op::Ne}, {">=", Op::Ge}, {"<=", Op::Le},
                                      {">", Op::Gt},  {"<", Op::Lt},  {"=", Op::Eq}};
    // "<>", ">=" and "<=" come before "<" and ">"; otherwise ">=5" would read as ">" with the
    // operand "=5".
    for (const Prefix& p : prefixes) {
        const QLatin1StringView op(p.text);
        if (!s.startsWith(op)) continue;
        t.op = p.op;
        t.operand = s.mid(op.size()).trimmed();
        // Both readings happen once per condition, so termMatches only picks the one that fits the
        // column's type.
        t.number = readNumber(t.operand);
        t.date = dateFromText(t.operand);
        return t;
    }
    // Text without an operator is a pattern. Without '*' it is one segment, and wildcardMatches
    // then needs the whole text to be equal.
    t.op = Op::Pattern;
    t.segments = s.split(u'*');
    return t;
}

namespace {

// The text a blank cell compares as in text comparisons.
const QString emptyText;

// -1, 0 or 1 as a < b, a == b, a > b.
template <class T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// A cell as a term sees it: its value, and its text made on first need.
struct FilterCondition::Cell {
    FilterType type;
    // References only: a Cell lives inside one matches call and must not outlive the value and the
    // text maker.
    const QVariant& value;
    const std::function<QString()>& textOf;
    // Caches textOf's result; it is mutable so that const term checks can fill it on first need.
    mutable std::optional<QString> made;

    const QString& text() const
    {
        if (!made) made = textOf();
        return *made;
    }
    bool hasValue() const { return value.isValid() && !value.isNull(); }
    // A number or date cell that holds a value is not empty. Any other cell, every text cell
    // included, is judged by its text, and blanks only count as empty.
    bool empty() const { return type != FilterType::Text && hasValue() ? false : text().trimmed().isEmpty(); }
};

bool FilterCondition::termMatches(const Term& t, const Cell& cell)
{
    switch (t.op) {
    case Op::Empty: return cell.empty();
    case Op::Any: return true;
    case Op::Pattern: return wildcardMatches(cell.text(), t.segments);
    default: break;
    }

    // Compare cell with operand: texts unless both are numbers (dates).
    int c = 0;
    // Numbers are compared only when the operand is non-empty and read as a number, and the column
    // is a number column. A held value is used directly; otherwise the cell text is parsed. ">=10"
    // against 9.5 gives c = -1, so the term fails.
    if (!t.operand.isEmpty() && cell.type == FilterType::Number && t.number) {
        // An empty cell fails every number comparison, "<>" included, unlike on the text path.
        if (cell.empty()) return false;
        const std::optional<double> x = cell.hasValue() ? std::optional<double>(cell.value.toDouble())
                                                        : parseFloat(cell.text());
        if (!x) return false;
        c = order(*x, *t.number);
    } else if (!t.operand.isEmpty() && cell.type == FilterType::Date && t.date) {
        // The date path works the same way: an empty cell fails, and a held value is a day number
        // turned back into a date, then compared by Julian day.
        if (cell.empty()) return false;
        const std::optional<QDate> d = cell.hasValue() ? std::optional<QDate>(dateOfDayNumber(cell.value.toDouble()))
                                                       : dateFromText(cell.text());
        if (!d || !d->isValid()) return false;
        c = order(d->toJulianDay(), t.date->toJulianDay());
    } else {
        // A cell of blanks only is empty, as for the blank term.
        const QString& text = cell.empty() ? emptyText : cell.text();
        // Also taken when the operand is empty or reads as neither a number nor a date. The text
        // is compared case-insensitively, and a blank cell counts as the empty text, so ">" holds
        // for every non-empty cell.
        const int k = text.compare(t.operand, Qt::CaseInsensitive);
        c = k < 0 ? -1 : (k > 0 ? 1 : 0);
    }
    switch (t.op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Gt: return c > 0;
    case Op::Ge: return c >= 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    default: return false;
    }
}

// Every term must hold, and the first one that fails ends the loop, so the text may not be made at
// all when a value comparison already fails.
bool FilterCondition::matches(FilterType type, const QVariant& value, const std::function<QString()>& cellText) const
{
    const Cell cell{type, value, cellText, std::nullopt};
    for (const Term& t : m_terms)
        if (!termMatches(t, cell)) return false;
    return true;
}

bool FilterCondition::matches(FilterType type, const QVariant& value, const QString& cellText) const
{
    // Wraps the ready text in a maker. The lambda refers to cellText, which outlives the call.
    return matches(type, value, std::function<QString()>([&cellText] { return cellText; }));
}

}  // namespace tavo::grid
