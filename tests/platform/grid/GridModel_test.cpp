#include "platform/grid/GridModel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPersistentModelIndex>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tavo;
using namespace tavo::grid;

namespace {

std::vector<Column> sampleColumns()
{
    return {
        {"Name", 120, Qt::AlignLeft, CellKind::Text, {}, false, false},
        {"Size", 80, Qt::AlignCenter, CellKind::Float, {}, false, false},
        {"Units", 60, Qt::AlignCenter, CellKind::Combo, {"mL", "L"}, false, false},
        {"Done", 40, Qt::AlignCenter, CellKind::Check, {}, false, false},
        {"ID", 0, Qt::AlignLeft, CellKind::Integer, {}, true, true},
    };
}

TEST(GridValues, TextsConvertByKindAndBadTextsAreRefused)
{
    struct Case {
        CellKind kind;
        QString text;
        bool converts;
        QString shown;
    };
    const Case cases[] = {
        {CellKind::Float, "2,5", true, "2.5"},   {CellKind::Float, " 1e3 ", true, "1000"},
        {CellKind::Float, "abc", false, ""},     {CellKind::Float, "", true, ""},
        {CellKind::Integer, "42", true, "42"},   {CellKind::Integer, "4.2", false, ""},
        {CellKind::Check, "1", true, "1"},       {CellKind::Check, "maybe", false, ""},
        {CellKind::Date, "2024-02-29", true, "2024-02-29"}, {CellKind::Date, "2024-02-30", false, ""},
        {CellKind::Text, " keep blanks ", true, " keep blanks "},
        {CellKind::Time, "9:05", true, "9:05"},  {CellKind::Time, "14:30:10", true, "14:30:10"},
        {CellKind::Time, "25:99", false, ""},    {CellKind::Time, "noon", false, ""},
        {CellKind::Time, "", true, ""},
    };
    for (const Case& c : cases) {
        auto v = valueFromText(c.kind, c.text);
        EXPECT_EQ(v.has_value(), c.converts) << c.text.toStdString();
        if (v) EXPECT_EQ(textOfValue(c.kind, *v), c.shown) << c.text.toStdString();
    }
    // The empty number is null, not 0: it sorts first and shows nothing.
    EXPECT_TRUE(valueFromText(CellKind::Float, "")->isNull());
}

TEST(GridModel, AValueCommittedUnchangedChangesNothingAndSignalsNothing)
{
    GridModel m;
    m.setColumns(sampleColumns());
    m.setRowCount(1);
    m.setRowTexts(0, {"Lead", "2.5", "mL", "1", "7"});
    int changes = 0;
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&] { ++changes; });
    struct Case {
        int column;
        QVariant value;
    };
    // The same value, as the editors give it back.
    const Case same[] = {{0, "Lead"}, {1, "2,50"}, {1, 2.5}, {2, "mL"}, {3, true}, {4, "7"}};
    for (const Case& c : same) {
        EXPECT_TRUE(m.setValue(0, c.column, c.value));
        if (c.column != 4) EXPECT_TRUE(m.setData(m.index(0, c.column), c.value));  // the key is read-only
    }
    EXPECT_EQ(changes, 0);
    // Empty stays empty without a signal, whatever the kind.
    m.setRowCount(2);
    for (int c = 0; c < 5; ++c) EXPECT_TRUE(m.setValue(1, c, QVariant()));
    EXPECT_TRUE(m.setValue(1, 0, QString("")));
    EXPECT_EQ(changes, 0);
    // Another value is an edit.
    EXPECT_TRUE(m.setValue(0, 1, "3"));
    EXPECT_EQ(changes, 1);
    // A new editor over the same text is told as an editor change only.
    QList<int> roles;
    QObject::connect(&m, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex&, const QModelIndex&, const QList<int>& r) { roles = r; });
    m.setCellEditor(0, 0, {CellKind::Combo, {"Lead", "Zinc"}});
    EXPECT_FALSE(valueRolesTouched(roles));
    m.setCellEditor(0, 1, {CellKind::Integer, {}});  // 3 stays 3
    EXPECT_FALSE(valueRolesTouched(roles));
    m.setCellEditor(0, 2, {CellKind::Float, {}});  // "mL" is no number: emptied
    EXPECT_TRUE(valueRolesTouched(roles));
}

