/*
 * Tests the main list form, which shows projects, stations or samples in one grid, and the File >
 * Delete commands of the main window. ListFormTest builds a context with two project headers and a
 * shown form; openProject() gives it a project database that fillProject fills with three stations
 * and four samples, seen at access level 1. DeleteCommandsTest instead builds a whole installation
 * whose remembered login lets a main window log in by itself, then opens project P1 and shows its
 * samples. Dialogs, record openers and map removals go through hooks that the tests set to lambdas
 * recording what they were asked.
 */
#include "workspace/forms/MainListForm.h"

#include "app/Installation.h"
#include "app/Login.h"
#include "app/forms/MainForm.h"
#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "platform/grid/GridModel.h"
#include "platform/gui/grid/GridView.h"
#include "support/FirstDates.h"
#include "support/OtherProgram.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/forms/FilterEntryForm.h"
#include "workspace/forms/RecordCommands.h"
#include "workspace/MapLayers.h"
#include "workspace/RecordPoints.h"
#include "platform/text/DateText.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace tavo;

namespace {

// Writes a station and a sample per entry into a project database.
void fillProject(db::Connection& c, const TAVO_Project& header)
{
    struct StationRow {
        const char* id;
        const char* name;
        const char* level;  // restriction level, empty for none
    };
    // Stations 1_1 North and 1_2 South are open to every user, and 1_3 Admins is restricted to
    // Administrator.
    for (const StationRow& s : {StationRow{"1_1", "North", ""}, StationRow{"1_2", "South", ""},
                                StationRow{"1_3", "Admins", "Administrator"}}) {
        SAMPLESPACE::TStationData d;
        d.StationID = s.id;
        d.Name = s.name;
        // An empty level string starts with its terminating zero, so Restricted is false for the
        // first two rows and true for Admins.
        d.AccessRights.Restricted = *s.level != 0;
        d.AccessRights.RestrictionType = "Level";
        d.AccessRights.RestrictionLevel = s.level;
        // Only station 1_1 lists samples, so deleting 1_1 or 1_2 must also shrink this list, as
        // the delete tests check.
        if (QString(s.id) == "1_1") d.USIDs = {"1_1", "1_2"};
        Station st(c, header.ProjectID, d);
        ASSERT_TRUE(test::save(st));
    }
    struct SampleRow {
        const char* usid;
        const char* station;
        const char* media;
        double depth;
        double date;
    };
    SampleList list(c, header);
    // Dates are day numbers: 45413 shows as 2024-05-01, and 45420 and 45440 fall 7 and 27 days
    // later. Sample 1_4 has station "0" (none), depth 0 and date 0, and the list shows its depth
    // and date as empty cells.
    for (const SampleRow& s : {SampleRow{"1_1", "1_1", "Soil", 1.5, 45413}, SampleRow{"1_2", "1_1", "Soil", 3, 45420},
                               SampleRow{"1_3", "1_2", "Rock", 12, 45440},
                               SampleRow{"1_4", "0", "Surface water", 0, 0}}) {
        SAMPLESPACE::TSampleData d;
        d.USID = s.usid;
        d.SampleNumber = QString("MW-") + s.usid;
        d.StationID = s.station;
        d.MediaType = s.media;
        // Both depths get the value, so the Rock sample 1_3 shows its 12 just as the Soil samples
        // show theirs.
        d.Soil.Depth = s.depth;
        d.Rock.Depth = s.depth;
        d.SampleDate = s.date;
        ASSERT_TRUE(test::save(*list.AddSample(d)));
    }
}

// Each test gets a temporary home, a recording prompt and a form shown at 900 by 500. The form
// works over a context listing projects P1 and P2, with no project open until openProject() opens
// P1.
class ListFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    void SetUp() override
    {
        // Level 1 is below Administrator, which is level 0 in DeleteCommandsTest, so station 1_3
        // stays out of every list here.
        ctx.PersonnelID = 1;
        ctx.AccessLevel = 1;
        TAVO_Project a, b;
        a.ProjectID = "P1";
        a.ProjectName = "North Pit";
        b.ProjectID = "P2";
        b.ProjectName = "Harbour";
        ctx.ProjectHeaders = {a, b};
        form = std::make_unique<TMainListForm>(ctx);
        form->resize(900, 500);
        form->show();
    }
    void openProject()
    {
        // The header must be set before the database is filled, since fillProject writes its
        // stations under the header's ProjectID.
        ctx.CurrentHeader = ctx.ProjectHeaders.front();
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        fillProject(ctx.ProjectDatabase, ctx.CurrentHeader);
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ASSERT_TRUE(ctx.ActiveProject->Samples.Load());
        ASSERT_TRUE(ctx.ActiveProject->Stations.Load());
        ctx.ProjectOpen = true;
    }
    grid::GridView* grid() { return form->ProjectListGrid; }
    // The key texts of the rows shown, in order.
    QStringList shownKeys()
    {
        // Rows hidden by a filter are skipped, and rows are read in the grid's present order, so a
        // sort shows in the result.
        QStringList out;
        const int key = listKeyColumn(form->CurrentList);
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (grid()->isRowShown(r)) out << grid()->model()->text(r, key);
        return out;
    }
    int column(const QString& header) { return grid()->model()->columnOf(header); }

    // Members are built in this order and destroyed in reverse: the temporary home exists before
    // the context and form read any settings, and the form goes first, before the prompt and home
    // it used.
    test::TempHome home;
    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    AppContext ctx;
    std::unique_ptr<TMainListForm> form;
};

