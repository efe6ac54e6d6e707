#include "platform/grid/FilterCondition.h"
#include "platform/grid/GridModel.h"

#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace tavo;
using namespace tavo::grid;

namespace {

struct Case {
    const char* condition;
    FilterType type;
    const char* cell;  // the cell text ("" empty); numbers and dates also as values
    bool matches;
};

QVariant valueOf(FilterType type, const QString& cell)
{
    if (cell.isEmpty()) return {};
    if (type == FilterType::Number) return cell.toDouble();
    if (type == FilterType::Date) return toDayNumber(QDate::fromString(cell, Qt::ISODate));
    return cell;
}

TEST(FilterCondition, MatchesCellsAsTheListWindowsEntriesMeanThem)
{
    const FilterType T = FilterType::Text, N = FilterType::Number, D = FilterType::Date;
    const Case cases[] = {
        // no condition, "All"/"None" (" *"), "Is Null" (" "), "Not Null" ("> ")
        {"", T, "", true},
        {"", T, "MW-1", true},
        {" *", T, "", true},
        {" *", N, "12", true},
        {" ", T, "", true},
        {" ", T, "MW-1", false},
        {" ", N, "", true},
        {" ", N, "0", false},
        {"> ", T, "", false},
        {"> ", T, "x", true},
        {"> ", D, "2024-05-01", true},
        {"> ", D, "", false},
        // text wildcards: whole text, '*' anywhere, case ignored
        {"MW*", T, "mw-12", true},
        {"MW*", T, "SMW-1", false},
        {"*12", T, "MW-12", true},
        {"M*1*2", T, "MW-1-2", true},
        {"M*1*2", T, "MW-21", false},
        {"a*a", T, "a", false},  // prefix and suffix may not overlap
        {"a*a", T, "aa", true},
        {"mw-1", T, "MW-1", true},  // no wildcard: the whole text
        {"mw-1", T, "MW-12", false},
        {"**", T, "", true},
        // text comparisons, case ignored; an empty operand compares with ""
        {"=soil", T, "Soil", true},
        {">B", T, "apple", false},
        {">B", T, "cherry", true},
        {"<=b", T, "B", true},
        {"=", T, "", true},
        {"=", T, "x", false},
        {">", T, "x", true},
        {"<", T, "x", false},
        {"<>soil", T, "Rock", true},
        // a cell of blanks only is empty, as for the blank term
        {" ", T, "   ", true},
        {"=", T, "   ", true},
        {">", T, "   ", false},
        {"> ", T, "  ", false},
        {"<>", T, " ", false},
        {"<=", T, "  ", true},
        {"=a", T, " ", false},
        // numbers as numbers, "." or ","
        {">9", N, "10", true},  // as text "10" < "9"
        {">9", N, "8.5", false},
        {">1,5", N, "1.6", true},
        {"=2.50", N, "2.5", true},
        {">=1.5 & <=3", N, "1.5", true},
        {">=1.5 & <=3", N, "3", true},
        {">=1.5 & <=3", N, "3.01", false},
        {">-1", N, "", false},  // empty cells fail numeric comparisons
        {"<5", N, "", false},
        {"1.5*", N, "1.55", true},  // "Starting with" on numbers: the text
        // dates as dates, typed in several forms
        {">2024-05-01", D, "2024-05-02", true},
        {">2024-05-01", D, "2024-05-01", false},
        {"=1.5.2024", D, "2024-05-01", true},
        {"<01/05/2024", D, "2024-04-30", true},
        {">2024-05-01 & <2024-05-31", D, "2024-05-31", false},
        {">2024-05-01 & <2024-05-31", D, "2024-05-15", true},
        {"2024-05*", D, "2024-05-15", true},
        {">2024-01-01", D, "", false},
    };
    for (const Case& c : cases) {
        const FilterCondition f{QString::fromUtf8(c.condition)};
        const QString cell = QString::fromUtf8(c.cell);
        EXPECT_EQ(f.matches(c.type, valueOf(c.type, cell), cell), c.matches)
            << "'" << c.condition << "' on '" << c.cell << "' (type " << int(c.type) << ")";
    }
}

TEST(FilterCondition, OperandsThatAreNoNumberOrDateCompareAsText)
{
    const FilterCondition f(">abc");
    EXPECT_FALSE(f.matches(FilterType::Number, 5.0, "5"));  // "5" < "abc"
    EXPECT_TRUE(FilterCondition("=x").matches(FilterType::Date, QVariant(), "X"));
}

TEST(FilterCondition, TypedDatesInTheUsersForms)
{
    // Day first: a locale whose own form is d.M, so that 01/05 is the 1st of May.
    const test::DefaultLocale locale("de_DE");
    const QDate d(2024, 5, 1);
    const QString systemForm = QLocale().toString(d, QLocale::ShortFormat);
    for (const QString& t : {QString("2024-05-01"), QString("1.5.2024"), QString("01/05/2024"), systemForm})
        EXPECT_EQ(dateFromText(t), d) << t.toStdString();
    EXPECT_EQ(dateFromText("1.5.24"), d);
    EXPECT_FALSE(dateFromText("tomorrow"));
    EXPECT_FALSE(dateFromText(""));
}

TEST(FilterCondition, LongPatternsMatchWithoutRetrying)
{
    // Many '*' against a long text that nearly matches: no backtracking, so
    // this returns at once rather than after exponential work.
    const QString text = QString(20000, 'a') + "b";
    QString pattern;
    for (int i = 0; i < 200; ++i) pattern += "a*";
    EXPECT_FALSE(FilterCondition(pattern + "c").matches(FilterType::Text, text, text));
    EXPECT_TRUE(FilterCondition(pattern + "b").matches(FilterType::Text, text, text));
}

TEST(FilterCondition, ModelHidesRowsFailingAnyColumnsCondition)
{
    GridModel m;
    Column name;
    name.Header = "Name";
    Column depth;
    depth.Header = "Depth";
    depth.Kind = CellKind::Float;
    m.setColumns({name, depth});
    m.setRows({{"MW-1", 1.5}, {"MW-2", QVariant()}, {"SB-1", 10.0}});
    m.setFilterCondition(0, "mw*");
    EXPECT_TRUE(m.rowMatches(0));
    EXPECT_TRUE(m.rowMatches(1));
    EXPECT_FALSE(m.rowMatches(2));
    m.setFilterCondition(1, "> ");  // and not empty
    EXPECT_FALSE(m.rowMatches(1));
    EXPECT_EQ(m.filterCondition(1), "> ");
    m.clearFilters();
    EXPECT_TRUE(m.rowMatches(2));
    EXPECT_TRUE(m.filterCondition(0).isEmpty());
}

}  // namespace
