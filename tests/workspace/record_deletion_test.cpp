/*
 * Tests how samples, stations, tasks, completed tasks and whole projects are deleted across a
 * project database and the main database. The DeletionTest fixture writes one project's stations,
 * samples and analyses through its own connection. It then opens the same file in an AppContext as
 * a freshly opened project, so each test can compare stored rows with the lists in memory.
 * LinkedRecords builds two projects whose stations, samples and tasks name one another, and it can
 * list every row that names a missing record. Each write that spans both databases (a "road") is
 * run with one database hindered, and the dumped state must then be either as it was or as the
 * write meant it. The last tests check refused project deletions byte for byte and retry them once
 * the hindrance is gone.
 */
#include "data/AccessRule.h"
#include "workspace/RecordDeletion.h"

#include "data/DataFixture.h"
#include "app/AppContext.h"
#include "app/VeskMessage.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "data/Task.h"
#include "data/SampleList.h"
#include "data/SampleTables.h"
#include "data/Station.h"
#include "support/OtherProgram.h"
#include "support/ProjectContext.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "data/ProjectHeaders.h"
#include "platform/fs/Paths.h"
#include "editors/sample/SampleSave.h"
#include "editors/station_task/TaskEditing.h"
#include "workspace/MapLayers.h"
#include "workspace/ProjectFiles.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>

using namespace tavo;

namespace {

// Removal fills the hole with the last entry instead of shifting the rest: removing B from {A, B,
// C, D} moves D into B's slot and drops the tail, giving {A, D, C}; only the first match goes, and
// the list is untouched when nothing matches.
TEST(RecordDeletion, AUsidLeavesItsStationsListByTheLastTakingItsPlace)
{
    struct Case {
        std::vector<QString> before;
        const char* usid;
        bool found;
        std::vector<QString> after;
    };
    // Each row gives the list before, the USID to remove, the expected return value and the list
    // after; the last row shows that "a" does not match "A".
    const Case cases[] = {
        {{"A", "B", "C", "D"}, "B", true, {"A", "D", "C"}},
        {{"A"}, "A", true, {}},
        {{"A", "B", "A"}, "A", true, {"A", "B"}},  // only the first of two
        {{"A", "B"}, "C", false, {"A", "B"}},
        {{}, "A", false, {}},
        {{"a"}, "A", false, {"a"}},  // exact comparison
    };
    for (const Case& c : cases) {
        // The list is copied because removeStationUSID changes its argument in place, and the
        // case's own list must stay as written.
        std::vector<QString> v = c.before;
        EXPECT_EQ(removeStationUSID(v, c.usid), c.found) << c.usid;
        EXPECT_EQ(v, c.after) << c.usid;
    }
}

// The first flag of the result follows only whether a project is open; the second also needs an
// access level of 0 to 2. Level 3 (a guest, as a later test calls it) and -1 both lose the second
// flag, and a closed project clears both.
TEST(RecordDeletion, OnlyUsersWhoMayChangeRecordsDeleteThemWhileAProjectIsOpen)
{
    struct Case {
        int level;
        bool open;
        CommandAvailability want;
    };
    for (const Case& c : {Case{0, true, {true, true}}, Case{2, true, {true, true}}, Case{3, true, {true, false}},
                          Case{-1, true, {true, false}}, Case{0, false, {false, false}}})
        EXPECT_EQ(deleteRecordAvailability({c.level, c.open, 1}), c.want) << c.level << c.open;
}

// One project with stations S1 (A–D) and S2 (E), sample F under station "0" (no station), and
// three analyses, two of them for B. It is written through the fixture's connection and then
// opened in ctx, whose lists are loaded without details.
class DeletionTest : public test::ProjectDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because the helpers below write through db and header, which
        // it provides.
        ProjectDbTest::SetUp();
        // Stations are written before the samples that name them, so S1's USIDs list already holds
        // A–D in the order the swap rule later rearranges.
        station("S1", {"A", "B", "C", "D"});
        station("S2", {"E"});
        for (const char* u : {"A", "B", "C", "D"}) sample(u, "S1");
        sample("E", "S2");
        sample("F", "0");
        analysis("-1_1", "B");
        analysis("-1_2", "A");
        analysis("-1_3", "B");
        // The project open in the program, on the same file; the lists as a
        // freshly opened project holds them: no details read.
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main));
        // The schedule is built only after ctx.Database is open, since its constructor takes that
        // connection.
        ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
        // The project connection opens the same file as db, so rows written through either
        // connection are read by the other, and the tests can check stored rows through db.
        ctx.ProjectDatabase.open(db.path());
        ctx.CurrentHeader = header;
        // The Project is built on ctx.ProjectDatabase and so must follow the open above; its lists
        // start empty until the Load calls below.
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), header);
        ctx.ProjectOpen = true;
        // Personnel ID 4 matches the personnel row written into each station.
        ctx.PersonnelID = 4;
        // Level 1 opens F, which is restricted to Power Users, but does not open records
        // restricted to Administrators; the access test below checks both outcomes.
        ctx.AccessLevel = 1;
        // ASSERT_TRUE in SetUp ends SetUp at the first list that fails to load, and the test body
        // then runs on a half-built project.
        ASSERT_TRUE(samples().Load());
        ASSERT_TRUE(stations().Load());
        ASSERT_TRUE(labs().Load());
    }
    SampleList& samples() { return ctx.ActiveProject->Samples; }
    StationList& stations() { return ctx.ActiveProject->Stations; }
    LabResultList& labs() { return ctx.ActiveProject->LabResults; }
    // A throwaway LabResultList on db stores the analysis, so ctx's list sees it only through its
    // own Load in SetUp.
    void analysis(const QString& labSampleID, const QString& usid)
    {
        LabResultList list(db);
        TLabData l;
        l.LabSampleID = labSampleID;
        l.USID = usid;
        l.Parameters = "Metals";
        ASSERT_TRUE(test::save(*list.AddLabResult(l)));
    }
    // The restriction type and level are written whatever the flag, but only a station saved with
    // restricted set is closed to users below Administrator.
    void station(const QString& id, std::vector<QString> usids, bool restricted = false)
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = "Station " + id;
        d.USIDs = std::move(usids);
        d.Personnel = {{4, "Ann", "Field"}};
        d.AccessRights.Restricted = restricted;
        d.AccessRights.RestrictionType = "Level";
        d.AccessRights.RestrictionLevel = "Administrator";
        Station s(db, header.ProjectID, d);
        ASSERT_TRUE(test::save(s));
    }
    // Only F is saved as restricted, to Power User level; every other sample is open to any level.
    void sample(const QString& usid, const QString& stationID)
    {
        SampleList list(db, header);
        SAMPLESPACE::TSampleData d;
        d.USID = usid;
        d.StationID = stationID;
        d.MediaType = "Soil";
        d.Soil.Depth = 1;
        d.AccessRights.Restricted = usid == "F";
        d.AccessRights.RestrictionType = "Level";
        d.AccessRights.RestrictionLevel = "Power User";
        ASSERT_TRUE(test::save(*list.AddSample(d)));
    }
    // Returns one column of the matching rows in rowid order, which is insertion order unless rows
    // are rewritten, so tests can check the order of a station's USIDs. The names are quoted with
    // quoteIdent and the value is bound, so a key with quotes cannot break the query.
    QStringList stored(const QString& table, const QString& column, const QString& key, const QString& value)
    {
        QStringList out;
        db::Statement st = db.prepare("SELECT " + db::quoteIdent(column) + " FROM " + db::quoteIdent(table) +
                                      " WHERE " + db::quoteIdent(key) + " = ?1 ORDER BY rowid");
        st.bind(1, value);
        while (st.step()) out << st.text(0);
        return out;
    }
    // All tables a sample delete can touch, dumped before and after a refused delete to show that
    // nothing changed.
    std::vector<QString> allTables()
    {
        std::vector<QString> t = store::sampleTables();
        for (const char* s : {"TA_Station", "TA_StationPersonnel", "TA_StationUSIDs", "TA_StationAccessRights", "TA_Lab"})
            t.push_back(s);
        return t;
    }

    // The program's context under test; all deletion calls take it and act on its open project,
    // schedule and access level.
    AppContext ctx;
};

