// The task editor: its tabs, its list of stations and samples, creation at a
// picked point, populate, and saving.

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "documents/forms/COCForm.h"
#include "documents/forms/LabelForm.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleInfoPage.h"
#include "editors/sample/forms/SampleLabPage.h"
#include "editors/station_task/forms/EditorHandOff.h"
#include "editors/station_task/forms/PopulateForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "editors/station_task/forms/TaskForm.h"
#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "support/AccessCases.h"
#include "support/EditorKeys.h"
#include "platform/text/PersonName.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MapLayers.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QComboBox>
#include <QSpinBox>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace tavo;
using SAMPLESPACE::STaskStation;

namespace {

class TaskFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureApplication(); }

    void SetUp() override { build(0); }

    // The fixture's databases and records; n > 0 makes them afresh in files
    // of their own.
    void build(int n)
    {
        ctx.ActiveProject.reset();
        ctx.TaskSchedule.reset();
        ctx.Lists.reset();
        ctx.Database.close();
        ctx.ProjectDatabase.close();
        const QString suffix = n > 0 ? QString::number(n) : QString();
        ctx.Prefs.Database = dir.path();
        prepareMapLayers(dir.path());
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main, n > 0 ? "main" + suffix + ".db" : QString()));
        ctx.ProjectDatabase.open(
            test::makeDatabase(dir, db::SchemaKind::Project, n > 0 ? "project" + suffix + ".db" : QString()));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        ctx.Lists->Laboratories = {{.CompanyID = 3, .CompanyName = "North Lab"},
                                   {.CompanyID = 5, .CompanyName = "South Lab"}};
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 1;

        addSample("4_1", "S-1");
        addSample("4_2", "S-2");
        SAMPLESPACE::TStationData st;
        st.StationID = "4_10";
        st.Name = "North Well";
        st.MediaType = "Groundwater";
        st.USIDs = {"4_1", "4_2"};
        st.ScheduleIDs = {5};
        ASSERT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(st)));
        st = {};
        st.StationID = "4_11";
        st.Name = "South Well";
        ASSERT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(st)));

        SAMPLESPACE::TTaskData t;
        t.ScheduleID = 5;
        t.ProjectID = "P-1";
        t.TaskName = "Quarterly wells";
        t.Status = "Open";
        t.MediaType = "Soil";
        t.SubMediaType = "Clay";
        t.LabID = 5;
        t.PermitRequired = true;
        t.Task = 0;  // sample collection
        t.Reoccurring = false;
        t.AllDayEvent = false;
        t.StartDate = toDayNumber(QDate(2026, 3, 4), QTime(9, 30));
        t.Stations = {{0, "4_10", "North Well", 1, 2, "Groundwater", 0}, {1, "4_2", "S-2", 0, 0, "Soil", 0}};
        Task task(ctx.Database, t);
        ASSERT_TRUE(test::save(task));
        // Notifications arrive with the schedule import.
        ctx.Database.execute("INSERT INTO TA_ScheduleNotification (ScheduleID, NotificationID, Type, Event, Timing, "
                             "Personnel) VALUES (5, 1, 'Email', 'Sample Collected', '1 days after', "
                             "'Ann Lee*8; Bo Ray*9')");
        ctx.Database.execute("INSERT INTO TA_SchedulePersonnel (ScheduleID, ID, FirstName, LastName) "
                             "VALUES (5, 8, 'Ann', 'Lee')");
        ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    }

    void addSample(const QString& usid, const QString& number)
    {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = number;
        s.MediaType = "Soil";
        ASSERT_TRUE(test::save(*ctx.ActiveProject->Samples.AddSample(s)));
    }

    std::unique_ptr<TTAVOTaskForm> open()
    {
        auto task = ctx.TaskSchedule->GetTaskList().FindTask("5");
        EXPECT_TRUE(task && task->LoadDetails());
        auto f = std::make_unique<TTAVOTaskForm>(ctx);
        f->CurrentTask = task;
        f->show();
        return f;
    }
    static QStringList column(const grid::GridView* g, int c)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) out << g->model()->text(r, c);
        return out;
    }
    QStringList storedList()
    {
        QStringList out;
        db::Statement st = ctx.Database.prepare("SELECT Type, ID FROM TA_ScheduleStations WHERE ScheduleID = 5 ORDER BY rowid");
        while (st.step()) out << QString::number(st.integer(0)) + ":" + st.text(1);
        return out;
    }

    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    AppContext ctx;
    // The project's points of a layer, "key x,y".
    QStringList points(MapLayerKind kind)
    {
        std::vector<ShapePoint> read;
        EXPECT_TRUE(readProjectPoints(dir.path(), ctx.CurrentHeader, kind, read).Ok);
        QStringList out;
        for (const ShapePoint& p : read) out << QString("%1 %2,%3").arg(p.Key).arg(p.X).arg(p.Y);
        return out;
    }
};

