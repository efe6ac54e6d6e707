// Records that their user may not open: every command of the station and task
// editors that writes a record it did not open (links, unlinks, populate) asks
// the access rule first and is refused as Open is; the lists name such records
// only, and keep them.

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "app/ScheduleImport.h"
#include "data/AccessRule.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "data/WriteGate.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleInfoPage.h"
#include "editors/station_task/Populate.h"
#include "editors/station_task/forms/EditorHandOff.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "editors/station_task/forms/StationPages.h"
#include "editors/station_task/forms/TaskForm.h"
#include "exchange/TableExchange.h"
#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridView.h"
#include "support/AccessCases.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"
#include "workspace/MainLists.h"
#include "workspace/MapLayers.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tavo;

namespace {

// One project per case: the user's station "9_1" (open to all) lists the
// sample "9_5"; the task 5 (open to all) lists the station "9_2" and the
// sample "9_5" as its own. Every other record carries the case's rights:
// the samples "9_5" and "9_6", the stations "9_2", "9_3" and "9_4" (which
// lists the open sample "9_7").
struct Fixture {
    // Builds both databases, the lists, the schedule and project "P-1" for one access case, taking
    // the user's personnel ID and level from the case. rightsOf(c) is applied to every record the
    // case restricts. "9_1" and "9_7" get empty rights, and the header comment counts those as
    // open to all.
    explicit Fixture(const test::AccessCase& c)
    {
        ctx.Prefs.Database = dir.path();
        prepareMapLayers(dir.path());
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        ctx.ProjectDatabase.open(test::makeDatabase(dir, db::SchemaKind::Project));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        ctx.CurrentHeader.ProjectID = "P-1";
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = c.PersonnelID;
        ctx.AccessLevel = c.Level;
        const SAMPLESPACE::SAccessRights rights = test::rightsOf(c);

        // Samples come before stations. Station "9_1" lists "9_5", station "9_4" lists "9_7", and
        // "9_5" is already on "9_1" and in task 5.
        sample("9_5", "S-5", "9_1", 5, rights);
        sample("9_6", "S-6", "0", 0, rights);
        sample("9_7", "S-7", "9_4", 0, {});
        station("9_1", "Home", {"9_5"}, {}, {});
        // Only "9_2" carries the task ID 5 in its own schedule list, which matches task 5's entry
        // for "9_2" below.
        station("9_2", "Listed", {}, {5}, rights);
        station("9_3", "Other", {}, {}, rights);
        station("9_4", "Away", {"9_7"}, {}, rights);

        SAMPLESPACE::TTaskData t;
        t.ScheduleID = 5;
        t.ProjectID = "P-1";
        t.TaskName = "Wells";
        t.Status = "Open";
        t.Stations = {{0, "9_2", "Listed", 0, 0, "", 0}, {1, "9_5", "S-5", 0, 0, "", 0}};
        Task task(ctx.Database, t);
        EXPECT_TRUE(test::save(task));
        EXPECT_TRUE(ctx.TaskSchedule->LoadTasks());
    }

    void sample(const QString& usid, const QString& number, const QString& stationID, int scheduleID,
                const SAMPLESPACE::SAccessRights& rights)
    {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = number;
        s.StationID = stationID;
        s.ScheduleID = scheduleID;
        s.MediaType = "Soil";
        s.XCoord = 12.5;
        s.YCoord = 7.25;
        s.AccessRights = rights;
        EXPECT_TRUE(test::save(*ctx.ActiveProject->Samples.AddSample(s)));
    }