TEST_F(ListFormTest, EachKindShowsItsRowsAndStationsOrSamplesNeedAProject)
{
    form->Load(TMainListForm::kProjects);
    EXPECT_EQ(form->windowTitle(), "Projects");
    EXPECT_EQ(grid()->model()->columnCount(), 9);
    EXPECT_EQ(shownKeys(), QStringList({"P1", "P2"}));
    EXPECT_EQ(grid()->filterCaption(0), "Filter");

    // No project open: no rows, whatever the project lists once held.
    form->Load(TMainListForm::kStations);
    EXPECT_EQ(grid()->rowCount(), 0);
    form->Load(TMainListForm::kSamples);
    EXPECT_EQ(grid()->rowCount(), 0);

    openProject();
    form->Load(TMainListForm::kStations);
    EXPECT_EQ(form->windowTitle(), "Stations");
    EXPECT_EQ(shownKeys(), QStringList({"1_1", "1_2"}));  // 1_3 is for administrators
    // Stations have 12 columns; column 11 holds the key and is never shown.
    EXPECT_FALSE(grid()->isColumnShown(11));              // the key column
    form->Load(TMainListForm::kSamples);
    EXPECT_EQ(shownKeys(), QStringList({"1_1", "1_2", "1_3", "1_4"}));
    // Row 2 is sample 1_3, whose station 1_2 shows by its name, South, not by its id.
    EXPECT_EQ(grid()->model()->text(2, column("Station")), "South");
    // Sample 1_4's depth is 0, and it shows as an empty cell.
    EXPECT_EQ(grid()->model()->text(3, column("Depth")), "");
    // text() gives the stored form yyyy-MM-dd; the displayed cell follows the locale, as the
    // locale test checks.
    EXPECT_EQ(grid()->model()->text(0, column("Sample Date")), "2024-05-01");
    EXPECT_EQ(grid()->currentRow(), 0);
}

TEST_F(ListFormTest, AnEditedSampleRefreshesItsOwnRowAndLeavesTheRestAsItWas)
{
    openProject();
    form->Load(TMainListForm::kSamples);
    grid::GridModel* m = grid()->model();
    grid()->sortByHeader(column("Sample Number"));
    grid()->sortByHeader(column("Sample Number"));  // descending: 1_4 first
    // Hides 1_4, the Surface water sample, so three of the four rows are shown.
    m->setFilterCondition(column("Media Type"), "<>Surface water");
    grid()->setFilterCaption(column("Media Type"), "Not water");
    // Model row 1 of the descending list is sample 1_3, and it must stay current through the
    // refresh.
    grid()->setCurrentRow(1);
    ASSERT_EQ(shownKeys(), QStringList({"1_3", "1_2", "1_1"}));
    // Model row 3 is sample 1_1 (order 1_4, 1_3, 1_2, 1_1); its texts must not change when 1_2 is
    // refreshed.
    const QStringList before1 = m->rowTexts(3);

    Project& p = *ctx.ActiveProject;
    ASSERT_TRUE(p.Samples.FindSample("1_2")->LoadDetails());  // as the editor does
    SAMPLESPACE::TSampleData d = p.Samples.FindSample("1_2")->GetData();
    d.SampleNumber = "MW-edited";
    d.Soil.Depth = 4.25;
    p.Samples.FindSample("1_2")->SetData(d);
    ASSERT_TRUE(test::save(*p.Samples.FindSample("1_2")));
    // "MW-edited" would sort above every "MW-1_n" in descending order, since 'e' comes after '1'.
    // The row still stays at model row 2: a refresh rewrites the row in place without sorting
    // again.
    form->RefreshSampleIfShowing("1_2");
    EXPECT_EQ(shownKeys(), QStringList({"1_3", "1_2", "1_1"}));  // in its place, filter kept
    EXPECT_EQ(m->text(2, column("Sample Number")), "MW-edited");
    EXPECT_EQ(m->text(2, column("Depth")), "4.25");
    EXPECT_EQ(m->rowTexts(3), before1);
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(grid()->filterCaption(column("Media Type")), "Not water");

    // Closed to the user now: its row goes.
    d.AccessRights.Restricted = true;
    d.AccessRights.RestrictionType = "Level";
    d.AccessRights.RestrictionLevel = "Administrator";
    p.Samples.FindSample("1_2")->SetData(d);
    ASSERT_TRUE(test::save(*p.Samples.FindSample("1_2")));
    form->RefreshSampleIfShowing("1_2");
    // The row leaves the model, not just the view: four rows become three.
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(shownKeys(), QStringList({"1_3", "1_1"}));

    // A sample new to the list comes at its end; another list shown: nothing.
    SAMPLESPACE::TSampleData n;
    n.USID = "1_9";
    n.SampleNumber = "MW-new";
    n.MediaType = "Soil";
    ASSERT_TRUE(test::save(*p.Samples.AddSample(n)));
    // 1_9 is appended as model row 3 even though the list is sorted in descending order.
    form->RefreshSampleIfShowing("1_9");
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(m->text(3, column("Sample Number")), "MW-new");
    form->Load(TMainListForm::kStations);
    form->RefreshSampleIfShowing("1_9");
    EXPECT_EQ(shownKeys(), QStringList({"1_1", "1_2"}));
}

