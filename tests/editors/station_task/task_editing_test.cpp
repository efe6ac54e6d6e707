/*
 * Tests the task editor's helpers: the texts shown on a task's tabs, edits to a station's list of
 * schedule IDs, building a task's grid of stations and samples, and the link commands that write
 * to both the project database and the main database. TaskStoreTest gives each case a temporary
 * directory holding a main database for tasks and a project database for samples and stations,
 * with a SampleList, StationList and TaskList over them. Its add helpers store records through
 * those lists or objects, and storedList and scalarText read the databases back as text. In the
 * store tests, tasks are added before tasks->Load(), so that the TaskList holds them when a
 * command looks them up.
 */
#include "editors/station_task/TaskEditing.h"

#include "data/SampleList.h"
#include "data/Station.h"
#include "data/TAVO_Project.h"
#include "data/Task.h"
#include "editors/station_task/StationEditing.h"
#include "platform/text/DayNumber.h"
#include "support/TestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <functional>

#include <QTemporaryDir>

using namespace tavo;
using SAMPLESPACE::STaskStation;

namespace {

// An administrator writes: every record these cases restrict is open to him.
const Writer kAdmin{1, 0};

TEST(TaskDisplay, TextsOfTheTabs)
{
    SAMPLESPACE::TTaskData t;
    t.TaskName = "Quarterly";
    t.Priority = "High";
    t.PermitRequired = true;
    t.Reoccurring = false;
    t.StartDate = toDayNumber(QDate(2026, 3, 4), QTime(9, 30));
    t.AllDayEvent = false;
    t.Description = "wells";
    // The locale is set before taskInfoTexts runs, so the date in texts[4] comes out in German
    // short form, day.month.year.
    const test::DefaultLocale locale("de_DE");
    const auto texts = taskInfoTexts(t);
    EXPECT_EQ(texts[0], "Quarterly");
    EXPECT_EQ(texts[2], "Yes");
    EXPECT_EQ(texts[3], "No");
    EXPECT_EQ(texts[4], "04.03.2026");  // the user's short date
    EXPECT_EQ(texts[5], "Yes");
    EXPECT_EQ(texts[6], "09:30");
    EXPECT_EQ(taskTypeText(0), "Sample Collection");
    EXPECT_EQ(taskTypeText(2), "Task type 2");  // every kind is shown

    // The name is the text before '*'. A second entry after ';' adds " ...". An entry without '*'
    // gives no name, so "a;b" shows only " ...".
    const struct {
        const char* personnel;
        const char* shown;
    } recipients[] = {
        {"Ann Lee*4", "Ann Lee"},
        {"Ann Lee*4; Bo Ray*5", "Ann Lee ..."},
        {"nobody", ""},
        {"a;b", " ..."},
        {"", ""},
    };
    for (const auto& c : recipients) EXPECT_EQ(notificationPersonnelText(c.personnel), c.shown) << c.personnel;

    // Only Fluid, Solid and Other show the sub media type, and the match is case-sensitive:
    // "fluid" shows nothing.
    for (const char* media : {"Fluid", "Solid", "Other"}) EXPECT_EQ(shownSubMediaType(media, "X"), "X");
    for (const char* media : {"Soil", "fluid", ""}) EXPECT_EQ(shownSubMediaType(media, "X"), "") << media;
}

TEST(TaskStationLists, ScheduleIDsOfAStation)
{
    // The removal does not keep the order: taking 5 from {5, 7, 9} leaves {9, 7}, because the last
    // entry moves into the freed place. The result is true only when an entry was taken out.
    const struct {
        std::vector<std::int64_t> before;
        int id;
        bool changed;
        std::vector<std::int64_t> after;
    } removals[] = {
        {{5, 7, 9}, 5, true, {9, 7}},
        {{5, 7, 5}, 5, true, {5, 7}},  // listed twice: one entry per unlink
        {{7}, 5, false, {7}},
        {{}, 5, false, {}},
    };
    for (const auto& c : removals) {
        std::vector<std::int64_t> ids = c.before;
        EXPECT_EQ(removeScheduleID(ids, c.id), c.changed);
        EXPECT_EQ(ids, c.after);
    }
    std::vector<std::int64_t> ids{7};
    EXPECT_TRUE(addScheduleID(ids, 5));
    EXPECT_FALSE(addScheduleID(ids, 5));
    // addScheduleID appends only an ID that is not already listed, so the second call returns
    // false and leaves {7, 5}.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 5}));
}

TEST(TaskStationLists, LinkingASampleAsksOnlyForAnotherTask)
{
    const struct {
        int sampleTask, task;
        bool asks;
    } cases[] = {{0, 5, false}, {5, 5, false}, {7, 5, true}, {-1, 5, true}};
    // Only a sample already on another task asks: 0 means no task, and the same task needs no
    // question. -1 counts as another task.
    for (const auto& c : cases) EXPECT_EQ(linkSampleAsks(c.sampleTask, c.task), c.asks) << c.sampleTask;
}

// A project with stations and samples, and the main database with tasks.
class TaskStoreTest : public ::testing::Test {
protected:
    // ProjectID is set first because SampleList takes the header and StationList takes its project
    // ID when they are built.
    void SetUp() override
    {
        header.ProjectID = "P-1";
        mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main));
        projectDb.open(test::makeDatabase(dir, db::SchemaKind::Project));
        samples = std::make_unique<SampleList>(projectDb, header);
        stations = std::make_unique<StationList>(projectDb, header.ProjectID);
        tasks = std::make_unique<TaskList>(mainDb);
    }

    // With collectedOn given, the sample is stored as collected on that day number; without it, it
    // is stored as not collected. A failing ASSERT here ends only this helper, not the calling
    // test.
    void addSample(const QString& usid, const QString& number, int scheduleID = 0, const QString& station = "0",
                   std::optional<double> collectedOn = std::nullopt)
    {
        SAMPLESPACE::TSampleData s;
        if (collectedOn) {
            s.Collected = true;
            s.SampleDate = *collectedOn;
        }
        s.USID = usid;
        s.SampleNumber = number;
        s.ScheduleID = scheduleID;
        s.StationID = station;
        s.MediaType = "Soil";
        s.XCoord = 1.5;
        ASSERT_TRUE(test::save(*samples->AddSample(s)));
    }
    // tasksOf becomes the station's own list of schedule IDs, which is stored apart from the
    // task's list in the main database.
    void addStation(const QString& id, const QString& name, std::vector<QString> usids, std::vector<std::int64_t> tasksOf = {})
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = name;
        d.USIDs = std::move(usids);
        d.ScheduleIDs = std::move(tasksOf);
        ASSERT_TRUE(test::save(*stations->AddStation(d)));
    }
    // The task is saved through a Task object. A restriction is then written straight into
    // TA_ScheduleAccessRights.
    void addTask(int id, const QString& status, std::vector<STaskStation> list = {},
                 SAMPLESPACE::SAccessRights rights = {})
    {
        SAMPLESPACE::TTaskData d;
        d.ScheduleID = id;
        d.ProjectID = header.ProjectID;
        d.TaskName = "Task " + QString::number(id);
        d.Status = status;
        d.Stations = std::move(list);
        d.AccessRights = rights;
        Task t(mainDb, d);
        ASSERT_TRUE(test::save(t));
        // The restriction arrives with the schedule import.
        if (rights.Restricted)
            mainDb.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, "
                           "RestrictionLevel) VALUES (?1, 1, ?2, ?3)",
                           {std::int64_t(id), rights.RestrictionType, rights.RestrictionLevel});
    }
    // Gives one "Type:ID" text per row of the task's stored list, in rowid order, which is the
    // order of insertion. "0:4_10" is a station and "1:4_2" is a sample.
    QStringList storedList(int scheduleID)
    {
        QStringList out;
        db::Statement st = mainDb.prepare(
            "SELECT Type, ID FROM TA_ScheduleStations WHERE ScheduleID = ?1 ORDER BY rowid");
        st.bind(1, scheduleID);
        while (st.step()) out << QString::number(st.integer(0)) + ":" + st.text(1);
        return out;
    }
    QString scalarText(db::Connection& c, const QString& sql)
    {
        const auto v = c.scalar(sql);
        if (!v) return "<none>";
        if (const auto* s = std::get_if<QString>(&*v)) return *s;
        if (const auto* i = std::get_if<std::int64_t>(&*v)) return QString::number(*i);
        return "?";
    }

    // dir is declared first, so it is destroyed last, after the lists and connections that use its
    // files. The lists are destroyed before the connections they were built on.
    QTemporaryDir dir;
    TAVO_Project header;
    db::Connection mainDb, projectDb;
    std::unique_ptr<SampleList> samples;
    std::unique_ptr<StationList> stations;
    std::unique_ptr<TaskList> tasks;
};

