// An editor opens on its record as stored at that moment, not on the copy the
// project's lists loaded when the project opened; its save writes what its
// user changed and keeps what another program stored meanwhile; and no box
// is open while a transaction holds a database.

#include "app/AppContext.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Schedule.h"
#include "data/Station.h"
#include "data/Task.h"
#include "editors/sample/forms/LabForm.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/SampleForm.h"
#include "editors/sample/forms/SampleLabPage.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/station_task/forms/StationForm.h"
#include "lists/TAVOLists.h"
#include "platform/db/HeldTransactions.h"
#include "support/GatedWrites.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>

using namespace tavo;

namespace {

// A Power User's project, loaded as the program loads it at opening: S-1
// ("4_1") on no station, S-3 ("4_3") at ST-A ("4_1"), S-5 ("4_5") in the task
// 5; ST-B ("4_2") lists nothing; the analysis "-4_1" is S-3's.
struct Fixture {
    Fixture()
    {
        test::ensureApplication();
        test::openTestProject(ctx, dir);
        // Points the preferences' database folder at the temporary directory that the test project
        // was opened in.
        ctx.Prefs.Database = dir.path();
        // Each call stores a sample through the project's own list, so the record is both stored
        // and held in memory. A station ID of "0" leaves the sample on no station, and a schedule
        // ID of 0 leaves it in no task.
        sample("4_1", "S-1", "0", 0);
        sample("4_3", "S-3", "4_1", 0);
        sample("4_5", "S-5", "0", 5);
        station("4_1", "ST-A", {"4_3"});
        station("4_2", "ST-B", {});
        // Task 5 is saved through a Task object and then reloaded into the schedule, so the task
        // list that the editors read holds it as stored.
        SAMPLESPACE::TTaskData t;
        t.ScheduleID = 5;
        t.ProjectID = "P-1";
        t.TaskName = "Wells";
        t.Status = "Open";
        t.StartDate = 46000;
        t.Stations = {{1, "4_5", "S-5", 0, 0, "", 0}};
        EXPECT_TRUE(test::save(Task(ctx.Database, t)));
        EXPECT_TRUE(ctx.TaskSchedule->LoadTasks());
        TLabData l;
        l.ProjectID = "P-1";
        l.LabSampleID = "-4_1";
        l.USID = "4_3";
        l.SampleNumber = "S-3";
        l.Parameters = "Lead";
        // AddLabResult returns a pointer that may be null, and the "a &&" test keeps the save from
        // running on null.
        LabResult* a = ctx.ActiveProject->LabResults.AddLabResult(l);
        EXPECT_TRUE(a && test::save(*a));
        // Every record loaded, details included, as an earlier editor left them.
        for (const char* usid : {"4_1", "4_3", "4_5"})
            EXPECT_TRUE(ctx.ActiveProject->GetSampleList().FindSample(usid)->LoadDetails());
        for (const char* id : {"4_1", "4_2"})
            EXPECT_TRUE(ctx.ActiveProject->GetStationList().FindStation(id)->LoadDetails());
    }

    // Adds a soil sample to the project's in-memory list and saves it, so the copy the list holds
    // matches the stored row until another program changes that row.
    void sample(const QString& usid, const QString& number, const QString& stationID, int scheduleID)
    {
        SAMPLESPACE::TSampleData s;
        s.USID = usid;
        s.SampleNumber = number;
        s.StationID = stationID;
        s.ScheduleID = scheduleID;
        s.MediaType = "Soil";
        // Only S-3 lists the analysis "-4_1", which matches the analysis the constructor adds
        // afterwards with USID "4_3".
        if (usid == "4_3") s.LabResultIDs = {{0, "-4_1", "Lead", "", "", 0}};
        EXPECT_TRUE(test::save(*ctx.ActiveProject->Samples.AddSample(s)));
    }

    // Adds a groundwater station with the given linked samples to the project's list and saves it.
    // ST-B is given an empty vector, so its loaded copy lists no sample.
    void station(const QString& id, const QString& name, std::vector<QString> usids)
    {
        SAMPLESPACE::TStationData s;
        s.StationID = id;
        s.Name = name;
        s.MediaType = "Groundwater";
        s.USIDs = std::move(usids);
        EXPECT_TRUE(test::save(*ctx.ActiveProject->Stations.AddStation(s)));
    }

    // Another program's commit, through a connection of its own.
    void other(db::SchemaKind kind, const QString& sql)
    {
        db::Connection c;
        c.open((kind == db::SchemaKind::Main ? ctx.Database : ctx.ProjectDatabase).path());
        c.execScript(sql);
    }
    void otherProject(const QString& sql) { other(db::SchemaKind::Project, sql); }