// Rows are made as the grid reads them: a refresh finds its row, sorted or
// not, whether or not it was made yet, and the rows around it read the same.
TEST_F(ListFormTest, ARefreshFindsItsRowMadeOrNotSortedOrNot)
{
    openProject();
    Project& p = *ctx.ActiveProject;
    struct Case {
        bool sorted;
        const char* usid;
        QStringList keys;  // after the refresh
        int row;
    };
    // In the second case, 1_3 already carries "MW-edited-1_3" from the first pass, so the
    // descending order is 1_3, 1_4, 1_2, 1_1, and the edited 1_1 sits at model row 3.
    for (const Case& c : {Case{false, "1_3", {"1_1", "1_2", "1_3", "1_4"}, 2},
                          // descending, the number edited above first
                          Case{true, "1_1", {"1_3", "1_4", "1_2", "1_1"}, 3}}) {
        form->Load(TMainListForm::kSamples);
        grid::GridModel* m = grid()->model();
        if (c.sorted) {
            grid()->sortByHeader(column("Sample Number"));
            grid()->sortByHeader(column("Sample Number"));
        }
        std::vector<QStringList> before;
        // Each row's texts are taken before the edit; afterwards only the edited row's Sample
        // Number cell may differ.
        for (int r = 0; r < m->rowCount(); ++r) before.push_back(m->rowTexts(r));

        const auto sample = p.Samples.FindSample(c.usid);
        ASSERT_TRUE(sample->LoadDetails());
        SAMPLESPACE::TSampleData d = sample->GetData();
        d.SampleNumber = QString("MW-edited-") + c.usid;
        sample->SetData(d);
        ASSERT_TRUE(test::save(*sample));
        form->RefreshSampleIfShowing(c.usid);
        EXPECT_EQ(shownKeys(), c.keys) << c.usid;
        ASSERT_EQ(m->rowCount(), int(before.size()));
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList want = before[size_t(r)];
            // rowTexts is indexed by model column, so column() picks the cell that must now hold
            // the new number.
            if (r == c.row) want[column("Sample Number")] = d.SampleNumber;
            EXPECT_EQ(m->rowTexts(r), want) << c.usid << " row " << r;
        }
    }
}

