#pragma once
// The condition language of a grid column's filter, and its matcher.
//
// A condition is one or more terms joined by " & " (all must hold). A term is
//   (blanks only)        the cell is empty
//   *                    every cell, empty ones included
//   =v  <>v  >v  >=v  <v  <=v
//                        a comparison with v: numbers as numbers (read with
//                        "." or ","), dates as dates (read as the user
//                        types them, platform/text/DateText.h), texts
//                        without regard to letter case; an
//                        empty v compares with the empty text, so ">" is
//                        "not empty" and "=" is "empty"
//   text with '*'        the whole cell text against the pattern, '*' for
//                        any run of characters, letter case ignored (a
//                        date cell's text is the date as shown)
//   other text           the whole cell text equals it, letter case ignored
// An empty condition holds for every row. Matching takes time linear in the
// cell text for every pattern: '*' is the only wildcard and is never
// backtracked over.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace tavo::grid {

enum class CellKind;

// How a column's cells compare: texts, numbers or dates.
enum class FilterType { Text, Number, Date };
FilterType filterTypeOf(CellKind kind);

class FilterCondition {
public:
    FilterCondition() = default;
    explicit FilterCondition(const QString& text);

    const QString& text() const { return m_text; }
    // True when the condition holds for every row (no terms).
    bool isEmpty() const { return m_terms.empty(); }

    // Whether a cell satisfies the condition: its typed value (a double for
    // numbers and dates, null when empty) and the text it shows.
    bool matches(FilterType type, const QVariant& value, const QString& cellText) const;
    // The same with the text made only when a term needs it (numbers and
    // dates compare by value).
    bool matches(FilterType type, const QVariant& value, const std::function<QString()>& cellText) const;

private:
    enum class Op { Empty, Any, Pattern, Eq, Ne, Gt, Ge, Lt, Le };
    struct Term {
        Op op = Op::Any;
        QString operand;              // comparisons: the text after the operator
        std::optional<double> number;  // the operand as a number, when it is one
        std::optional<QDate> date;    // the operand as a date, when it is one
        QStringList segments;         // patterns: the text between the '*'
    };
    static Term parseTerm(const QString& raw);
    struct Cell;
    static bool termMatches(const Term& t, const Cell& cell);

    QString m_text;
    std::vector<Term> m_terms;
};

// '*'-only wildcard match of a whole text, letter case ignored.
bool wildcardMatches(const QString& text, const QStringList& segments);

}  // namespace tavo::grid