TEST_F(DeletionTest, ASampleGoesWithItsUsidInItsStationAndNothingElse)
{
    // A snapshot of the soil rows of every other sample. The pattern keeps dump lines holding one
    // of A, C, D, E or F between two pipes, so a later change to any of them shows as a mismatch.
    const QStringList otherSamples = dump({"TA_SampleSoil"}).filter(QRegularExpression("\\|(A|C|D|E|F)\\|"));
    ASSERT_TRUE(deleteSampleRecord(ctx, "B").deleted());
    // S1 listed {A, B, C, D}; removing B moves D into its slot, giving {A, D, C} both on disk and
    // in the loaded station.
    EXPECT_EQ(stored("TA_StationUSIDs", "USID", "StationID", "S1"), QStringList({"A", "D", "C"}));
    EXPECT_EQ(stations().FindStation("S1")->GetData().USIDs, (std::vector<QString>{"A", "D", "C"}));
    // The station was read in full before it was written: its other lists stay.
    EXPECT_EQ(stored("TA_StationPersonnel", "FirstName", "StationID", "S1"), QStringList({"Ann"}));
    // Every sample table is checked, not only TA_Sample, so no detail row of B is left behind.
    for (const QString& t : store::sampleTables()) EXPECT_EQ(count(t, "USID", "B"), 0) << t.toStdString();
    EXPECT_EQ(samples().FindSample("B"), nullptr);
    // Six samples were loaded (A–F), so five remain.
    EXPECT_EQ(samples().GetCount(), 5);
    EXPECT_EQ(dump({"TA_SampleSoil"}).filter(QRegularExpression("\\|(A|C|D|E|F)\\|")), otherSamples);
    EXPECT_EQ(stored("TA_StationUSIDs", "USID", "StationID", "S2"), QStringList({"E"}));
    // The analyses ordered for the sample go with it, stored and listed; the
    // others stay.
    EXPECT_EQ(stored("TA_Lab", "LabSampleID", "USID", "B"), QStringList());
    EXPECT_EQ(stored("TA_Lab", "LabSampleID", "USID", "A"), QStringList({"-1_2"}));
    // -1_1 and -1_3 were ordered for B and leave the loaded list too; -1_2 belongs to A and stays.
    EXPECT_EQ(labs().FindLabResult("-1_1"), nullptr);
    EXPECT_EQ(labs().FindLabResult("-1_3"), nullptr);
    EXPECT_NE(labs().FindLabResult("-1_2"), nullptr);

    // The only sample of a station leaves it with an empty list.
    ASSERT_TRUE(deleteSampleRecord(ctx, "E").deleted());
    EXPECT_TRUE(stored("TA_StationUSIDs", "USID", "StationID", "S2").isEmpty());
    // A sample of no station goes alone.
    const QStringList stationRows = dump({"TA_Station", "TA_StationUSIDs"});
    ASSERT_TRUE(deleteSampleRecord(ctx, "F").deleted());
    EXPECT_EQ(dump({"TA_Station", "TA_StationUSIDs"}), stationRows);
    // Each delete succeeded without showing the user a single message.
    EXPECT_TRUE(prompt.records.empty());
}

// What the delete removes is read inside its transaction: an analysis added
// to the sample while its question was open goes with it, or, closed to the
// user, refuses the delete.
TEST_F(DeletionTest, ASampleTakesTheAnalysesAddedWhileItsQuestionWasOpen)
{
    // Builds a callback that deleteSampleRecord runs while its question is open. The callback uses
    // its own connection to commit analysis -9_1 for B and, when closed is set, a rights row
    // restricting it to Administrators, which level 1 cannot open.
    const auto addDuringQuestion = [this](bool closed) {
        return [this, closed] {
            // A second connection commits the rows on its own, as another user of the file would,
            // so the delete must read them again after the question.
            db::Connection other;
            other.open(db.path());
            other.execute("INSERT INTO \"TA_Lab\" (\"LabSampleID\", \"USID\", \"Parameters\") VALUES ('-9_1', 'B', 'Zinc')");
            if (closed)
                other.execute("INSERT INTO \"TA_LabAccessRights\" (\"LabSampleID\", \"Restricted\", "
                              "\"InheritFromSample\", \"RestrictionType\", \"RestrictionLevel\") "
                              "VALUES ('-9_1', 1, 0, 'Level', 'Administrator')");
            return true;
        };
    };
    // The closed analysis makes the delete refuse. All three analyses of B and the sample row
    // stay, showing that the refusal came before anything was deleted.
    ASSERT_FALSE(deleteSampleRecord(ctx, "B", addDuringQuestion(true)).deleted());
    EXPECT_EQ(stored("TA_Lab", "LabSampleID", "USID", "B"), QStringList({"-1_1", "-1_3", "-9_1"}));
    EXPECT_EQ(count("TA_Sample", "USID", "B"), 1);
    // The rows added by the callback and the messages from the refusal are cleared, so the second
    // run starts from the fixture's state.
    db.execute("DELETE FROM \"TA_Lab\" WHERE \"LabSampleID\" = '-9_1'");
    db.execute("DELETE FROM \"TA_LabAccessRights\" WHERE \"LabSampleID\" = '-9_1'");
    prompt.clear();
    // With the added analysis left open, the delete goes through and takes -9_1 along with -1_1
    // and -1_3.
    ASSERT_TRUE(deleteSampleRecord(ctx, "B", addDuringQuestion(false)).deleted());
    EXPECT_EQ(stored("TA_Lab", "LabSampleID", "USID", "B"), QStringList());
    EXPECT_EQ(count("TA_Sample", "USID", "B"), 0);
}

TEST_F(DeletionTest, ADeleteThatFailsPartWayChangesNothing)
{
    // refuse installs a trigger named refuse_<table>, which the loop drops at the end of each
    // case; it makes the given kind of statement on that table fail.
    struct Case {
        const char* table;  // the table that refuses
        const char* what;
    };
    // The three cases fail at different steps: deleting the sample's own rows, writing S1's
    // changed USID list back (an INSERT) and deleting B's analyses.
    for (const Case& c : {Case{"TA_SampleSoil", "DELETE"}, Case{"TA_StationUSIDs", "INSERT"}, Case{"TA_Lab", "DELETE"}}) {
        SCOPED_TRACE(c.table);
        refuse(c.table, c.what);
        const QStringList before = dump(allTables());
        EXPECT_FALSE(deleteSampleRecord(ctx, "B").deleted());
        EXPECT_EQ(dump(allTables()), before);
        // The lists in memory must also be untouched: B is still loaded, S1 still lists all four
        // USIDs and the three analyses remain.
        EXPECT_NE(samples().FindSample("B"), nullptr);
        // The station holds what is stored: its list read, without the change.
        EXPECT_EQ(stations().FindStation("S1")->GetData().USIDs, (std::vector<QString>{"A", "B", "C", "D"}));
        EXPECT_EQ(labs().GetCount(), 3);
        EXPECT_FALSE(prompt.records.empty());  // the failure was told
        prompt.clear();
        // The trigger is dropped so the next case fails only at its own table; the final delete
        // shows that no earlier failure left anything in the way.
        db.execScript(QString("DROP TRIGGER \"refuse_%1\";").arg(c.table));
    }
    EXPECT_TRUE(deleteSampleRecord(ctx, "B").deleted());
}