TEST_F(TaskStoreTest, TheListShowsTheTaskAndItsStationsSamplesOnce)
{
    addSample("4_1", "S-1");
    addSample("4_2", "S-2", 0, "0", 45000);
    addSample("4_3", "S-3");
    addStation("4_10", "North", {"4_1", "4_2", "4_9"});  // 4_9 names no sample
    const std::vector<STaskStation> list = {
        {0, "4_10", "North", 1, 2, "Soil", 0},
        {0, "4_11", "Gone", 0, 0, "", 0},  // a station the project no longer holds
        {1, "4_2", "S-2", 0, 0, "Soil", 45000},
        {1, "", "blank", 0, 0, "", 0},
    };
    // The station 4_10 brings its samples 4_1 and 4_2, but 4_2 is already the task's own sample,
    // and 4_9 is skipped because no sample has that USID. The sample entry with a blank ID is
    // dropped, while the station 4_11 stays even though the project lacks it.
    const TaskItems items = showTaskItems(list, *stations, *samples);
    ASSERT_EQ(items.Stations.size(), 2u);
    ASSERT_EQ(items.Samples.size(), 2u);
    // The task's own sample first; the station adds only what is not listed.
    EXPECT_EQ(items.Samples[0].USID, "4_2");
    EXPECT_TRUE(items.Samples[0].ownSample());
    EXPECT_EQ(items.Samples[1].USID, "4_1");
    EXPECT_EQ(items.Samples[1].Marker, "4_10");
    EXPECT_EQ(items.Samples[1].Station, "North");

    // Stored back: stations, then only the task's own samples, by their IDs.
    const std::vector<STaskStation> stored = taskStationsFromItems(items);
    // Two stations and the one own sample: 4_1 came only from the station, so it is not stored.
    // The own sample keeps its collection date, 45000.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].ID, "4_10");
    EXPECT_EQ(stored[1].ID, "4_11");
    EXPECT_EQ(stored[2].Type, 1);
    EXPECT_EQ(stored[2].ID, "4_2");
    EXPECT_EQ(stored[2].DateCollected, 45000);

    // A station row kept by its ID even with no name.
    TaskItems unnamed;
    // The rows' fields are name, two numbers, media and ID. A row with an ID but no name is kept,
    // and a named row without an ID is dropped, leaving one.
    unnamed.Stations.push_back({"", 0, 0, "", "4_10"});
    unnamed.Stations.push_back({"Blank row", 0, 0, "", ""});
    EXPECT_EQ(taskStationsFromItems(unnamed).size(), 1u);
}