    // Reads the first column of every row as text through a separate connection on the project
    // database. Checks therefore see what is stored, not what the program holds in memory.
    QStringList rows(const QString& sql)
    {
        db::Connection c;
        c.open(ctx.ProjectDatabase.path());
        QStringList out;
        db::Statement st = c.prepare(sql);
        while (st.step()) out << st.text(0);
        return out;
    }

    // The form is given the sample list's copy, loaded when the project opened, before show(). A
    // case can then tell whether showing reads the stored record instead. The unique_ptr keeps the
    // form alive until the case ends.
    std::unique_ptr<TTAVOSampleForm> sampleEditor(const QString& usid)
    {
        auto f = std::make_unique<TTAVOSampleForm>(ctx);
        f->CurrentSample = ctx.ActiveProject->GetSampleList().FindSample(usid);
        f->show();
        return f;
    }
    // CurrentStation and NewStationID both name the same existing station before show(), as
    // stationEditor in the restricted-records tests does too.
    std::unique_ptr<TTAVOStationForm> stationEditor(const QString& id)
    {
        auto f = std::make_unique<TTAVOStationForm>(ctx);
        f->CurrentStation = ctx.ActiveProject->GetStationList().FindStation(id);
        f->NewStationID = id;
        f->show();
        return f;
    }