    void station(const QString& id, const QString& name, std::vector<QString> usids, std::vector<std::int64_t> tasks,
                 const SAMPLESPACE::SAccessRights& rights)
    {
        SAMPLESPACE::TStationData s;
        s.StationID = id;
        s.Name = name;
        s.MediaType = "Groundwater";
        s.USIDs = std::move(usids);
        s.ScheduleIDs = std::move(tasks);
        s.AccessRights = rights;
        EXPECT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(s)));
    }

    // The home station's details are loaded before the editor is handed it. A null home or a
    // failed load is reported as a test failure, not asserted, so the form is still built.
    std::unique_ptr<TTAVOStationForm> stationEditor()
    {
        auto home = ctx.ActiveProject->GetStationList().FindStation("9_1");
        EXPECT_TRUE(home && home->LoadDetails());
        auto f = std::make_unique<TTAVOStationForm>(ctx);
        f->CurrentStation = home;
        f->NewStationID = "9_1";
        f->show();
        return f;
    }

    // Task 5 is looked up by its text ID, and its details are loaded before the form shows it.
    std::unique_ptr<TTAVOTaskForm> taskEditor()
    {
        auto task = ctx.TaskSchedule->GetTaskList().FindTask("5");
        EXPECT_TRUE(task && task->LoadDetails());
        auto f = std::make_unique<TTAVOTaskForm>(ctx);
        f->CurrentTask = task;
        f->show();
        return f;
    }

    // Every row of both databases, to tell whether anything was written.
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

    // dir comes before ctx, so the connections close before the directory is removed.
    QTemporaryDir dir;
    AppContext ctx;
};

// The task 6 "Closed wells" of the project, with the case's rights as a
// schedule file brings them (the program writes no task rights).
void closedTask(Fixture& f, const test::AccessCase& c)
{
    SAMPLESPACE::TTaskData t;
    t.ScheduleID = 6;
    t.ProjectID = "P-1";
    t.TaskName = "Closed wells";
    t.Status = "Open";
    t.Priority = "High";
    t.StartDate = 46000;
    Task task(f.ctx.Database, t);
    EXPECT_TRUE(test::save(task));
    const SAMPLESPACE::SAccessRights r = test::rightsOf(c);
    f.ctx.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                           "RestrictionLevel) VALUES (6, ?1, ?2, ?3)",
                           {std::int64_t(r.Restricted), r.RestrictionType, r.RestrictionLevel});
    for (const SAMPLESPACE::SPersonnel& p : r.Personnel)
        f.ctx.Database.execute("INSERT INTO TA_ScheduleAccessPersonnel (ScheduleID, ID) VALUES (6, ?1)",
                               {std::int64_t(p.ID)});
    EXPECT_TRUE(f.ctx.TaskSchedule->LoadTasks());
}


// A schedule file for the task 6, as the office might send it: named
// "Hijacked" and not restricted.
void importHijackingFile(Fixture& f)
{
    // Import Task is not offered to those who may change nothing.
    if (!mayChangeRecords(f.ctx.AccessLevel)) return;
    // The file names task 6 "Hijacked" and sets Restricted to 0. Importing it would both rename
    // the task and lift the case's rights.
    QFile file(f.dir.filePath("6_Schedule.xml"));
    file.open(QIODevice::WriteOnly);
    file.write("<schedule><id>6</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">6"
               "</column><column name=\"ProjectID\">P-1</column><column name=\"TaskName\">Hijacked</column>"
               "</entry></table><table name=\"TA_ScheduleAccessRights\"><entry><column name=\"ScheduleID\">6"
               "</column><column name=\"Restricted\">0</column></entry></table></tables></schedule>");
    file.close();
    QString why;
    // The import gets the user's ID and level. The callback does the table writes through a
    // TableImport admitted with the WriteAdmission it is given. On failure, the comma expression
    // fills both the error text and the cancel flag.
    const ScheduleImportResult r = importScheduleFile(
        f.ctx.Database, *f.ctx.TaskSchedule, file.fileName(), {f.ctx.PersonnelID, f.ctx.AccessLevel},
        [&](const WriteAdmission& admission, QString* error, bool* cancelled) {
            TableImport tables(f.ctx.Database, f.ctx.ProjectDatabase, {});
            tables.Admit(&admission);
            const bool ok =
                tables.ImportTableData(QFile::encodeName(file.fileName()).toStdString(), ImportKind::Schedule, 3);
            if (!ok) *error = tables.ErrorText(), *cancelled = tables.Cancelled();
            return ok;
        },
        &why);
    // Any result other than Imported is shown as "Not Imported", so the command test can look for
    // the refusal text among the messages.
    if (r != ScheduleImportResult::Imported) Prompt::current().message(why, "Not Imported");
}