TEST_F(ListFormTest, FilterEntriesOfTextNumberAndDateColumns)
{
    openProject();
    form->Load(TMainListForm::kSamples);
    const auto& entries = listFilterEntries(kListSamples);
    const auto entry = [&](const QString& name) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Name == name) return int(i);
        return -1;
    };
    std::optional<std::pair<QString, QString>> answer;
    std::vector<FilterQuestion> asked;
    // Records every question and answers with whatever answer holds at that moment; nullopt acts
    // as Cancel.
    form->AskFilter = [&](const FilterQuestion& q) {
        asked.push_back(q);
        return answer;
    };
    const int depth = column("Depth"), date = column("Sample Date"), number = column("Sample Number");

    struct Case {
        int column;
        const char* entry;
        std::optional<std::pair<QString, QString>> typed;
        const char* condition;
        const char* caption;
        QStringList shown;
    };
    // Each case chooses an entry, answers the dialog with typed (nullopt is Cancel) and checks the
    // stored condition, the caption and the rows shown. Depths are 1.5, 3, 12 and none for 1_1 to
    // 1_4. Depth Between keeps both ends, but date Between is strict, so 1_1 of May 1 falls out.
    // Conditions on the date and number columns combine: "Starting with mw-1_2" under "Equals
    // 2024-05-28" shows nothing.
    const std::vector<Case> cases = {
        {depth, "Between", std::pair<QString, QString>{"1,5", "3"}, ">=1,5 & <=3", "Between 1,5 and 3", {"1_1", "1_2"}},
        // Cancel keeps the condition and caption the column had.
        {depth, "Greater than", std::nullopt, ">=1,5 & <=3", "Between 1,5 and 3", {"1_1", "1_2"}},
        {depth, "Greater than", std::pair<QString, QString>{"10", ""}, ">10", "Greater than 10", {"1_3"}},
        {depth, "Is Null", std::nullopt, " ", "Is Null", {"1_4"}},
        {depth, "Not Null", std::nullopt, "> ", "Not Null", {"1_1", "1_2", "1_3"}},
        {depth, "None ", std::nullopt, " *", "None ", {"1_1", "1_2", "1_3", "1_4"}},
        {date, "Between", std::pair<QString, QString>{"2024-05-01", "2024-06-01"}, ">2024-05-01 & <2024-06-01",
         "Between 2024-05-01 and 2024-06-01", {"1_2", "1_3"}},
        {date, "Less than", std::pair<QString, QString>{"8.5.2024", ""}, "<8.5.2024", "Less than 8.5.2024", {"1_1"}},
        {date, "Equals", std::pair<QString, QString>{"2024-05-28", ""}, "=2024-05-28", "Equals 2024-05-28", {"1_3"}},
        // Two columns' conditions hold together.
        {number, "Starting with", std::pair<QString, QString>{"mw-1_2", ""}, "mw-1_2*", "Starting with mw-1_2", {}},
        {date, "Is Null", std::nullopt, " ", "Is Null", {}},
        {number, "Equals", std::pair<QString, QString>{"MW-1_4", ""}, "=MW-1_4", "Equals MW-1_4", {"1_4"}},
        // The clear entry drops a column's condition.
        {date, "(All)", std::nullopt, "", "Filter", {"1_4"}},
        {number, "(All)", std::nullopt, "", "Filter", {"1_1", "1_2", "1_3", "1_4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " on " + grid()->model()->columns()[size_t(c.column)].Header.toStdString());
        answer = c.typed;
        // "(All)" is not looked up among the entries; it is chosen as index -1, which clears the
        // column's condition and resets its caption to Filter.
        grid()->chooseFilterEntry(c.column, QString(c.entry) == "(All)" ? -1 : entry(c.entry));
        EXPECT_EQ(grid()->model()->filterCondition(c.column), c.condition);
        EXPECT_EQ(grid()->filterCaption(c.column), c.caption);
        EXPECT_EQ(shownKeys(), c.shown);
    }
    // The dialog was asked with the column's type and the entry's labels.
    ASSERT_FALSE(asked.empty());
    // Only entries that take input ask a question. Depth Between and the two depth Greater than
    // choices make questions 0 to 2, so Is Null, Not Null and None asked nothing, and the date
    // Between is question 3.
    EXPECT_EQ(asked.front().Type, grid::FilterType::Number);
    EXPECT_EQ(asked.front().SecondLabel, "Less than text:");
    EXPECT_EQ(asked[3].Type, grid::FilterType::Date);
    EXPECT_EQ(asked[3].FirstLabel, "Greater than date:");

    // A new load starts without conditions.
    form->Load(TMainListForm::kSamples);
    EXPECT_TRUE(grid()->model()->filterCondition(depth).isEmpty());
    EXPECT_EQ(grid()->filterCaption(depth), "Filter");
}

TEST_F(ListFormTest, DatesShowInTheLocalesShortFormAndFiltersTypedAsShownMatch)
{
    openProject();
    struct Typed {
        const char* entry;
        const char* first;
        const char* second;
        const char* condition;
        QStringList shown;
    };
    struct Case {
        const char* locale;
        QStringList dates;  // the Sample Date cells as shown
        std::vector<Typed> typed;
    };
    // The samples' dates: 1_1 2024-05-01, 1_2 2024-05-08, 1_3 2024-05-28, 1_4 none.
    const Case cases[] = {
        {"en_US",
         {"5/1/2024", "5/8/2024", "5/28/2024", ""},
         {
             {"Equals", "5/8/2024", "", "=5/8/2024", {"1_2"}},
             {"Starting with", "5/2", "", "5/2*", {"1_3"}},
             {"Starting with", "5/8/2024", "", "5/8/2024*", {"1_2"}},
             {"Greater than", "2024-05-07", "", ">5/7/2024", {"1_2", "1_3"}},  // yyyy-MM-dd still read
             {"Between", "4/30/2024", "2024-05-28", ">4/30/2024 & <5/28/2024", {"1_1", "1_2"}},
         }},
        {"de_DE",
         {"01.05.2024", "08.05.2024", "28.05.2024", ""},
         {
             {"Equals", "08.05.2024", "", "=08.05.2024", {"1_2"}},
             {"Starting with", "28.", "", "28.*", {"1_3"}},
             {"Starting with", "01.05.2024", "", "01.05.2024*", {"1_1"}},
             {"Greater than", "2024-05-07", "", ">07.05.2024", {"1_2", "1_3"}},
             {"Between", "30.04.2024", "2024-05-28", ">30.04.2024 & <28.05.2024", {"1_1", "1_2"}},
         }},
    };
    const auto& entries = listFilterEntries(kListSamples);
    const auto entry = [&](const QString& name) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].Name == name) return int(i);
        return -1;
    };
    // Each locale holds only for its own pass, because DefaultLocale restores the previous one at
    // the end. The list is loaded under the locale, so its cells take that locale's short date.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const test::DefaultLocale locale(c.locale);
        form->Load(TMainListForm::kSamples);
        const int date = column("Sample Date");
        QStringList shownDates;
        for (int r = 0; r < grid()->rowCount(); ++r)
            shownDates << grid()->model()->data(grid()->model()->index(r, date), Qt::DisplayRole).toString();
        EXPECT_EQ(shownDates, c.dates);
        EXPECT_EQ(grid()->model()->text(0, date), "2024-05-01");  // what code reads stays yyyy-MM-dd

        // The hook reads now, which the loop sets before each chooseFilterEntry, so it points at
        // the case being typed when the dialog runs.
        const Typed* now = nullptr;
        // The filter dialog itself, typed into as a user would.
        form->AskFilter = [&](const FilterQuestion& q) -> std::optional<std::pair<QString, QString>> {
            TFilterEntryForm dialog;
            dialog.Prepare(q);
            dialog.show();
            // The date fields open on today's date in short form; selectAll makes the keys typed
            // next replace it.
            EXPECT_EQ(dialog.DatePicker1->text(), shortDateText(QDate::currentDate()));
            for (auto [field, text] : {std::pair{dialog.DatePicker1, now->first}, std::pair{dialog.DatePicker2, now->second}}) {
                field->selectAll();
                QTest::keyClicks(field, QString::fromUtf8(text));
            }
            return std::pair{dialog.FirstText(), dialog.SecondText()};
        };
        // A date typed as yyyy-MM-dd is stored in the shown form, for example >5/7/2024 or
        // >07.05.2024. Starting with matches the shown text, so "5/2" finds only 5/28/2024.
        // Between stays strict, so 1_3 of May 28 is left out.
        for (const Typed& t : c.typed) {
            SCOPED_TRACE(std::string(t.entry) + " " + t.first);
            now = &t;
            grid()->chooseFilterEntry(date, entry(t.entry));
            EXPECT_EQ(grid()->model()->filterCondition(date), t.condition);
            EXPECT_EQ(shownKeys(), t.shown);
        }
    }
}

