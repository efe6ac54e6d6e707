// The rights are asked at each write, not only when an editor opens: once a
// record is closed to its user (by the editor's own save, by an editor opened
// from another, or by another program's commit), no save, link, unlink or
// create of the sample, station and task editors writes anything more; and
// the list window follows a save that closed a record, whatever road led to
// its editor.

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Schedule.h"
#include "data/Station.h"
#include "data/Task.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "editors/station_task/forms/TaskForm.h"
#include "platform/gui/grid/GridView.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MainLists.h"
#include "workspace/MapLayers.h"
#include "workspace/forms/MainListForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>

#include <functional>

using namespace tavo;

namespace {

// A Power User's project: the sample S-1 ("4_1") on no station, S-3 ("4_3")
// at the station ST-A ("4_1"), S-5 ("4_5") the task 5's own; ST-A listed by
// the task 5, ST-B ("4_2") by none. Every record is open to everybody.
struct Fixture {
    Fixture()
    {
        test::openTestProject(ctx, dir);
        ctx.Prefs.Database = dir.path();
        prepareMapLayers(dir.path());
        sample("4_1", "S-1", "0", 0);
        sample("4_3", "S-3", "4_1", 0);
        sample("4_5", "S-5", "0", 5);
        station("4_1", "ST-A", {"4_3"}, {5});
        station("4_2", "ST-B", {}, {});
        SAMPLESPACE::TTaskData t;
        t.ScheduleID = 5;
        t.ProjectID = "P-1";
        t.TaskName = "Wells";
        t.Status = "Open";
        t.StartDate = 46000;
        t.Stations = {{0, "4_1", "ST-A", 0, 0, "", 0}, {1, "4_5", "S-5", 0, 0, "", 0}};
        Task task(ctx.Database, t);
        EXPECT_TRUE(task.Save());
        EXPECT_TRUE(ctx.TaskSchedule->LoadTasks());
    }

    void sample(const QString& usid, const QString& number, const QString& stationID, int scheduleID)
    {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = number;
        s.StationID = stationID;
        s.ScheduleID = scheduleID;
        s.MediaType = "Soil";
        s.XCoord = 12.5;
        s.YCoord = 7.25;
        EXPECT_TRUE(ctx.ActiveProject->Samples.AddSample(s)->Save());
    }

    void station(const QString& id, const QString& name, std::vector<QString> usids, std::vector<int> tasks)
    {
        SAMPLESPACE::TStationData s;
        s.StationID = id;
        s.Name = name;
        s.MediaType = "Groundwater";
        s.XCoord = 3;
        s.YCoord = 4;
        s.USIDs = std::move(usids);
        s.ScheduleIDs = std::move(tasks);
        EXPECT_TRUE(ctx.ActiveProject->Stations.AddStation(s)->Save());
    }

    // The editors as File > Open gives them.
    std::unique_ptr<TTAVOSampleForm> sampleEditor(const QString& usid)
    {
        auto sample = ctx.ActiveProject->GetSampleList().FindSample(usid);
        EXPECT_TRUE(sample && sample->LoadDetails());
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->CurrentSample = sample;
        f->show();
        return f;
    }
    std::unique_ptr<TTAVOStationForm> stationEditor(const QString& id)
    {
        auto station = ctx.ActiveProject->GetStationList().FindStation(id);
        EXPECT_TRUE(station && station->LoadDetails());
        auto f = std::make_unique<TTAVOStationForm>(ctx);
        f->CurrentStation = station;
        f->NewStationID = id;
        f->show();
        return f;
    }
    std::unique_ptr<TTAVOTaskForm> taskEditor()
    {
        auto task = ctx.TaskSchedule->GetTaskList().FindTask("5");
        EXPECT_TRUE(task && task->LoadDetails());
        auto f = std::make_unique<TTAVOTaskForm>(ctx);
        f->CurrentTask = task;
        f->show();
        return f;
    }