// Record is spliced into the expected refusal text "You do not have access rights to this
// <record>".
struct Command {
    const char* Name;
    const char* Record;  // the record written that the case's rights restrict: "sample", "station" or "task"
    std::function<void(Fixture&)> Run;
    // What the command finds besides the fixture, made before it runs.
    std::function<void(Fixture&, const test::AccessCase&)> Prepare = {};
};

const std::vector<Command>& commands()
{
    static const std::vector<Command> all = {
        {"station editor: Unlink", "sample",
         [](Fixture& f) {
             auto e = f.stationEditor();
             // Row 0 of Home's Samples grid is "9_5", the sample that carries the case's rights.
             e->SamplesSheet->SampleGrid->setCurrentRow(0);
             e->UnlinkSampleExecute();
         }},
        {"station editor: Link", "sample",
         [](Fixture& f) {
             auto e = f.stationEditor();
             // Replacing PickSample with a lambda skips the picker dialog and picks the restricted
             // sample "9_6".
             e->PickSample = [] { return QString("9_6"); };
             e->LinkSampleBtnClick();
         }},
        {"station editor: Link a sample off a station", "station",
         [](Fixture& f) {
             auto e = f.stationEditor();
             // "9_7" is open itself but belongs to "Away", which is restricted. That is why this
             // command's Record is "station".
             e->PickSample = [] { return QString("9_7"); };
             e->LinkSampleBtnClick();
         }},
        {"task editor: Link station", "station",
         [](Fixture& f) {
             auto e = f.taskEditor();
             // "9_3" is a restricted station that no task lists yet.
             e->PickStation = [] { return QString("9_3"); };
             e->LinkStationBtnClick();
         }},
        {"task editor: Unlink station", "station",
         [](Fixture& f) {
             auto e = f.taskEditor();
             // Row 0 of the task's Stations grid is "9_2", its only station.
             e->StationGrid->setCurrentRow(0);
             e->UnlickStationExecute();
         }},
        {"task editor: Link sample", "sample",
         [](Fixture& f) {
             auto e = f.taskEditor();
             e->PickSample = [] { return QString("9_6"); };
             e->LinkSampleBtnClick();
         }},
        {"task editor: Unlink sample", "sample",
         [](Fixture& f) {
             auto e = f.taskEditor();
             // Row 0 of the task's Samples grid is "9_5".
             e->SampleGrid->setCurrentRow(0);
             e->UnlickSampleExecute();
         }},
        {"task editor: Unlink a sample of another task", "sample",
         [](Fixture& f) {
             auto e = f.taskEditor();
             // Column 6 of the Samples grid holds the USID, as the task editor test checks for
             // "9_5". The row whose USID is "9_9" is selected, then unlinked and saved.
             for (int r = 0; r < e->SampleGrid->rowCount(); ++r)
                 if (e->SampleGrid->model()->text(r, 6) == "9_9") e->SampleGrid->setCurrentRow(r);
             e->UnlickSampleExecute();
             e->SaveData();
         },
         [](Fixture& f, const test::AccessCase& c) {
             // As a schedule file leaves it: the task lists the sample, whose
             // own task is another.
             f.sample("9_9", "S-9", "0", 0, test::rightsOf(c));
             auto task = f.ctx.TaskSchedule->GetTaskList().FindTask("5");
             ASSERT_TRUE(task && task->LoadDetails());
             SAMPLESPACE::TTaskData d = task->GetData();
             d.Stations.push_back({1, "9_9", "S-9", 0, 0, "", 0});
             task->SetData(d);
             ASSERT_TRUE(test::save(*task));
         }},
        {"schedule import: a file that replaces the task", "task", importHijackingFile,
         [](Fixture& f, const test::AccessCase& c) { closedTask(f, c); }},
        {"task editor: Populate", "station",
         [](Fixture& f) {
             // Calls populateSamples directly for the restricted station "9_2", 2 samples with
             // prefix "P-". A failed run is shown as "Samples Not Made" so its refusal text
             // reaches the prompt.
             PopulateRequest rq;
             rq.StationIDs = {"9_2"};
             rq.ScheduleID = 5;
             rq.TaskDate = 46000;
             rq.Naming.SamplesPerStation = 2;
             rq.Naming.SamplePrefix = "P-";
             rq.PersonnelID = f.ctx.PersonnelID;
             rq.AccessLevel = f.ctx.AccessLevel;
             rq.MainDatabase = &f.ctx.Database;
             const PopulateResult r = populateSamples(*f.ctx.ActiveProject, f.ctx.ProjectDatabase, f.dir.path(), rq, 46000);
             if (!r.Ok) Prompt::current().message(r.Problem, "Samples Not Made");
         }},
    };
    return all;
}

}  // namespace