TEST_F(TaskFormTest, ShowsTheTaskOnEveryTab)
{
    const test::DefaultLocale locale("en_US");
    auto f = open();
    EXPECT_EQ(f->windowTitle(), "Task Information");
    EXPECT_EQ(f->TypeEdit->text(), "Sample Collection");
    EXPECT_EQ(f->StatusEdit->text(), "Open");
    EXPECT_EQ(f->TaskDateEdit->text(), "3/4/2026");  // does not recur: its start, as dates show
    EXPECT_EQ(column(f->InfoGrid, 1).mid(0, 7),
              (QStringList{"Quarterly wells", "", "Yes", "No", "3/4/2026", "Yes", "09:30"}));
    EXPECT_EQ(f->DescSheet->defaultText(kDefaultMedia), "Soil");
    EXPECT_EQ(f->DescSheet->defaultText(kDefaultSubMedia), "");  // soil has no sub-media
    EXPECT_EQ(f->DescSheet->LabCombo->currentText(), "South Lab");
    EXPECT_EQ(column(f->NotificationGrid, 1), QStringList{"Ann Lee ..."});

    // The station with its samples; the task's own sample is listed once.
    EXPECT_EQ(column(f->StationGrid, 4), QStringList{"4_10"});
    EXPECT_EQ(column(f->SampleGrid, 6), (QStringList{"4_2", "4_1"}));
    EXPECT_EQ(column(f->SampleGrid, 7), (QStringList{"-1", "4_10"}));
    EXPECT_TRUE(f->DataSaved);
    EXPECT_FALSE(f->SaveAction->isEnabled());
    EXPECT_TRUE(f->PopulateBtn->isEnabled());

    // Without a project the list is not shown; a guest only looks.
    ctx.ProjectOpen = false;
    auto noProject = open();
    EXPECT_FALSE(noProject->PageControl1->isTabVisible(2));
    ctx.ProjectOpen = true;
    ctx.AccessLevel = 3;
    auto guest = open();
    for (int i = 0; i < guest->PageControl1->count(); ++i) EXPECT_FALSE(guest->PageControl1->widget(i)->isEnabled());
    EXPECT_FALSE(guest->SaveData());
}

// Blank personnel rows of a schedule file are no one: the Sampling Defaults
// grid lists the people with a name, as a sample made from the task keeps them.
TEST_F(TaskFormTest, BlankPersonnelRowsAreNoOneInTheDefaults)
{
    ctx.Database.execute("INSERT INTO TA_SchedulePersonnel (ScheduleID, ID, FirstName, LastName) "
                         "VALUES (5, 0, '', ''), (5, 0, ' ', NULL), (5, 9, '', 'Ng')");
    ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    auto f = open();
    QStringList names;
    for (const SAMPLESPACE::SPersonnel& p : f->DescSheet->Personnel->rows()) names << personName(p.FirstName, p.LastName);
    EXPECT_EQ(names, (QStringList{"Ann Lee", "Ng"}));
}

// A start of a time of day alone has no day: neither the Start Date cell nor
// the task date shows one.
TEST_F(TaskFormTest, AStartOfATimeAloneShowsNoDate)
{
    ctx.Database.execute("UPDATE TA_Schedule SET StartDate = 0.5 WHERE ScheduleID = 5");
    ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    auto f = open();
    EXPECT_EQ(f->InfoGrid->model()->text(4, 1), "");
    EXPECT_EQ(f->TaskDateEdit->text(), "");
    // Samples > Create is refused before the map asks for a point, as
    // Populate is: nothing waits for a click and no sample is made.
    const int samples = ctx.ActiveProject->Samples.GetCount();
    f->AddSampleBtnClick();
    EXPECT_FALSE(f->CreateSampleRequested);
    ASSERT_TRUE(prompt.last());
    EXPECT_EQ(prompt.last()->text, "Task 5 has no start date, so the samples it makes cannot be dated.");
    EXPECT_EQ(ctx.ActiveProject->Samples.GetCount(), samples);
}

// The name column of the Stations and of the Samples list takes the width
// the other columns leave.
TEST_F(TaskFormTest, TheNamesTakeTheListsSpareWidth)
{
    auto f = open();
    f->resize(1600, 700);
    f->PageControl1->setCurrentWidget(f->StationSheet);
    QApplication::processEvents();
    const struct {
        const char* list;
        grid::GridView* grid;
        int designWidth;  // of the name column
    } cases[] = {{"stations", f->StationGrid, 220}, {"samples", f->SampleGrid, 180}};
    for (const auto& c : cases) {
        grid::GridTable* t = c.grid->table();
        // The screen here is narrow: the other columns are narrowed to leave width.
        for (int col = 1; col < c.grid->model()->columnCount(); ++col)
            if (!t->isColumnHidden(col)) t->setColumnWidth(col, 40);
        QApplication::processEvents();
        int shown = 0;
        for (int col = 0; col < c.grid->model()->columnCount(); ++col)
            if (!t->isColumnHidden(col)) shown += t->columnWidth(col);
        EXPECT_GT(t->columnWidth(0), c.designWidth) << c.list;
        EXPECT_EQ(shown, t->viewport()->width()) << c.list;
    }
}

TEST_F(TaskFormTest, PagesAreLockedForEveryUserWhoMayNotChangeRecords)
{
    // Not only guests: a user without one of the four levels edits nothing
    // either, as in the other editors.
    for (int level : test::accessCaseLevels()) {
        ctx.AccessLevel = level;
        auto f = open();
        const bool change = test::mayChangeAt(level);
        for (int i = 0; i < f->PageControl1->count(); ++i)
            EXPECT_EQ(f->PageControl1->widget(i)->isEnabled(), change) << "level " << level << " page " << i;
        EXPECT_EQ(f->TypeEdit->parentWidget()->isEnabled(), change) << "level " << level;
    }
}

