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
#include "data/WriteGate.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/SampleAccessPage.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleLabPage.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "editors/station_task/forms/TaskForm.h"
#include "lists/TAVOLists.h"
#include "lists/forms/PersonnelForm.h"
#include "support/EditorKeys.h"
#include "platform/gui/grid/GridView.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MainLists.h"
#include "workspace/MapLayers.h"
#include "workspace/RecordDeletion.h"
#include "workspace/forms/MainListForm.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <utility>

using namespace tavo;

namespace {

// The prompt of the table: records as RecordingPrompt does, and runs
// DuringQuestion (once) while the next Yes/No question is shown.
struct TablePrompt : test::RecordingPrompt {
    std::function<void()> DuringQuestion;
    bool yesNo(const QString& text, const QString& caption, Icon icon) override
    {
        if (auto during = std::exchange(DuringQuestion, {})) during();
        return RecordingPrompt::yesNo(text, caption, icon);
    }
};

// A Power User's project: the sample S-1 ("4_1") on no station, S-3 ("4_3")
// at the station ST-A ("4_1"), S-5 ("4_5") the task 5's own; ST-A listed by
// the task 5, ST-B ("4_2") by none. Every record is open to everybody.
struct Fixture {
    Fixture()
    {
        test::openTestProject(ctx, dir);
        ctx.Prefs.Database = dir.path();
        ctx.Lists->Laboratories.resize(1);
        ctx.Lists->Laboratories[0] = {.CompanyID = 8, .CompanyName = "Lab One", .City = "Springfield"};
        ctx.Prefs.DefaultLabID = 8;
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
        EXPECT_TRUE(test::save(task));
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
        EXPECT_TRUE(test::save(*ctx.ActiveProject->Samples.AddSample(s)));
    }