TEST_F(ListFormTest, AFilterDateUpToTheDayThatMeansNoDateIsRefusedAndALaterOneShownBackAsTyped)
{
    const test::DefaultLocale locale("en_US");
    // Each case gives a date and whether the dialog accepts it; the date is typed in its en_US
    // short form.
    for (const test::FirstDateCase& c : test::firstDateCases()) {
        const QString typed = shortDateText(c.date);
        SCOPED_TRACE(typed.toStdString());
        TFilterEntryForm dialog;
        dialog.Prepare(filterQuestion("Between", grid::FilterType::Date));
        dialog.show();
        // Cleared before typing, so only this case's refusal is counted.
        prompt.clear();
        dialog.DatePicker1->selectAll();
        QTest::keyClicks(dialog.DatePicker1, typed);
        // Pressing OK either accepts, with no message and the text kept as typed, or refuses with
        // exactly one message and leaves the dialog open.
        dialog.OkActionExecute();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(prompt.records.empty());
            EXPECT_EQ(dialog.FirstText(), typed);
            continue;
        }
        // Told as an impossible date in a cell, naming the field; the dialog stays.
        ASSERT_EQ(prompt.records.size(), 1u);
        // The field is named by its label's text without the label's last character.
        EXPECT_EQ(prompt.records[0].text,
                  grid::refusedTextMessage(grid::CellKind::Date, dialog.DateLabel1->text().chopped(1), typed));
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(ListFormTest, EachListKeepsItsLayoutAndAHiddenColumnStaysHidden)
{
    openProject();
    form->Load(TMainListForm::kSamples);
    // Hide "Boring/Well" through the column menu and widen "Sample Number".
    QAction* boring = nullptr;
    for (QAction* a : form->ColumnPopupMenu->actions())
        if (a->text() == "Boring/Well") boring = a;
    ASSERT_NE(boring, nullptr);
    // The samples list has 18 columns, but its menu offers 16 of them.
    EXPECT_EQ(form->ColumnPopupMenu->actions().size(), 16);
    boring->setChecked(false);
    // Unchecking an item does nothing by itself; the menu's hide handler applies the checks.
    form->ColumnPopupMenuMenuHide();
    EXPECT_FALSE(grid()->isColumnShown(1));
    grid()->table()->setColumnWidth(0, 150);

    // Leaving the samples list writes their layout to SampleViewState: the column count 18, then
    // widths of 150 for column 0, 0 for the hidden column 1 and the default 120 for column 2, then
    // the column order and further lists.
    form->Load(TMainListForm::kStations);  // stores the samples' layout
    const QString samples = ctx.Prefs.SampleViewState;
    EXPECT_TRUE(samples.startsWith("NumCol18#150,0,120,")) << samples.toStdString();
    EXPECT_TRUE(samples.contains(",0#0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17#1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1:"))
        << samples.toStdString();
    // No stations layout exists until the stations list has been shown and left.
    EXPECT_TRUE(ctx.Prefs.StationViewState.isEmpty());
    form->Load(TMainListForm::kSamples);
    EXPECT_TRUE(ctx.Prefs.StationViewState.startsWith("NumCol12#")) << ctx.Prefs.StationViewState.toStdString();
    // The layout also reaches the settings file, which a window made later reads.
    EXPECT_EQ(LoadSettingsFile(ctx.SettingsPath).SampleViewState, ctx.Prefs.SampleViewState);

    // Another window, as after a restart, restores both.
    TMainListForm again(ctx);
    again.Load(TMainListForm::kSamples);
    EXPECT_FALSE(again.ProjectListGrid->isColumnShown(1));
    EXPECT_EQ(again.ProjectListGrid->table()->columnWidth(0), 150);
    EXPECT_FALSE(again.ProjectListGrid->isColumnShown(17));
    for (QAction* a : again.ColumnPopupMenu->actions())
        EXPECT_EQ(a->isChecked(), a->text() != "Boring/Well") << a->text().toStdString();
    // Ticking it again gives its fill width.
    for (QAction* a : again.ColumnPopupMenu->actions()) a->setChecked(true);
    again.ColumnPopupMenuMenuHide();
    EXPECT_TRUE(again.ProjectListGrid->isColumnShown(1));
    // A column shown again gets the default width of 120, not the 0 it was saved with.
    EXPECT_EQ(again.ProjectListGrid->table()->columnWidth(1), 120);

    // A text of another column count sets no width and never shows the key.
    ctx.Prefs.SampleViewState = "NumCol17#9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,9,77#0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16#"
                                "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1:600,400,5,5";
    TMainListForm other(ctx);
    other.Load(TMainListForm::kSamples);
    EXPECT_EQ(other.ProjectListGrid->table()->columnWidth(0), 120);
    EXPECT_FALSE(other.ProjectListGrid->isColumnShown(17));

    // A number that does not read is shown, and the widths after it stay.
    ctx.Prefs.SampleViewState = samples;
    // Replaces the first four characters after the colon with "6x0", a number that does not read.
    // The form reports it in one message, and column 0 still gets 120.
    ctx.Prefs.SampleViewState.replace(samples.indexOf(':') + 1, 4, "6x0");
    prompt.clear();
    TMainListForm bad(ctx);
    bad.Load(TMainListForm::kSamples);
    EXPECT_EQ(bad.ProjectListGrid->table()->columnWidth(0), 120);
    EXPECT_EQ(prompt.records.size(), 1u);
}

// A right-click on a header or filter cell opens the column menu 16 pixels
// left of the cell's right edge, at its bottom edge: the release of the
// button lands on no item, and closing the menu hides no column.
TEST_F(ListFormTest, TheColumnMenuOpensBelowTheCellAndItsReleaseHidesNothing)
{
    openProject();
    form->move(0, 0);
    form->resize(700, 500);
    form->Load(TMainListForm::kSamples);
    QHeaderView* h = grid()->table()->horizontalHeader();
    for (const bool filterRow : {false, true}) {
        SCOPED_TRACE(filterRow);
        const int c = 1;  // "Boring/Well", the menu's first item
        // For the title row, the event goes to the header's viewport; for the filter row, it goes
        // to that column's filter button.
        QWidget* cell = filterRow ? static_cast<QWidget*>(grid()->filterButton(c)) : h->viewport();
        ASSERT_NE(cell, nullptr);
        // The title point lies 10 pixels into the section, halfway down to the filter button's y,
        // inside the title row.
        const QPoint local = filterRow ? cell->rect().center()
                                       : QPoint(h->sectionViewportPosition(c) + 10, grid()->filterButton(c)->y() / 2);
        const QPoint pointer = cell->mapToGlobal(local);
        QContextMenuEvent click(QContextMenuEvent::Mouse, local, pointer);
        QApplication::sendEvent(cell, &click);
        ASSERT_TRUE(form->ColumnPopupMenu->isVisible());
        const QRect menu = form->ColumnPopupMenu->geometry();
        // The title row's bottom is taken as the filter button's y, where the filter row begins.
        const QPoint cellRightBottom =
            filterRow ? cell->mapToGlobal(QPoint(cell->width(), cell->height()))
                      : h->viewport()->mapToGlobal(QPoint(h->sectionViewportPosition(c) + h->sectionSize(c),
                                                          grid()->filterButton(c)->y()));  // the titles' bottom
        EXPECT_EQ(menu.topLeft(), cellRightBottom - QPoint(16, 0));
        // The pointer lies outside the menu, so the release that follows cannot land on an item.
        EXPECT_FALSE(menu.contains(pointer));
        // The right button comes up where it went down.
        QMouseEvent release(QEvent::MouseButtonRelease, form->ColumnPopupMenu->mapFromGlobal(pointer), pointer,
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(form->ColumnPopupMenu, &release);
        form->ColumnPopupMenu->close();
        // Processing events lets the menu's hide handling run before the checks below.
        QApplication::processEvents();
        EXPECT_TRUE(grid()->isColumnShown(c));
        for (QAction* a : form->ColumnPopupMenu->actions()) EXPECT_TRUE(a->isChecked()) << a->text().toStdString();
    }
}

// Column 0 takes the width that the shown columns leave, and grows when one
// is hidden; its own width is what the layout keeps.
TEST_F(ListFormTest, TheFirstColumnTakesTheWidthTheOthersLeave)
{
    openProject();
    // At 1800 pixels there is room beyond the other columns' widths, so column 0 stretches past
    // its own 120.
    form->resize(1800, 500);
    form->Load(TMainListForm::kStations);
    QApplication::processEvents();
    QTableView* t = grid()->table();
    const auto others = [&] {
        int sum = 0;
        for (int c = 1; c < grid()->model()->columnCount(); ++c)
            if (!t->isColumnHidden(c)) sum += t->columnWidth(c);
        return sum;
    };
    EXPECT_GT(t->columnWidth(0), 120);
    EXPECT_EQ(t->columnWidth(0), t->viewport()->width() - others());
    const int before = t->columnWidth(0);
    for (QAction* a : form->ColumnPopupMenu->actions())
        if (a->text() == "Description") a->setChecked(false);
    form->ColumnPopupMenuMenuHide();
    // Hiding Description frees at least 160 pixels, and the equality below shows that all of it
    // goes to column 0.
    EXPECT_GE(t->columnWidth(0), before + 160);
    EXPECT_EQ(t->columnWidth(0), t->viewport()->width() - others());
    form->SaveViewState();
    // Column 0 is stored at its own 120, not its stretched width, and Description, column 3, is
    // stored as 0.
    EXPECT_TRUE(ctx.Prefs.StationViewState.startsWith("NumCol12#120,120,120,0,")) << ctx.Prefs.StationViewState.toStdString();
    // In a narrow window it keeps its own width.
    form->resize(600, 500);
    QApplication::processEvents();
    EXPECT_EQ(t->columnWidth(0), 120);
}

TEST_F(ListFormTest, ADoubleClickOpensTheRowsRecordThroughItsHook)
{
    openProject();
    QStringList opened;
    form->OpenStation = [&](const QString& id) { opened << "station " + id; };
    form->OpenSample = [&](const QString& id) { opened << "sample " + id; };
    form->Load(TMainListForm::kSamples);
    grid()->sortByHeader(column("Sample Number"));
    grid()->sortByHeader(column("Sample Number"));  // descending: 1_4 first
    // Row 0 of the descending list is sample 1_4.
    form->ProjectListGridDblClick(0);
    form->Load(TMainListForm::kStations);
    // Row 1 of the stations list is 1_2, since 1_3 is hidden at level 1.
    form->ProjectListGridDblClick(1);
    form->ProjectListGridDblClick(7);  // no such row
    form->Load(TMainListForm::kProjects);
    form->ProjectListGridDblClick(0);  // no main window: nothing
    EXPECT_EQ(opened, QStringList({"sample 1_4", "station 1_2"}));
}

// ------------------------------------------------------------ File > Delete

class DeleteCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }
    void SetUp() override
    {
        // The installation's settings and main database go into the temporary home; ShowTasks is
        // turned off before the main window reads the settings.
        ASSERT_TRUE(prepareInstallation(settingsFilePath()).ok);
        SPrefs p = LoadSettingsFile(settingsFilePath());
        p.ShowTasks = false;
        SaveSettingsFile(settingsFilePath(), p);
        {
            db::Connection c;
            c.open(joinPath(p.Database, "tavo_field.db"));
            // Personnel 99 with Type 1 logs in at access level 1, which is checked below. The
            // remembered login lets TMainForm log in with no dialog.
            c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, 1)",
                      {hashPassword("pw")});
            c.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('P1', 'North Pit')");
            ASSERT_EQ(rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}), RememberResult::Written);
        }
        // The project file is named as the program keeps one in the Projects folder: "P1_PN_" plus
        // the project name.
        const QString file = joinPath(p.Database, "Projects/P1_PN_North Pit.db");
        db::createDatabase(file, db::SchemaKind::Project);
        {
            db::Connection c;
            c.open(file);
            TAVO_Project h;
            h.ProjectID = "P1";
            fillProject(c, h);
        }
        form = std::make_unique<TMainForm>();
        form->show();
        // A short wait runs the event loop so the window's automatic login can happen before the
        // access level is checked.
        QTest::qWait(50);
        ASSERT_EQ(form->Context().AccessLevel, 1);
        ASSERT_TRUE(form->OpenProject(0));
        form->View_SamplesExecute();
        // Drops what the prompt recorded while the window started, so each test counts only its
        // own messages.
        prompt.clear();
    }
    void TearDown() override
    {
        // Closes the window while the prompt and temporary home are still installed; the members
        // are destroyed only after TearDown.
        if (form && !form->isClosed()) form->close();
    }
    test::TempHome home;
    test::RecordingPrompt prompt;
    std::unique_ptr<TMainForm> form;
};

