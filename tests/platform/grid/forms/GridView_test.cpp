/*
 * Drives GridView under gtest with a live QApplication, checking sorting, row signals, column
 * showing, layout text, filtering, clipboard actions, editors, refusals and key handling.
 * GridViewTest builds five columns, the last being a hidden key, then fills three rows through the
 * model and shows the window. CaptionGridTest instead pairs a read-only caption column with a
 * value column whose editor kind is set per row. typeAndCommit opens a cell's editor, types into
 * it and commits, and its result says whether the grid took the text. Refusals are read back
 * through test::RecordingPrompt, and dataChanged spies confirm that refused or unchanged edits
 * leave the model unsignalled.
 */
#include "platform/gui/grid/GridView.h"
#include "platform/text/Numbers.h"
#include "platform/text/ShownText.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace tavo;
using namespace tavo::grid;

namespace {

// Each entry gives header, width, alignment, cell kind and combo choices, then two flags: the
// tests treat Note (true, false) as read-only and ID (true, true) as a hidden key. ID width 0
// keeps it out of the shown layout.
std::vector<Column> columns()
{
    return {
        {"Parameter", 150, Qt::AlignLeft, CellKind::Text, {}, false, false},
        {"Size", 80, Qt::AlignCenter, CellKind::Float, {}, false, false},
        {"Units", 60, Qt::AlignCenter, CellKind::Combo, {"mL", "L"}, false, false},
        {"Note", 90, Qt::AlignLeft, CellKind::Text, {}, true, false},
        {"ID", 0, Qt::AlignLeft, CellKind::Integer, {}, true, true},
    };
}

class GridViewTest : public ::testing::Test {
protected:
    // The comma operator runs ensureApplication and then yields 0 for app. Because app is declared
    // before view, the QApplication exists before the GridView widget is constructed.
    GridViewTest() : app((test::ensureApplication(), 0)) {}
    void SetUp() override
    {
        // Columns are set before the row count, so each row is created with the five columns in
        // place.
        view.setColumns(columns());
        view.model()->setRowCount(3);
        // ID column values 1, 2 and 3 tag the rows, letting ids() report the order after a sort.
        view.model()->setRowTexts(0, {"Lead", "10", "mL", "a", "1"});
        view.model()->setRowTexts(1, {"arsenic", "9", "L", "b", "2"});
        view.model()->setRowTexts(2, {"Zinc", "100", "L", "c", "3"});
        view.resize(600, 300);
        view.show();
    }
    // Reads the key column row by row. The sort test expects this sequence to change, so sorting
    // moves rows in the model that text() reads.
    QStringList ids() const
    {
        QStringList out;
        for (int r = 0; r < view.rowCount(); ++r) out << view.model()->text(r, 4);
        return out;
    }
    int app;
    GridView view;
};

TEST_F(GridViewTest, KeyColumnHiddenHeaderClickSortsAndSortsBack)
{
    EXPECT_TRUE(view.table()->isColumnHidden(4));
    EXPECT_FALSE(view.table()->isColumnHidden(0));
    QHeaderView* h = view.table()->horizontalHeader();
    // Clicks 5 px inside section 1 (Size). Floats sort by value, giving 9, 10, 100 and ids 2, 1,
    // 3; a text sort would give "10", "100", "9".
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(ids(), (QStringList{"2", "1", "3"}));  // 9, 10, 100 by value
    // A second sort on the same column reverses it: 100, 10, 9 gives ids 3, 1, 2.
    view.sortByHeader(1);
    EXPECT_EQ(ids(), (QStringList{"3", "1", "2"}));
    // A disabled grid (standing for an empty list) does not sort.
    view.setEnabled(false);
    // Column 0 would order the rows Lead, arsenic, Zinc in some form, yet the ids stay as the
    // reversed Size sort left them.
    view.sortByHeader(0);
    EXPECT_EQ(ids(), (QStringList{"3", "1", "2"}));
}

TEST_F(GridViewTest, TellsEachChangeOfTheCurrentRow)
{
    std::vector<int> rows;
    QObject::connect(&view, &GridView::currentRowChanged, [&](int r) { rows.push_back(r); });
    // Expected emissions: 2, then nothing for (2, 1) because the row is unchanged, then 0. After
    // setColumns comes only 1, so resetting columns neither emits nor doubles the connection.
    view.setCurrentRow(2);
    view.setCurrentRow(2, 1);  // another cell of the same row
    view.setCurrentRow(0);
    // New columns keep telling, once per change.
    view.setColumns(columns());
    view.model()->setRowCount(2);
    view.setCurrentRow(1);
    EXPECT_EQ(rows, (std::vector<int>{2, 0, 1}));
}

TEST_F(GridViewTest, ColumnChooserListsAllButKeysAndKeepsOneColumn)
{
    // The menu is parented to the view, but the test deletes it itself at the end.
    QMenu* menu = view.createColumnMenu(&view);
    QStringList names;
    for (QAction* a : menu->actions()) names << a->text();
    EXPECT_EQ(names, (QStringList{"Parameter", "Size", "Units", "Note"}));
    // Unchecking an action hides its column, so the menu's actions drive setColumnShown.
    menu->actions()[1]->setChecked(false);
    EXPECT_FALSE(view.isColumnShown(1));
    // Column 1 is already hidden, so the call for 3 would hide the last shown column and is
    // refused.
    for (int c : {0, 2, 3}) view.setColumnShown(c, false);
    EXPECT_TRUE(view.isColumnShown(3));  // the last shown column stays
    view.setColumnShown(4, true);        // a key column is never shown
    EXPECT_FALSE(view.isColumnShown(4));
    delete menu;
}

TEST_F(GridViewTest, LayoutTextRoundTripsOrderWidthsAndHiddenColumns)
{
    QHeaderView* h = view.table()->horizontalHeader();
    // Moves logical column 2 (Units) to visual position 0; the width and hidden state below are
    // then stored together with that order.
    h->moveSection(h->visualIndex(2), 0);
    view.table()->setColumnWidth(0, 222);
    view.setColumnShown(3, false);
    // The four numbers are window values written after the column state. The text opens with the
    // column count, here 5.
    const QString text = view.layoutText(640, 480, 10, 20);
    EXPECT_TRUE(text.startsWith("NumCol5#"));

    GridView other;
    other.setColumns(columns());
    // A second grid with the same five columns takes the text and gets the same order, width and
    // hidden set. The key column stays hidden in it as well.
    ASSERT_TRUE(other.applyLayoutText(text));
    EXPECT_EQ(other.columnLayout().order, view.columnLayout().order);
    EXPECT_EQ(other.table()->horizontalHeader()->logicalIndex(0), 2);
    EXPECT_EQ(other.table()->columnWidth(0), 222);
    EXPECT_TRUE(other.table()->isColumnHidden(3));
    EXPECT_TRUE(other.table()->isColumnHidden(4));
    // Another grid's text changes nothing.
    EXPECT_FALSE(other.applyLayoutText("NumCol2#1,2#0,1#1,1:1,2,3,4"));
    EXPECT_EQ(other.table()->columnWidth(0), 222);
}

TEST_F(GridViewTest, FilterRowHidesRowsThatDoNotMatch)
{
    view.setFilterRowVisible(true);
    ASSERT_NE(view.filterEdit(0), nullptr);
    // The match ignores case: "arsenic" and "Zinc" contain an n, "Lead" does not.
    view.filterEdit(0)->setText("N");  // arsenic, Zinc
    EXPECT_FALSE(view.isRowShown(0));
    EXPECT_TRUE(view.isRowShown(1));
    EXPECT_TRUE(view.isRowShown(2));
    view.setFilterRowVisible(false);  // hiding the row drops the filters
    EXPECT_TRUE(view.isRowShown(0));
}

TEST_F(GridViewTest, EditActionsChangeOnlyEditableCells)
{
    // Selects row 0, column 1 (Size, holding "10"); the edit actions work on the current cell.
    view.setCurrentRow(0, 1);
    view.copyCell();
    EXPECT_EQ(QApplication::clipboard()->text(), "10");
    // A comma decimal is accepted and stored with a point, so "2,5" becomes "2.5".
    QApplication::clipboard()->setText("2,5");
    view.pasteCell();
    EXPECT_EQ(view.model()->text(0, 1), "2.5");
    QApplication::clipboard()->setText("lots");
    view.pasteCell();  // not a number: refused
    EXPECT_EQ(view.model()->text(0, 1), "2.5");
    // Deleting empties the editable cell.
    view.deleteCell();
    EXPECT_EQ(view.model()->text(0, 1), "");

    // Column 3 (Note) is read-only, so cut and delete both leave "a".
    view.setCurrentRow(0, 3);  // read-only column
    view.cutCell();
    view.deleteCell();
    EXPECT_EQ(view.model()->text(0, 3), "a");

    // The keys reach the same actions.
    view.setCurrentRow(1, 0);
    // The window has to be active with the table focused before Ctrl+X reaches the grid's
    // shortcut.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.table()->setFocus();
    // A cut copies "arsenic" to the clipboard and empties cell (1, 0).
    QTest::keyClick(view.table(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "arsenic");
    EXPECT_EQ(view.model()->text(1, 0), "");
}

TEST_F(GridViewTest, EditorPerKindAndReadOnlyColour)
{
    // Calls the delegate directly, with no view-driven editing, to check editor creation and data
    // transfer per cell kind.
    GridDelegate* d = qobject_cast<GridDelegate*>(view.table()->itemDelegate());
    ASSERT_NE(d, nullptr);
    QStyleOptionViewItem opt;
    // Column 2 is a Combo column with choices mL and L, so the editor is a QComboBox with two
    // entries.
    std::unique_ptr<QWidget> combo(d->createEditor(view.table()->viewport(), opt, view.model()->index(0, 2)));
    auto* box = qobject_cast<QComboBox*>(combo.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 2);
    d->setEditorData(box, view.model()->index(0, 2));
    // Index 1 is "L", which setModelData writes back to the model.
    box->setCurrentIndex(1);
    d->setModelData(box, view.model(), view.model()->index(0, 2));
    EXPECT_EQ(view.model()->text(0, 2), "L");
    // A text that is not among the choices survives opening and closing the list.
    view.model()->setValue(0, 2, "gallon");
    d->setEditorData(box, view.model()->index(0, 2));
    EXPECT_EQ(box->currentIndex(), -1);
    d->setModelData(box, view.model(), view.model()->index(0, 2));
    EXPECT_EQ(view.model()->text(0, 2), "gallon");

    // A memo editor takes several lines.
    view.model()->setCellEditor(1, 0, {CellKind::Memo, {}});
    std::unique_ptr<QWidget> memoEditor(d->createEditor(view.table()->viewport(), opt, view.model()->index(1, 0)));
    auto* memo = qobject_cast<QPlainTextEdit*>(memoEditor.get());
    ASSERT_NE(memo, nullptr);
    memo->setPlainText("first\nsecond");
    d->setModelData(memo, view.model(), view.model()->index(1, 0));
    EXPECT_EQ(view.model()->text(1, 0), "first\nsecond");

    std::unique_ptr<QWidget> num(d->createEditor(view.table()->viewport(), opt, view.model()->index(0, 1)));
    auto* edit = qobject_cast<QLineEdit*>(num.get());
    ASSERT_NE(edit, nullptr);
    // Typed keystrokes "1,5" reach the float editor and become 1.5 in the model.
    QTest::keyClicks(edit, "1,5");
    d->setModelData(edit, view.model(), view.model()->index(0, 1));
    EXPECT_DOUBLE_EQ(view.model()->value(0, 1).toDouble(), 1.5);

    QStyleOptionViewItem ro;
    // Read-only column 3 gets this background colour and editable column 0 does not.
    d->initStyleOption(&ro, view.model()->index(0, 3));
    EXPECT_EQ(ro.backgroundBrush.color(), QColor(0xFF, 0xFF, 0xE1));
    QStyleOptionViewItem rw;
    d->initStyleOption(&rw, view.model()->index(0, 0));
    EXPECT_NE(rw.backgroundBrush.color(), QColor(0xFF, 0xFF, 0xE1));
}

// A cell lays out a screenful of a long stored text at most, and its tooltip
// likewise; the value, its editor, its copy and its filter keep it whole.
TEST_F(GridViewTest, ALongTextIsLaidOutAScreenfulAtMostAndKeptWhole)
{
    GridDelegate* d = qobject_cast<GridDelegate*>(view.table()->itemDelegate());
    ASSERT_NE(d, nullptr);
    // 10 characters repeated 300000 times gives 3,000,000 characters.
    const QString description = QString("deep well ").repeated(300000);  // 3 MB
    ASSERT_TRUE(view.model()->setValue(1, 0, description));
    // The hint is the whole text too, so the tooltip check below shows the hint is shortened like
    // the display.
    view.model()->setCellHint(1, 0, description);
    const QModelIndex cell = view.model()->index(1, 0);

    QStyleOptionViewItem shown;
    d->initStyleOption(&shown, cell);
    // The painted text is cut to kShownTextChars characters followed by U+2026.
    EXPECT_EQ(shown.text, description.left(kShownTextChars) + QChar(0x2026));
    // The size asked for is that of the shown part, not of three megabytes.
    const int screenful = view.table()->fontMetrics().horizontalAdvance(description.left(kShownTextChars + 10));
    EXPECT_LE(d->sizeHint(QStyleOptionViewItem(), cell).width(), screenful);
    EXPECT_EQ(view.model()->data(cell, Qt::ToolTipRole).toString(), shown.text);

    // Only painting and the tooltip shorten the text; text() and DisplayRole return all 3,000,000
    // characters.
    EXPECT_EQ(view.model()->text(1, 0), description);
    EXPECT_EQ(view.model()->data(cell, Qt::DisplayRole).toString(), description);
    view.model()->setCellEditor(1, 0, {CellKind::Memo, {}});
    QStyleOptionViewItem opt;
    std::unique_ptr<QWidget> memoEditor(d->createEditor(view.table()->viewport(), opt, cell));
    auto* memo = qobject_cast<QPlainTextEdit*>(memoEditor.get());
    ASSERT_NE(memo, nullptr);
    d->setEditorData(memo, cell);
    EXPECT_EQ(memo->toPlainText().size(), description.size());
    view.setCurrentRow(1, 0);
    view.copyCell();
    EXPECT_EQ(QApplication::clipboard()->text().size(), description.size());
    // A synchronous repaint paints the grid with the long value in place.
    view.repaint();
}

}  // namespace

namespace {

// The row signal comes once per change, also after the columns were set
// again, and Qt has no warning to give about the connection.
TEST_F(GridViewTest, CurrentRowChangedOnceEvenAfterTheColumnsAreSetAgain)
{
    int warnings = 0;
    // A lambda converted to QtMessageHandler cannot capture, so the count is reached through this
    // static pointer.
    static int* counter = nullptr;
    counter = &warnings;
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtWarningMsg) ++*counter;
    });
    view.setColumns(columns());
    view.model()->setRowCount(3);
    // The previous handler is put back before any assertion, so only warnings raised by setColumns
    // and setRowCount are counted.
    qInstallMessageHandler(old);
    EXPECT_EQ(warnings, 0);

    std::vector<int> rows;
    QObject::connect(&view, &GridView::currentRowChanged, [&rows](int r) { rows.push_back(r); });
    // Goes through the table's own model and setCurrentIndex, not setCurrentRow, so the signal is
    // checked on the table's path too.
    view.table()->setCurrentIndex(view.table()->model()->index(2, 0));
    view.table()->setCurrentIndex(view.table()->model()->index(1, 0));
    EXPECT_EQ(rows, std::vector<int>({2, 1}));
}

}  // namespace