TEST_F(DeletionTest, AStationGoesAndItsSamplesAreLeftWithoutAStation)
{
    // Deleting S1 removes its rows from the station tables and rewrites the samples that named it.
    ASSERT_TRUE(deleteStationRecord(ctx, "S1").deleted());
    for (const char* t : {"TA_Station", "TA_StationUSIDs", "TA_StationPersonnel"})
        EXPECT_EQ(count(t, "StationID", "S1"), 0) << t;
    EXPECT_EQ(stations().FindStation("S1"), nullptr);
    EXPECT_EQ(count("TA_Station", "StationID", "S2"), 1);
    for (const char* usid : {"A", "B", "C", "D"}) {
        // Each former sample of S1 now has StationID "0", the value a sample of no station holds,
        // both stored and in the loaded list.
        EXPECT_EQ(stored("TA_Sample", "StationID", "USID", usid), QStringList({"0"})) << usid;
        EXPECT_EQ(samples().FindSample(usid)->GetStationID(), "0") << usid;
    }
    EXPECT_EQ(stored("TA_Sample", "StationID", "USID", "E"), QStringList({"S2"}));

    // A failing personnel delete on S2 must roll back the station's other rows and leave S2
    // loaded.
    refuse("TA_StationPersonnel", "DELETE");
    const QStringList before = dump(allTables());
    EXPECT_FALSE(deleteStationRecord(ctx, "S2").deleted());
    EXPECT_EQ(dump(allTables()), before);
    EXPECT_NE(stations().FindStation("S2"), nullptr);
}

TEST_F(DeletionTest, TheAccessRuleSeesTheStoredRightsOfRecordsNeverOpened)
{
    // F is restricted to Power Users in the database, but the list load
    // alone reads it as open.
    const auto f = samples().FindSample("F");
    // The list load reads F as open, so sampleAccess can close it only by reading the rights
    // stored for F.
    ASSERT_FALSE(f->GetData().AccessRights.Restricted);
    // F is restricted to Power Users: level 2 is refused and level 1 is admitted, while the
    // unrestricted A is open even to level 3.
    EXPECT_EQ(sampleAccess(*f, 5, 2), RecordAccess::Closed);
    EXPECT_EQ(sampleAccess(*f, 5, 1), RecordAccess::Open);
    EXPECT_EQ(sampleAccess(*samples().FindSample("A"), 5, 3), RecordAccess::Open);

    station("S3", {}, true);
    // A fresh list is loaded because S3 was added after SetUp, and so only a new Load holds it.
    StationList fresh(db, header.ProjectID);
    ASSERT_TRUE(fresh.Load());
    // S3 is restricted to Administrators, so level 1 is refused and only level 0 is admitted.
    EXPECT_EQ(stationAccess(*fresh.FindStation("S3"), 5, 1), RecordAccess::Closed);
    EXPECT_EQ(stationAccess(*fresh.FindStation("S3"), 5, 0), RecordAccess::Open);

    // The commands that open or change a record tell a closed one, and only that.
    test::RecordingPrompt prompt;
    EXPECT_FALSE(mayOpenSample(*samples().FindSample("F"), 5, 2));
    EXPECT_FALSE(mayOpenStation(*fresh.FindStation("S3"), 5, 1));
    EXPECT_TRUE(mayOpenSample(*samples().FindSample("F"), 5, 1));
    EXPECT_EQ(prompt.texts(), (std::vector<QString>{"You do not have access rights to this sample.",
                                                   "You do not have access rights to this station."}));
    EXPECT_EQ(prompt.last()->caption, "No Access Rights");
}

}  // namespace

// ------------------------------------------------------------------ links