TEST(RestrictedRecords, NoCommandWritesARecordItsUserMayNotOpen)
{
    test::ensureApplication();
    // Every command runs once per access case. Prepare runs before the first snapshot, so its own
    // writes do not count as the command's.
    for (const Command& command : commands()) {
        for (const test::AccessCase& c : test::accessCases()) {
            const std::string what = std::string(command.Name) + ", " + c.Note;
            test::RecordingPrompt prompt;
            // Two Yes answers keep any question the command asks from blocking or being answered
            // No.
            prompt.answers = {true, true};  // a question about another station or task is answered Yes
            Fixture f(c);
            if (command.Prepare) command.Prepare(f, c);
            const QStringList before = f.stored();
            command.Run(f);
            const bool written = f.stored() != before;
            // A command may write only when the case both opens the record and may change records.
            // For example, a case with Open true and Change false must leave the dump unchanged.
            EXPECT_EQ(written, c.Open && c.Change) << what;
            // A user who may change records is told why a closed one is
            // refused, with the message of Open.
            if (c.Change && !c.Open) {
                bool told = false;
                for (const QString& text : prompt.texts())
                    told = told || text.contains("You do not have access rights to this " + QString(command.Record)) ||
                           text.contains("You do not have access rights to the station");
                EXPECT_TRUE(told) << what;
            }
        }
    }
}

TEST(RestrictedRecords, TheSamplesTabNamesAClosedSampleOnlyAndItsSaveKeepsIt)
{
    test::ensureApplication();
    for (const test::AccessCase& c : test::accessCases()) {
        test::RecordingPrompt prompt;
        Fixture f(c);
        auto e = f.stationEditor();
        const grid::GridView* g = e->SamplesSheet->SampleGrid;
        // Home lists exactly one sample, "9_5". Columns 1 to 5 hold the number, then the details
        // that a closed sample must leave blank.
        ASSERT_EQ(g->rowCount(), 1) << c.Note;
        QStringList row;
        for (int col = 1; col < 6; ++col) row << g->model()->text(0, col);
        if (c.Open)
            EXPECT_TRUE(row[0] == "S-5" && !row[1].isEmpty() && row[3] == "Soil") << c.Note;
        else
            EXPECT_EQ(row, (QStringList{"S-5 (restricted)", "", "", "", ""})) << c.Note;
        // The documents are handed the number, unmarked.
        EXPECT_EQ(e->SamplesSheet->sampleNumbers(), QStringList{"S-5"}) << c.Note;
        if (!c.Change) continue;
        // setText does not emit textEdited, which is emitted only for user edits, so the signal is
        // fired by hand to mark the name as edited before saving.
        e->NameEdit->setText("Home 2");
        e->NameEdit->textEdited("Home 2");
        ASSERT_TRUE(e->SaveData()) << c.Note;
        // The save must keep "9_5" linked to Home even when the user may not open that sample.
        EXPECT_EQ(std::get<QString>(*f.ctx.ProjectDatabase.scalar(
                      "SELECT USID FROM TA_StationUSIDs WHERE StationID = '9_1'")),
                  "9_5")
            << c.Note;
    }
}