    // Another program's commit closing a record to administrators: a rights
    // row of its own, the last of its key, through a connection of its own.
    void otherProgramCloses(db::SchemaKind kind, const QString& table, const QString& key, const db::Value& id)
    {
        db::Connection other;
        other.open((kind == db::SchemaKind::Main ? ctx.Database : ctx.ProjectDatabase).path());
        other.execute("INSERT INTO " + db::quoteIdent(table) + " (" + db::quoteIdent(key) +
                          ", Restricted, RestrictionType, RestrictionLevel) VALUES (?1, 1, 'Level', 'Administrator')",
                      {id});
    }

    // Every row of both databases.
    QStringList stored()
    {
        QStringList all;
        for (db::Connection* c : {&ctx.ProjectDatabase, &ctx.Database}) {
            std::vector<QString> tables;
            db::Statement st = c->prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
            while (st.step()) tables.push_back(st.text(0));
            all += test::dumpTables(*c, tables);
        }
        return all;
    }
    void snapshot() { before = stored(); }

    QTemporaryDir dir;
    AppContext ctx;
    QStringList before;
};

// Closes a record to anybody but administrators on an Access Rights tab.
void restrictToAdministrators(TSampleAccessPage* page)
{
    page->RestrictedCheckBox->setChecked(true);
    page->RestrictTypeCombo->setCurrentText("Level");
    page->RestrictLevelCombo->setCurrentText("Administrator");
}

// A station editor's save that closes its station; the same for a sample's.
// An editor run from another is shown first, as its exec shows it.
bool closeBySave(TTAVOStationForm& e)
{
    e.show();
    restrictToAdministrators(e.AccessSheet);
    return e.SaveData();
}
bool closeBySave(TTAVOSampleForm& e)
{
    e.show();
    restrictToAdministrators(e.AccessTab);
    return e.SaveSampleData();
}

void selectSampleRow(TTAVOTaskForm& e, const QString& usid)
{
    for (int r = 0; r < e.SampleGrid->rowCount(); ++r)
        if (e.SampleGrid->model()->text(r, 6) == usid) e.SampleGrid->setCurrentRow(r);
}

struct WriteCase {
    const char* Name;
    // Opens the editor, closes the record (then takes the snapshot), and
    // tries the write.
    std::function<void(Fixture&)> Run;
};

const std::vector<WriteCase>& writeCases()
{
    static const std::vector<WriteCase> all = {
        {"sample editor: its own save closes the sample, then Save",
         [](Fixture& f) {
             auto e = f.sampleEditor("4_3");
             ASSERT_TRUE(closeBySave(*e));
             f.snapshot();
             e->SampleNumberEdit->setText("S-3 moved");
             e->SaveSampleData();
         }},
        {"sample editor: its own save closes the sample, then opened again and Save",
         [](Fixture& f) {
             auto e = f.sampleEditor("4_3");
             ASSERT_TRUE(closeBySave(*e));
             f.snapshot();
             e->AccessTab->RestrictLevelCombo->setCurrentText("Limited User");
             e->SaveSampleData();
         }},
        {"sample editor: another program closes the sample, then Save",
         [](Fixture& f) {
             auto e = f.sampleEditor("4_3");
             f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
             f.snapshot();
             e->SampleNumberEdit->setText("S-3 moved");
             e->SaveSampleData();
         }},
        {"station editor: its own save closes the station, then Save",
         [](Fixture& f) {
             auto e = f.stationEditor("4_1");
             ASSERT_TRUE(closeBySave(*e));
             f.snapshot();
             e->NameEdit->setText("ST-A moved");
             e->SaveData();
         }},
        {"station editor: its own save closes the station, then Link",
         [](Fixture& f) {
             auto e = f.stationEditor("4_1");
             ASSERT_TRUE(closeBySave(*e));
             f.snapshot();
             e->PickSample = [] { return QString("4_1"); };
             e->LinkSampleBtnClick();
         }},
        {"station editor: its own save closes the station, then Unlink",
         [](Fixture& f) {
             auto e = f.stationEditor("4_1");
             ASSERT_TRUE(closeBySave(*e));
             f.snapshot();
             e->SamplesSheet->SampleGrid->setCurrentRow(0);
             e->UnlinkSampleExecute();
         }},
        {"station editor: its own save closes the station, then Create",
         [](Fixture& f) {
             auto e = f.stationEditor("4_1");
             ASSERT_TRUE(closeBySave(*e));
             f.snapshot();
             e->RunSampleEditor = [](TTAVOSampleForm& s) {
                 s.show();
                 s.SampleNumberEdit->setText("S-9");
                 return s.SaveSampleData();
             };
             e->AddSampleBtnClick();
         }},
        {"station editor: another program closes the station, then Link",
         [](Fixture& f) {
             auto e = f.stationEditor("4_1");
             f.otherProgramCloses(db::SchemaKind::Project, "TA_StationAccessRights", "StationID", QString("4_1"));
             f.snapshot();
             e->PickSample = [] { return QString("4_1"); };
             e->LinkSampleBtnClick();
         }},
        {"task editor: a station editor opened from it closes the station, then Unlink station",
         [](Fixture& f) {
             auto e = f.taskEditor();
             e->RunStationEditor = [](TTAVOStationForm& s) { return closeBySave(s); };
             e->StationGrid->setCurrentRow(0);
             e->OpenStationExecute();
             f.snapshot();
             e->StationGrid->setCurrentRow(0);
             e->UnlickStationExecute();
         }},
        {"task editor: a sample editor opened from it closes the sample, then Unlink sample",
         [](Fixture& f) {
             auto e = f.taskEditor();
             e->RunSampleEditor = [](TTAVOSampleForm& s) { return closeBySave(s); };
             selectSampleRow(*e, "4_5");
             e->OpenSampleExecute();
             f.snapshot();
             selectSampleRow(*e, "4_5");
             e->UnlickSampleExecute();
         }},
        {"task editor: another program closes the task, then Link sample",
         [](Fixture& f) {
             auto e = f.taskEditor();
             f.otherProgramCloses(db::SchemaKind::Main, "TA_ScheduleAccessRights", "ScheduleID", std::int64_t(5));
             f.snapshot();
             e->PickSample = [] { return QString("4_1"); };
             e->LinkSampleBtnClick();
         }},
        {"task editor: another program closes the task, then Link station",
         [](Fixture& f) {
             auto e = f.taskEditor();
             f.otherProgramCloses(db::SchemaKind::Main, "TA_ScheduleAccessRights", "ScheduleID", std::int64_t(5));
             f.snapshot();
             e->PickStation = [] { return QString("4_2"); };
             e->LinkStationBtnClick();
         }},
        {"task editor: another program closes the task, then Unlink sample",
         [](Fixture& f) {
             auto e = f.taskEditor();
             f.otherProgramCloses(db::SchemaKind::Main, "TA_ScheduleAccessRights", "ScheduleID", std::int64_t(5));
             f.snapshot();
             selectSampleRow(*e, "4_5");
             e->UnlickSampleExecute();
         }},
    };
    return all;
}

}  // namespace