namespace {

using SAMPLESPACE::STaskStation;

// Rights that close a record to every level but Administrator (level 0).
SAMPLESPACE::SAccessRights adminsOnly()
{
    SAMPLESPACE::SAccessRights r;
    r.Restricted = true;
    r.RestrictionType = "Level";
    r.RestrictionLevel = "Administrator";
    return r;
}

// A project P-1 open for user 4 with stations, samples and tasks linked on
// both sides, and a second project P-2 (not open) whose database holds links
// to a task of its own:
//   ST-A (1_1) lists SA-1 (1_1) and SB-2 (1_2); T2 (102) lists ST-A and SB-2;
//   ST-A serves T2; SB-2 names ST-A and T2; SC-3 (1_3) names T2 alone and is
//   listed by ST-B (1_2), although it names no station (a link made by an
//   older Link);
//   ST-R (1_3) lists SR-9 (1_9), restricted to administrators, which names it;
//   ST-B serves T3 (103), restricted to administrators, which lists it and
//   SD-4 (1_4), a sample of its own;
//   T4 (104) of P-2: its station 2_1 and sample 2_1 (in P-2's database) name it.
class LinkedRecords {
public:
    // The order matters: the project is opened first, then both headers are registered and P-2's
    // database is created, then the stations, samples and tasks are written. Finally the tasks are
    // loaded and the sample and station lists are reset and reloaded so that no details stay
    // cached.
    void build()
    {
        test::openTestProject(ctx, dir);
        ctx.Prefs.Database = dir.path();
        // Level 2 cannot open ST-R's sample SR-9 or task T3, which are both restricted to
        // Administrators.
        ctx.AccessLevel = 2;  // a Limited User
        ASSERT_TRUE(QDir(dir.path()).mkpath("Projects"));
        TAVO_Project p1, p2;
        p1.ProjectID = "P-1";
        p1.ProjectName = "North";
        p2.ProjectID = "P-2";
        p2.ProjectName = "South";
        ctx.ProjectHeaders = {p1, p2};
        // P-2's database lives at the project path that the program computes under dir, so the
        // deletion code finds it where it expects.
        otherPath = *ProjectDatabasePath(dir.path(), "P-2", "South");
        db::createDatabase(otherPath, db::SchemaKind::Project);
        other.open(otherPath);

        Project& p = *ctx.ActiveProject;
        station(p.Stations, "1_1", "ST-A", {"1_1", "1_2"}, {102});
        station(p.Stations, "1_2", "ST-B", {"1_3"}, {103});
        station(p.Stations, "1_3", "ST-R", {"1_9"}, {});
        sample(p.Samples, "1_1", "SA-1", "1_1", 0);
        sample(p.Samples, "1_2", "SB-2", "1_1", 102);
        sample(p.Samples, "1_3", "SC-3", "0", 102);
        sample(p.Samples, "1_4", "SD-4", "0", 103);
        sample(p.Samples, "1_9", "SR-9", "1_3", 0, adminsOnly());
        task(101, "P-1", "T1", "Non-compliant", {});
        // The first field of each entry is its type: 0 for a station and 1 for a sample, the same
        // split the dangling check makes on Type.
        task(102, "P-1", "T2", "Sample Collected",
             {{0, "1_1", "ST-A", 0, 0, "Soil", 0}, {1, "1_2", "SB-2", 0, 0, "Soil", 0},
              {1, "1_3", "SC-3", 0, 0, "Soil", 0}});
        task(103, "P-1", "T3", "Sample Collected",
             {{0, "1_2", "ST-B", 0, 0, "Soil", 0}, {1, "1_4", "SD-4", 0, 0, "Soil", 0}}, adminsOnly());
        // T4 belongs to P-2 but, like every task, is stored in the main database.
        task(104, "P-2", "T4", "Sample Collected", {{0, "2_1", "Far", 0, 0, "Soil", 0}, {1, "2_1", "F-1", 0, 0, "Soil", 0}});
        {
            TAVO_Project h;
            h.ProjectID = "P-2";
            StationList s(other, "P-2");
            SampleList m(other, h);
            station(s, "2_1", "Far", {"2_1"}, {104});
            sample(m, "2_1", "F-1", "2_1", 104);
        }
        ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
        // The lists as a freshly opened project holds them.
        p.Samples.Reset();
        p.Stations.Reset();
        ASSERT_TRUE(p.Samples.Load());
        ASSERT_TRUE(p.Stations.Load());
        ASSERT_TRUE(p.LabResults.Load());
    }
    void station(StationList& list, const QString& id, const QString& name, std::vector<QString> usids,
                 std::vector<std::int64_t> tasks)
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = name;
        d.USIDs = std::move(usids);
        d.ScheduleIDs = std::move(tasks);
        // Zero coordinates leave the station unplaced on the map.
        d.XCoord = d.YCoord = 0.0;  // placed by hand, as a new station is
        ASSERT_TRUE(test::save(*list.AddStation(d)));
    }
    void sample(SampleList& list, const QString& usid, const QString& number, const QString& stationID,
                int scheduleID, SAMPLESPACE::SAccessRights rights = {})
    {
        SAMPLESPACE::TSampleData d;
        d.USID = usid;
        d.SampleNumber = number;
        d.StationID = stationID;
        d.ScheduleID = scheduleID;
        d.MediaType = "Soil";
        d.AccessRights = rights;
        ASSERT_TRUE(test::save(*list.AddSample(d)));
    }
    // Saves the task in the main database. A restriction is stored as a separate
    // TA_ScheduleAccessRights row, and an unrestricted task gets no row at all.
    void task(int id, const QString& projectID, const QString& name, const QString& status,
              std::vector<STaskStation> list, SAMPLESPACE::SAccessRights rights = {})
    {
        SAMPLESPACE::TTaskData d;
        d.ScheduleID = id;
        d.ProjectID = projectID;
        d.TaskName = name;
        d.Status = status;
        d.Stations = std::move(list);
        Task t(ctx.Database, d);
        ASSERT_TRUE(test::save(t));
        if (rights.Restricted)
            ctx.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                                 "RestrictionLevel) VALUES (?1, 1, ?2, ?3)",
                                 {std::int64_t(id), rights.RestrictionType, rights.RestrictionLevel});
    }

    // Collects the first column of every result row as text, so numeric IDs compare by their text
    // form.
    static QSet<QString> keys(db::Connection& c, const QString& sql)
    {
        QSet<QString> out;
        db::Statement st = c.prepare(sql);
        while (st.step()) out.insert(st.text(0));
        return out;
    }
    // Every row, in either database, that names a record that does not
    // exist, as "table: column value".
    static QStringList dangling(db::Connection& mainDb, const std::vector<std::pair<QString, db::Connection*>>& projects)
    {
        QStringList out;
        const QSet<QString> tasks = keys(mainDb, "SELECT ScheduleID FROM TA_Schedule");
        const auto check = [&](db::Connection& c, const QString& table, const QString& column, const QSet<QString>& ids,
                               const QString& where = "1") {
            // The default condition "1" keeps every row; the table, column and condition are
            // spliced into the SQL text.
            db::Statement st = c.prepare("SELECT " + column + " FROM " + table + " WHERE " + where + " ORDER BY rowid");
            while (st.step())
                if (!ids.contains(st.text(0))) out << table + ": " + column + " " + st.text(0);
        };
        for (const char* t : {"TA_SchedulePersonnel", "TA_ScheduleStations", "TA_ScheduleParameters",
                              "TA_ScheduleEquipment", "TA_ScheduleNotification", "TA_ScheduleAccessRights",
                              "TA_ScheduleAccessPersonnel"})
            check(mainDb, t, "ScheduleID", tasks);
        for (const auto& [projectID, c] : projects) {
            const QSet<QString> stations = keys(*c, "SELECT StationID FROM TA_Station");
            const QSet<QString> samples = keys(*c, "SELECT USID FROM TA_Sample");
            // The project ID is written into the SQL text, which holds only for IDs without
            // quotes, such as P-1 and P-2.
            const QString of = "ProjectID = '" + projectID + "'";
            check(mainDb, "TA_ScheduleStations", "ID", stations, of + " AND Type = 0");
            check(mainDb, "TA_ScheduleStations", "ID", samples, of + " AND Type <> 0");
            check(*c, "TA_Sample", "StationID", stations, "StationID <> '0'");
            check(*c, "TA_Sample", "ScheduleID", tasks, "ScheduleID <> 0");
            check(*c, "TA_StationUSIDs", "StationID", stations);
            check(*c, "TA_StationUSIDs", "USID", samples);
            check(*c, "TA_StationScheduleIDs", "StationID", stations);
            check(*c, "TA_StationScheduleIDs", "ScheduleID", tasks);
            check(*c, "TA_Lab", "USID", samples);
            for (const char* t : {"TA_StationPersonnel", "TA_StationParameters", "TA_StationEquipment",
                                  "TA_StationAccessRights", "TA_StationAccessPersonnel"})
                check(*c, t, "StationID", stations);
            for (const QString& t : store::sampleTables())
                if (t != "TA_Sample") check(*c, t, "USID", samples);
        }
        return out;
    }
    // Checks both projects against the main database; tests expect an empty list after every
    // delete.
    QStringList dangling() { return dangling(ctx.Database, {{"P-1", &ctx.ProjectDatabase}, {"P-2", &other}}); }
    // A full dump of the task tables and of both project databases, compared before and after a
    // refused delete.
    QStringList everything()
    {
        std::vector<QString> project = store::sampleTables();
        for (const char* t : {"TA_Station", "TA_StationUSIDs", "TA_StationScheduleIDs"}) project.push_back(t);
        return test::dumpTables(ctx.Database, {"TA_Schedule", "TA_ScheduleStations"}) +
               test::dumpTables(ctx.ProjectDatabase, project) + test::dumpTables(other, project);
    }
    // Members are built in declaration order and destroyed in reverse, so the temporary folder
    // outlives ctx and other, whose files it holds.
    QTemporaryDir dir;
    AppContext ctx;
    QString otherPath;
    db::Connection other;
    // Records every message the program shows; the tests expect none, because refusals are
    // returned in the result instead.
    test::RecordingPrompt prompt;
};

// Builds a fresh set of linked records and checks that none dangles yet.
#define BUILD_LINKED(w)                              \
    LinkedRecords w;                                 \
    ASSERT_NO_FATAL_FAILURE(w.build());              \
    ASSERT_EQ(w.dangling(), QStringList())