namespace {

// Opens the editor of a cell, types text into it and leaves it by a commit.
bool typeAndCommit(GridView& view, int row, int column, const QString& text)
{
    view.setCurrentRow(row, column);
    // Opens the editor on the current cell the way the view does.
    view.table()->edit(view.table()->currentIndex());
    // The editor may not be registered as an index widget. If so, the delegate's openEditor()
    // supplies the open line edit.
    auto* edit = qobject_cast<QLineEdit*>(view.table()->indexWidget(view.table()->currentIndex()));
    if (!edit) {
        const auto* d = qobject_cast<GridDelegate*>(view.table()->itemDelegate());
        edit = qobject_cast<QLineEdit*>(d->openEditor());
    }
    // A missing editor fails the test and gives false, so callers expecting false for a refusal
    // are not confused by it.
    EXPECT_NE(edit, nullptr);
    if (!edit) return false;
    edit->setText(text);
    // commitEdits returns false when the typed text is refused; the tests below read that as a
    // refusal.
    return view.commitEdits();
}

// A caption grid: the row names the cell.
class CaptionGridTest : public ::testing::Test {
protected:
    CaptionGridTest() : app((test::ensureApplication(), 0))
    {
        // Column 0 is read-only and holds captions; column 1 holds the values.
        view.setColumns({{"", 120, Qt::AlignLeft, CellKind::Text, {}, true, false},
                         {"", 160, Qt::AlignLeft, CellKind::Text, {}, false, false}});
        view.table()->horizontalHeader()->hide();
        view.model()->setRowCount(4);
        const char* captions[] = {"Sample Date:", "Sample Time:", "Depth:", "Composites:"};
        const CellKind kinds[] = {CellKind::Date, CellKind::Time, CellKind::Float, CellKind::Integer};
        for (int r = 0; r < 4; ++r) {
            view.model()->setText(r, 0, captions[r]);
            // Row editor kinds are Date, Time, Float and Integer, in the caption order.
            view.model()->setCellEditor(r, 1, {kinds[r], {}});
        }
        view.resize(400, 200);
        view.show();
    }
    int app;
    GridView view;
};

}  // namespace