TEST_F(TaskFormTest, LinkUnlinkSaveAndReopenGiveTheSameList)
{
    auto f = open();
    f->PickStation = [] { return QString("4_11"); };
    f->LinkStationBtn->click();
    EXPECT_EQ(column(f->StationGrid, 4), (QStringList{"4_10", "4_11"}));
    // Stored on both sides at once: nothing waits for a save.
    EXPECT_TRUE(f->DataSaved);
    // The row added is written after those stored; nothing else is written.
    EXPECT_EQ(storedList(), (QStringList{"0:4_10", "1:4_2", "0:4_11"}));
    // The same station again adds nothing.
    f->LinkStationBtn->click();
    EXPECT_EQ(f->StationGrid->rowCount(), 2);

    // Unlinking the first station takes the samples listed through it only.
    f->StationGrid->setCurrentRow(0);
    f->UnlinkStationBtn->click();
    EXPECT_EQ(column(f->StationGrid, 4), QStringList{"4_11"});
    EXPECT_EQ(column(f->SampleGrid, 6), QStringList{"4_2"});
    EXPECT_EQ(ctx.ActiveProject->Stations.FindStation("4_10")->GetData().ScheduleIDs, std::vector<std::int64_t>{});
    EXPECT_EQ(ctx.ActiveProject->Stations.FindStation("4_11")->GetData().ScheduleIDs, std::vector<std::int64_t>{5});

    // Meanwhile a sample's editor marks the task collected.
    {
        auto t = ctx.TaskSchedule->GetTaskList().FindTask("5");
        auto d = t->GetData();
        d.Status = "Sample Collected";
        t->SetData(d);
        ASSERT_TRUE(test::save(*t));
    }
    ASSERT_TRUE(f->SaveData());
    EXPECT_TRUE(f->DataSaved);
    EXPECT_EQ(storedList(), (QStringList{"1:4_2", "0:4_11"}));
    EXPECT_EQ(f->StatusEdit->text(), "Sample Collected");
    EXPECT_EQ(std::get<QString>(*ctx.Database.scalar("SELECT Status FROM TA_Schedule WHERE ScheduleID = 5")),
              "Sample Collected");

    ctx.TaskSchedule->LoadTasks();
    auto again = open();
    EXPECT_EQ(column(again->StationGrid, 4), QStringList{"4_11"});
    EXPECT_EQ(column(again->SampleGrid, 6), QStringList{"4_2"});

    // Unlinking the task's own sample: its record leaves the task.
    again->SampleGrid->setCurrentRow(0);
    ASSERT_TRUE(again->UnlinkSampleBtn->isEnabled());
    again->UnlinkSampleBtn->click();
    EXPECT_FALSE(again->SampleGrid->isEnabled());
    EXPECT_EQ(ctx.ActiveProject->Samples.FindSample("4_2")->GetScheduleID(), 0);
    // Both sides left at once: the close has nothing to ask or undo.
    EXPECT_EQ(storedList(), QStringList{"0:4_11"});
    again->CloseAction->trigger();
    EXPECT_FALSE(again->isVisible());
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(storedList(), QStringList{"0:4_11"});
}