// Each case runs one delete on freshly built records. Afterwards no row may name a missing record;
// a refused delete must also name the record that blocked it and leave every table as it was.
TEST(LinkedRecordsDeletion, NoDeleteLeavesARowNamingTheDeletedRecord)
{
    enum Road { SampleRoad, StationRoad, TaskRoad, CompletedRoad };
    struct Case {
        const char* name;
        Road road;
        const char* key;
        int level;
        bool deleted;
        const char* refusalNames;  // what a refusal names
    };
    // The refusals come from SR-9 inside ST-R and from T3, which lists ST-B and SD-4. SC-3 is
    // listed by ST-B, which serves T3, but T3 does not list SC-3, so its delete goes through even
    // at level 2.
    const Case cases[] = {
        // Links on both kinds of records.
        {"sample listed by a station and a task", SampleRoad, "1_2", 2, true, ""},
        {"sample listed by a station it does not name", SampleRoad, "1_3", 2, true, ""},
        {"station whose samples name it, listed by a task", StationRoad, "1_1", 2, true, ""},
        {"task listing a station and samples", TaskRoad, "102", 2, true, ""},
        {"task of a project that is not open", TaskRoad, "104", 2, true, ""},
        {"completed tasks", CompletedRoad, "", 2, true, ""},
        // A linked record the user may not open.
        {"station holding a restricted sample", StationRoad, "1_3", 2, false, "sample SR-9 (restricted)"},
        {"station listed by a restricted task", StationRoad, "1_2", 2, false, "task T3 (restricted)"},
        {"sample listed by a restricted task", SampleRoad, "1_4", 2, false, "task T3 (restricted)"},
        {"sample listed by a station it does not name, served by a restricted task", SampleRoad, "1_3", 2, true, ""},
        // An administrator may change them all.
        {"station holding a restricted sample, by an administrator", StationRoad, "1_3", 0, true, ""},
        {"station listed by a restricted task, by an administrator", StationRoad, "1_2", 0, true, ""},
        {"completed tasks, by an administrator", CompletedRoad, "", 0, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The macro declares w and fails the test at once if the build fails or if anything
        // dangles before the delete.
        BUILD_LINKED(w);
        AppContext& ctx = w.ctx;
        ctx.AccessLevel = c.level;
        const QStringList before = w.everything();
        RecordDeletion r;
        switch (c.road) {
        case SampleRoad:
            r = deleteSampleRecord(ctx, c.key);
            break;
        case StationRoad:
            r = deleteStationRecord(ctx, c.key);
            break;
        case TaskRoad:
            r = deleteTaskRecord(ctx, QString(c.key).toInt());
            break;
        case CompletedRoad: {
            const CompletedTasksOutcome out = deleteCompletedTasks(ctx);
            // The completed-tasks outcome is folded into a record result: any deleted task counts
            // as a delete. At level 2, T2 and T4 go and the restricted T3 is skipped; at level 0
            // all three go.
            r.Result = out.Deleted > 0 ? RecordDeletion::Outcome::Deleted : RecordDeletion::Outcome::Failed;
            break;
        }
        }
        EXPECT_EQ(w.dangling(), QStringList());
        EXPECT_EQ(r.deleted(), c.deleted);
        if (!c.deleted) {
            EXPECT_EQ(r.Result, RecordDeletion::Outcome::Refused);
            EXPECT_TRUE(r.Refusal.contains(c.refusalNames)) << r.Refusal.toStdString();
            EXPECT_EQ(r.RefusalCaption, "No Access Rights");
            EXPECT_EQ(w.everything(), before);
        }
        // gtest evaluates the streamed message only on failure, so last() is read only when the
        // prompt holds a record.
        EXPECT_TRUE(w.prompt.records.empty()) << w.prompt.last()->text.toStdString();
    }
}

// Seven tasks of P-1. Tasks 1, 2, 4 and 5 are completed and open, so four are deleted. Task 7 is
// completed but restricted, so it is skipped. Task 6's lowercase status does not match, and task 3
// is not completed.
TEST(CompletedTasksDeletion, EachTaskIsTestedOnceAndTheAccessRuleHolds)
{
    QTemporaryDir dir;
    AppContext ctx;
    test::openTestProject(ctx, dir);
    test::RecordingPrompt prompt;
    const struct {
        int id;
        const char* status;
        bool restricted;
    } rows[] = {{1, "Sample Collected", false}, {2, "Sample Collected", false}, {3, "Non-compliant", false},
                {4, "Sample Collected", false}, {5, "Sample Collected", false}, {6, "sample collected", false},
                {7, "Sample Collected", true}};
    for (const auto& r : rows) {
        SAMPLESPACE::TTaskData d;
        d.ScheduleID = r.id;
        d.ProjectID = "P-1";
        d.TaskName = "Task " + QString::number(r.id);
        d.Status = r.status;
        ASSERT_TRUE(test::save(Task(ctx.Database, d)));
        if (r.restricted)
            ctx.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                                 "RestrictionLevel) VALUES (?1, 1, 'Level', 'Administrator')",
                                 {std::int64_t(r.id)});
    }
    ASSERT_TRUE(ctx.TaskSchedule->LoadTasks());
    TaskList& tasks = ctx.TaskSchedule->GetTaskList();

    // A guest deletes nothing.
    ctx.AccessLevel = 3;
    // Level 3 deletes nothing, and the loaded list keeps all seven tasks.
    EXPECT_EQ(deleteCompletedTasks(ctx).Deleted, 0);
    EXPECT_EQ(tasks.GetCount(), 7);

    ctx.AccessLevel = 1;
    const CompletedTasksOutcome out = deleteCompletedTasks(ctx);
    EXPECT_EQ(out.Deleted, 4);
    EXPECT_EQ(out.Skipped, 1);
    EXPECT_EQ(out.Failed, 0);
    EXPECT_TRUE(out.Kept.isEmpty());
    QStringList left;
    for (int i = 0; i < tasks.GetCount(); ++i) left << QString::number(tasks.GetTask(i)->GetScheduleID());
    // The remaining tasks keep their relative order in the loaded list.
    EXPECT_EQ(left, (QStringList{"3", "6", "7"}));
    // scalar returns an optional value; the count is read as a 64-bit integer.
    EXPECT_EQ(std::get<std::int64_t>(*ctx.Database.scalar("SELECT count(*) FROM TA_Schedule")), 3);

    // An administrator may delete the restricted one.
    ctx.AccessLevel = 0;
    EXPECT_EQ(deleteCompletedTasks(ctx).Deleted, 1);
    EXPECT_TRUE(prompt.records.empty());
}

}  // namespace

// ------------------------------------------------------ writes over both databases