TEST(RightsAtEachWrite, NoEditorWritesARecordClosedToItsUserSinceItOpened)
{
    test::ensureApplication();
    for (const WriteCase& c : writeCases()) {
        test::RecordingPrompt prompt;
        prompt.answers = {true, true, true};  // "save the station first?", "move the sample?": Yes
        Fixture f;
        c.Run(f);
        ASSERT_FALSE(f.before.isEmpty()) << c.Name;
        EXPECT_EQ(f.stored(), f.before) << c.Name;
        bool told = false;
        for (const QString& text : prompt.texts())
            told = told || text.contains("You do not have access rights to this") ||
                   text.contains("no longer let you open it");
        EXPECT_TRUE(told) << c.Name;
    }
}

TEST(RightsAtEachWrite, AnEditorWhoseSaveClosedItsRecordSaysSoAndStoresNothingMore)
{
    test::ensureApplication();
    {
        test::RecordingPrompt prompt;
        Fixture f;
        auto e = f.sampleEditor("4_3");
        ASSERT_TRUE(closeBySave(*e));
        EXPECT_EQ(std::get<QString>(*f.ctx.ProjectDatabase.scalar(
                      "SELECT RestrictionLevel FROM TA_SampleAccessRights WHERE USID = '4_3' ORDER BY rowid DESC")),
                  "Administrator");
        ASSERT_TRUE(prompt.last());
        EXPECT_EQ(prompt.last()->text, "The sample is saved. Its access rights no longer let you open it: nothing "
                                       "more can be changed in this editor.");
        e->SampleNumberEdit->setText("S-3 moved");
        EXPECT_FALSE(e->SaveAction->isEnabled());
        EXPECT_FALSE(e->AccessTab->isEnabled());
        EXPECT_FALSE(e->SampleNumberEdit->isEnabled());
        // Closing asks nothing: nothing can be saved.
        prompt.clear();
        e->close();
        EXPECT_FALSE(e->isVisible());
        EXPECT_TRUE(prompt.records.empty());
    }
    {
        test::RecordingPrompt prompt;
        Fixture f;
        auto e = f.stationEditor("4_1");
        ASSERT_TRUE(closeBySave(*e));
        ASSERT_TRUE(prompt.last());
        EXPECT_TRUE(prompt.last()->text.startsWith("The station is saved."));
        EXPECT_FALSE(e->SaveAction->isEnabled());
        EXPECT_FALSE(e->SamplesSheet->isEnabled());
        EXPECT_TRUE(e->CloseAction->isEnabled());
    }
    {
        // A save that leaves the record open to its user goes on as before.
        test::RecordingPrompt prompt;
        Fixture f;
        auto e = f.sampleEditor("4_3");
        restrictToAdministrators(e->AccessTab);
        e->AccessTab->RestrictLevelCombo->setCurrentText("Power User");
        ASSERT_TRUE(e->SaveSampleData());
        EXPECT_TRUE(prompt.records.empty());
        e->SampleNumberEdit->setText("S-3 moved");
        EXPECT_TRUE(e->SaveAction->isEnabled());
        ASSERT_TRUE(e->SaveSampleData());
        EXPECT_EQ(std::get<QString>(
                      *f.ctx.ProjectDatabase.scalar("SELECT SampleNumber FROM TA_Sample WHERE USID = '4_3'")),
                  "S-3 moved");
    }
}