// The task's list keeps a copy of each record's name from when it was
// linked; the grid shows the name or number stored now, and the copy only
// for a record that the project does not hold.
TEST_F(TaskStoreTest, TheListShowsItsRecordsAsStoredNotAsOnceCopied)
{
    addSample("4_2", "S-2 renumbered", 0, "0", 45000);
    addSample("4_3", "S-3 not collected");
    addStation("4_10", "North renamed", {});
    const std::vector<STaskStation> list = {
        {0, "4_10", "North", 1, 2, "Water", 0},
        {0, "4_11", "Gone", 3, 4, "Air", 0},
        {1, "4_2", "S-2", 7, 8, "Water", 45000},
        {1, "4_7", "S-7", 9, 9, "Air", 45001},
        {1, "4_3", "S-3", 9, 9, "Air", 45002},  // a date copied while it was collected
    };
    const TaskItems items = showTaskItems(list, *stations, *samples);
    ASSERT_EQ(items.Stations.size(), 2u);
    ASSERT_EQ(items.Samples.size(), 3u);
    // The station shows its current name, but the numbers and media type come from the task's
    // list. 4_11 is not in the project, so it keeps every copied value.
    EXPECT_EQ(items.Stations[0], (TaskStationRow{"North renamed", 1, 2, "Water", "4_10"}));
    EXPECT_EQ(items.Stations[1], (TaskStationRow{"Gone", 3, 4, "Air", "4_11"}));
    EXPECT_EQ(items.Samples[0].Name, "S-2 renumbered");
    EXPECT_EQ(items.Samples[0].DateCollected, 45000);
    EXPECT_TRUE(items.Samples[0].ownSample());
    // 4_7 is not in the project, so its copied number and date 45001 are shown.
    EXPECT_EQ(items.Samples[1].Name, "S-7");
    EXPECT_EQ(items.Samples[1].DateCollected, 45001);
    // A sample not collected as stored now shows no date.
    EXPECT_EQ(items.Samples[2].Name, "S-3 not collected");
    EXPECT_EQ(items.Samples[2].DateCollected, std::nullopt);
}