namespace {

// The roads that write the main database and a project database at once.
enum class Road {
    SampleSave,           // SA-1 saved as T1's sample, collected: T1's status changes with it
    StationLink,          // ST-R linked to T1: its task list and T1's list
    TaskLink,             // SA-1 assigned to T1: its ScheduleID and T1's list
    DeleteSample,         // SB-2
    DeleteStation,        // ST-A
    DeleteTask,           // T2
    // T4 lives in the main database, but its station and sample live in P-2's database, which is
    // not open.
    DeleteOtherTask,      // T4, of P-2 (not open): three databases
    DeleteCompletedTasks, // T2 and T4
    DeleteProject,        // P-2, with T4
};

// What stands in the way of one database of the write.
enum class Hindrance { Reader, ReadOnly, KilledAtCommit };

// Labels the scoped traces; the return after the switch covers a value outside the enumerators.
const char* roadName(Road r)
{
    switch (r) {
    case Road::SampleSave: return "sample save with its task";
    case Road::StationLink: return "station linked to a task";
    case Road::TaskLink: return "sample assigned to a task";
    case Road::DeleteSample: return "Delete Sample";
    case Road::DeleteStation: return "Delete Station";
    case Road::DeleteTask: return "Delete Task";
    case Road::DeleteOtherTask: return "Delete Task of a project not open";
    case Road::DeleteCompletedTasks: return "Delete Completed Tasks";
    case Road::DeleteProject: return "Delete Project";
    }
    return "";
}

// Every road once, iterated by the checks below.
constexpr Road kRoads[] = {Road::SampleSave,    Road::StationLink,     Road::TaskLink,
                           Road::DeleteSample,  Road::DeleteStation,   Road::DeleteTask,
                           Road::DeleteOtherTask, Road::DeleteCompletedTasks, Road::DeleteProject};

// The linked records, with the projects registered in the main database.
void buildRegistered(LinkedRecords& w)
{
    // After the build, the headers are written to the main database so that Delete Project finds
    // P-2 there. The datastore is pointed inside the temporary folder so the delete touches
    // nothing outside it.
    ASSERT_NO_FATAL_FAILURE(w.build());
    for (const TAVO_Project& h : w.ctx.ProjectHeaders) saveProjectHeader(w.ctx.Database, h);
    w.ctx.Prefs.Datastore = w.dir.path() + "/Datastore";
}

// Declared ahead so runRoad can wrap it.
bool runRoadOnce(LinkedRecords& w, Road road);

// Runs a road; true when it tells that it wrote. An error escaping it is
// shown by the program's guard, as a failure.
bool runRoad(LinkedRecords& w, Road road)
{
    // An escaping std::exception counts as "not written", as the program's guard would report it.
    try {
        return runRoadOnce(w, road);
    } catch (const std::exception&) {
        return false;
    }
}

// Performs one road's write with the context's user and level, and returns only whether the
// program reported it done.
bool runRoadOnce(LinkedRecords& w, Road road)
{
    AppContext& ctx = w.ctx;
    Project& p = *ctx.ActiveProject;
    TaskList& tasks = ctx.TaskSchedule->GetTaskList();
    switch (road) {
    case Road::SampleSave: {
        const std::shared_ptr<Sample> s = p.Samples.FindSample("1_1");
        // The list holds no details after a fresh load, so they are read before the sample's data
        // is copied into the request.
        if (!s->LoadDetails()) return false;
        SampleStoreRequest rq;
        rq.Data = s->GetData();
        // Assigning task 101 (T1) with collected ticked makes the save change T1 as well, so the
        // save writes both databases.
        rq.Data.ScheduleID = 101;
        rq.CollectedTicked = true;
        rq.Current = s;
        rq.PersonnelID = ctx.PersonnelID;
        rq.AccessLevel = ctx.AccessLevel;
        return storeSample(p, ctx.ProjectDatabase, ctx.Database, ctx.TaskSchedule.get(), std::move(rq)).Ok;
    }
    case Road::StationLink:
        return linkStationToTask(ctx.ProjectDatabase, ctx.Database, *p.Stations.FindStation("1_3"), tasks, 101, {ctx.PersonnelID, ctx.AccessLevel});
    case Road::TaskLink:
        return assignSampleToTask(ctx.ProjectDatabase, ctx.Database, *p.Samples.FindSample("1_1"), 101, &tasks, {ctx.PersonnelID, ctx.AccessLevel});
    case Road::DeleteSample: return deleteSampleRecord(ctx, "1_2").deleted();
    case Road::DeleteStation: return deleteStationRecord(ctx, "1_1").deleted();
    case Road::DeleteTask: return deleteTaskRecord(ctx, 102).deleted();
    case Road::DeleteOtherTask: return deleteTaskRecord(ctx, 104).deleted();
    case Road::DeleteCompletedTasks: {
        const CompletedTasksOutcome out = deleteCompletedTasks(ctx);
        // At level 2, exactly T2 and T4 are completed and open; T3 is skipped and counts neither
        // as failed nor as kept.
        return out.Deleted == 2 && out.Failed == 0 && out.Kept.isEmpty();
    }
    case Road::DeleteProject:
        // Deletes P-2, the second registered header.
        return DeleteProjectFiles(ctx.Database, ctx.Prefs.Database, ctx.Prefs.Datastore, ctx.ProjectHeaders[1],
                                  {"P-1", "P-2"}, {1, 0})
            .Ok();
    }
    return false;
}

// The project database that the road writes besides the main one (for a
// task of P-2, P-2's).
QString projectPathOf(LinkedRecords& w, Road road)
{
    // Roads that touch T4 or delete P-2 write P-2's database; all others write the open project's.
    return road == Road::DeleteOtherTask || road == Road::DeleteProject ? w.otherPath : w.ctx.ProjectDatabase.path();
}

// Every row of both projects and the main database as a start after the
// write finds them: fresh connections (a hot journal rolled back by SQLite
// itself) after the program's own start sweep.
QStringList storedState(const QString& mainPath, const QString& databaseFolder, const QStringList& projectPaths)
{
    db::Connection mainDb;
    mainDb.open(mainPath);
    RecoverInterruptedProjectWork(mainDb, databaseFolder);
    QStringList out = test::dumpTables(mainDb, {"Projects", "TA_Schedule", "TA_ScheduleStations",
                                                "TA_SchedulePersonnel", "TA_ScheduleAccessRights"});
    std::vector<QString> project = store::sampleTables();
    for (const char* t : {"TA_Station", "TA_StationUSIDs", "TA_StationScheduleIDs", "TA_Lab"}) project.push_back(t);
    for (const QString& path : projectPaths) {
        if (!QFileInfo::exists(path)) {
            out << "no file " + QFileInfo(path).fileName();
            continue;
        }
        db::Connection c;
        c.open(path);
        out << test::dumpTables(c, project);
    }
    return out;
}

// Dumps the main database and both project databases of this build.
QStringList storedState(LinkedRecords& w)
{
    return storedState(w.ctx.Database.path(), w.dir.path(), {w.ctx.ProjectDatabase.path(), w.otherPath});
}

// Runs each road with one of its databases hindered and checks that both
// databases are afterwards as they were, or (told as written) as the write
// meant them; never one without the other. Delete Completed Tasks deletes
// each task whole or not at all.
void checkRoadsHindered(Hindrance hindrance)
{
    // What each road means: its result unhindered.
    std::map<Road, QStringList> meant;
    // Overwritten on every pass; the second loop compares against the last build, which holds only
    // because every build writes the same rows.
    QStringList before;
    for (Road road : kRoads) {
        SCOPED_TRACE(roadName(road));
        LinkedRecords w;
        ASSERT_NO_FATAL_FAILURE(buildRegistered(w));
        before = storedState(w);
        ASSERT_TRUE(runRoad(w, road));
        meant[road] = storedState(w);
        // Each road must change the state, or a write that did nothing would pass as meant.
        EXPECT_NE(meant[road], before);
        // A deleted project's database names nothing any more.
        if (road == Road::DeleteProject)
            EXPECT_EQ(LinkedRecords::dangling(w.ctx.Database, {{"P-1", &w.ctx.ProjectDatabase}}), QStringList());
        else
            EXPECT_EQ(w.dangling(), QStringList());
    }
    // Every road runs twice, once with the main database hindered and once with the project
    // database it writes.
    for (Road road : kRoads) {
        for (const bool onMain : {true, false}) {
            SCOPED_TRACE(std::string(roadName(road)) + (onMain ? ", main database" : ", project database"));
            LinkedRecords w;
            ASSERT_NO_FATAL_FAILURE(buildRegistered(w));
            const QString target = onMain ? w.ctx.Database.path() : projectPathOf(w, road);
            // Left empty when the road runs killed at commit, because only the child sees the
            // answer; then only the check against the allowed states applies.
            std::optional<bool> told;
            switch (hindrance) {
            case Hindrance::Reader: {
                // The read lock lives only for this block, so it is released before the state is
                // read.
                test::ReadLock reader(target);
                told = runRoad(w, road);
                break;
            }
            case Hindrance::ReadOnly: {
                test::Unwritable unwritable(target);
                ASSERT_TRUE(unwritable.made());
                told = runRoad(w, road);
                break;
            }
            case Hindrance::KilledAtCommit: {
                // The child opens the databases again; the parent holds none.
                const QString mainPath = w.ctx.Database.path(), projectPath = w.ctx.ProjectDatabase.path();
                w.ctx.Database.close();
                w.ctx.ProjectDatabase.close();
                w.other.close();
                test::runKilledAtCommit(
                    [&] {
                        w.ctx.Database.open(mainPath);
                        w.ctx.ProjectDatabase.open(projectPath);
                        // Throwing turns a road that reports "not written" into a failed child
                        // run.
                        if (!runRoad(w, road)) throw std::runtime_error("not written");
                    },
                    target);
                break;
            }
            }
            const QStringList after = storedState(w);
            // A write may end as it was or as meant. Delete Completed Tasks deletes T2 and T4
            // separately, so it may also stop with just one of them gone, which matches Delete
            // Task or Delete Task of P-2 alone.
            std::vector<QStringList> allowed{before, meant[road]};
            if (road == Road::DeleteCompletedTasks) {
                allowed.push_back(meant[Road::DeleteTask]);
                allowed.push_back(meant[Road::DeleteOtherTask]);
            }
            EXPECT_TRUE(std::find(allowed.begin(), allowed.end(), after) != allowed.end())
                << "neither as it was nor as meant";
            // A road that reported success must have written everything it meant.
            if (told == true) EXPECT_EQ(after, meant[road]) << "told as written";
            // Delete Completed Tasks may report failure after deleting one whole task, so it is
            // exempt from the "as it was" check.
            if (told == false && road != Road::DeleteCompletedTasks) EXPECT_EQ(after, before) << "told as not written";
        }
    }
}

// Every road except the save and the two links is a delete.
bool isDelete(Road r) { return r != Road::SampleSave && r != Road::StationLink && r != Road::TaskLink; }

}  // namespace