TEST_F(TaskFormTest, APickThatAddsNothingWritesNothingAndLeavesTheEditorSaved)
{
    const struct {
        const char* name;
        bool station;
        QString picked;  // empty: the picker was cancelled
        bool unsaved;
    } cases[] = {
        {"station picker cancelled", true, "", false},
        {"station already listed", true, "4_10", false},
        {"sample picker cancelled", false, "", false},
        {"sample already listed", false, "4_1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = open();
        ASSERT_TRUE(f->DataSaved);
        const QString picked = c.picked;
        f->PickStation = [picked] { return picked; };
        f->PickSample = [picked] { return picked; };
        (c.station ? f->LinkStationBtn : f->LinkSampleBtn)->click();
        EXPECT_EQ(f->DataSaved, !c.unsaved);
        EXPECT_EQ(f->SaveAction->isEnabled(), c.unsaved);
        EXPECT_EQ(column(f->StationGrid, 4), QStringList{"4_10"});
        EXPECT_EQ(column(f->SampleGrid, 6), (QStringList{"4_2", "4_1"}));
        EXPECT_EQ(storedList(), (QStringList{"0:4_10", "1:4_2"}));
        EXPECT_TRUE(prompt.records.empty());
    }
}

TEST_F(TaskFormTest, LinkingASampleOfAnotherTaskAsksAndMovesIt)
{
    SAMPLESPACE::TTaskData other;
    other.ScheduleID = 8;
    other.Stations = {{1, "4_1", "S-1", 0, 0, "Soil", 0}};
    ASSERT_TRUE(test::save(Task(ctx.Database, other)));
    ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    auto s = ctx.ActiveProject->Samples.FindSample("4_1");
    auto d = s->GetData();
    d.ScheduleID = 8;
    d.XCoord = 10;
    d.YCoord = 20;
    s->SetData(d);
    ASSERT_TRUE(test::save(*s));
    // The task the sample's map point carries.
    const auto pointTask = [this] {
        std::vector<ShapePoint> points;
        EXPECT_TRUE(readProjectPoints(dir.path(), ctx.CurrentHeader, MapLayerKind::Samples, points).Ok);
        for (const ShapePoint& p : points) {
            if (p.Key != "4_1") continue;
            std::vector<std::pair<QString, QString>> fields;
            EXPECT_TRUE(readShapeAttributes(dir.path(), ctx.CurrentHeader, MapLayerKind::Samples, p.Fid, fields).Ok);
            for (const auto& [name, value] : fields)
                if (name == "ScheduleID") return value;
        }
        return QString("no point");
    };

    auto f = open();
    f->PickSample = [] { return QString("4_1"); };
    // Listed through the station already: nothing happens.
    f->LinkSampleBtn->click();
    EXPECT_TRUE(prompt.records.empty());

    f->StationGrid->setCurrentRow(0);
    f->UnlinkStationBtn->click();
    prompt.answers = {false};
    f->LinkSampleBtn->click();
    EXPECT_EQ(prompt.last()->caption, "Sample Already Assigned");
    EXPECT_EQ(s->GetScheduleID(), 8);
    prompt.answers = {true};
    f->LinkSampleBtn->click();
    EXPECT_EQ(s->GetScheduleID(), 5);
    EXPECT_EQ(pointTask(), "5");  // written with the link, not at the next open
    EXPECT_EQ(column(f->SampleGrid, 7), (QStringList{"-1", "-1"}));
    EXPECT_EQ(std::get<std::int64_t>(*ctx.Database.scalar("SELECT count(*) FROM TA_ScheduleStations WHERE ScheduleID = 8")),
              0);
}

// A sample without coordinates shows empty X and Y cells, listed through its
// station or as the task's own, and its line of the task's list stores none.
TEST_F(TaskFormTest, ASampleWithoutCoordinatesShowsAndStoresNone)
{
    auto f = open();
    ASSERT_EQ(column(f->SampleGrid, 6), (QStringList{"4_2", "4_1"}));
    EXPECT_EQ(column(f->SampleGrid, 2), (QStringList{"0.000000", ""}));  // the first stored as 0
    EXPECT_EQ(column(f->SampleGrid, 3), (QStringList{"0.000000", ""}));

    f->StationGrid->setCurrentRow(0);
    f->UnlinkStationBtn->click();
    f->PickSample = [] { return QString("4_1"); };
    f->LinkSampleBtn->click();
    EXPECT_EQ(column(f->SampleGrid, 2), (QStringList{"0.000000", ""}));
    f->SaveAction->trigger();
    ASSERT_EQ(storedList(), (QStringList{"1:4_2", "1:4_1"}));
    EXPECT_EQ(std::get<std::int64_t>(*ctx.Database.scalar("SELECT count(*) FROM TA_ScheduleStations WHERE ID = "
                                                          "'4_1' AND XCoord IS NULL AND YCoord IS NULL")),
              1);
    f->close();

    auto again = open();
    EXPECT_EQ(column(again->SampleGrid, 2), (QStringList{"0.000000", ""}));
    EXPECT_EQ(column(again->SampleGrid, 3), (QStringList{"0.000000", ""}));
    again->close();
}

TEST_F(TaskFormTest, CreatingAtAPickedPointUsesTheTasksDefaults)
{
    auto f = open();
    // Create closes the editor with a request; nothing is asked or saved.
    f->AddStationBtn->click();
    EXPECT_TRUE(f->CreateStationRequested);
    EXPECT_EQ(f->result(), 1);
    EXPECT_TRUE(prompt.records.empty());

    // Back from the map with the point.
    QString made;
    f->RunStationEditor = [&](TTAVOStationForm& e) {
        e.show();
        e.NameEdit->setText("East Well");
        made = e.NewStationID;
        const bool saved = e.SaveData();
        e.hide();
        return saved;
    };
    f->PointX = 12.5;
    f->PointY = 7;
    f->FormActivate();
    EXPECT_FALSE(f->CreateStationRequested);
    ASSERT_EQ(made, "4_12");
    EXPECT_EQ(column(f->StationGrid, 4), (QStringList{"4_10", "4_12"}));
    // Its save wrote its point on the map.
    EXPECT_EQ(points(MapLayerKind::Stations), QStringList{"4_12 12.5,7"});
    // The grid shows the point with the location precision; the station keeps it whole.
    EXPECT_EQ(column(f->StationGrid, 1).last(), "12.500000");
    const auto station = ctx.ActiveProject->Stations.FindStation("4_12")->GetData();
    EXPECT_EQ(station.XCoord, 12.5);
    EXPECT_EQ(station.MediaType, "Soil");
    EXPECT_EQ(station.LabID, 5);
    EXPECT_EQ(station.PermitRequired, true);
    EXPECT_EQ(station.ScheduleIDs, std::vector<std::int64_t>{5});
    // The task's list named the station with the station's save.
    EXPECT_EQ(storedList(), (QStringList{"0:4_10", "1:4_2", "0:4_12"}));
    EXPECT_TRUE(f->DataSaved);

    // A sample: the task's own, dated as the task, at its point.
    f->AddSampleBtn->click();
    ASSERT_TRUE(f->CreateSampleRequested);
    QString usid;
    f->RunSampleEditor = [&](TTAVOSampleForm& e) {
        e.show();
        e.SampleNumberEdit->setText("T-1");
        usid = e.USID;
        const bool saved = e.SaveSampleData();
        e.hide();
        return saved;
    };
    f->PointX = 3;
    f->FormActivate();
    ASSERT_EQ(usid, "4_3");
    const auto sample = ctx.ActiveProject->Samples.FindSample(usid)->GetData();
    EXPECT_EQ(sample.ScheduleID, 5);
    EXPECT_EQ(sample.StationID, "0");
    EXPECT_EQ(sample.XCoord, 3);
    EXPECT_EQ(sample.PermitRequired, true);
    EXPECT_EQ(dateOfDayNumber(sample.SampleDate.value_or(0)), QDate(2026, 3, 4));
    EXPECT_EQ(column(f->SampleGrid, 7).last(), "-1");
    // The task's list named the sample with the sample's save.
    EXPECT_EQ(storedList(), (QStringList{"0:4_10", "1:4_2", "0:4_12", "1:4_3"}));
    EXPECT_TRUE(f->DataSaved);
}

// The task's list and the records it names agree after every road through
// the task editor: Link, Unlink, Create, Open and a child's save, and the
// close. Each link is stored on both sides when it is made.
TEST_F(TaskFormTest, EveryRoadLeavesTheTaskAndItsRecordsAgreeing)
{
    using Step = std::function<void(TTAVOTaskForm&)>;
    const auto rowOf = [](const grid::GridView* g, int c, const QString& key) {
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->model()->text(r, c) == key) return r;
        return -1;
    };
    const auto saveSample = [](TTAVOSampleForm& e) {
        e.show();
        if (e.IsNew) e.SampleNumberEdit->setText("T-1");
        e.Saved = false;
        const bool saved = e.SaveSampleData();
        e.hide();
        return saved;
    };
    const Step linkStation = [](TTAVOTaskForm& f) {
        f.PickStation = [] { return QString("4_11"); };
        f.LinkStationBtn->click();
    };
    const Step linkSample = [](TTAVOTaskForm& f) {
        f.PickSample = [] { return QString("4_3"); };
        f.LinkSampleBtn->click();
    };
    const Step openAndSaveSample = [&](TTAVOTaskForm& f) {
        f.SampleGrid->setCurrentRow(rowOf(f.SampleGrid, 6, "4_3"));
        f.RunSampleEditor = saveSample;
        f.OpenSampleBtn->click();
    };
    const auto unlinkStation = [&](const QString& id) -> Step {
        return [&, id](TTAVOTaskForm& f) {
            f.StationGrid->setCurrentRow(rowOf(f.StationGrid, 4, id));
            f.UnlinkStationBtn->click();
        };
    };
    const auto unlinkSample = [&](const QString& usid) -> Step {
        return [&, usid](TTAVOTaskForm& f) {
            f.SampleGrid->setCurrentRow(rowOf(f.SampleGrid, 6, usid));
            f.UnlinkSampleBtn->click();
        };
    };
    const auto createSample = [&](bool save) -> Step {
        return [&, save](TTAVOTaskForm& f) {
            f.AddSampleBtn->click();
            f.RunSampleEditor = [&, save](TTAVOSampleForm& e) { return save && saveSample(e); };
            f.PointX = 3;
            f.FormActivate();
        };
    };
    const Step createStation = [](TTAVOTaskForm& f) {
        f.AddStationBtn->click();
        f.RunStationEditor = [](TTAVOStationForm& e) {
            e.show();
            e.NameEdit->setText("East Well");
            const bool saved = e.SaveData();
            e.hide();
            return saved;
        };
        f.PointX = 12.5;
        f.FormActivate();
    };
    const Step close = [](TTAVOTaskForm& f) { f.CloseAction->trigger(); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        QStringList list;  // the task's stored list afterwards
    };
    const Case cases[] = {
        {"link a station and a sample, open and save the sample, close",
         {linkStation, linkSample, openAndSaveSample, close},
         {"0:4_10", "1:4_2", "0:4_11", "1:4_3"}},
        {"create a sample, save it, close", {createSample(true), close}, {"0:4_10", "1:4_2", "1:4_4"}},
        {"create a sample, cancel it, close", {createSample(false), close}, {"0:4_10", "1:4_2"}},
        {"create a station, save it, close", {createStation, close}, {"0:4_10", "1:4_2", "0:4_12"}},
        {"link both, unlink both, close",
         {linkStation, linkSample, unlinkStation("4_11"), unlinkSample("4_3"), close},
         {"0:4_10", "1:4_2"}},
        {"unlink the task's own station and sample, close", {unlinkStation("4_10"), unlinkSample("4_2"), close}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(++n);
        addSample("4_3", "S-3");
        // The task's own sample names the task.
        ctx.ProjectDatabase.execute("UPDATE TA_Sample SET ScheduleID = 5 WHERE USID = '4_2'");
        ctx.ActiveProject->Samples.FindSample("4_2")->SetScheduleID(5);
        prompt.clear();
        auto f = open();
        for (const Step& step : c.steps) step(*f);
        EXPECT_FALSE(f->isVisible());
        // Nothing was left to save or to answer No to.
        EXPECT_TRUE(prompt.records.empty());

        const QStringList list = storedList();
        EXPECT_EQ(list, c.list);
        // Both sides of every link agree: a station lists the task exactly
        // when the task lists the station, a sample names the task exactly
        // when the task lists it as its own.
        {
            db::Statement st = ctx.ProjectDatabase.prepare(
                "SELECT StationID, EXISTS (SELECT 1 FROM TA_StationScheduleIDs i WHERE i.StationID = "
                "s.StationID AND i.ScheduleID = 5) FROM TA_Station s");
            while (st.step()) EXPECT_EQ(st.integer(1) != 0, list.contains("0:" + st.text(0))) << st.text(0).toStdString();
        }
        {
            db::Statement st = ctx.ProjectDatabase.prepare("SELECT USID, ScheduleID FROM TA_Sample");
            while (st.step()) {
                EXPECT_EQ(st.integer(1) == 5, list.contains("1:" + st.text(0))) << st.text(0).toStdString();
                EXPECT_EQ(ctx.ActiveProject->Samples.FindSample(st.text(0))->GetScheduleID(), st.integer(1));
            }
        }
        EXPECT_EQ(int(ctx.TaskSchedule->GetTaskList().FindTask("5")->GetData().Stations.size()), list.size());
    }
}

// A station or sample open in an editor already is not opened a second time
// from the lists inside the editors: that editor is brought to the front.
TEST_F(TaskFormTest, TheListsInsideTheEditorsBringAnOpenRecordToTheFront)
{
    int fronted = 0;
    int shown = 0;
    auto f = open();
    f->RunStationEditor = [&](TTAVOStationForm&) { return ++shown, false; };
    f->RunSampleEditor = [&](TTAVOSampleForm&) { return ++shown, false; };
    auto station = makeStationEditor(ctx, nullptr);
    station->CurrentStation = ctx.ActiveProject->Stations.FindStation("4_10");
    ASSERT_TRUE(station->CurrentStation && station->CurrentStation->LoadDetails());
    station->NewStationID = "4_10";
    station->RunSampleEditor = [&](TTAVOSampleForm&) { return ++shown, false; };
    station->show();
    const std::pair<const char*, std::function<void()>> roads[] = {
        {"task editor, station",
         [&] {
             f->StationGrid->setCurrentRow(0);
             f->OpenStationBtn->click();
         }},
        {"task editor, sample",
         [&] {
             f->SampleGrid->setCurrentRow(0);  // 4_2
             f->OpenSampleBtn->click();
         }},
        {"station editor, sample",
         [&] {
             station->SamplesSheet->SampleGrid->setCurrentRow(1, 1);  // 4_2
             station->OpenSampleExecute();
         }},
    };
    for (const bool held : {false, true}) {
        const auto a = held ? ctx.Editors.hold(RecordKind::Station, "4_10", [&] { ++fronted; }) : OpenEditors::Hold{};
        const auto b = held ? ctx.Editors.hold(RecordKind::Sample, "4_2", [&] { ++fronted; }) : OpenEditors::Hold{};
        for (const auto& [name, road] : roads) {
            SCOPED_TRACE(std::string(name) + (held ? ", open elsewhere" : ""));
            const int before = fronted, shownBefore = shown;
            road();
            EXPECT_EQ(fronted, before + (held ? 1 : 0));
            EXPECT_EQ(shown, shownBefore + (held ? 0 : 1));
        }
    }
}

// A sample created here is collected on the task's date, with the task's
// time when the task specifies one and "Specify Time:" "No" otherwise, not
// continuous; the task's people with a name (a first name alone is one) and
// all its admitted people are handed on.
TEST_F(TaskFormTest, ANewSampleTakesTheTasksTimeOrNoneAndItsPeople)
{
    auto f = open();
    f->TaskData.Personnel = {{8, "Ann", "Lee"}, {9, "Cy", ""}};
    f->TaskData.AccessRights = {.Restricted = true,
                                .RestrictionType = "Personnel",
                                .Personnel = {{10, "Di", ""}, {11, "Ed", "Fo"}}};
    struct Case {
        const char* specifyTime;
        QStringList labels;
        QString time;
    };
    for (const Case& c : {Case{"Yes", {"Sample Date:", "Specify Time:", "Sample Time:"}, "09:30"},
                          Case{"No", {"Sample Date:", "Specify Time:"}, ""}}) {
        SCOPED_TRACE(c.specifyTime);
        f->InfoGrid->model()->setText(TTAVOTaskForm::kSpecifyTime, 1, c.specifyTime);
        f->AddSampleBtn->click();
        bool ran = false;
        f->RunSampleEditor = [&](TTAVOSampleForm& e) {
            ran = true;
            QStringList people, admitted;
            for (const SPersonnel& p : e.DefaultPersonnel) people << QString::number(p.PersonnelID);
            for (const SPersonnel& p : e.DefaultRestrictedPersonnel) admitted << QString::number(p.PersonnelID);
            EXPECT_EQ(people, (QStringList{"8", "9"}));
            EXPECT_EQ(admitted, (QStringList{"10", "11"}));
            e.show();
            const grid::GridModel& collected = *e.InfoTab->CollectedGrid->model();
            QStringList labels;
            for (int r = 0; r < collected.rowCount(); ++r) labels << collected.text(r, 0);
            EXPECT_EQ(labels, c.labels);
            EXPECT_EQ(dateOfDayNumber(collected.value(0, 1).toDouble()), QDate(2026, 3, 4));
            EXPECT_EQ(collected.text(1, 1), c.specifyTime);
            if (collected.rowCount() > 2) EXPECT_EQ(collected.text(2, 1), c.time);
            EXPECT_EQ(e.InfoTab->InfoGrid->model()->text(TSampleInfoPage::ContinuousRow, 1), "No");
            e.hide();
            return false;
        };
        f->PointX = 3;
        f->FormActivate();
        EXPECT_TRUE(ran);
    }
}

TEST_F(TaskFormTest, PopulatedSamplesJoinTheListThroughTheirStations)
{
    auto f = open();
    f->SampleNaming.SamplePrefix = "Q-";
    f->SampleNaming.SamplesPerStation = 2;
    bool shown = false;
    f->ShowStoredSamples = [&] { shown = true; };
    f->RunPopulate = [](TTAVOPopulateForm& d) {
        d.show();
        d.OkBtnClick();
        return d.result() == QDialog::Accepted;
    };
    f->PopulateBtn->click();
    EXPECT_TRUE(shown);
    const QStringList names = column(f->SampleGrid, 0);
    EXPECT_EQ(names.size(), 4);
    EXPECT_TRUE(names.contains("Q-1"));
    EXPECT_TRUE(names.contains("Q-2"));
    EXPECT_EQ(column(f->SampleGrid, 7).mid(2), (QStringList{"4_10", "4_10"}));
    // The samples belong to the station, not to the task's own list.
    EXPECT_TRUE(f->DataSaved);
}

TEST_F(TaskFormTest, LabelsAndCOCGetTheTaskAndShareTheNamingOptions)
{
    auto f = open();
    QStringList seen;
    // The label dialog: looked at, options changed, accepted.
    QTimer::singleShot(0, [&seen] {
        auto* d = qobject_cast<TTAVOLabelForm*>(QApplication::activeModalWidget());
        if (!d) return;
        seen << d->Stations.join(",") + "|" + d->ExistingSamples.join(",") + "|" + d->SampleDate + "|" +
                    d->Personnel.join(",") + "|" + d->MediaType + "|" + d->SamplePrefixEdit->text();
        d->StationCheckbox->setChecked(true);
        d->SamplesPerStnEdit->setValue(4);
        d->StartEdit->setText("7");
        d->SamplePrefixEdit->setText("MW-");
        d->accept();
    });
    f->LabelsAction->trigger();
    EXPECT_EQ(f->SampleNaming.SamplesPerStation, 4);
    EXPECT_EQ(f->SampleNaming.StartingSampleNumber, 7);
    // The chain of custody starts from them.
    QTimer::singleShot(0, [&seen] {
        auto* d = qobject_cast<TTAVOCOCForm*>(QApplication::activeModalWidget());
        if (!d) return;
        seen << QString("%1|%2|%3|%4|%5|%6")
                    .arg(d->StationCheckbox->isChecked())
                    .arg(d->SamplesPerStnEdit->text())
                    .arg(d->StartEdit->text(), d->SamplePrefixEdit->text())
                    .arg(d->ShowTime)
                    .arg(d->LabName);
        d->reject();
    });
    f->COCAction->trigger();
    EXPECT_EQ(seen, (QStringList{"North Well|S-2,S-1|2026-03-04|Ann Lee|Soil|", "1|4|7|MW-|1|South Lab"}));
}

TEST_F(TaskFormTest, OpeningAListedRecordKeepsTheAccessRule)
{
    auto s = ctx.ActiveProject->Samples.FindSample("4_2");
    ASSERT_TRUE(s->LoadDetails());
    auto d = s->GetData();
    d.AccessRights.Restricted = true;
    d.AccessRights.RestrictionType = "Personnel";
    d.AccessRights.Personnel = {{7, "Cy", "Dee"}};
    s->SetData(d);
    ASSERT_TRUE(test::save(*s));

    auto f = open();
    bool ran = false;
    f->RunSampleEditor = [&](TTAVOSampleForm&) { return ran = true; };
    f->SampleGrid->setCurrentRow(0);  // the task's own 4_2
    f->OpenSampleBtn->click();
    EXPECT_FALSE(ran);
    EXPECT_EQ(prompt.last()->text, "You do not have access rights to this sample.");
    f->SampleGrid->setCurrentRow(1);
    f->OpenSampleBtn->click();
    EXPECT_TRUE(ran);

    // A listed station the project no longer holds is told.
    ASSERT_TRUE(test::deleteFrom(ctx.ActiveProject->Stations, "4_10"));
    f->StationGrid->setCurrentRow(0);
    f->OpenStationBtn->click();
    EXPECT_EQ(prompt.last()->caption, "No Station");
}

}  // namespace