// What a station editor opened from the task stores meanwhile (a sample
// unlinked, a name changed) shows in the task's grid once it closes; the
// task's own sample shows the station it names.
TEST_F(TaskStoreTest, TheGridFollowsWhatAStationEditorStoredMeanwhile)
{
    addSample("4_1", "S-1");
    addSample("4_4", "S-4");
    // Sample 4_2 names station 4_10 itself, which is where the station name on its own row comes
    // from.
    addSample("4_2", "S-2", 7, "4_10");
    addStation("4_10", "North", {"4_1", "4_4"});
    // Three rows: the own sample 4_2, then 4_1 and 4_4 from North.
    const std::vector<STaskStation> list = {{0, "4_10", "North", 1, 2, "Soil", 0}, {1, "4_2", "S-2", 0, 0, "Soil", 0}};
    TaskItems items = showTaskItems(list, *stations, *samples);
    ASSERT_EQ(items.Samples.size(), 3u);
    EXPECT_EQ(items.Samples[0].Station, "North");

    const std::shared_ptr<Station> north = stations->FindStation("4_10");
    SAMPLESPACE::TStationData d = north->GetData();
    d.USIDs = {"4_1"};
    d.Name = "North 2";
    north->SetData(d);
    // The station and the sample are changed and saved through their own objects, apart from the
    // grid, as a station editor would do.
    ASSERT_TRUE(test::save(*north));
    const std::shared_ptr<Sample> s1 = samples->FindSample("4_1");
    SAMPLESPACE::TSampleData s = s1->GetData();
    s.SampleNumber = "S-1b";
    s1->SetData(s);
    ASSERT_TRUE(test::save(*s1));

    // After the refresh, 4_4 is gone because it was unlinked, 4_1 shows its new number, and both
    // rows show the new station name. The own sample stays first.
    refreshStationSamples(items, *stations, *samples);
    QStringList shown;
    for (const TaskSampleRow& r : items.Samples) shown << r.Name + " | " + r.Station;
    EXPECT_EQ(shown, (QStringList{"S-2 | North 2", "S-1b | North 2"}));
}

// A renamed station's name follows into the copies that the tasks' lists
// keep, stored and in memory, in the same write; a write refused by the main
// database leaves the station as it was too.
TEST_F(TaskStoreTest, ARenamedStationIsRenamedInTheTasksListsInTheSameWrite)
{
    addStation("4_10", "North", {});
    addTask(7, "Open", {{0, "4_10", "North", 1, 2, "Soil", 0}});
    ASSERT_TRUE(tasks->Load());
    // The task's details are loaded so that its list in memory holds the station entry that
    // storedNames reads.
    ASSERT_TRUE(tasks->FindTask("7")->LoadDetails());
    const std::shared_ptr<Station> north = stations->FindStation("4_10");
    ASSERT_TRUE(north->LoadDetails());
    // Joins four names with '/': the copy in the main database's list, the project's station name,
    // the copy in the loaded task, and the station object's name.
    const auto storedNames = [&] {
        return scalarText(mainDb, "SELECT StationName FROM TA_ScheduleStations WHERE ID = '4_10'") + "/" +
               scalarText(projectDb, "SELECT Name FROM TA_Station WHERE StationID = '4_10'") + "/" +
               tasks->FindTask("7")->GetData().Stations.at(0).StationName + "/" + north->GetName();
    };
    SAMPLESPACE::TStationData d = north->GetData();
    d.Name = "North 2";
    {
        test::RecordingPrompt prompt;
        test::ReadLock reader(mainDb.path());
        // While test::ReadLock holds the main database, that side's write fails. The command
        // returns false and the prompt records a message.
        EXPECT_FALSE(storeStationEdit(projectDb, mainDb, tasks.get(), "P-1", *north, d, kAdmin));
        EXPECT_FALSE(prompt.records.empty());
    }
    // The project side and both objects also still say North, so nothing of the refused edit was
    // kept.
    EXPECT_EQ(storedNames(), "North/North/North/North");
    EXPECT_TRUE(storeStationEdit(projectDb, mainDb, tasks.get(), "P-1", *north, d, kAdmin));
    EXPECT_EQ(storedNames(), "North 2/North 2/North 2/North 2");
}