    // Members are destroyed in reverse order, so ctx and its connections go before the temporary
    // directory is removed. Messages shown while the fixture lives are expected to land in
    // prompt's records, and the first test requires these to stay empty.
    QTemporaryDir dir;
    AppContext ctx;
    test::RecordingPrompt prompt;
};

// A sample editor's harmless change (its number) and Save.
bool harmlessSave(TTAVOSampleForm& e)
{
    e.SampleNumberEdit->setText(e.SampleNumberEdit->text() + "b");
    return e.SaveSampleData();
}

// Each case names the change another program makes, then opens an editor and saves. Every case
// runs on a new Fixture.
struct OpenCase {
    const char* Name;
    // Another program's change after the project opened, before the editor.
    std::function<void(Fixture&)> Meanwhile;
    // Opens the editor, checks what it shows, saves a harmless change and
    // checks what is stored.
    std::function<void(Fixture&)> OpenAndSave;
};

const std::vector<OpenCase>& openCases()
{
    // The vector is built once, on first call. Its lambdas capture nothing and take the fixture as
    // an argument, so reusing them across fixtures is harmless.
    static const std::vector<OpenCase> all = {
        {"sample moved to another station and that station closed",
         [](Fixture& f) {
             // Moves S-3 from ST-A to ST-B in both the sample row and the link table, then
             // restricts ST-B to the Administrator level. The editor must show "4_2", and its save
             // must not write back the "4_1" that the loaded copy still holds.
             f.otherProject("UPDATE TA_Sample SET StationID = '4_2' WHERE USID = '4_3';"
                            "UPDATE TA_StationUSIDs SET StationID = '4_2' WHERE USID = '4_3';"
                            "INSERT INTO TA_StationAccessRights (StationID, Restricted, RestrictionType, "
                            "RestrictionLevel) VALUES ('4_2', 1, 'Level', 'Administrator');");
         },
         [](Fixture& f) {
             auto e = f.sampleEditor("4_3");
             EXPECT_EQ(e->StationID, "4_2");
             EXPECT_TRUE(harmlessSave(*e));
             EXPECT_EQ(f.rows("SELECT StationID FROM TA_Sample WHERE USID = '4_3'"), QStringList{"4_2"});
             EXPECT_EQ(f.rows("SELECT StationID FROM TA_StationUSIDs WHERE USID = '4_3'"), QStringList{"4_2"});
         }},
        {"sample taken out of its task",
         [](Fixture& f) { f.otherProject("UPDATE TA_Sample SET ScheduleID = 0 WHERE USID = '4_5';"); },
         [](Fixture& f) {
             auto e = f.sampleEditor("4_5");
             EXPECT_EQ(e->ScheduleID, 0);
             EXPECT_TRUE(harmlessSave(*e));
             EXPECT_EQ(f.rows("SELECT ScheduleID FROM TA_Sample WHERE USID = '4_5'"), QStringList{"0"});
         }},
        {"sample's rights restricted to its user's level",
         [](Fixture& f) {
             // The restriction names the user's own level, so the user may still open S-1. The
             // check reads only the newest rights row (rowid DESC LIMIT 1), so a save that
             // appended the older, unrestricted rights would show up.
             f.otherProject("INSERT INTO TA_SampleAccessRights (USID, Restricted, RestrictionType, "
                            "RestrictionLevel) VALUES ('4_1', 1, 'Level', 'Power User');");
         },
         [](Fixture& f) {
             auto e = f.sampleEditor("4_1");
             EXPECT_TRUE(harmlessSave(*e));
             EXPECT_EQ(f.rows("SELECT RestrictionLevel FROM TA_SampleAccessRights WHERE USID = '4_1' "
                              "ORDER BY rowid DESC LIMIT 1"),
                       QStringList{"Power User"});
         }},
        {"analysis listed for the sample",
         [](Fixture& f) {
             // Adds a second analysis, "-9_1", and its link for S-3. The editor must then list 2
             // lines, and the save must keep both links in the order they were stored.
             f.otherProject("INSERT INTO TA_Lab (ProjectID, LabSampleID, USID, Parameters) "
                            "VALUES ('P-1', '-9_1', '4_3', 'Zinc');"
                            "INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabID, LabSampleID, Parameters) "
                            "VALUES ('P-1', '4_3', 0, '-9_1', 'Zinc');");
         },
         [](Fixture& f) {
             auto e = f.sampleEditor("4_3");
             EXPECT_EQ(e->AdditionalSheet->lines().size(), 2u);
             EXPECT_TRUE(harmlessSave(*e));
             EXPECT_EQ(f.rows("SELECT LabSampleID FROM TA_SampleLabResultID WHERE USID = '4_3' ORDER BY rowid"),
                       (QStringList{"-4_1", "-9_1"}));
         }},
        {"analysis moved to another sample",
         [](Fixture& f) { f.otherProject("UPDATE TA_Lab SET USID = '4_1' WHERE LabSampleID = '-4_1';"); },
         [](Fixture& f) {
             // The lab form is built on the stack and given the stale USID "4_3" by hand.
             // Data.USID must still come out as "4_1", the sample the analysis was moved to.
             TTAVOLabForm form(f.ctx);
             form.LabResult = f.ctx.ActiveProject->LabResults.FindLabResult("-4_1");
             ASSERT_TRUE(form.LabResult);
             form.USID = "4_3";  // as S-3's list named it when the project opened
             form.show();
             EXPECT_EQ(form.Data.USID, "4_1");
             // Setting the reference cell to "R-2" is this case's harmless change. The save must
             // leave USID at "4_1" and not at the stale "4_3".
             form.InfoGrid->model()->setText(kLabReferenceRow, grid::kSheetValueColumn, "R-2");
             EXPECT_TRUE(form.SaveLabAnalysis());
             EXPECT_EQ(f.rows("SELECT USID FROM TA_Lab WHERE LabSampleID = '-4_1'"), QStringList{"4_1"});
         }},
        {"sample linked to a station",
         [](Fixture& f) {
             // Links S-1 to ST-B in both tables. ST-B's loaded copy lists nothing, yet the editor
             // must show "4_1", and saving a rename must keep the link.
             f.otherProject("UPDATE TA_Sample SET StationID = '4_2' WHERE USID = '4_1';"
                            "INSERT INTO TA_StationUSIDs (ProjectID, StationID, USID) VALUES ('P-1', '4_2', '4_1');");
         },
         [](Fixture& f) {
             auto e = f.stationEditor("4_2");
             EXPECT_EQ(e->StationData.USIDs, std::vector<QString>{"4_1"});
             e->NameEdit->setText("ST-B renamed");
             EXPECT_TRUE(e->SaveData());
             EXPECT_EQ(f.rows("SELECT USID FROM TA_StationUSIDs WHERE StationID = '4_2'"), QStringList{"4_1"});
         }},
    };
    return all;
}

TEST(EditorsOpenAsStored, ShowAndKeepWhatAnotherProgramStoredSinceTheProjectOpened)
{
    // SCOPED_TRACE adds the case name to any failure inside the loop. The fixture is built fresh
    // per case, so the cases share no database and no prompt.
    for (const OpenCase& c : openCases()) {
        SCOPED_TRACE(c.Name);
        Fixture f;
        c.Meanwhile(f);
        c.OpenAndSave(f);
        // The conditional calls front() only when a message was recorded, so an empty record list
        // never reads past the end while building the failure text.
        EXPECT_TRUE(f.prompt.records.empty()) << (f.prompt.records.empty() ? "" : f.prompt.texts().front().toStdString());
    }
}

// While the editor is open: an analysis listed for its sample stays listed
// after its save; a sample linked to its station does not refuse the
// station's save, which writes no list.
TEST(EditorsOpenAsStored, ASaveKeepsWhatWasListedWhileTheEditorWasOpen)
{
    {
        // Here the editor is open before the other program writes. The added analysis is
        // restricted to Administrators, yet the save must still keep both links, "-4_1" then
        // "-9_1".
        Fixture f;
        auto e = f.sampleEditor("4_3");
        f.otherProject("INSERT INTO TA_Lab (ProjectID, LabSampleID, USID, Parameters) "
                       "VALUES ('P-1', '-9_1', '4_3', 'Zinc');"
                       "INSERT INTO TA_LabAccessRights (LabSampleID, Restricted, InheritFromSample, RestrictionType, "
                       "RestrictionLevel) VALUES ('-9_1', 1, 0, 'Level', 'Administrator');"
                       "INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabID, LabSampleID, Parameters) "
                       "VALUES ('P-1', '4_3', 0, '-9_1', 'Zinc');");
        EXPECT_TRUE(harmlessSave(*e));
        EXPECT_EQ(f.rows("SELECT LabSampleID FROM TA_SampleLabResultID WHERE USID = '4_3' ORDER BY rowid"),
                  (QStringList{"-4_1", "-9_1"}));
    }
    {
        // ST-B's editor is open when S-1 gets linked to it. Renaming and saving must not prompt,
        // must keep the link written meanwhile, and must store the new name.
        Fixture f;
        auto e = f.stationEditor("4_2");
        f.otherProject("UPDATE TA_Sample SET StationID = '4_2' WHERE USID = '4_1';"
                       "INSERT INTO TA_StationUSIDs (ProjectID, StationID, USID) VALUES ('P-1', '4_2', '4_1');");
        e->NameEdit->setText("ST-B renamed");
        EXPECT_TRUE(e->SaveData());
        EXPECT_TRUE(f.prompt.records.empty());
        EXPECT_EQ(f.rows("SELECT USID FROM TA_StationUSIDs WHERE StationID = '4_2'"), QStringList{"4_1"});
        EXPECT_EQ(f.rows("SELECT Name FROM TA_Station WHERE StationID = '4_2'"), QStringList{"ST-B renamed"});
    }
}

// A prompt whose messages, while shown, let another program write to both
// databases: each write succeeds only when no transaction holds them.
struct WritingDuringBox : test::RecordingPrompt {
    // F must point at a live Fixture before any message arrives, because message() writes through
    // F->other.
    Fixture* F = nullptr;
    std::vector<bool> Written;
    // Records the message first, then tries a write to the project and the main database while the
    // box is up. A DbError from either write, or any transaction still held, records false for
    // that message.
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        RecordingPrompt::message(text, caption, icon);
        bool ok = true;
        for (db::SchemaKind kind : {db::SchemaKind::Project, db::SchemaKind::Main}) {
            try {
                // "IF NOT EXISTS" lets every message repeat the same script after the first has
                // made the table.
                F->other(kind, "CREATE TABLE IF NOT EXISTS Other (x); INSERT INTO Other VALUES (1);");
            } catch (const db::DbError&) {
                ok = false;
            }
        }
        Written.push_back(ok && db::transactionsHeld() == 0);
    }
};