TEST_F(CaptionGridTest, AnEmptyDateOpenedAndLeftStaysEmptyAndNothingIsSignalled)
{
    // Counts model change signals across the whole test.
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    // Committing empty text into an empty date is accepted, but no change is recorded.
    EXPECT_TRUE(typeAndCommit(view, 0, 1, ""));
    view.setCurrentRow(0, 1);
    view.table()->edit(view.table()->currentIndex());
    // Opening the editor and leaving it unchanged also commits without a signal, and the value
    // stays null.
    EXPECT_TRUE(view.commitEdits());  // opened and left untouched
    EXPECT_TRUE(view.model()->value(0, 1).isNull());
    EXPECT_EQ(view.model()->text(0, 1), "");
    EXPECT_EQ(changed.count(), 0);
    // A date typed is taken, and the same date again is no edit.
    EXPECT_TRUE(typeAndCommit(view, 0, 1, "2026-02-28"));
    EXPECT_EQ(view.model()->text(0, 1), "2026-02-28");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(typeAndCommit(view, 0, 1, "2026-02-28"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(CaptionGridTest, WhatACellCannotHoldIsRefusedNamingTheRowAndTheCellKeepsItsValue)
{
    // The prompt is recorded, not shown, so each refusal's message can be inspected.
    test::RecordingPrompt prompt;
    view.model()->setText(0, 1, "2026-02-10");
    view.model()->setText(1, 1, "10:30");
    view.model()->setText(2, 1, "2.5");
    view.model()->setText(3, 1, "3");
    struct Case {
        int row;
        const char* typed;
        const char* kept;
        const char* named;
    };
    // Each case shows what is typed, the value the cell keeps, and the caption quoted without its
    // colon in the message. February 31 does not exist, and 2027 is not a leap year.
    const Case cases[] = {
        {0, "2026-02-31", "2026-02-10", "\"Sample Date\""},
        {0, "2027-02-29", "2026-02-10", "\"Sample Date\""},
        // Real dates the program cannot hold, refused as impossible ones are.
        {0, "0001-01-01", "2026-02-10", "\"Sample Date\""},
        {0, "1/1/0001", "2026-02-10", "\"Sample Date\""},
        {0, "31.12.0099", "2026-02-10", "\"Sample Date\""},
        {0, "10000-01-01", "2026-02-10", "\"Sample Date\""},
        {0, "-700000", "2026-02-10", "\"Sample Date\""},  // a day number outside the years held
        {1, "25:99", "10:30", "\"Sample Time\""},
        {2, "12 kg", "2.5", "\"Depth\""},
        {2, "250ml", "2.5", "\"Depth\""},
        {3, "a lot", "3", "\"Composites\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt.clear();
        QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
        // A refusal returns false, leaves the old value with no signal, and raises exactly one
        // prompt quoting the text and the caption. The current row stays where it was.
        EXPECT_FALSE(typeAndCommit(view, c.row, 1, c.typed));
        EXPECT_EQ(view.model()->text(c.row, 1), c.kept);
        EXPECT_EQ(changed.count(), 0);
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.contains(c.typed)) << prompt.records[0].text.toStdString();
        EXPECT_TRUE(prompt.records[0].text.contains(c.named)) << prompt.records[0].text.toStdString();
        EXPECT_EQ(view.currentRow(), c.row);
    }
    // Either decimal mark is a number; a time and a date as typed.
    prompt.clear();
    // A comma decimal is taken in the Float row as 12.5.
    EXPECT_TRUE(typeAndCommit(view, 2, 1, "12,5"));
    EXPECT_DOUBLE_EQ(view.model()->value(2, 1).toDouble(), 12.5);
    EXPECT_TRUE(typeAndCommit(view, 1, 1, "9:05"));
    EXPECT_EQ(view.model()->text(1, 1), "9:05");
    // 2024 is a leap year, so February 29 is taken, unlike the 2027 case.
    EXPECT_TRUE(typeAndCommit(view, 0, 1, "2024-02-29"));
    EXPECT_EQ(view.model()->text(0, 1), "2024-02-29");
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(CaptionGridTest, ANumberTooLargeToHoldIsCalledTooLargeAndQuotedShort)
{
    test::RecordingPrompt prompt;
    view.model()->setText(2, 1, "2.5");
    view.model()->setText(3, 1, "3");
    // 400 sevens, too long for both the float and the integer row.
    const QString digits400 = QString(400, '7');
    struct Case {
        int row;
        QString typed;
        bool tooLarge;
    } cases[] = {
        {2, digits400, true},
        {2, "-" + digits400, true},
        {2, "1e400", true},
        {2, "12 kg " + digits400, false},  // long, but no number at all
        {3, "99999999999", true},
        {3, digits400, true},
        {3, "3.5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        prompt.clear();
        EXPECT_FALSE(typeAndCommit(view, c.row, 1, c.typed));
        ASSERT_EQ(prompt.records.size(), 1u);
        const QString text = prompt.records[0].text;
        EXPECT_EQ(text.contains("too large"), c.tooLarge) << text.toStdString();
        EXPECT_EQ(text.contains("not a"), !c.tooLarge) << text.toStdString();
        // What was typed is quoted in full when short, else its start and "…".
        const QString quoted = c.typed.size() <= 40 ? c.typed : c.typed.left(40) + QChar(0x2026);
        EXPECT_TRUE(text.contains("\"" + quoted + "\"")) << text.toStdString();
        // Quoting only a short start keeps each message under 200 characters even for
        // 400-character input.
        EXPECT_LT(text.size(), 200) << text.toStdString();
    }
    EXPECT_EQ(view.model()->text(2, 1), "2.5");
    EXPECT_EQ(view.model()->text(3, 1), "3");
}

TEST_F(CaptionGridTest, NumbersShowTheUsersDecimalSeparatorAndTakeEitherMark)
{
    // The default locale is German for the test's scope, so a comma is the shown decimal mark.
    const test::DefaultLocale locale("de_DE");
    test::RecordingPrompt prompt;
    view.model()->setValue(2, 1, 2.5);
    // Display uses the locale's comma, while text() keeps "2.5" for code that reads or stores it.
    EXPECT_EQ(view.model()->index(2, 1).data(Qt::DisplayRole).toString(), "2,5");
    EXPECT_EQ(view.model()->text(2, 1), "2.5");  // what code reads and stores keeps "."
    for (const char* typed : {"2.5", "2,5", " 3,25 "}) {
        view.model()->setValue(2, 1, 7.0);
        EXPECT_TRUE(typeAndCommit(view, 2, 1, typed)) << typed;
        // Compares with parseFloat of the same input, so " 3,25 " is checked against what that
        // parser makes of it.
        EXPECT_DOUBLE_EQ(view.model()->value(2, 1).toDouble(), parseFloat(typed).value()) << typed;
    }
    // Opened on the value as shown and left: the value keeps every digit the
    // shown text leaves out.
    const double precise = 0.1 + 0.2;
    view.model()->setValue(2, 1, precise);
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);
    view.setCurrentRow(2, 1);
    view.table()->edit(view.table()->currentIndex());
    auto* edit = qobject_cast<QLineEdit*>(qobject_cast<GridDelegate*>(view.table()->itemDelegate())->openEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "0,3");
    EXPECT_TRUE(view.commitEdits());
    // The exact equality shows that an unchanged editor writes nothing back, and no signal
    // follows.
    EXPECT_EQ(view.model()->value(2, 1).toDouble(), precise);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(CaptionGridTest, ADateCellShowsAndTakesTheUsersShortDateAndYearMonthDay)
{
    struct Case {
        const char* locale;
        const char* shown;   // 2026-02-10
        const char* format;  // the editor's placeholder
        const char* typed;   // 2026-03-15 as shown
    };
    const Case cases[] = {{"en_US", "2/10/2026", "M/d/yyyy", "3/15/2026"},
                          {"de_DE", "10.02.2026", "dd.MM.yyyy", "15.03.2026"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::DefaultLocale locale(c.locale);
        test::RecordingPrompt prompt;
        // Deletes editors closed by earlier iterations, so findChild finds only the one opened
        // next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the editors closed before
        view.model()->setText(0, 1, "2026-02-10");
        const QModelIndex cell = view.model()->index(0, 1);
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), c.shown);
        // The editor opens on the date as shown.
        view.setCurrentRow(0, 1);
        view.table()->edit(view.table()->currentIndex());
        auto* editor = view.table()->findChild<DateCellEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), c.shown);
        // The placeholder shows the locale's short date format.
        EXPECT_EQ(editor->placeholderText(), c.format);
        EXPECT_TRUE(view.commitEdits());
        EXPECT_EQ(view.model()->text(0, 1), "2026-02-10");  // opened and left: unchanged

        // Both the locale's short form and yyyy-MM-dd are accepted; the model stores yyyy-MM-dd.
        EXPECT_TRUE(typeAndCommit(view, 0, 1, c.typed));
        EXPECT_EQ(view.model()->text(0, 1), "2026-03-15");
        EXPECT_TRUE(typeAndCommit(view, 0, 1, "2026-04-01"));  // yyyy-MM-dd as before
        EXPECT_EQ(view.model()->text(0, 1), "2026-04-01");
        EXPECT_TRUE(prompt.records.empty());
        // A refusal gives an example in both forms.
        EXPECT_FALSE(typeAndCommit(view, 0, 1, "31.31.2026"));
        ASSERT_EQ(prompt.records.size(), 1u);
        // The message gives one example in the locale form and one in ISO form, for example
        // "3/15/2026 or 2026-03-15" under en_US.
        EXPECT_TRUE(prompt.records[0].text.contains(QString(c.typed) + " or 2026-03-15")) << prompt.records[0].text.toStdString();
    }
}

TEST_F(CaptionGridTest, ARefusalWhileTheUserMovesOnIsToldOnceTheEditorHasClosed)
{
    test::RecordingPrompt prompt;
    view.setCurrentRow(2, 1);
    view.table()->edit(view.table()->currentIndex());
    auto* d = qobject_cast<GridDelegate*>(view.table()->itemDelegate());
    auto* edit = qobject_cast<QLineEdit*>(d->openEditor());
    ASSERT_NE(edit, nullptr);
    edit->setText("a lot");
    // Return closes the editor through the view, but the refusal prompt is not raised during the
    // key press.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(prompt.records.empty());
    // Events are processed up to five times, stopping early once the prompt has been recorded.
    for (int i = 0; i < 5 && prompt.records.empty(); ++i) QApplication::processEvents();
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("Depth"));
    // Row 2 is never set in this test, so the refused "a lot" leaves it empty.
    EXPECT_EQ(view.model()->text(2, 1), "");
}

TEST_F(GridViewTest, AColumnGridNamesARefusedCellByColumnAndRow)
{
    test::RecordingPrompt prompt;
    // Row 1 is named "row 2" in the message: rows are counted from one, after the column header.
    EXPECT_FALSE(typeAndCommit(view, 1, 1, "x1,5"));
    EXPECT_EQ(view.model()->text(1, 1), "9");
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("Size, row 2")) << prompt.records[0].text.toStdString();
}