namespace {
QStringList listedKeys(const TMainListForm& list, int kind)
{
    QStringList keys;
    const grid::GridModel* m = list.ProjectListGrid->model();
    for (int r = 0; r < m->rowCount(); ++r) keys << m->text(r, listKeyColumn(kind));
    keys.sort();
    return keys;
}
}  // namespace

TEST(RightsAtEachWrite, TheListWindowFollowsARecordClosedInAnEditorOpenedFromTheTaskEditor)
{
    test::ensureApplication();
    test::RecordingPrompt prompt;
    Fixture f;
    TMainListForm list(f.ctx);

    list.Load(kListSamples);
    ASSERT_EQ(listedKeys(list, kListSamples), (QStringList{"4_1", "4_3", "4_5"}));
    {
        auto e = f.taskEditor();
        e->RunSampleEditor = [](TTAVOSampleForm& s) { return closeBySave(s); };
        selectSampleRow(*e, "4_5");
        e->OpenSampleExecute();
    }
    EXPECT_EQ(listedKeys(list, kListSamples), (QStringList{"4_1", "4_3"}));

    list.Load(kListStations);
    ASSERT_EQ(listedKeys(list, kListStations), (QStringList{"4_1", "4_2"}));
    {
        auto e = f.taskEditor();
        e->RunStationEditor = [](TTAVOStationForm& s) { return closeBySave(s); };
        e->StationGrid->setCurrentRow(0);
        e->OpenStationExecute();
    }
    EXPECT_EQ(listedKeys(list, kListStations), (QStringList{"4_2"}));

    // A save that changes a row and keeps the record open shows the change.
    {
        auto e = f.taskEditor();
        e->RunStationEditor = [](TTAVOStationForm& s) {
            s.show();
            s.NameEdit->setText("ST-A renamed");
            return s.SaveData();
        };
        f.ctx.AccessLevel = 0;  // an administrator opens the closed station
        list.Load(kListStations);
        e->StationGrid->setCurrentRow(0);
        e->OpenStationExecute();
    }
    const grid::GridModel* m = list.ProjectListGrid->model();
    QStringList names;
    for (int r = 0; r < m->rowCount(); ++r) names << m->text(r, 0);
    EXPECT_TRUE(names.contains("ST-A renamed")) << names.join(", ").toStdString();
}