namespace {

// The task editor's grids are lists without cell editors: Ctrl+Return from
// inside one stores the change in one press.
TEST_F(TaskFormTest, AnUnlinkIsStoredBeforeAnyCtrlReturn)
{
    auto f = open();
    ASSERT_TRUE(test::activate(f.get()));
    f->StationGrid->setCurrentRow(0);
    f->UnlinkStationBtn->click();
    EXPECT_TRUE(f->DataSaved);
    EXPECT_EQ(storedList(), QStringList{"1:4_2"});
    f->StationGrid->table()->setFocus();
    test::press(f.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(f->DataSaved);
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(storedList(), QStringList{"1:4_2"});
}

TEST_F(TaskFormTest, TheFrameKeysHelpStepAndCloseThroughThePrompt)
{
    auto f = open();
    ASSERT_TRUE(test::activate(f.get()));
    test::HelpTopics help;
    test::press(f.get(), Qt::Key_F1);
    EXPECT_EQ(help.asked, std::vector<int>{TTAVOTaskForm::HelpContext});
    const int first = f->PageControl1->currentIndex();
    test::press(f.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f->PageControl1->currentIndex(), (first + 1) % f->PageControl1->count());

    // An unlink leaves nothing unsaved: Esc closes without a question.
    f->StationGrid->setCurrentRow(0);
    f->UnlinkStationBtn->click();
    test::press(f.get(), Qt::Key_Escape);
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(storedList(), QStringList{"1:4_2"});
}

// What GDAL's ogrinfo prints for a layer of the store.
QString ogrinfo(const QString& store, const QString& layer)
{
    QProcess p;
    p.start("ogrinfo", {"-ro", store, layer});
    if (!p.waitForFinished(60000)) return "ogrinfo did not finish";
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

TEST_F(TaskFormTest, AStationOpenedHereAddsAnalysesAndItsNewSamplesReachTheMapAtTheStation)
{
    const auto station = ctx.ActiveProject->Stations.FindStation("4_10");
    ASSERT_TRUE(station->LoadDetails());
    auto d = station->GetData();
    d.XCoord = -106.505952380952;
    d.YCoord = 35.1304761904762;
    station->SetData(d);
    ASSERT_TRUE(test::save(*station));

    // The sample's save writes its point to the layer store.
    auto f = open();
    QString usid;
    bool addEnabled = false;
    f->RunStationEditor = [&](TTAVOStationForm& e) {
        e.show();
        addEnabled = e.DefaultsSheet->AddParameterBtn->isEnabled();
        e.RunSampleEditor = [&](TTAVOSampleForm& editor) {
            editor.show();
            editor.SampleNumberEdit->setText("N-1");
            usid = editor.USID;
            const bool saved = editor.SaveSampleData();
            editor.hide();
            return saved;
        };
        e.AddSampleBtnClick();
        e.hide();
        return true;
    };
    f->StationGrid->setCurrentRow(0);
    f->OpenStationBtn->click();
    EXPECT_TRUE(addEnabled);
    ASSERT_EQ(usid, "4_3");
    const auto sample = ctx.ActiveProject->Samples.FindSample(usid)->GetData();
    EXPECT_EQ(sample.XCoord, -106.505952380952);
    EXPECT_EQ(sample.YCoord, 35.1304761904762);
    EXPECT_EQ(sample.StationID, "4_10");
    EXPECT_EQ(sample.ScheduleID, 5);
    const QString info = ogrinfo(dir.filePath(kLayerStoreFile), "samples");
    EXPECT_TRUE(info.contains("USID (String) = 4_3")) << info.toStdString();
    EXPECT_TRUE(info.contains("POINT (-106.505952380952 35.1304761904762)")) << info.toStdString();
}

TEST_F(TaskFormTest, EveryAnalysisLineOfAPopulatedSampleOpens)
{
    const auto station = ctx.ActiveProject->Stations.FindStation("4_10");
    ASSERT_TRUE(station->LoadDetails());
    auto d = station->GetData();
    d.LabID = 5;
    d.Parameters = {{"Metals", "1", "Amber glass", 500, "mL", "HNO3"}, {"VOC", "2", "Vial", 40, "mL", ""}};
    station->SetData(d);
    ASSERT_TRUE(test::save(*station));
    // An analysis of somebody else's already in the project.
    ctx.ProjectDatabase.execute("INSERT INTO TA_SampleLabResultID (USID, LabSampleID, Parameters) "
                                "VALUES ('4_1', '-4_1', 'Lead')");

    auto f = open();
    f->SampleNaming.SamplesPerStation = 2;
    f->RunPopulate = [](TTAVOPopulateForm& p) {
        p.show();
        p.OkBtnClick();
        return p.result() == QDialog::Accepted;
    };
    f->PopulateBtn->click();
    const QStringList made = column(f->SampleGrid, 6).mid(2);
    ASSERT_EQ(made.size(), 2);
    for (const QString& usid : made) {
        const auto sample = ctx.ActiveProject->Samples.FindSample(usid);
        ASSERT_TRUE(sample && sample->LoadDetails());
        TTAVOSampleForm editor(ctx);
        editor.CurrentSample = sample;
        editor.show();
        TSampleLabPage& page = *editor.AdditionalSheet;
        ASSERT_EQ(page.LabSampleGrid->rowCount(), 2) << usid.toStdString();
        for (int row = 0; row < 2; ++row) {
            QStringList opened;
            page.RunLabForm = [&](TTAVOLabForm& form) {
                opened = {form.IsNew ? "new" : "stored", form.DefaultParameters, form.DefaultContainer};
                return false;
            };
            prompt.clear();
            page.LabSampleGrid->setCurrentRow(row, 0);
            page.OpenLabBtnClick();
            EXPECT_TRUE(prompt.records.empty()) << (prompt.last() ? prompt.last()->text.toStdString() : "");
            EXPECT_EQ(opened, (QStringList{"new", row == 0 ? "Metals" : "VOC", row == 0 ? "Amber glass" : "Vial"}));
        }
        editor.Saved = true;
    }
}

}  // namespace