TEST(GridViewHeaders, ANarrowColumnWidensToItsHeaderAndAWideOneKeepsItsWidth)
{
    test::ensureApplication();
    GridView view;
    // Width 20 is narrower than "QC Sample Type", so the column widens. Width 400 is wider than
    // its header and is kept.
    view.setColumns({
        {"QC Sample Type", 20, Qt::AlignCenter, CellKind::Text, {}, false, false},
        {"Required for Permit", 400, Qt::AlignCenter, CellKind::Text, {}, false, false},
        {"ID", 0, Qt::AlignLeft, CellKind::Integer, {}, true, true},
    });
    const QFontMetrics fm(view.table()->horizontalHeader()->font());
    EXPECT_GT(view.table()->columnWidth(0), fm.horizontalAdvance("QC Sample Type"));
    EXPECT_EQ(view.table()->columnWidth(1), 400);
    EXPECT_TRUE(view.table()->isColumnHidden(2));
}

// A stretching column takes the width the other shown columns leave, follows
// the window and the others as they are sized, and never goes below its own width.
TEST(GridViewHeaders, AStretchingColumnTakesTheWidthTheOthersLeave)
{
    test::ensureApplication();
    GridView view;
    // Designated initializers leave the other column fields at their defaults; only ID is a key
    // and is hidden.
    view.setColumns({
        {.Header = "Name", .Width = 150},
        {.Header = "Station", .Width = 100},
        {.Header = "Media", .Width = 100},
        {.Header = "ID", .Width = 0, .Key = true},
    });
    view.setStretchColumn(0);
    view.resize(800, 300);
    view.show();
    QApplication::processEvents();
    const auto shownWidth = [&] {
        return view.table()->columnWidth(0) + view.table()->columnWidth(1) + view.table()->columnWidth(2);
    };
    const int viewport = view.table()->viewport()->width();
    EXPECT_GT(view.table()->columnWidth(0), 150);
    // The three shown columns fill the viewport exactly, and the key column adds nothing.
    EXPECT_EQ(shownWidth(), viewport);
    // Another column sized by hand: the name gives or takes the difference.
    view.table()->setColumnWidth(1, 200);
    EXPECT_EQ(shownWidth(), viewport);
    // At 300 px the columns cannot fit, and Name stops at its own width of 150.
    view.resize(300, 300);  // narrower than the columns: the name keeps its width
    QApplication::processEvents();
    EXPECT_EQ(view.table()->columnWidth(0), 150);
    view.resize(1000, 300);
    QApplication::processEvents();
    EXPECT_EQ(shownWidth(), view.table()->viewport()->width());
}