// A write over both databases refused by what stands in the way of one of
// them tells which file (or folder) and why, in words, and no more than what
// happened: nothing was changed, no editor keeps anything after a delete.
TEST(BothDatabases, ARefusalNamesTheFileAndItsCauseAndOnlyWhatHappened)
{
    enum class Where { Main, Project, ProjectFolder };
    struct Case {
        const char* name;
        Where where;
        const char* cause;
    };
    // Each case sets one hindrance on one place and gives the words its cause must be told with.
    const Case cases[] = {
        {"main database in WAL", Where::Main, "journal mode WAL"},
        {"project database in WAL", Where::Project, "journal mode WAL"},
        {"project database read-only", Where::Project, "is read-only"},
        {"project folder read-only", Where::ProjectFolder, "cannot be written"},
        {"another program reading the main database", Where::Main, "in use by another program"},
        {"another program reading the project database", Where::Project, "in use by another program"},
    };
    for (const Case& k : cases) {
        for (Road road : kRoads) {
            SCOPED_TRACE(std::string(k.name) + ", " + roadName(road));
            // Deleting a project writes the main database alone.
            if (road == Road::DeleteProject && k.where != Where::Main) continue;
            LinkedRecords w;
            ASSERT_NO_FATAL_FAILURE(buildRegistered(w));
            const QStringList before = storedState(w);
            const QString file = k.where == Where::Main ? w.ctx.Database.path() : projectPathOf(w, road);
            const QString folder = QFileInfo(file).absolutePath();
            test::RecordingPrompt prompt;
            const QString cause = k.cause;
            // Delete Project hands its failures to the command that tells them.
            QStringList failures;
            bool nothingChanged = false;
            // Delete Project returns its failures instead of showing them, so it is called
            // directly to keep Failures and NothingChanged.
            const auto run = [&] {
                if (road != Road::DeleteProject) return runRoad(w, road);
                const ProjectDeletionResult r = DeleteProjectFiles(
                    w.ctx.Database, w.ctx.Prefs.Database, w.ctx.Prefs.Datastore, w.ctx.ProjectHeaders[1], {"P-1", "P-2"}, {1, 0});
                failures = r.Failures;
                nothingChanged = r.NothingChanged;
                return r.Ok();
            };
            bool told = false;
            if (cause.contains("WAL")) {
                db::Connection other;  // another tool switched it
                // Another connection switches the file to WAL and closes when this block ends,
                // which leaves the file in WAL mode.
                other.open(file);
                other.execScript("PRAGMA journal_mode = WAL");
                told = run();
            } else if (cause.contains("another program")) {
                test::OtherReader reader(file);
                ASSERT_TRUE(reader.held());
                told = run();
            } else {
                // The folder case makes the folder unwritable; every other case makes the file
                // itself read-only.
                test::Unwritable unwritable(k.where == Where::ProjectFolder ? folder : file);
                ASSERT_TRUE(unwritable.made());
                told = run();
            }
            const std::vector<QString> texts = prompt.texts();
            // What the user would see: the shown texts followed by Delete Project's failures,
            // joined with a separator.
            const QString shown = (QStringList(texts.begin(), texts.end()) + failures).join("\n--\n");
            // A refused project deletion must report that it changed nothing.
            if (road == Road::DeleteProject && !told) EXPECT_TRUE(nothingChanged);
            if (told) {
                // Only a deleted project writes one database alone, which its
                // journal mode does not concern.
                EXPECT_TRUE(road == Road::DeleteProject && cause.contains("WAL")) << "written with a file in its way";
                continue;
            }
            EXPECT_EQ(storedState(w), before);
            // A folder is named by its full native path, and a file by its name alone.
            const QString named = k.where == Where::ProjectFolder ? QDir::toNativeSeparators(folder)
                                                                  : QFileInfo(file).fileName();
            EXPECT_TRUE(shown.contains(named)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(cause)) << shown.toStdString();
            // The message must not be a raw method error or claim a partial delete, and only a
            // sample save may speak of the editor keeping its changes.
            EXPECT_FALSE(shown.contains("Error in method")) << shown.toStdString();
            EXPECT_FALSE(shown.contains("not deleted completely")) << shown.toStdString();
            if (road != Road::SampleSave) EXPECT_FALSE(shown.contains("still in the editor")) << shown.toStdString();
            // The WAL words name what the road was doing among what WAL stops.
            if (cause.contains("WAL"))
                EXPECT_TRUE(shown.contains(road == Road::SampleSave ? "saving a sample that marks its task collected"
                                           : isDelete(road)        ? "deleting a sample, a station, a task or a project"
                                                                   : "linking stations and samples to a task"))
                    << shown.toStdString();
            // A link refused is told as a link, not as an editor's save.
            if (road == Road::StationLink || road == Road::TaskLink)
                EXPECT_TRUE(shown.contains(kLinkNotChanged)) << shown.toStdString();
        }
    }
}

TEST(BothDatabases, AReaderHoldingEitherDatabaseLeavesBothAsTheyWereOrBothAsMeant)
{
    // The reader is held while the road runs and then released.
    checkRoadsHindered(Hindrance::Reader);
}

TEST(BothDatabases, EitherDatabaseReadOnlyLeavesBothAsTheyWere)
{
    // The file is read-only only while the road runs.
    checkRoadsHindered(Hindrance::ReadOnly);
}

TEST(BothDatabases, AKillAtTheCommitOfEitherDatabaseLeavesBothAsTheyWereOrBothAsMeant)
{
    // The child is killed at the commit of the target database.
    checkRoadsHindered(Hindrance::KilledAtCommit);
}

// A deleted project takes its tasks, their lists and rights with it: the
// schedule in memory forgets them, and a new project of the same number
// starts with none.
TEST(BothDatabases, ADeletedProjectLeavesNoTaskToANewProjectOfItsNumber)
{
    LinkedRecords w;
    ASSERT_NO_FATAL_FAILURE(buildRegistered(w));
    AppContext& ctx = w.ctx;
    // A rights row for T4 shows that the project delete also removes task rights.
    ctx.Database.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                         "RestrictionLevel) VALUES (104, 1, 'Level', 'Power User')");
    const ProjectDeletionResult r = DeleteProjectFiles(ctx.Database, ctx.Prefs.Database, ctx.Prefs.Datastore,
                                                       ctx.ProjectHeaders[1], {"P-1", "P-2"}, {1, 0});
    // On failure, the failures are printed.
    ASSERT_TRUE(r.Ok()) << r.Failures.join("\n").toStdString();
    // Only T4 belongs to P-2, so it is the only task reported deleted.
    EXPECT_EQ(r.TasksDeleted, std::vector<std::int64_t>{104});
    for (const char* sql : {"SELECT count(*) FROM TA_Schedule WHERE ProjectID = 'P-2'",
                            "SELECT count(*) FROM TA_ScheduleStations WHERE ProjectID = 'P-2' OR ScheduleID = 104",
                            "SELECT count(*) FROM TA_ScheduleAccessRights WHERE ScheduleID = 104",
                            "SELECT count(*) FROM TA_SchedulePersonnel WHERE ScheduleID = 104"})
        EXPECT_EQ(std::get<std::int64_t>(*ctx.Database.scalar(sql)), 0) << sql;
    // P-1's tasks stay.
    EXPECT_EQ(std::get<std::int64_t>(*ctx.Database.scalar("SELECT count(*) FROM TA_Schedule")), 3);
    TaskList& tasks = ctx.TaskSchedule->GetTaskList();
    // The result hands the deleted task IDs to the loaded schedule, which drops 104 and keeps
    // three of its four tasks.
    tasks.ForgetTasks(r.TasksDeleted);
    EXPECT_EQ(tasks.FindTask("104"), nullptr);
    EXPECT_EQ(tasks.GetCount(), 3);

    TAVO_Project again;
    again.ProjectID = "P-2";
    again.ProjectName = "Again";
    // A blank template is written where CreateProjectDatabase looks for it, so a new P-2 can be
    // made.
    db::createDatabase(ctx.Prefs.Database + "/BlankVESKProject.db", db::SchemaKind::Project);
    const ProjectFileResult made = CreateProjectDatabase(ctx.Database, ctx.Prefs.Database, again);
    ASSERT_TRUE(made.Ok) << made.Error.toStdString();
    // A schedule loaded anew from the main database must hold no task of the new P-2.
    Schedule fresh(ctx.Database);
    ASSERT_TRUE(fresh.LoadTasks());
    for (int i = 0; i < fresh.GetTaskList().GetCount(); ++i)
        EXPECT_NE(fresh.GetTaskList().GetTask(i)->GetData().ProjectID, "P-2");
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as a fixed marker, so it compares unequal to a file's
    // earlier bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("no file");
}

}  // namespace