TEST_F(TaskStoreTest, UnlinkingAStationKeepsTheTasksOwnSamples)
{
    addSample("4_1", "S-1");
    addSample("4_2", "S-2");
    addStation("4_10", "North", {"4_1", "4_2"}, {});
    addTask(5, "Open", {{1, "4_1", "S-1", 0, 0, "Soil", 0}});
    ASSERT_TRUE(tasks->Load());
    // The grid is built straight from the list, without consulting the stores.
    TaskItems items = taskItemsFromList({{1, "4_1", "S-1", 0, 0, "Soil", 0}});
    ASSERT_TRUE(linkStationToTask(projectDb, mainDb, *stations->FindStation("4_10"), *tasks, 5, kAdmin));
    items.Stations.push_back(stationRowOf(*stations->FindStation("4_10")));
    // Linking skips the USID the task already lists.
    EXPECT_EQ(addStationSampleRows(items, stations->FindStation("4_10")->GetData(), *samples), 1);
    EXPECT_EQ(items.Samples.size(), 2u);

    ASSERT_TRUE(unlinkStationFromTask(projectDb, mainDb, *stations->FindStation("4_10"), *tasks, 5, kAdmin));
    // Removing the station's rows drops 4_2, which came from it, and keeps the own sample 4_1.
    removeStationRows(items, "4_10");
    ASSERT_EQ(items.Samples.size(), 1u);
    EXPECT_EQ(items.Samples[0].USID, "4_1");
    EXPECT_TRUE(items.Samples[0].ownSample());
    // Removing a USID that is not an own sample row returns false and changes nothing.
    EXPECT_FALSE(removeOwnSampleRow(items, "4_9"));
    EXPECT_TRUE(removeOwnSampleRow(items, "4_1"));
    EXPECT_TRUE(items.Samples.empty());

    // The station's stored task list and the task's list followed link and unlink.
    EXPECT_EQ(scalarText(projectDb, "SELECT count(*) FROM TA_StationScheduleIDs WHERE StationID = '4_10'"), "0");
    // The row edits above were made only in memory; the stored list still holds just the own
    // sample after the station's link and unlink.
    EXPECT_EQ(storedList(5), QStringList{"1:4_1"});
}

TEST_F(TaskStoreTest, LinkingAStationWritesItOnceAndKeepsItsDetails)
{
    addSample("4_1", "S-1");
    addStation("4_10", "North", {"4_1"}, {7});
    addTask(5, "Open");
    ASSERT_TRUE(tasks->Load());
    // The station list is reset and reloaded, so the station object is the one read back from the
    // database rather than the one addStation made. The final count of USID rows checks that the
    // link wrote the station without losing them.
    stations->Reset();
    ASSERT_TRUE(stations->Load());
    ASSERT_TRUE(linkStationToTask(projectDb, mainDb, *stations->FindStation("4_10"), *tasks, 5, kAdmin));
    ASSERT_TRUE(linkStationToTask(projectDb, mainDb, *stations->FindStation("4_10"), *tasks, 5, kAdmin));
    // The second link adds nothing on either side: one list row, and 5 only once after the 7
    // already held.
    EXPECT_EQ(storedList(5), QStringList{"0:4_10"});
    EXPECT_EQ(scalarText(projectDb, "SELECT group_concat(ScheduleID) FROM TA_StationScheduleIDs WHERE StationID = '4_10'"),
              "7,5");
    // The details loaded before the write: its sample list survived.
    EXPECT_EQ(scalarText(projectDb, "SELECT count(*) FROM TA_StationUSIDs WHERE StationID = '4_10'"), "1");
}