// Return on a row, no editor open, is told with the row; the key goes on.
TEST(GridViewKeys, ReturnOnARowIsToldWithTheRow)
{
    test::ensureApplication();
    GridView view;
    // A single read-only column means Return cannot start an editor, so it reaches the row signal.
    view.setColumns({{.Header = "Name", .Width = 150, .ReadOnly = true}});
    view.model()->setRowCount(3);
    view.show();
    QSignalSpy spy(&view, &GridView::rowReturnPressed);
    view.setCurrentRow(2);
    QTest::keyClick(view.table(), Qt::Key_Return);
    // Return with Shift adds no emission, leaving exactly one, carrying row 2.
    QTest::keyClick(view.table(), Qt::Key_Return, Qt::ShiftModifier);  // not Return alone
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 2);
}

namespace {

// The keys of a cell: F2 and a double-click open its editor ready to type at
// the end of what it holds; in a memo Return ends the edit and Shift+Return
// starts a new line.
class GridKeysTest : public GridViewTest {
protected:
    void SetUp() override
    {
        GridViewTest::SetUp();
        // Row 1, column 0 becomes a memo cell for the Return and Shift+Return test.
        view.model()->setCellEditor(1, 0, {CellKind::Memo, {}});
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    // Indexes come from the table's model, the one the view's current index and rectangles use.
    QModelIndex shown(int row, int column) const { return view.table()->model()->index(row, column); }
    QWidget* openBy(bool doubleClick, int row, int column)
    {
        view.table()->setFocus();
        view.table()->setCurrentIndex(shown(row, column));
        if (doubleClick) {
            const QPoint at = view.table()->visualRect(shown(row, column)).center();
            // A single click first selects the cell, and the double-click that follows opens the
            // editor.
            QTest::mouseClick(view.table()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view.table()->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(view.table(), Qt::Key_F2);
        }
        QWidget* editor = QApplication::focusWidget();
        // Focus still on the table means no editor opened, so null is returned.
        return editor == view.table() ? nullptr : editor;
    }
};

TEST_F(GridKeysTest, F2AndADoubleClickOpenTheEditorWithTheCursorAtTheEnd)
{
    // before is read again on each pass: the F2 pass turns "Lead" into "Leads", and the
    // double-click pass expects "Leadss".
    for (const bool doubleClick : {false, true}) {
        const QString before = view.model()->text(0, 0);
        QWidget* editor = openBy(doubleClick, 0, 0);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(edit, nullptr) << doubleClick;
        EXPECT_TRUE(edit->isVisible());
        EXPECT_FALSE(edit->hasSelectedText()) << doubleClick;
        EXPECT_EQ(edit->cursorPosition(), before.size()) << doubleClick;
        QTest::keyClicks(edit, "s");
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(view.model()->text(0, 0), before + "s");
    }
}

TEST_F(GridKeysTest, ReturnEndsAMemoEditAndShiftReturnStartsANewLine)
{
    // QPointer turns null if the editor is deleted after the commit, so the check below can tell
    // whether it is still there.
    QPointer<QPlainTextEdit> memo = qobject_cast<QPlainTextEdit*>(openBy(false, 1, 0));
    ASSERT_NE(memo, nullptr);
    // Shift+Return adds a newline and the editor stays open.
    QTest::keyClick(memo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(memo, "line 2");
    EXPECT_TRUE(memo->isVisible());
    QTest::keyClick(memo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(!memo || !memo->isVisible());
    // The cursor starts at the end of "arsenic", so the new line follows it: "arsenic\nline 2".
    EXPECT_EQ(view.model()->text(1, 0), "arsenic\nline 2");
}

}  // namespace