TEST_F(DeleteCommandsTest, ASampleIsPickedCheckedAskedForDeletedAndLeavesTheMapAndTheList)
{
    RecordCommands& r = *form->Records;
    QStringList removed, captions;
    QString pick;
    // The picker is called with the command's caption and answers with pick; an empty name means
    // the picker was cancelled.
    r.PickSample = [&](const QString& caption) {
        captions << caption;
        return pick;
    };
    // Records each point removal from the map and returns no error text.
    r.RemoveSampleShape = [&](const QString& usid) {
        removed << usid;
        return QString();
    };
    Project& p = *form->Context().ActiveProject;
    QAction* action = form->Actions["DeleteSampleAction"];
    EXPECT_TRUE(action->isVisible());
    EXPECT_TRUE(action->isEnabled());

    pick = "";  // the picker cancelled
    action->trigger();
    // A cancelled pick asks nothing and deletes nothing.
    EXPECT_TRUE(prompt.records.empty());
    pick = "1_2";
    prompt.answers = {false};  // No
    action->trigger();
    ASSERT_EQ(prompt.texts(), std::vector<QString>{"Delete sample MW-1_2? All sample data will be lost."});
    EXPECT_EQ(prompt.last()->caption, "Delete Sample");
    EXPECT_NE(p.Samples.FindSample("1_2"), nullptr);

    prompt.clear();
    prompt.answers = {true};
    action->trigger();
    EXPECT_EQ(p.Samples.FindSample("1_2"), nullptr);
    // Station 1_1's list loses 1_2 along with the sample.
    EXPECT_EQ(p.Stations.FindStation("1_1")->GetData().USIDs, std::vector<QString>{"1_1"});
    EXPECT_EQ(removed, QStringList{"1_2"});
    EXPECT_EQ(form->MainListForm->ProjectListGrid->rowCount(), 3);  // the samples list was reloaded
    // The picker was asked once per trigger, three times in all.
    EXPECT_EQ(captions, QStringList({"Delete Sample", "Delete Sample", "Delete Sample"}));

    // A sample restricted to administrators is not deleted by a power user.
    const auto s = p.Samples.FindSample("1_3");
    ASSERT_TRUE(s->LoadDetails());
    SAMPLESPACE::TSampleData d = s->GetData();
    // The fields, in order, are Restricted, the restriction type and the restriction level, with a
    // last one left empty.
    d.AccessRights = {true, "Level", "Administrator", {}};
    s->SetData(d);
    ASSERT_TRUE(test::save(*s));
    prompt.clear();
    pick = "1_3";
    action->trigger();
    // A single message, with no question asked before it.
    EXPECT_EQ(prompt.texts(), std::vector<QString>{"You do not have access rights to this sample."});
    EXPECT_EQ(prompt.last()->caption, "No Access Rights");
    EXPECT_NE(p.Samples.FindSample("1_3"), nullptr);
}