TEST(RestrictedRecords, TheTaskEditorNamesClosedRecordsOnly)
{
    test::ensureApplication();
    for (const test::AccessCase& c : test::accessCases()) {
        test::RecordingPrompt prompt;
        Fixture f(c);
        auto e = f.taskEditor();
        const auto* st = e->StationGrid->model();
        const auto* sa = e->SampleGrid->model();
        // The task lists one station, "9_2", and at least one sample. A closed record shows only
        // its name marked "(restricted)", with the other shown columns blank.
        ASSERT_EQ(e->StationGrid->rowCount(), 1) << c.Note;
        ASSERT_GE(e->SampleGrid->rowCount(), 1) << c.Note;
        if (c.Open) {
            EXPECT_EQ(st->text(0, 0), "Listed") << c.Note;
            EXPECT_NE(st->text(0, 1), "") << c.Note;
            EXPECT_EQ(sa->text(0, 0), "S-5") << c.Note;
            EXPECT_NE(sa->text(0, 2), "") << c.Note;
        } else {
            EXPECT_EQ(st->text(0, 0), "Listed (restricted)") << c.Note;
            for (int col : {1, 2, 3}) EXPECT_EQ(st->text(0, col), "") << c.Note;
            EXPECT_EQ(sa->text(0, 0), "S-5 (restricted)") << c.Note;
            for (int col : {2, 3, 4, 5}) EXPECT_EQ(sa->text(0, col), "") << c.Note;
        }
        // The keys stay, so the list is saved whole.
        EXPECT_EQ(st->text(0, 4), "9_2") << c.Note;
        EXPECT_EQ(sa->text(0, 6), "9_5") << c.Note;
    }
}


TEST(RestrictedRecords, TheStationAndTaskPickersOfferNoClosedRecord)
{
    test::ensureApplication();
    for (const test::AccessCase& c : test::accessCases()) {
        test::RecordingPrompt prompt;
        Fixture f(c);
        // closedTask adds task 6 with the case's rights, so the task picker has one restricted
        // task to leave out.
        closedTask(f, c);

        TTAVOOpenStationForm stations(f.ctx);
        stations.show();
        QStringList names;
        for (int r = 0; r < stations.Grid->model()->rowCount(); ++r) names << stations.Grid->model()->text(r, 0);
        // When the case is closed, only the open station "Home" and the open task "Wells" may be
        // offered.
        EXPECT_EQ(names, c.Open ? QStringList({"Home", "Listed", "Other", "Away"}) : QStringList{"Home"}) << c.Note;

        TTAVOOpenTaskForm tasks(f.ctx);
        tasks.show();
        QStringList taskNames;
        for (int r = 0; r < tasks.Grid->model()->rowCount(); ++r) taskNames << tasks.Grid->model()->text(r, 1);
        EXPECT_EQ(taskNames, c.Open ? QStringList({"Wells", "Closed wells"}) : QStringList{"Wells"}) << c.Note;
    }
}

TEST(RestrictedRecords, TheTasksTabNamesAClosedTaskOnly)
{
    test::ensureApplication();
    for (const test::AccessCase& c : test::accessCases()) {
        test::RecordingPrompt prompt;
        Fixture f(c);
        closedTask(f, c);
        // Station "9_8" is open and lists task 6, so its Tasks tab has exactly one row, the
        // case-restricted task.
        f.station("9_8", "Both", {}, {6}, {});

        auto station = f.ctx.ActiveProject->GetStationList().FindStation("9_8");
        ASSERT_TRUE(station && station->LoadDetails()) << c.Note;
        TTAVOStationForm e(f.ctx);
        e.CurrentStation = station;
        e.NewStationID = "9_8";
        e.show();
        const auto* m = e.TaskSheet->TaskGrid->model();
        ASSERT_EQ(e.TaskSheet->TaskGrid->rowCount(), 1) << c.Note;
        QStringList row;
        for (int col = 0; col < 6; ++col) row << m->text(0, col);
        if (c.Open)
            EXPECT_TRUE(row[0] == "Closed wells" && row[1] == "Open" && row[2] == "High" && !row[3].isEmpty()) << c.Note;
        else
            EXPECT_EQ(row, (QStringList{"Closed wells (restricted)", "", "", "", "", "6"})) << c.Note;
    }
}