// Delete Project while another program reads or writes one of the project's
// files, or one of them or their folders cannot be written: refused, told
// with the file (or folder) and its cause, and the main database, the
// project's database and the map layers' store byte for byte as they were
// (the project's points keep their numbers and dates); another program's
// write goes on to commit. The project's file never leaves its name, not
// for a moment: a watcher looks for it every two milliseconds while the
// deletion waits out the other program. Once the hindrance is gone, the
// same deletion goes through.
TEST(DeleteProject, RefusedWhileAFileIsHeldOrCannotBeWrittenAndThenChangesNothing)
{
    enum class File { Main, Project, Layers, ProjectsFolder, DatabaseFolder };
    enum class How { Reads, Writes, ReadOnly };
    struct Case {
        const char* name;
        File file;
        How how;
        const char* cause;
    };
    const Case cases[] = {
        {"another program reads the main database", File::Main, How::Reads, "in use by another program"},
        {"another program writes the main database", File::Main, How::Writes, "in use by another program"},
        {"another program reads the project's database", File::Project, How::Reads, "in use by another program"},
        {"another program writes the project's database", File::Project, How::Writes, "in use by another program"},
        {"another program reads the layer store", File::Layers, How::Reads, "in use by another program"},
        {"another program writes the layer store", File::Layers, How::Writes, "in use by another program"},
        {"the main database read-only", File::Main, How::ReadOnly, "is read-only"},
        {"the project's database read-only", File::Project, How::ReadOnly, "is read-only"},
        {"the layer store read-only", File::Layers, How::ReadOnly, "is read-only"},
        {"the Projects folder read-only", File::ProjectsFolder, How::ReadOnly, "cannot be written"},
        {"the Database folder read-only", File::DatabaseFolder, How::ReadOnly, "cannot be written"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LinkedRecords w;
        ASSERT_NO_FATAL_FAILURE(buildRegistered(w));
        AppContext& ctx = w.ctx;
        // The fixture's connection to P-2 is closed so that only the case's own hindrance holds
        // the file.
        w.other.close();  // nothing of this program holds the project's file
        ASSERT_FALSE(prepareMapLayers(ctx.Prefs.Database).isEmpty());
        // Both projects' points, with their dates, as their saves wrote them.
        for (const auto& [header, database] :
             {std::pair(ctx.ProjectHeaders[0], w.ctx.ProjectDatabase.path()), std::pair(ctx.ProjectHeaders[1], w.otherPath)}) {
            db::Connection c;
            c.open(database);
            Project p(c, ctx.Prefs.Database, header);
            ASSERT_TRUE(p.Stations.Load());
            ASSERT_TRUE(p.Samples.Load());
            for (int i = 0; i < p.Stations.GetCount(); ++i)
                ASSERT_TRUE(addShape(ctx.Prefs.Database, header, MapLayerKind::Stations,
                                     stationShape(*p.Stations.GetStation(i), header.ProjectID), 45000.25 + i)
                                .Ok);
        }
        const QString mainPath = ctx.Database.path(), layersPath = joinPath(ctx.Prefs.Database, kLayerStoreFile);
        const QString projectPath = w.otherPath;
        // The hindered path is one of the three files, the projects folder holding P-2's database,
        // or the main database's folder.
        const QString target = k.file == File::Main             ? mainPath
                               : k.file == File::Project        ? projectPath
                               : k.file == File::Layers         ? layersPath
                               : k.file == File::ProjectsFolder ? QFileInfo(projectPath).absolutePath()
                                                                : QFileInfo(mainPath).absolutePath();
        // Raw bytes are compared, so even a change with the same rows, such as a rewritten page,
        // fails the test.
        const QByteArray mainBefore = fileBytes(mainPath), projectBefore = fileBytes(projectPath),
                         layersBefore = fileBytes(layersPath);
        const auto run = [&] {
            return DeleteProjectFiles(ctx.Database, ctx.Prefs.Database, ctx.Prefs.Datastore, ctx.ProjectHeaders[1],
                                      {"P-1", "P-2"}, {1, 0});
        };
        ProjectDeletionResult r;
        bool theirsCommitted = true;
        {
            // At most one hindrance is engaged, and it lives until the end of the block, after the
            // byte checks and the writer's commit.
            std::optional<test::OtherReader> reader;
            std::optional<test::OtherWriter> writer;
            std::optional<test::Unwritable> unwritable;
            if (k.how == How::Reads) reader.emplace(target);
            if (k.how == How::Writes) writer.emplace(target, "CREATE TABLE theirs (x)");
            if (k.how == How::ReadOnly) unwritable.emplace(target);
            // The chosen hindrance must actually hold, or the refusal would prove nothing.
            ASSERT_TRUE(reader ? reader->held() : writer ? writer->held() : unwritable->made());
            std::atomic<bool> stop{false};
            std::atomic<int> looks{0}, missing{0};
            // Polls P-2's path with lstat every two milliseconds while the delete runs; any failed
            // look means the file was renamed or removed, even for a moment.
            std::thread watcher([&] {
                const QByteArray name = QFile::encodeName(projectPath);
                while (!stop) {
                    struct stat st {};
                    if (::lstat(name.constData(), &st) != 0) ++missing;
                    ++looks;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
            r = run();
            // The watcher stops and is joined before its counters are read.
            stop = true;
            watcher.join();
            EXPECT_EQ(missing, 0) << "the project's file was away from its name in " << missing << " of " << looks
                                  << " looks";
            // No temporary ".deleting-*" entry may be left beside the project's file.
            EXPECT_EQ(QDir(QFileInfo(projectPath).absolutePath())
                          .entryList({".deleting-*"}, QDir::AllEntries | QDir::Hidden | QDir::System),
                      QStringList{});
            EXPECT_EQ(fileBytes(mainPath), mainBefore) << "main database changed";
            EXPECT_EQ(fileBytes(projectPath), projectBefore) << "project database changed";
            EXPECT_EQ(fileBytes(layersPath), layersBefore) << "layer store changed";
            if (writer) {
                // Its journal is still beside its file, and its write commits.
                EXPECT_TRUE(QFileInfo::exists(target + "-journal"));
                // The other program's write must still commit after the refused delete.
                theirsCommitted = writer->commit();
            }
        }
        EXPECT_FALSE(r.Ok());
        // No rows were deleted, and the result says nothing changed.
        EXPECT_FALSE(r.RowsDeleted);
        EXPECT_TRUE(r.NothingChanged);
        EXPECT_TRUE(theirsCommitted) << "the other program's write was broken";
        const QString told = r.Failures.join("\n");
        const QString named = k.file == File::ProjectsFolder || k.file == File::DatabaseFolder
                                  ? QDir::toNativeSeparators(target)
                                  : QFileInfo(target).fileName();
        EXPECT_TRUE(told.contains(named)) << told.toStdString();
        EXPECT_TRUE(told.contains(k.cause)) << told.toStdString();
        // The failure is told in words, not as a generic deletion error or a raw system message.
        EXPECT_FALSE(told.contains("Error deleting")) << told.toStdString();
        EXPECT_FALSE(told.contains("Operation not permitted")) << told.toStdString();
        EXPECT_TRUE(QFileInfo::exists(projectPath));
        // Nothing of it stays in the way: the deletion goes through now.
        const ProjectDeletionResult again = run();
        EXPECT_TRUE(again.Ok()) << again.Failures.join("\n").toStdString();
        EXPECT_FALSE(QFileInfo::exists(projectPath));
        std::vector<StoredShape> gone, kept;
        ASSERT_TRUE(readProjectShapes(ctx.Prefs.Database, ctx.ProjectHeaders[1], MapLayerKind::Stations, gone).Ok);
        EXPECT_TRUE(gone.empty());
        ASSERT_TRUE(readProjectShapes(ctx.Prefs.Database, ctx.ProjectHeaders[0], MapLayerKind::Stations, kept).Ok);
        // P-1's three stations keep their shapes.
        EXPECT_EQ(kept.size(), 3u);
    }
}