// Deleting a sample takes it off its station's list: a station that the
// user may not open is not written, so the sample stays.
TEST_F(DeleteCommandsTest, ASampleOfAStationTheUserMayNotOpenIsNotDeleted)
{
    RecordCommands& r = *form->Records;
    r.PickSample = [](const QString&) { return QString("1_4"); };
    Project& p = *form->Context().ActiveProject;
    // Station 1_3, restricted to Administrator, takes sample 1_4 into its list, and the sample is
    // pointed at it; both are saved.
    const auto admins = p.Stations.FindStation("1_3");
    ASSERT_TRUE(admins->LoadDetails());
    SAMPLESPACE::TStationData d = admins->GetData();
    d.USIDs = {"1_4"};
    admins->SetData(d);
    ASSERT_TRUE(test::save(*admins));
    const auto sample = p.Samples.FindSample("1_4");
    ASSERT_TRUE(sample->LoadDetails());
    SAMPLESPACE::TSampleData sd = sample->GetData();
    sd.StationID = "1_3";
    sample->SetData(sd);
    ASSERT_TRUE(test::save(*sample));

    prompt.answers = {true};
    form->Actions["DeleteSampleAction"]->trigger();
    // Refused before the question, naming the station as a list shows it.
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.last()->text.startsWith("Sample " + sample->GetSampleNumber() + " was not deleted."))
        << prompt.last()->text.toStdString();
    EXPECT_TRUE(prompt.last()->text.endsWith("station " + restrictedRecordText(admins->GetName()) + "."))
        << prompt.last()->text.toStdString();
    EXPECT_EQ(prompt.last()->caption, "No Access Rights");
    EXPECT_NE(p.Samples.FindSample("1_4"), nullptr);
    // The station's list in the database still holds 1_4, so nothing was written.
    EXPECT_EQ(std::get<QString>(*form->Context().ProjectDatabase.scalar(
                  "SELECT USID FROM TA_StationUSIDs WHERE StationID = '1_3'")),
              "1_4");

    // An Administrator deletes it, and the station's list loses it.
    form->Context().AccessLevel = 0;
    prompt.clear();
    prompt.answers = {true};
    form->Actions["DeleteSampleAction"]->trigger();
    EXPECT_EQ(p.Samples.FindSample("1_4"), nullptr);
    // No row remains, so scalar gives an empty result.
    EXPECT_FALSE(form->Context().ProjectDatabase.scalar("SELECT USID FROM TA_StationUSIDs WHERE StationID = '1_3'"));
}