    void station(const QString& id, const QString& name, std::vector<QString> usids, std::vector<std::int64_t> tasks)
    {
        SAMPLESPACE::TStationData s;
        s.StationID = id;
        s.Name = name;
        s.MediaType = "Groundwater";
        s.XCoord = 3;
        s.YCoord = 4;
        s.USIDs = std::move(usids);
        s.ScheduleIDs = std::move(tasks);
        EXPECT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(s)));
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
    TablePrompt* prompt = nullptr;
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

// The lab analysis form as the Lab Analyses tab runs it: shown, the test's
// step, closed; true when it stored the analysis.
void answerLabForm(TSampleLabPage& page, std::function<bool(TTAVOLabForm&)> step)
{
    page.RunLabForm = [step](TTAVOLabForm& form) {
        form.show();
        const bool stored = step(form);
        form.Saved = true;
        form.close();
        return stored;
    };
}

// S-3's editor with one analysis ("R-1") added on its Lab Analyses tab and
// the sample saved with it; the analysis' line is selected.
std::unique_ptr<TTAVOSampleForm> sampleWithAnalysis(Fixture& f)
{
    auto e = f.sampleEditor("4_3");
    answerLabForm(*e->AdditionalSheet, [](TTAVOLabForm& form) {
        form.InfoGrid->model()->setText(kLabReferenceRow, grid::kSheetValueColumn, "R-1");
        return form.SaveLabAnalysis();
    });
    e->AdditionalSheet->AddBtnClick();
    EXPECT_TRUE(e->SaveSampleData());
    EXPECT_EQ(e->AdditionalSheet->lines().size(), 1u);
    e->AdditionalSheet->LabSampleGrid->setCurrentRow(0);
    return e;
}

// The analysis' Lab Reference ID changed in its form and saved.
bool changeReference(TTAVOLabForm& form)
{
    form.InfoGrid->model()->setText(kLabReferenceRow, grid::kSheetValueColumn, "R-1 changed");
    return form.SaveLabAnalysis();
}

// The rights tables another program writes to close a record.
struct RightsTable {
    db::SchemaKind Kind;
    const char* Table;
    const char* Key;
};
const RightsTable kSampleRights{db::SchemaKind::Project, "TA_SampleAccessRights", "USID"};
const RightsTable kStationRights{db::SchemaKind::Project, "TA_StationAccessRights", "StationID"};
const RightsTable kTaskRights{db::SchemaKind::Main, "TA_ScheduleAccessRights", "ScheduleID"};

// A delete's question, during which another program closes a record; then Yes.
ConfirmDeletion closingDuringQuestion(Fixture& f, const RightsTable& rights, const db::Value& id)
{
    return [&f, rights, id] {
        f.otherProgramCloses(rights.Kind, rights.Table, rights.Key, id);
        f.snapshot();
        return true;
    };
}

// A sample editor opened by a Create: a number and a media typed, the record it is
// stored into closed by another program, then Save.
std::function<bool(TTAVOSampleForm&)> newSampleSavedAfterClosing(Fixture& f, const RightsTable& rights,
                                                                 const db::Value& id)
{
    return [&f, rights, id](TTAVOSampleForm& s) {
        s.show();
        s.SampleNumberEdit->setText("S-9");
        s.MediaCombo->setCurrentIndex(s.MediaCombo->findText("Soil"));
        f.otherProgramCloses(rights.Kind, rights.Table, rights.Key, id);
        f.snapshot();
        return s.SaveSampleData();
    };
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
        // The Lab Analyses tab and the lab analysis form.
        {"lab tab: another program closes the sample, then Open, edit and save the analysis",
         [](Fixture& f) {
             auto e = sampleWithAnalysis(f);
             f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
             f.snapshot();
             answerLabForm(*e->AdditionalSheet, changeReference);
             e->AdditionalSheet->OpenLabBtnClick();
         }},
        {"lab tab: the sample closes while its analysis is open, then Ctrl+Return",
         [](Fixture& f) {
             auto e = sampleWithAnalysis(f);
             answerLabForm(*e->AdditionalSheet, [&f](TTAVOLabForm& form) {
                 f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
                 f.snapshot();
                 form.InfoGrid->model()->setText(kLabReferenceRow, grid::kSheetValueColumn, "R-1 changed");
                 form.Frame.saveFromKeys();
                 return !form.IsNew && form.Saved;
             });
             e->AdditionalSheet->OpenLabBtnClick();
             // The sample editor follows: read-only, nothing more to store.
             EXPECT_TRUE(e->Frame.closedToUser());
         }},
        {"lab tab: another program closes the sample, then Delete the analysis (Yes)",
         [](Fixture& f) {
             auto e = sampleWithAnalysis(f);
             f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
             f.snapshot();
             e->AdditionalSheet->DeleteLabAnalysisActionExecute();
         }},
        {"lab tab: the sample closes while the delete question is shown, then Yes",
         [](Fixture& f) {
             auto e = sampleWithAnalysis(f);
             f.prompt->DuringQuestion = [&f] {
                 f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
                 f.snapshot();
             };
             e->AdditionalSheet->DeleteLabAnalysisActionExecute();
         }},
        {"lab tab: another program closes the sample, then Add",
         [](Fixture& f) {
             auto e = sampleWithAnalysis(f);
             f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
             f.snapshot();
             answerLabForm(*e->AdditionalSheet, changeReference);
             e->AdditionalSheet->AddBtnClick();
         }},
        // A Create's save into a station or task closed since it began.
        {"station editor: Create, the station closes while the sample editor is open, then Save",
         [](Fixture& f) {
             auto e = f.stationEditor("4_1");
             e->RunSampleEditor = newSampleSavedAfterClosing(f, kStationRights, QString("4_1"));
             e->AddSampleBtnClick();
         }},
        {"task editor: Create sample, the task closes while the sample editor is open, then Save",
         [](Fixture& f) {
             auto e = f.taskEditor();
             e->RunSampleEditor = newSampleSavedAfterClosing(f, kTaskRights, std::int64_t(5));
             e->CreateSample();
         }},
        {"task editor: Create station, the task closes while the station editor is open, then Save",
         [](Fixture& f) {
             auto e = f.taskEditor();
             e->RunStationEditor = [&f](TTAVOStationForm& s) {
                 s.show();
                 s.NameEdit->setText("ST-N");
                 f.otherProgramCloses(db::SchemaKind::Main, "TA_ScheduleAccessRights", "ScheduleID",
                                      std::int64_t(5));
                 f.snapshot();
                 return s.SaveData();
             };
             e->CreateStation();
         }},
        {"station editor opened from the task: Create sample, the task closes meanwhile, then Save",
         [](Fixture& f) {
             auto e = f.taskEditor();
             e->RunStationEditor = [&f](TTAVOStationForm& st) {
                 st.show();
                 st.RunSampleEditor = newSampleSavedAfterClosing(f, kTaskRights, std::int64_t(5));
                 st.AddSampleBtnClick();
                 return true;
             };
             e->StationGrid->setCurrentRow(0);
             e->OpenStationExecute();
         }},
        // The deletes: the record, or one they rewrite, closes while their
        // question is shown.
        {"delete sample: the sample closes during its question, then Yes",
         [](Fixture& f) {
             toldOutcome(deleteSampleRecord(f.ctx, "4_3", closingDuringQuestion(f, kSampleRights, QString("4_3"))),
                         "Sample S-3", "Delete Sample");
         }},
        {"delete sample: its station closes during the question, then Yes",
         [](Fixture& f) {
             toldOutcome(deleteSampleRecord(f.ctx, "4_3", closingDuringQuestion(f, kStationRights, QString("4_1"))),
                         "Sample S-3", "Delete Sample");
         }},
        {"delete station: a sample at it closes during the question, then Yes",
         [](Fixture& f) {
             toldOutcome(deleteStationRecord(f.ctx, "4_1", closingDuringQuestion(f, kSampleRights, QString("4_3"))),
                         "Station ST-A", "Delete Station");
         }},
        {"delete task: the task closes during its question, then Yes",
         [](Fixture& f) {
             toldOutcome(deleteTaskRecord(f.ctx, 5, closingDuringQuestion(f, kTaskRights, std::int64_t(5))),
                         "Task Wells", "Delete Task");
         }},
    };
    return all;
}

}  // namespace