TEST_F(TaskStoreTest, ASampleReassignedLeavesItsOldTasksListInTheSameWrite)
{
    addTask(7, "Open", {{1, "4_1", "S-1", 0, 0, "Soil", 0}, {1, "4_2", "S-2", 0, 0, "Soil", 0}});
    addTask(9, "Open");
    ASSERT_TRUE(tasks->Load());
    addSample("4_1", "S-1", 7);
    addSample("4_2", "S-2", 7);
    Sample& sample = *samples->FindSample("4_1");

    // Reassigning 4_1 from task 7 to task 9 updates the sample's ScheduleID, takes it out of 7's
    // list, adds it to 9's list, and updates the Sample object.
    ASSERT_TRUE(assignSampleToTask(projectDb, mainDb, sample, 9, tasks.get(), kAdmin));
    EXPECT_EQ(scalarText(projectDb, "SELECT ScheduleID FROM TA_Sample WHERE USID = '4_1'"), "9");
    EXPECT_EQ(storedList(7), QStringList{"1:4_2"});
    EXPECT_EQ(storedList(9), QStringList{"1:4_1"});
    EXPECT_EQ(sample.GetScheduleID(), 9);

    // A failing write on the task side leaves both as they were.
    test::RecordingPrompt prompt;
    Sample& other = *samples->FindSample("4_2");
    // Without TA_ScheduleStations, the main database side of the next reassignment fails.
    mainDb.execScript("DROP TABLE TA_ScheduleStations");
    EXPECT_FALSE(assignSampleToTask(projectDb, mainDb, other, 9, tasks.get(), kAdmin));
    EXPECT_EQ(scalarText(projectDb, "SELECT ScheduleID FROM TA_Sample WHERE USID = '4_2'"), "7");
    EXPECT_EQ(other.GetScheduleID(), 7);
    // The tasks' lists in memory are unchanged too: 7 still holds 4_2 and 9 still holds 4_1.
    EXPECT_EQ(tasks->FindTask("7")->GetData().Stations.size(), 1u);
    EXPECT_EQ(tasks->FindTask("9")->GetData().Stations.size(), 1u);
    EXPECT_FALSE(prompt.texts().empty());
}