TEST(GridModel, TypedCellsReadOnlyAndDropDownChoices)
{
    GridModel m;
    m.setColumns(sampleColumns());
    m.setRowCount(2);
    EXPECT_TRUE(m.setText(0, 1, "12,5"));
    EXPECT_DOUBLE_EQ(m.value(0, 1).toDouble(), 12.5);
    EXPECT_FALSE(m.setText(0, 1, "twelve"));  // refused, value kept
    EXPECT_EQ(m.text(0, 1), "12.5");

    // A drop-down list cell takes only its choices from the user.
    EXPECT_TRUE(m.setData(m.index(0, 2), "L"));
    EXPECT_FALSE(m.setData(m.index(0, 2), "gallon"));
    EXPECT_EQ(m.text(0, 2), "L");

    // Check boxes go through the check-state role.
    EXPECT_TRUE(m.flags(m.index(0, 3)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(m.setData(m.index(0, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m.data(m.index(0, 3), Qt::CheckStateRole).toInt(), Qt::Checked);

    // Key and read-only columns, read-only rows and a read-only grid refuse edits.
    EXPECT_FALSE(m.flags(m.index(0, 4)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 4), 7));
    EXPECT_TRUE(m.setValue(0, 4, 7));  // the form itself still fills keys
    m.setRowReadOnly(1, true);
    EXPECT_FALSE(m.setData(m.index(1, 0), "x"));
    EXPECT_TRUE(m.data(m.index(1, 0), GridModel::ReadOnlyRole).toBool());
    EXPECT_FALSE(m.data(m.index(0, 0), GridModel::ReadOnlyRole).toBool());
    m.setReadOnly(true);
    EXPECT_FALSE(m.setData(m.index(0, 0), "x"));

    // A cell may have its own editor kind, different from its column's.
    m.setCellEditor(1, 0, {CellKind::Integer, {}});
    EXPECT_EQ(m.kindAt(1, 0), CellKind::Integer);
    EXPECT_EQ(m.kindAt(0, 0), CellKind::Text);
    EXPECT_FALSE(m.setText(1, 0, "x"));

    // A cell's own editor may make that cell alone read-only; the program still writes it.
    m.setReadOnly(false);
    m.setCellEditor(0, 1, {CellKind::Combo, {}, true});
    EXPECT_FALSE(m.setData(m.index(0, 1), "x"));
    EXPECT_TRUE(m.data(m.index(0, 1), GridModel::ReadOnlyRole).toBool());
    EXPECT_FALSE(m.flags(m.index(0, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(m.flags(m.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(m.setText(0, 1, "x"));
    // A memo cell holds its line breaks.
    m.setCellEditor(0, 0, {CellKind::Memo, {}});
    EXPECT_TRUE(m.setData(m.index(0, 0), "line 1\nline 2"));
    EXPECT_EQ(m.text(0, 0), "line 1\nline 2");

    // Out-of-range places are refused, never a crash.
    EXPECT_FALSE(m.setValue(5, 0, "x"));
    EXPECT_FALSE(m.setValue(0, 9, "x"));
    EXPECT_EQ(m.text(-1, 0), "");
    m.removeRowAt(7);
    EXPECT_EQ(m.rowCount(), 2);
}

TEST(GridModel, ChoicesWithTheSameTextStayApartByTheirData)
{
    GridModel m;
    m.setColumns({{.Header = "Company"}});
    m.setRowCount(2);
    m.setCellEditor(0, 0, {CellKind::Combo, {"Acme", "Bolt", "Acme"}, false, {4, 7, 9}});
    int changes = 0;
    QObject::connect(&m, &GridModel::dataChanged, [&] { ++changes; });

    const struct {
        const char* step;
        std::function<void()> act;
        QString text;
        QVariant choice;
        int changes;  // dataChanged so far
    } steps[] = {
        {"the second Acme", [&] { m.setChoice(0, 0, 9); }, "Acme", 9, 1},
        {"the same again: no change", [&] { m.setChoice(0, 0, 9); }, "Acme", 9, 1},
        {"the first Acme, same text", [&] { m.setData(m.index(0, 0), 4, GridModel::ChoiceRole); }, "Acme", 4, 2},
        {"picked in the editor", [&] { m.setData(m.index(0, 0), 9, GridModel::ChoiceRole); }, "Acme", 9, 3},
        {"no choice carries it", [&] { EXPECT_FALSE(m.setData(m.index(0, 0), 5, GridModel::ChoiceRole)); }, "Acme", 9, 3},
        {"another text put in", [&] { m.setData(m.index(0, 0), "Bolt"); }, "Bolt", 7, 4},
        {"a name put in: its first entry", [&] { m.setData(m.index(0, 0), "Acme"); }, "Acme", 4, 5},
        {"a record no longer listed is kept", [&] { m.setChoice(0, 0, 12); }, "", 12, 6},
        {"the second Acme again", [&] { m.setChoice(0, 0, 9); }, "Acme", 9, 7},
        // A row written whole puts names in like a typed text.
        {"a row naming Acme: its first entry", [&] { m.setRowTexts(0, {"Acme"}); }, "Acme", 4, 7},
        {"a row naming no choice", [&] { m.setRowTexts(0, {"Nobody"}); }, "", QVariant(), 8},
        {"emptied by the row", [&] { m.blankRow(0); }, "", QVariant(), 9},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        EXPECT_EQ(m.text(0, 0), s.text);
        EXPECT_EQ(m.choice(0, 0), s.choice);
        EXPECT_EQ(m.data(m.index(0, 0), GridModel::ChoiceRole), s.choice);
        EXPECT_EQ(changes, s.changes);
    }
    EXPECT_EQ(m.data(m.index(0, 0), GridModel::ItemDataRole).toList(), (QVariantList{4, 7, 9}));
    // A combo cell without data has no choice to give.
    m.setCellEditor(1, 0, {CellKind::Combo, {"Acme"}});
    m.setText(1, 0, "Acme");
    EXPECT_FALSE(m.choice(1, 0).isValid());
    EXPECT_FALSE(m.setData(m.index(1, 0), 4, GridModel::ChoiceRole));
}

TEST(GridModel, SortReordersRowsByTypedValueAndKeepsTiesInOrder)
{
    GridModel m;
    m.setColumns(sampleColumns());
    const QStringList rows[] = {{"beta", "10", "mL", "0", "1"},
                                {"Alpha", "9", "L", "0", "2"},
                                {"alpha", "", "mL", "1", "3"},
                                {"gamma", "100", "L", "1", "4"}};
    m.setRowCount(4);
    for (int r = 0; r < 4; ++r) m.setRowTexts(r, rows[r]);
    m.setCellEditor(3, 0, {CellKind::Text, {"x"}});
    QPersistentModelIndex gamma = m.index(3, 0);

    auto ids = [&m] {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << m.text(r, 4);
        return out.join(',');
    };
    // Numbers by value (not "10" < "9"), the empty one first.
    m.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(ids(), "3,2,1,4");
    m.sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(ids(), "4,1,2,3");
    // Texts ignoring case; equal ones keep their order (stable).
    m.sortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(ids(), "4,2,1,3");
    m.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(ids(), "2,3,1,4");  // "Alpha" before "alpha" by code unit
    // A row's own editors and the view's indexes travel with it.
    EXPECT_EQ(gamma.row(), 3);
    EXPECT_EQ(m.itemsAt(3, 0), QStringList{"x"});
}

TEST(GridModel, FilterMatchesEveryColumnIgnoringCase)
{
    GridModel m;
    m.setColumns(sampleColumns());
    m.setRowCount(3);
    m.setRowTexts(0, {"Nitrate", "1", "mL"});
    m.setRowTexts(1, {"nitrite", "2", "L"});
    m.setRowTexts(2, {"Lead", "3", "L"});
    m.setFilter(0, "NIT");
    EXPECT_TRUE(m.rowMatches(0));
    EXPECT_TRUE(m.rowMatches(1));
    EXPECT_FALSE(m.rowMatches(2));
    m.setFilter(2, "l");
    EXPECT_TRUE(m.rowMatches(0));  // "mL" contains "l"
    m.setFilter(2, "L ");
    EXPECT_FALSE(m.rowMatches(1));
    m.clearFilters();
    EXPECT_TRUE(m.rowMatches(2));
    EXPECT_TRUE(filterMatches("anything", ""));
}

TEST(GridLayout, LayoutTextFitsOnlyItsOwnColumnsAndKeepsKeysHidden)
{
    const auto cols = sampleColumns();
    ViewLayout l = defaultLayout(cols);
    EXPECT_EQ(l.visible, (QList<bool>{true, true, true, true, false}));
    l.order = {4, 3, 2, 1, 0};
    l.visible = {true, false, true, true, true};  // claims the key column is shown
    l.widths = {10, 20, 30, 40, 50};
    l.width = 800;
    const QString text = buildLayoutText(l);
    EXPECT_EQ(layoutColumnState(text), "5#10,20,30,40,50#4,3,2,1,0#1,0,1,1,1");

    auto back = layoutForColumns(text, cols);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->order, l.order);
    EXPECT_EQ(back->widths, l.widths);
    EXPECT_EQ(back->visible, (QList<bool>{true, false, true, true, false}));
    EXPECT_EQ(back->width, 800);

    const QString misfits[] = {
        "",                                          // nothing saved yet
        "NumCol3#1,2,3#0,1,2#1,1,1:1,2,3,4",         // another grid's columns
        "NumCol5#1,2,3,4,5#0,0,1,2,3#1,1,1,1,1:1,2,3,4",  // order not a permutation
        "NumCol5#1,2,3,4,5#0,1,2,3,9#1,1,1,1,1:1,2,3,4",
        "NumCol5#1,2,x,4,5#0,1,2,3,4#1,1,1,1,1:1,2,3,4",
    };
    for (const QString& t : misfits) EXPECT_FALSE(layoutForColumns(t, cols)) << t.toStdString();
    // Negative widths are read as 0.
    auto neg = layoutForColumns("NumCol5#-5,2,3,4,5#0,1,2,3,4#1,1,1,1,1:1,2,3,4", cols);
    ASSERT_TRUE(neg);
    EXPECT_EQ(neg->widths[0], 0);
}

}  // namespace

TEST(GridModel, RowTextsChangeTheRowInOneSignalAndAnUnchangedRowInNone)
{
    GridModel m;
    m.setColumns(sampleColumns());
    m.setRowCount(2);
    std::vector<std::pair<QModelIndex, QModelIndex>> signalled;
    QObject::connect(&m, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { signalled.emplace_back(a, b); });
    m.setRowTexts(1, {"Nitrate", "1.5", "L", "1", "7"});
    ASSERT_EQ(signalled.size(), 1u);
    EXPECT_EQ(signalled[0].first, m.index(1, 0));
    EXPECT_EQ(signalled[0].second, m.index(1, 4));
    EXPECT_EQ(m.rowTexts(1), (QStringList{"Nitrate", "1.5", "L", "1", "7"}));

    signalled.clear();
    m.setRowTexts(1, {"Nitrate", "1.5", "L", "1", "7"});
    EXPECT_TRUE(signalled.empty());

    // Only the changed cells are named; a text that does not convert empties its cell.
    m.setRowTexts(1, {"Nitrate", "many", "L", "1", "8"});
    ASSERT_EQ(signalled.size(), 1u);
    EXPECT_EQ(signalled[0].first, m.index(1, 1));
    EXPECT_EQ(signalled[0].second, m.index(1, 4));
    EXPECT_TRUE(m.value(1, 1).isNull());
    EXPECT_EQ(m.value(1, 4), QVariant(8));
    EXPECT_EQ(m.rowTexts(0), (QStringList{"", "", "", "0", ""}));
}

// Rows made on demand hold what the same rows given whole hold, each made
// once, when it is first read, sorted, filtered or changed; replacing the
// rows lets go of the maker.
TEST(GridModel, RowsMadeOnDemandMatchRowsGivenWholeAndAreMadeOnce)
{
    const auto rowOf = [](int i) -> std::vector<QVariant> {
        // Texts that convert (and one that does not), a missing last value.
        return {QString("n%1").arg(i), QString::number(i * 1.5), i % 2 ? "L" : "mL", i % 3 == 0,
                i == 2 ? QVariant("two") : QVariant(i)};
    };
    constexpr int kRows = 6;
    GridModel whole;
    whole.setColumns(sampleColumns());
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < kRows; ++i) rows.push_back(rowOf(i));
    rows[4].pop_back();
    whole.setRows(rows);

    GridModel m;
    m.setColumns(sampleColumns());
    std::vector<int> made(kRows, 0);
    auto keep = std::make_shared<int>(0);
    m.setRows(kRows, [&made, &rowOf, keep](int i) {
        ++made[size_t(i)];
        auto r = rowOf(i);
        if (i == 4) r.pop_back();
        return r;
    });
    EXPECT_EQ(m.rowCount(), kRows);
    EXPECT_EQ(made, std::vector<int>(kRows, 0));  // nothing made until asked

    EXPECT_EQ(m.data(m.index(2, 0)).toString(), "n2");
    EXPECT_EQ(m.text(2, 1), "3");
    EXPECT_EQ(made, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(m.rowTexts(r), whole.rowTexts(r)) << r;

    // A row changed before it was read is made first, then changed.
    GridModel edited;
    edited.setColumns(sampleColumns());
    edited.setRows(kRows, rowOf);
    EXPECT_TRUE(edited.setValue(5, 1, 2.0));
    EXPECT_EQ(edited.rowTexts(5), (QStringList{"n5", "2", "L", "0", "5"}));

    // Sorting and filtering make every row once, and rows keep their own values.
    std::fill(made.begin(), made.end(), 0);
    GridModel sorted;
    sorted.setColumns(sampleColumns());
    sorted.setRows(kRows, [&made, &rowOf](int i) {
        ++made[size_t(i)];
        return rowOf(i);
    });
    sorted.removeRowAt(0);
    sorted.sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(made, (std::vector<int>{0, 1, 1, 1, 1, 1}));
    QStringList names;
    for (int r = 0; r < sorted.rowCount(); ++r) names << sorted.text(r, 0);
    EXPECT_EQ(names, (QStringList{"n5", "n4", "n3", "n2", "n1"}));
    sorted.setFilter(2, "mL");
    int shown = 0;
    for (int r = 0; r < sorted.rowCount(); ++r) shown += sorted.rowMatches(r) ? 1 : 0;
    EXPECT_EQ(shown, 2);  // n4, n2
    EXPECT_EQ(made, (std::vector<int>{0, 1, 1, 1, 1, 1}));

    EXPECT_EQ(keep.use_count(), 2);
    m.setRows(std::vector<std::vector<QVariant>>{});
    EXPECT_EQ(keep.use_count(), 1);
}

// A row made on demand tells the index it is made from without being made,
// and keeps telling it once made and moved by a sort; other rows tell -1.
TEST(GridModel, RowsMadeOnDemandTellTheirSourceWhereverTheyMove)
{
    GridModel m;
    m.setColumns(sampleColumns());
    int made = 0;
    m.setRows(4, [&made](int i) -> std::vector<QVariant> {
        ++made;
        return {QString("n%1").arg(i), double(i)};
    });
    m.removeRowAt(1);
    std::vector<int> from;
    for (int r = -1; r <= m.rowCount(); ++r) from.push_back(m.madeFrom(r));
    EXPECT_EQ(from, (std::vector<int>{-1, 0, 2, 3, -1}));
    EXPECT_EQ(made, 0);

    const int added = m.appendRow();
    m.sortByColumn(1, Qt::DescendingOrder);  // the added row's empty value sorts last
    from.clear();
    QStringList names;
    for (int r = 0; r < m.rowCount(); ++r) from.push_back(m.madeFrom(r)), names << m.text(r, 0);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(from, (std::vector<int>{3, 2, 0, -1}));
    EXPECT_EQ(names, (QStringList{"n3", "n2", "n0", ""}));

    m.setRows({{"whole"}});
    EXPECT_EQ(m.madeFrom(0), -1);
}

// Rows made ahead in slices, as a list does in idle moments: each made once,
// the ones already read skipped, nothing signalled, the values those of a
// row read first.
TEST(GridModel, WaitingRowsAreMadeAheadInSlicesEachOnce)
{
    GridModel m;
    m.setColumns(sampleColumns());
    std::vector<int> made(5, 0);
    m.setRows(5, [&made](int i) {
        ++made[size_t(i)];
        return std::vector<QVariant>{QString("n%1").arg(i), QString::number(i)};
    });
    int changed = 0;
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    EXPECT_EQ(m.text(1, 0), "n1");
    EXPECT_TRUE(m.makeWaitingRows(2));  // rows 0 and 2; row 1 was read
    EXPECT_EQ(made, (std::vector<int>{1, 1, 1, 0, 0}));
    EXPECT_FALSE(m.makeWaitingRows(10));
    EXPECT_EQ(made, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_FALSE(m.makeWaitingRows(10));
    EXPECT_EQ(m.text(4, 0), "n4");
    EXPECT_EQ(made, (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(changed, 0);
    // New rows start over.
    m.setRows(2, [&made](int i) {
        ++made[size_t(i)];
        return std::vector<QVariant>{QString("m%1").arg(i)};
    });
    EXPECT_FALSE(m.makeWaitingRows(5));
    EXPECT_EQ(made[0], 2);
    EXPECT_EQ(m.text(1, 0), "m1");
    // Rows given whole leave nothing waiting.
    m.setRows(3, [](int) { return std::vector<QVariant>{}; });
    m.setRows(std::vector<std::vector<QVariant>>{{QString("w")}});
    EXPECT_FALSE(m.makeWaitingRows(0));
}

TEST(GridModel, DateCellsShowTheLocalesShortDateAndCodeReadsYearMonthDay)
{
    struct Case {
        const char* locale;
        const char* shown;       // 2024-05-08 on screen
        const char* typed;       // typed as shown, of another date
        const char* startsWith;  // a "Starting with" pattern that matches the first row only
    };
    const Case cases[] = {
        {"en_US", "5/8/2024", "12/31/2023", "5/8*"},
        {"de_DE", "08.05.2024", "31.12.2023", "08.05.*"},
    };
    for (const Case& c : cases) {
        const test::DefaultLocale locale(c.locale);
        GridModel m;
        m.setColumns({{"Date", 80, Qt::AlignCenter, CellKind::Date, {}, false, false}});
        m.setRowCount(3);
        ASSERT_TRUE(m.setText(0, 0, "2024-05-08"));          // yyyy-MM-dd as before
        ASSERT_TRUE(m.setText(1, 0, QString(c.typed)));      // the shown form
        EXPECT_FALSE(m.setText(2, 0, "2023-02-29")) << c.locale;  // no such day
        EXPECT_EQ(m.text(0, 0), "2024-05-08") << c.locale;
        EXPECT_EQ(m.text(1, 0), "2023-12-31") << c.locale;
        EXPECT_EQ(m.data(m.index(0, 0), Qt::DisplayRole).toString(), c.shown) << c.locale;
        EXPECT_EQ(m.displayText(0, 0), c.shown) << c.locale;
        EXPECT_EQ(m.data(m.index(2, 0), Qt::DisplayRole).toString(), "") << c.locale;

        // Filters see what the user sees.
        m.setFilterCondition(0, QString(c.startsWith));
        EXPECT_EQ(std::vector<bool>({m.rowMatches(0), m.rowMatches(1), m.rowMatches(2)}),
                  std::vector<bool>({true, false, false}))
            << c.locale;
        m.setFilterCondition(0, QString("2024-05*"));  // the text code reads is not what is shown
        EXPECT_FALSE(m.rowMatches(0)) << c.locale;
        m.setFilterCondition(0, ">" + QString(c.typed));
        EXPECT_EQ(std::vector<bool>({m.rowMatches(0), m.rowMatches(1)}), std::vector<bool>({true, false})) << c.locale;
        m.clearFilters();
        m.setFilter(0, QString(c.shown).left(4));
        EXPECT_TRUE(m.rowMatches(0)) << c.locale;
        EXPECT_FALSE(m.rowMatches(1)) << c.locale;
    }
}