TEST(EditorsOpenAsStored, NoBoxIsOpenWhileATransactionHoldsADatabase)
{
    // The refusal of a save of a sample changed meanwhile, told by the gate.
    Fixture f;
    // The box is built after the fixture's own prompt, and the assertions below expect messages to
    // reach the box.
    WritingDuringBox box;
    box.F = &f;
    auto e = f.sampleEditor("4_3");
    // The change comes after the editor opened on S-3, so the save is refused. Exactly one
    // message, captioned "Changed Meanwhile", must appear, and both writes made while it was up
    // must succeed.
    f.otherProject("UPDATE TA_Sample SET StationID = '4_2' WHERE USID = '4_3';");
    EXPECT_FALSE(harmlessSave(*e));
    ASSERT_EQ(box.records.size(), 1u);
    EXPECT_EQ(box.records[0].caption, "Changed Meanwhile");
    EXPECT_EQ(box.Written, std::vector<bool>{true});

    // The mechanism itself: a message inside a write waits for its end, in
    // order, and a question is put at once.
    box.records.clear();
    box.Written.clear();
    {
        // While tx holds the project database, both messages are expected to wait, so nothing is
        // recorded before the commit. After the block they arrive in order, "first" then "second",
        // and each one's writes succeed.
        db::Transaction tx(f.ctx.ProjectDatabase);
        Prompt::current().message("first", "One");
        Prompt::current().message("second", "Two");
        EXPECT_TRUE(box.records.empty());
        tx.commit();
    }
    ASSERT_EQ(box.records.size(), 2u);
    EXPECT_EQ(box.records[0].text, "first");
    EXPECT_EQ(box.records[1].text, "second");
    EXPECT_EQ(box.Written, (std::vector<bool>{true, true}));
}

}  // namespace