// Each link command writes both sides at once, or neither: the record's side
// in the project database, the task's list in the main database. A failure
// of either side leaves both sides, and the objects, as they were.
TEST_F(TaskStoreTest, EveryLinkCommandWritesBothSidesOrNeither)
{
    // Names the side whose writes are refused by triggers in a case.
    enum Break { None, ProjectSide, TaskSide };
    struct Case {
        const char* name;
        std::function<bool()> run;
        Break broken;
        QString sampleTask;    // ScheduleID of sample 4_1 afterwards
        QString stationTasks;  // TA_StationScheduleIDs of 4_10 afterwards
        QStringList list;      // task 5's list afterwards
    };
    // Sample 4_1 and station 4_10 start unlinked, while sample 4_2 and station 4_11 start on task
    // 5. Assigning to task 0 is how a sample is unlinked here.
    const auto linkStation = [this] {
        return linkStationToTask(projectDb, mainDb, *stations->FindStation("4_10"), *tasks, 5, kAdmin);
    };
    const auto unlinkStation = [this] {
        return unlinkStationFromTask(projectDb, mainDb, *stations->FindStation("4_11"), *tasks, 5, kAdmin);
    };
    const auto linkSample = [this] {
        return assignSampleToTask(projectDb, mainDb, *samples->FindSample("4_1"), 5, tasks.get(), kAdmin);
    };
    const auto unlinkSample = [this] {
        return assignSampleToTask(projectDb, mainDb, *samples->FindSample("4_2"), 0, tasks.get(), kAdmin);
    };
    // Task 5's list as set up below, which every failing case must leave as it was.
    const QStringList before{"0:4_11", "1:4_2"};
    const Case cases[] = {
        // A row added to the list is written after the rows stored.
        {"link station", linkStation, None, "0", "7,5", {"0:4_11", "1:4_2", "0:4_10"}},
        {"link station, project side fails", linkStation, ProjectSide, "0", "7", before},
        {"link station, task side fails", linkStation, TaskSide, "0", "7", before},
        {"unlink station", unlinkStation, None, "0", "7", {"1:4_2"}},
        {"unlink station, task side fails", unlinkStation, TaskSide, "0", "7", before},
        {"link sample", linkSample, None, "5", "7", {"0:4_11", "1:4_2", "1:4_1"}},
        {"link sample, project side fails", linkSample, ProjectSide, "0", "7", before},
        {"link sample, task side fails", linkSample, TaskSide, "0", "7", before},
        {"unlink sample", unlinkSample, None, "0", "7", {"0:4_11"}},
        {"unlink sample, task side fails", unlinkSample, TaskSide, "0", "7", before},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on databases of its own.
        ++n;
        // Fresh databases with numbered file names keep one case's triggers and writes out of the
        // next. The lists are rebuilt because they were made over the old connections.
        mainDb.close();
        projectDb.close();
        mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main, QString("main%1.db").arg(n)));
        projectDb.open(test::makeDatabase(dir, db::SchemaKind::Project, QString("project%1.db").arg(n)));
        samples = std::make_unique<SampleList>(projectDb, header);
        stations = std::make_unique<StationList>(projectDb, header.ProjectID);
        tasks = std::make_unique<TaskList>(mainDb);
        addSample("4_1", "S-1");
        addSample("4_2", "S-2", 5);
        addStation("4_10", "North", {}, {7});
        addStation("4_11", "South", {}, {5});
        addTask(5, "Open", {{0, "4_11", "South", 0, 0, "", 0}, {1, "4_2", "S-2", 0, 0, "Soil", 0}});
        ASSERT_TRUE(tasks->Load());
        ASSERT_TRUE(tasks->FindTask("5")->LoadDetails());
        test::RecordingPrompt prompt;
        // A trigger that refuses the write makes that side fail.
        if (c.broken == ProjectSide)
            projectDb.execScript(
                "CREATE TRIGGER no_write BEFORE UPDATE ON TA_Sample BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                "CREATE TRIGGER no_list BEFORE INSERT ON TA_StationScheduleIDs BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        // The task side refuses both inserts and deletes, so both links and unlinks fail on the
        // task's list.
        if (c.broken == TaskSide)
            mainDb.execScript(
                "CREATE TRIGGER no_list BEFORE INSERT ON TA_ScheduleStations BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                "CREATE TRIGGER no_unlist BEFORE DELETE ON TA_ScheduleStations BEGIN SELECT RAISE(ABORT, 'refused'); "
                "END;");
        // A command reports success, and leaves the prompt without messages, only when no side is
        // broken.
        EXPECT_EQ(c.run(), c.broken == None);
        EXPECT_EQ(prompt.texts().empty(), c.broken == None);
        EXPECT_EQ(scalarText(projectDb, "SELECT ScheduleID FROM TA_Sample WHERE USID = '4_1'"), c.sampleTask);
        EXPECT_EQ(scalarText(projectDb, "SELECT group_concat(ScheduleID) FROM TA_StationScheduleIDs WHERE StationID = '4_10'"),
                  c.stationTasks);
        // The expected state of 4_11 and 4_2 follows from task 5's list. For "unlink station", the
        // list {"1:4_2"} gives a count of "0" for 4_11 and ScheduleID "5" for 4_2.
        EXPECT_EQ(scalarText(projectDb, "SELECT count(*) FROM TA_StationScheduleIDs WHERE StationID = '4_11'"),
                  c.list.contains("0:4_11") ? "1" : "0");
        EXPECT_EQ(scalarText(projectDb, "SELECT ScheduleID FROM TA_Sample WHERE USID = '4_2'"),
                  c.list.contains("1:4_2") ? "5" : "0");
        EXPECT_EQ(storedList(5), c.list);
        // The objects say what the database says.
        EXPECT_EQ(QString::number(samples->FindSample("4_1")->GetScheduleID()), c.sampleTask);
        EXPECT_EQ(QString::number(samples->FindSample("4_2")->GetScheduleID()), c.list.contains("1:4_2") ? "5" : "0");
        EXPECT_EQ(int(tasks->FindTask("5")->GetData().Stations.size()), c.list.size());
    }
}