// A station that the user may not open is named "(restricted)" wherever an
// open sample shows the station it belongs to, as the Stations grid names it:
// the task editor's Samples grid, the Samples list, the sample editor's
// Station field, and Populate's refusal.
TEST(RestrictedRecords, AClosedStationIsNamedRestrictedWhereverAnOpenSampleShowsIt)
{
    test::ensureApplication();
    for (const test::AccessCase& c : test::accessCases()) {
        // Only cases that may change records are run, since the setup below writes a task and
        // Populate makes samples.
        if (!c.Change) continue;
        test::RecordingPrompt prompt;
        Fixture f(c);
        // The open sample S-7 of the station "Away" is the task's own too.
        f.ctx.ProjectDatabase.execute("UPDATE TA_Sample SET ScheduleID = 5 WHERE USID = '9_7'");
        f.ctx.ActiveProject->Samples.FindSample("9_7")->SetScheduleID(5);
        auto task = f.ctx.TaskSchedule->GetTaskList().FindTask("5");
        ASSERT_TRUE(task && task->LoadDetails());
        SAMPLESPACE::TTaskData d = task->GetData();
        d.Stations.push_back({1, "9_7", "S-7", 0, 0, "", 0});
        task->SetData(d);
        ASSERT_TRUE(test::save(*task));
        const QString away = c.Open ? QString("Away") : QString("Away (restricted)");

        auto e = f.taskEditor();
        QString shown;
        for (int r = 0; r < e->SampleGrid->rowCount(); ++r)
            if (e->SampleGrid->model()->text(r, 6) == "9_7") shown = e->SampleGrid->model()->text(r, 1);
        EXPECT_EQ(shown, away) << c.Note;

        bool listed = false;
        // In the Samples list, the row holding S-7 must show the station as `away`. When the case
        // is closed, it must never show the bare name "Away".
        for (const auto& row : listRowsOrTell(kListSamples, f.ctx)) {
            QStringList cells;
            for (const QVariant& v : row) cells << v.toString();
            if (!cells.contains("S-7")) continue;
            listed = true;
            EXPECT_TRUE(cells.contains(away)) << c.Note << ": " << cells.join("|").toStdString();
            EXPECT_FALSE(!c.Open && cells.contains("Away")) << c.Note;
        }
        EXPECT_TRUE(listed) << c.Note;

        TTAVOSampleForm editor(f.ctx);
        // The sample editor is preset with S-7 before show(), and its Station field must read
        // `away`.
        presetOpenedSample(editor, f.ctx.ActiveProject->Samples.FindSample("9_7"));
        editor.show();
        EXPECT_EQ(editor.InfoTab->StationEdit->text(), away) << c.Note;

        PopulateRequest rq;
        rq.StationIDs = {"9_4"};
        rq.ScheduleID = 5;
        rq.TaskDate = 46000;
        rq.Naming.SamplesPerStation = 1;
        rq.PersonnelID = f.ctx.PersonnelID;
        rq.AccessLevel = f.ctx.AccessLevel;
        rq.MainDatabase = &f.ctx.Database;
        // Populate on "Away" succeeds only when the case may open the station. Otherwise its
        // refusal names the station already marked "(restricted)".
        const PopulateResult r = populateSamples(*f.ctx.ActiveProject, f.ctx.ProjectDatabase, f.dir.path(), rq, 46000);
        EXPECT_EQ(r.Ok, c.Open) << c.Note;
        if (!c.Open)
            EXPECT_EQ(r.Problem, "You do not have access rights to the station Away (restricted): no samples were made.")
                << c.Note;
    }
}