TEST(RightsAtEachWrite, NoEditorWritesARecordClosedToItsUserSinceItOpened)
{
    test::ensureApplication();
    for (const WriteCase& c : writeCases()) {
        TablePrompt prompt;
        prompt.answers = {true, true, true};  // "save the station first?", "move the sample?", "delete?": Yes
        Fixture f;
        f.prompt = &prompt;
        c.Run(f);
        ASSERT_FALSE(f.before.isEmpty()) << c.Name;
        EXPECT_EQ(f.stored(), f.before) << c.Name;
        bool told = false;
        for (const QString& text : prompt.texts())
            told = told || text.contains("You do not have access rights to this") ||
                   text.contains("which you do not have access rights to") ||
                   text.contains("no longer let you open it");
        const std::vector<QString> texts = prompt.texts();
        EXPECT_TRUE(told) << c.Name << ": " << QStringList(texts.begin(), texts.end()).join(" | ").toStdString();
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

// The Lab Analyses tab shows what is stored and follows its editor: a deleted
// analysis leaves the list whole (no grey line of its texts), the lab form's
// Save lights as soon as a cell is typed in, and once the sample is closed to
// its user the tab's commands and the editor's sends are off.
TEST(RightsAtEachWrite, TheLabTabShowsWhatIsStoredAndFollowsItsEditor)
{
    test::ensureApplication();
    {
        TablePrompt prompt;
        prompt.answers = {true};
        Fixture f;
        auto e = sampleWithAnalysis(f);
        e->AdditionalSheet->DeleteLabAnalysisActionExecute();
        const grid::GridModel* m = e->AdditionalSheet->LabSampleGrid->model();
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->rowTexts(0).join(QString()), QString()) << m->rowTexts(0).join("|").toStdString();
        EXPECT_FALSE(e->AdditionalSheet->LabSampleGrid->isEnabled());
        EXPECT_FALSE(e->AdditionalSheet->OpenLabBtn->isEnabled());
        EXPECT_EQ(std::get<std::int64_t>(*f.ctx.ProjectDatabase.scalar("SELECT count(*) FROM TA_Lab")), 0);
        e->Saved = true;
    }
    {
        TablePrompt prompt;
        Fixture f;
        TTAVOLabForm form(f.ctx);
        form.IsNew = true;
        form.USID = "4_3";
        form.SampleNumber = "S-3";
        ASSERT_TRUE(test::activate(&form));
        EXPECT_FALSE(form.SaveAction->isEnabled());
        ASSERT_NE(test::typeInOpenCell(*form.InfoGrid, kLabReferenceRow, grid::kSheetValueColumn, "R-9"), nullptr);
        EXPECT_TRUE(form.SaveAction->isEnabled());  // the edit is still in the open cell
        form.SaveAction->trigger();
        EXPECT_TRUE(form.Saved);
        EXPECT_FALSE(form.SaveAction->isEnabled());
        EXPECT_EQ(std::get<QString>(*f.ctx.ProjectDatabase.scalar("SELECT LabReferenceID FROM TA_Lab WHERE USID = '4_3'")),
                  "R-9");
    }
    {
        TablePrompt prompt;
        Fixture f;
        auto e = sampleWithAnalysis(f);
        f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
        e->SampleNumberEdit->setText("S-3 moved");
        EXPECT_FALSE(e->SaveSampleData());
        EXPECT_FALSE(e->AdditionalSheet->AddBtn->isEnabled());
        EXPECT_FALSE(e->AdditionalSheet->OpenLabBtn->isEnabled());
        EXPECT_FALSE(e->AdditionalSheet->LinkLabBtn->isEnabled());
        for (QAction* a : {e->XMLAction, e->EmailAction, e->FTPAction}) EXPECT_FALSE(a->isEnabled());
    }
}

// A closed record leaves by no road: the sample editor that cannot save (a
// guest's) or turned read-only writes no XML file of a sample closed to its
// user, and says why.
TEST(RightsAtEachWrite, AClosedSampleIsNotExported)
{
    test::ensureApplication();
    for (const int level : {3, 1}) {
        SCOPED_TRACE(level);
        TablePrompt prompt;
        Fixture f;
        f.ctx.AccessLevel = level;
        auto e = f.sampleEditor("4_3");
        f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
        if (level != 3) EXPECT_FALSE(e->SaveSampleData());  // turns read-only, told
        const QString file = f.dir.filePath("S-3.xml");
        prompt.fileNames = {file};
        prompt.clear();
        e->XMLActionExecute();
        EXPECT_FALSE(QFileInfo::exists(file));
        ASSERT_TRUE(prompt.last());
        EXPECT_EQ(prompt.last()->text, "You do not have access rights to this sample.");
        EXPECT_TRUE(e->Frame.closedToUser());
    }
}

// A record restricted only to people who are no longer on file stays with
// the administrators, who can open and mend it; removing its last person in
// Edit > Personnel says so first.
TEST(RightsAtEachWrite, ARecordLeftToNobodyOnFileIsOpenToAdministrators)
{
    test::ensureApplication();
    TablePrompt prompt;
    Fixture f;
    TAVOLists& lists = *f.ctx.Lists;
    lists.Personnel.resize(3);
    lists.Personnel[0] = {.PersonnelID = 1, .Username = "admin", .Type = 0, .FirstName = "Ada", .LastName = "Admin"};
    lists.Personnel[1] = {.PersonnelID = 4, .Username = "pat", .Type = 1, .FirstName = "Pat", .LastName = "Power"};
    lists.Personnel[2] = {.PersonnelID = 7, .Username = "sam", .Type = 2, .FirstName = "Sam", .LastName = "Field"};
    ASSERT_TRUE(lists.SavePersonnel({}, TPersonnel(lists.Personnel)));
    // S-3 restricted to Sam alone, by another program.
    {
        db::Connection other;
        other.open(f.ctx.ProjectDatabase.path());
        other.execute("INSERT INTO TA_SampleAccessRights (USID, Restricted, RestrictionType, RestrictionLevel) "
                      "VALUES ('4_3', 1, 'Personnel', '')");
        other.execute("INSERT INTO TA_SampleAccessPersonnel (USID, ID, FirstName, LastName) "
                      "VALUES ('4_3', 7, 'Sam', 'Field')");
    }
    Project& project = *f.ctx.ActiveProject;
    EXPECT_TRUE(project.closedRecords(1, 0).sample("4_3"));  // Sam is on file: his alone

    // Edit > Personnel, as the administrator: removing Sam tells what S-3 becomes.
    f.ctx.PersonnelID = 1;
    f.ctx.AccessLevel = 0;
    {
        TTAVOPersonnelForm editor(f.ctx);
        editor.IsEditMode = true;
        editor.show();
        editor.PersonnelComboBox->setCurrentIndex(2);
        editor.PersonnelComboBoxChange();
        ASSERT_EQ(editor.SelectedPersonnelID, 7);
        prompt.answers = {true};
        editor.RemoveBtnClick();
        ASSERT_TRUE(prompt.last());
        EXPECT_EQ(prompt.last()->text, "1 sample is restricted to Sam Field alone. Once Sam Field is removed, it will be "
                                       "open to administrators only.\n\nRemove Sam Field?");
        editor.OkBtnClick();
    }
    ASSERT_EQ(std::get<std::int64_t>(*f.ctx.Database.scalar("SELECT count(*) FROM LKP_Personnel WHERE PersonnelID = 7")), 0);

    // The administrator sees S-3 as it is, opens and mends it; others still do not.
    EXPECT_FALSE(project.closedRecords(1, 0).sample("4_3"));
    EXPECT_TRUE(project.closedRecords(4, 1).sample("4_3"));
    TMainListForm list(f.ctx);
    list.Load(kListSamples);
    QStringList numbers;
    for (int r = 0; r < list.ProjectListGrid->model()->rowCount(); ++r) numbers << list.ProjectListGrid->model()->text(r, 0);
    EXPECT_TRUE(numbers.contains("S-3")) << numbers.join(", ").toStdString();
    auto sample = project.GetSampleList().FindSample("4_3");
    ASSERT_TRUE(sample);
    prompt.clear();
    EXPECT_TRUE(mayOpenSample(*sample, 1, 0));
    auto e = f.sampleEditor("4_3");
    e->AccessTab->RestrictedCheckBox->setChecked(false);
    ASSERT_TRUE(e->SaveSampleData());
    EXPECT_FALSE(project.closedRecords(4, 1).sample("4_3"));
    EXPECT_TRUE(prompt.records.empty()) << prompt.last()->text.toStdString();
}

namespace {

// Another program's commit that changes what an editor read, while the
// editor is open (or its question is shown): the rights to a level its user
// still passes, or the record's links.
void otherProgram(Fixture& f, db::SchemaKind kind, const QString& sql)
{
    db::Connection other;
    other.open((kind == db::SchemaKind::Main ? f.ctx.Database : f.ctx.ProjectDatabase).path());
    other.execScript(sql);
}

struct ReadCase {
    const char* Name;
    // Opens the editor, lets another program change the record, tries the write.
    std::function<void(Fixture&, TablePrompt&)> Run;
    const char* Named;  // what the refusal names
};

const std::vector<ReadCase>& readCases()
{
    static const std::vector<ReadCase> all = {
        {"station editor: restricted to Power Users while open, then Save",
         [](Fixture& f, TablePrompt&) {
             auto e = f.stationEditor("4_2");
             e->NameEdit->setText("ST-B typed");
             otherProgram(f, db::SchemaKind::Project,
                          "INSERT INTO TA_StationAccessRights (StationID, Restricted, RestrictionType, "
                          "RestrictionLevel) VALUES ('4_2', 1, 'Level', 'Power User')");
             f.snapshot();
             e->SaveData();
         },
         "its access rights"},
        {"station editor: restricted to its own user while open, then Save",
         [](Fixture& f, TablePrompt&) {
             auto e = f.stationEditor("4_2");
             e->NameEdit->setText("ST-B typed");
             otherProgram(f, db::SchemaKind::Project,
                          "INSERT INTO TA_StationAccessRights (StationID, Restricted, RestrictionType) VALUES "
                          "('4_2', 1, 'Personnel'); INSERT INTO TA_StationAccessPersonnel (StationID, ID) VALUES "
                          "('4_2', 4)");
             f.snapshot();
             e->SaveData();
         },
         "its access rights"},
        {"sample editor: restricted to Power Users while open, then Save",
         [](Fixture& f, TablePrompt&) {
             auto e = f.sampleEditor("4_3");
             e->SampleNumberEdit->setText("S-3 typed");
             otherProgram(f, db::SchemaKind::Project,
                          "INSERT INTO TA_SampleAccessRights (USID, Restricted, RestrictionType, RestrictionLevel) "
                          "VALUES ('4_3', 1, 'Level', 'Power User')");
             f.snapshot();
             e->SaveSampleData();
         },
         "its access rights"},
        {"station editor: Link, the sample moved to a closed station while the question was shown",
         [](Fixture& f, TablePrompt& prompt) {
             f.station("4_4", "ST-C", {}, {});
             auto e = f.stationEditor("4_2");
             e->PickSample = [] { return QString("4_3"); };
             prompt.DuringQuestion = [&f] {
                 otherProgram(f, db::SchemaKind::Project,
                              "UPDATE TA_Sample SET StationID = '4_4' WHERE USID = '4_3'; UPDATE TA_StationUSIDs SET "
                              "StationID = '4_4' WHERE USID = '4_3'; INSERT INTO TA_StationAccessRights (StationID, "
                              "Restricted, RestrictionType, RestrictionLevel) VALUES ('4_4', 1, 'Level', "
                              "'Administrator')");
                 f.snapshot();
             };
             e->LinkSampleBtnClick();
         },
         "its station (now ST-C (restricted))"},
        {"task editor: its list changed while open, then Save",
         [](Fixture& f, TablePrompt&) {
             auto e = f.taskEditor();
             otherProgram(f, db::SchemaKind::Main,
                          "INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID, StationName) VALUES "
                          "('P-1', 5, 0, '4_2', 'ST-B')");
             f.snapshot();
             e->SaveData();
         },
         "its list of stations and samples"},
    };
    return all;
}

}  // namespace

// An editor's write changes what its user changed, judged on what is stored:
// what the editor read and the database now holds otherwise refuses the
// write, with words that name what changed, and nothing is written.
TEST(RightsAtEachWrite, AnEditorsWriteIsRefusedWhenWhatItReadChangedMeanwhile)
{
    test::ensureApplication();
    for (const ReadCase& c : readCases()) {
        TablePrompt prompt;
        prompt.answers = {true};
        Fixture f;
        f.prompt = &prompt;
        c.Run(f, prompt);
        ASSERT_FALSE(f.before.isEmpty()) << c.Name;
        EXPECT_EQ(f.stored(), f.before) << c.Name;
        ASSERT_TRUE(prompt.last()) << c.Name;
        EXPECT_EQ(prompt.last()->caption, kChangedMeanwhile) << c.Name;
        EXPECT_TRUE(prompt.last()->text.contains(QString::fromLatin1(c.Named))) << c.Name << ": "
                                                                                << prompt.last()->text.toStdString();
    }
}

// The sample editor's No at its close passes the write gate like every other
// write: an analysis added in this editing whose sample was closed to the
// user since is kept, and the user is told; one still open goes.
TEST(RightsAtEachWrite, TheSampleEditorsDiscardKeepsAnAnalysisClosedMeanwhile)
{
    test::ensureApplication();
    for (const bool closed : {false, true}) {
        test::RecordingPrompt prompt;
        Fixture f;
        auto e = f.sampleEditor("4_3");
        answerLabForm(*e->AdditionalSheet, [](TTAVOLabForm& form) {
            form.InfoGrid->model()->setText(kLabReferenceRow, grid::kSheetValueColumn, "LAB-PU-1");
            return form.SaveLabAnalysis();
        });
        e->AdditionalSheet->AddBtnClick();
        const auto analyses = [&] {
            return std::get<std::int64_t>(
                *f.ctx.ProjectDatabase.scalar("SELECT count(*) FROM TA_Lab WHERE LabReferenceID = 'LAB-PU-1'"));
        };
        ASSERT_EQ(analyses(), 1) << closed;
        if (closed) f.otherProgramCloses(db::SchemaKind::Project, "TA_SampleAccessRights", "USID", QString("4_3"));
        prompt.clear();
        prompt.choices = {Prompt::Answer::No};
        e->close();
        EXPECT_FALSE(e->isVisible()) << closed;
        EXPECT_EQ(analyses(), closed ? 1 : 0) << closed;
        ASSERT_FALSE(prompt.records.empty()) << closed;
        const QString question = prompt.records.front().text;
        if (closed) {
            EXPECT_FALSE(question.contains("No also deletes")) << question.toStdString();
            EXPECT_TRUE(question.contains("(restricted)") && question.contains("is kept")) << question.toStdString();
            EXPECT_EQ(prompt.last()->caption, "Not Deleted");
        } else {
            EXPECT_TRUE(question.contains("No also deletes the lab analysis added to this sample since it was last "
                                          "saved: an analysis without parameter (lab reference LAB-PU-1)."))
                << question.toStdString();
        }
    }
}