TEST_F(TaskStoreTest, SavingTheListKeepsTheStatusSetMeanwhile)
{
    addTask(5, "Open", {{0, "4_10", "North", 0, 0, "", 0}});
    ASSERT_TRUE(tasks->Load());
    // The editor takes its copy ...
    const SAMPLESPACE::TTaskData shown = tasks->FindTask("5")->GetData();
    ASSERT_EQ(shown.Status, "Open");
    // ... a sample's editor marks the task collected meanwhile ...
    {
        // A separate Task object saves the new status, so the copy taken above is now out of date.
        const std::shared_ptr<Task> t = tasks->FindTask("5");
        ASSERT_TRUE(t->LoadDetails());
        SAMPLESPACE::TTaskData d = t->GetData();
        d.Status = "Sample Collected";
        t->SetData(d);
        ASSERT_TRUE(test::save(*t));
    }
    // ... and a reload by the Tasks window replaces the object.
    ASSERT_TRUE(tasks->Load());

    TaskItems items;
    items.Stations.push_back({"South", 3, 4, "Soil", "4_11"});
    // The marker tells the rows apart: kOwnSampleMarker marks the task's own sample, and a station
    // ID marks a sample that came with that station.
    items.Samples.push_back({"S-1", "", 0, 0, "Soil", 0, "4_1", kOwnSampleMarker});
    items.Samples.push_back({"S-2", "South", 0, 0, "Soil", 0, "4_2", "4_11"});
    // Only the list is written: the station and the own sample 4_1, without 4_2, which came with
    // the station. The status stays as stored by the other editor, not the Open of the old copy.
    EXPECT_EQ(saveTaskList(*tasks, 5, items, kAdmin), TaskListSave::Saved);
    EXPECT_EQ(scalarText(mainDb, "SELECT Status FROM TA_Schedule WHERE ScheduleID = 5"), "Sample Collected");
    EXPECT_EQ(storedList(5), (QStringList{"0:4_11", "1:4_1"}));

    // A schedule ID that the TaskList does not hold gives TaskGone.
    EXPECT_EQ(saveTaskList(*tasks, 77, items, kAdmin), TaskListSave::TaskGone);
}

TEST(TaskCommandsRules, OnlyUsersWhoMayWriteDeleteTasks)
{
    const struct {
        int level;
        bool may;
    } levels[] = {{0, true}, {1, true}, {2, true}, {3, false}, {-1, false}, {4, false}};
    // Levels 0 to 2 may delete tasks. 3, and values outside 0 to 3 such as -1 and 4, may not.
    for (const auto& c : levels) EXPECT_EQ(mayDeleteTasks(c.level), c.may) << c.level;
}

TEST(TaskDefaults, ANewStationTakesTheTasksDefaults)
{
    SAMPLESPACE::TStationData task;
    task.MediaType = "Fluid";
    task.SubMediaType = "Leachate";
    task.Methodology = "EPA 1";
    task.LabID = 5;
    task.LabName = "South Lab";
    task.PermitRequired = true;
    task.Personnel = {{3, "Ann", "Lee"}};
    task.Parameters = {{.Parameter = "Lead", .Sequence = "1"}};
    task.AccessRights.Restricted = true;
    task.AccessRights.RestrictionType = "Level";
    task.AccessRights.RestrictionLevel = "Power User";
    SAMPLESPACE::TStationData station;
    station.StationID = "4_1";
    station.LabID = 3;
    station.XCoord = 9;
    // The task's media, sub media, laboratory, permit, personnel, parameters and access rights
    // replace the station's, while its own ID and coordinates stay.
    applyTaskDefaults(station, task);
    EXPECT_EQ(station.StationID, "4_1");
    EXPECT_EQ(station.XCoord, 9);
    EXPECT_EQ(station.MediaType, "Fluid");
    EXPECT_EQ(station.SubMediaType, "Leachate");
    EXPECT_EQ(station.LabID, 5);
    EXPECT_EQ(station.PermitRequired, true);
    EXPECT_EQ(station.Personnel, task.Personnel);
    EXPECT_EQ(station.Parameters, task.Parameters);
    EXPECT_EQ(station.AccessRights, task.AccessRights);

    // A task without a laboratory keeps the station's.
    SAMPLESPACE::TStationData none;
    station.LabID = 3;
    // A task left at default values does not replace the station's laboratory 3.
    applyTaskDefaults(station, none);
    EXPECT_EQ(station.LabID, 3);
}

}  // namespace