TEST_F(DeleteCommandsTest, AStationIsDeletedByNameAndAnEmptyProjectSaysSo)
{
    RecordCommands& r = *form->Records;
    QStringList removed;
    r.PickStation = [&](const QString&) { return QString("1_2"); };
    r.RemoveStationShape = [&](const QString& id) {
        removed << id;
        return QString();
    };
    // The stations list is shown, so the row count below is a count of stations.
    form->View_StationsExecute();
    prompt.answers = {true};
    form->Actions["DeleteStationAction"]->trigger();
    EXPECT_EQ(prompt.texts(), std::vector<QString>{"Delete Station South? All Station data will be lost."});
    EXPECT_EQ(prompt.last()->caption, "Delete Station");
    Project& p = *form->Context().ActiveProject;
    EXPECT_EQ(p.Stations.FindStation("1_2"), nullptr);
    EXPECT_EQ(removed, QStringList{"1_2"});
    // Only 1_1 is shown; 1_3 is still there but hidden at level 1.
    EXPECT_EQ(form->MainListForm->ProjectListGrid->rowCount(), 1);
    // Its sample stays, with no station.
    EXPECT_EQ(p.Samples.FindSample("1_3")->GetStationID(), "0");
    EXPECT_EQ(std::get<QString>(*form->Context().ProjectDatabase.scalar(
                  "SELECT StationID FROM TA_Sample WHERE USID = '1_3'")),
              "0");

    while (p.Stations.GetCount() > 0) ASSERT_TRUE(test::deleteFrom(p.Stations, p.Stations.GetStation(0)->GetStationID()));
    prompt.clear();
    form->Actions["DeleteStationAction"]->trigger();
    EXPECT_EQ(prompt.texts(), std::vector<QString>{"There are no Stations to delete."});
    EXPECT_EQ(prompt.last()->caption, "No Stations");
}

// A sample deleted while another program reads the map layers' store: the
// deletion stands, and the one box tells both, that it was deleted and that
// its point stays on the map for now; opening the project again mends the map.
TEST_F(DeleteCommandsTest, ADeletedSampleWhosePointCannotLeaveTheMapIsToldBoth)
{
    AppContext& c = form->Context();
    Project& p = *c.ActiveProject;
    const std::shared_ptr<Sample> sample = p.Samples.FindSample("1_2");
    ASSERT_TRUE(sample->LoadDetails());
    SAMPLESPACE::TSampleData d = sample->GetData();
    // Gives 1_2 coordinates and stores its point, so the map layer holds it before the deletion.
    d.XCoord = -75.5;
    d.YCoord = 45.5;
    sample->SetData(d);
    ASSERT_TRUE(test::save(*sample));
    ASSERT_EQ(storeSamplePoint(c, *sample), QString());
    // Reads the project's sample points back from the map store and says whether one has the given
    // key.
    const auto pointOf = [&](const QString& usid) {
        std::vector<ShapePoint> points;
        EXPECT_TRUE(readProjectPoints(c.Prefs.Database, c.CurrentHeader, MapLayerKind::Samples, points).Ok);
        return std::any_of(points.begin(), points.end(), [&](const ShapePoint& s) { return s.Key == usid; });
    };
    ASSERT_TRUE(pointOf("1_2"));

    form->Records->PickSample = [](const QString&) { return QString("1_2"); };
    prompt.clear();
    {
        // While the reader holds the store, the deletion cannot write the layer; the reader ends
        // with this block, before the checks run.
        test::OtherReader reader(joinPath(c.Prefs.Database, kLayerStoreFile));
        ASSERT_TRUE(reader.held());
        prompt.answers = {true};
        form->Actions["DeleteSampleAction"]->trigger();
    }
    EXPECT_EQ(p.Samples.FindSample("1_2"), nullptr);
    // Two records: the question, then the one box that tells of both the deletion and the map.
    ASSERT_EQ(prompt.records.size(), 2u) << prompt.texts().back().toStdString();  // the question, then one box
    const QString told = prompt.last()->text;
    EXPECT_TRUE(told.startsWith("Sample MW-1_2 was deleted. Its point stays on the map until the map layer can be "
                                "written: "))
        << told.toStdString();
    EXPECT_TRUE(told.contains(kLayerStoreFile)) << told.toStdString();
    EXPECT_EQ(prompt.last()->caption, "Delete Sample");
    // The point is still there after the reader has gone; nothing writes the layer again until the
    // project is reopened.
    EXPECT_TRUE(pointOf("1_2"));

    form->Actions["CloseProject"]->trigger();
    // Opening the project again brings the map into line with the records, so the deleted sample's
    // point is gone.
    ASSERT_TRUE(form->OpenProject(0));
    EXPECT_FALSE(pointOf("1_2"));
}

}  // namespace
