/*
 * Exercises the task store end to end against a fresh main-schema database made in a temporary
 * directory. It covers TaskList loading from TA_Schedule, detail reads by one task or by the whole
 * list, and saves that write only TA_Schedule and TA_ScheduleStations. It also covers deletes
 * across all eight task tables, rollback with one user message on failure, and Schedule's event
 * raising with e-mail notification outcomes. The tests follow an editor's order of calls: Load the
 * list, FindTask, LoadDetails, then SetData and a save through test::save or a delete through
 * test::deleteFrom. The fixture's RecordingPrompt collects what the code tells the user, so an
 * empty record list means a step succeeded silently.
 */
#include "data/Schedule.h"

#include "support/TestSupport.h"
#include "support/GatedWrites.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tavo;
using tavo::db::Value;
using tavo::test::RecordingPrompt;

namespace {

// Every table holding a task's rows, the main row first and then the seven detail tables; the last
// test relies on that order when it skips the first entry to get only the details.
const char* const kTaskTables[] = {"TA_Schedule",           "TA_SchedulePersonnel",    "TA_ScheduleStations",
                                   "TA_ScheduleParameters", "TA_ScheduleEquipment",    "TA_ScheduleNotification",
                                   "TA_ScheduleAccessRights", "TA_ScheduleAccessPersonnel"};

class TaskTest : public ::testing::Test {
protected:
    // Each test gets its own database file inside dir, opened for writing, so no rows carry over
    // between tests.
    void SetUp() override { db.open(test::makeDatabase(dir, db::SchemaKind::Main), db::Connection::Mode::ReadWrite); }

    // The table name is spliced into the SQL because a bound parameter cannot name a table; only
    // the ScheduleID is bound, as ?1. count(*) always yields one row, so the optional is never
    // empty here.
    int count(const QString& table, int scheduleID)
    {
        return int(std::get<std::int64_t>(
            *db.scalar("SELECT count(*) FROM \"" + table + "\" WHERE ScheduleID = ?1", {std::int64_t(scheduleID)})));
    }
    // Returns the first matching row in rowid order, or an empty Value when no row matches, so a
    // missing row compares equal to Value() rather than failing.
    Value column(const QString& table, const QString& column, int scheduleID)
    {
        return db.scalar("SELECT \"" + column + "\" FROM \"" + table + "\" WHERE ScheduleID = ?1 ORDER BY rowid",
                         {std::int64_t(scheduleID)})
            .value_or(Value());
    }
    // The rows an office schedule file brings for one task, in every table
    // the program itself never writes.
    void importDetails(int id)
    {
        // One bound key serves all six inserts, filling each imported table with exactly one row
        // for this ScheduleID.
        const Value k = std::int64_t(id);
        db.execute("INSERT INTO TA_SchedulePersonnel (ScheduleID, ID, FirstName, LastName) VALUES (?1, 4, 'Ann', 'Alder')", {k});
        db.execute("INSERT INTO TA_ScheduleParameters (ScheduleID, Parameter, Sequence, Container, ContainerVolume, "
                   "ContainerVolumeUnits, Preservative) VALUES (?1, 'Lead', 'A', 'Jar', 250.5, 'ml', 'HNO3')", {k});
        db.execute("INSERT INTO TA_ScheduleEquipment (ScheduleID, Equipment, Quantity) VALUES (?1, 'Auger', 2)", {k});
        // The Personnel field lists two recipients as name*ID joined by "; ", IDs 4 and 5. The
        // Timing of 2 hrs before gives the event test its due time of 45000.5 - 2/24.
        db.execute("INSERT INTO TA_ScheduleNotification (ScheduleID, NotificationID, Type, Event, Timing, Personnel) "
                   "VALUES (?1, 31, 'Email', 'Sample Collected', '2 hrs before', 'Ann, Alder*4; Bob, Birch*5')", {k});
        db.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, RestrictionLevel) "
                   "VALUES (?1, 1, 'Level', 'Limited User')", {k});
        db.execute("INSERT INTO TA_ScheduleAccessPersonnel (ScheduleID, ID, FirstName, LastName) VALUES (?1, 8, 'Cy', 'Cedar')", {k});
    }

    // Declared before db, so the connection is destroyed first and closes its file before the
    // temporary directory is removed.
    QTemporaryDir dir;
    db::Connection db;
    RecordingPrompt prompt;
};

// A task with every field the save writes set to a distinct value, plus two stations, so that a
// dropped or swapped column shows up. The detail lists that come only from imported rows are left
// empty.
SAMPLESPACE::TTaskData fullTask(int id)
{
    SAMPLESPACE::TTaskData d;
    d.Task = 3;
    d.ProjectID = "PRJ-7";
    d.ScheduleID = id;
    d.TaskName = "Quarterly round";
    d.Description = "description";
    d.PermitRequired = true;
    d.Status = "Open";
    d.Reoccurring = false;
    d.Reoccurrence = "RRULE:FREQ=MONTHLY;INTERVAL=3";
    d.AllDayEvent = true;
    d.StartDate = 45100.375;
    d.Priority = "High";
    d.MediaType = "Groundwater";
    d.SubMediaType = "Well";
    d.Variances = "variances";
    d.Methodology = "methodology";
    d.CaptureMethod = "capture";
    d.LabName = "Lab One";
    d.LabID = 17;
    // Each station reads Type, ID, StationName, XCoord, YCoord, Media, DateCollected, in the same
    // order as the expected TA_ScheduleStations rows below.
    d.Stations = {{0, "7_1", "North well", 101.25, 102.5, "Groundwater", 45101.5},
                  {1, "7_4", "Sample four", 201.75, 202.125, "Soil", 45102.25}};
    return d;
}

TEST_F(TaskTest, SaveWritesItsTwoTablesAndLoadDetailsReadsAllSeven)
{
    TaskList list(db);
    // Loading an empty table still succeeds and marks the list loaded, with a count of 0.
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.IsLoaded());

    db.execute("INSERT INTO TA_Schedule (ScheduleID, TaskName) VALUES (12, 'old')");
    importDetails(12);
    // The list is loaded again so that it picks up the row inserted directly through SQL.
    ASSERT_TRUE(list.Load());
    auto task = list.FindTask("12");
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->LoadDetails());  // as an editor does before it edits
    const auto d = fullTask(12);
    task->SetData(d);
    ASSERT_TRUE(test::save(*task));
    EXPECT_TRUE(prompt.records.empty());

    const std::vector<std::pair<const char*, Value>> expected = {
        {"Task", std::int64_t(3)},
        {"ProjectID", QString("PRJ-7")},
        {"TaskName", QString("Quarterly round")},
        {"Description", QString("description")},
        {"Status", QString("Open")},
        {"PermitRequired", std::int64_t(1)},
        {"ScheduleID", std::int64_t(12)},
        {"Reoccurring", std::int64_t(0)},
        {"Reoccurrence", QString("RRULE:FREQ=MONTHLY;INTERVAL=3")},
        {"AllDayEvent", std::int64_t(1)},
        {"StartDate", 45100.375},
        {"Priority", QString("High")},
        {"Methodology", QString("methodology")},
        {"Variances", QString("variances")},
        {"MediaType", QString("Groundwater")},
        {"SubMediaType", QString("Well")},
        {"CaptureMethod", QString("capture")},
        {"LabName", QString("Lab One")},
        {"LabID", std::int64_t(17)},
    };
    // Checking the column count guards the loop below: if TA_Schedule gained a column that this
    // list omits, the test fails here rather than passing on a partial check.
    EXPECT_EQ(db.tableColumns("TA_Schedule").size(), expected.size());
    EXPECT_EQ(count("TA_Schedule", 12), 1);  // updated in place
    for (const auto& [col, v] : expected) EXPECT_EQ(column("TA_Schedule", col, 12), v) << col;

    // Stations are saved with the task's ProjectID and ScheduleID on each row, keeping the order
    // and Type values they had in TTaskData.
    db::Statement st = db.prepare("SELECT ProjectID, ScheduleID, Type, ID, StationName, XCoord, YCoord, Media, "
                                  "DateCollected FROM TA_ScheduleStations ORDER BY rowid");
    std::vector<std::vector<Value>> rows;
    while (st.step()) {
        rows.emplace_back();
        for (int i = 0; i < 9; ++i) rows.back().push_back(st.value(i));
    }
    const std::vector<std::vector<Value>> expectedStations = {
        {QString("PRJ-7"), std::int64_t(12), std::int64_t(0), QString("7_1"), QString("North well"), 101.25, 102.5,
         QString("Groundwater"), 45101.5},
        {QString("PRJ-7"), std::int64_t(12), std::int64_t(1), QString("7_4"), QString("Sample four"), 201.75, 202.125,
         QString("Soil"), 45102.25}};
    EXPECT_EQ(rows, expectedStations);

    // The imported tables are left alone by the save and read by the details.
    for (const char* t : {"TA_SchedulePersonnel", "TA_ScheduleParameters", "TA_ScheduleEquipment",
                          "TA_ScheduleNotification", "TA_ScheduleAccessRights", "TA_ScheduleAccessPersonnel"})
        EXPECT_EQ(count(t, 12), 1) << t;

    ASSERT_TRUE(list.Load());
    // The key is matched after surrounding spaces are dropped, and the reload builds a new Task
    // object rather than reusing the old one.
    auto reread = list.FindTask(" 12 ");
    ASSERT_NE(reread, nullptr);
    EXPECT_NE(reread, task);
    ASSERT_TRUE(reread->LoadDetails());
    // The reread data is the saved task plus one entry from each imported table, showing that
    // LoadDetails fills every detail list while the save left those tables untouched.
    auto want = d;
    want.Personnel = {{4, "Ann", "Alder"}};
    want.Parameters = {{"Lead", "A", "Jar", 250.5, "ml", "HNO3"}};
    want.Equipment = {{"Auger", 2}};
    want.Notifications = {{31, "Sample Collected", "Ann, Alder*4; Bob, Birch*5", "2 hrs before", "Email"}};
    want.AccessRights = {true, "Level", "Limited User", {{8, "Cy", "Cedar"}}};
    EXPECT_EQ(reread->GetData(), want);
}

TEST_F(TaskTest, DeleteTaskComparesTheKeyAsANumber)
{
    // Ids 1 and 120 surround 12, so a delete that matched "12" as text, by prefix or by substring,
    // would hit their rows too.
    for (int id : {1, 12, 120}) {
        db.execute("INSERT INTO TA_Schedule (ScheduleID) VALUES (?1)", {std::int64_t(id)});
        db.execute("INSERT INTO TA_ScheduleStations (ScheduleID, ID) VALUES (?1, 'S')", {std::int64_t(id)});
        importDetails(id);
    }
    TaskList list(db);
    ASSERT_TRUE(list.Load());
    auto held = list.FindTask("12");  // as an open task editor holds it
    ASSERT_NE(held, nullptr);

    // Keys that are not whole numbers, the empty string among them, delete nothing and find
    // nothing. 1.2 is refused rather than rounded.
    for (const char* bad : {"x", "", "12x", "1.2"}) {
        EXPECT_FALSE(test::deleteFrom(list, bad)) << bad;
        EXPECT_EQ(list.FindTask(bad), nullptr) << bad;
    }
    EXPECT_EQ(list.GetCount(), 3);
    for (const char* t : kTaskTables) EXPECT_EQ(count(t, 12), 1) << t;

    ASSERT_TRUE(test::deleteFrom(list, "12"));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindTask("12"), nullptr);
    for (const char* t : kTaskTables) {
        EXPECT_EQ(count(t, 12), 0) << t;
        EXPECT_EQ(count(t, 1), 1) << t;
        EXPECT_EQ(count(t, 120), 1) << t;
    }
    EXPECT_TRUE(prompt.records.empty());

    // The editor's task is still a whole object, and saving it writes its own rows.
    EXPECT_EQ(held->GetScheduleID(), 12);
    // The held object outlives its removal from the list, and saving it writes row 12 into
    // TA_Schedule again next to the untouched row 120.
    ASSERT_TRUE(test::save(*held));
    EXPECT_EQ(count("TA_Schedule", 12), 1);
    EXPECT_EQ(count("TA_Schedule", 120), 1);
}

TEST_F(TaskTest, FailuresRollBackAndAreTold)
{
    db.execute("INSERT INTO TA_Schedule (ScheduleID, TaskName) VALUES (12, 'before')");
    db.execute("INSERT INTO TA_ScheduleStations (ScheduleID, ID) VALUES (12, 'old')");
    importDetails(12);
    TaskList list(db);
    ASSERT_TRUE(list.Load());
    auto task = list.FindTask("12");
    ASSERT_TRUE(task->LoadDetails());

    // The trigger makes the station insert fail after the main row has been updated, so the checks
    // below show that the update and the removal of the old station rows were undone together.
    db.execScript("CREATE TRIGGER refuse_station BEFORE INSERT ON TA_ScheduleStations "
                  "BEGIN SELECT RAISE(ABORT, 'station refused'); END;");
    task->SetData(fullTask(12));
    EXPECT_FALSE(test::save(*task));
    ASSERT_EQ(prompt.records.size(), 1u);
    // The expected message names the failing save step and carries the database's own error text;
    // the save tells it exactly once.
    EXPECT_EQ(prompt.records[0].text, "Error in method SaveTaskStations()\n\n MESSAGE: station refused");
    EXPECT_EQ(prompt.records[0].caption, "Transecta Class Error");
    EXPECT_EQ(column("TA_Schedule", "TaskName", 12), Value(QString("before")));
    EXPECT_EQ(column("TA_ScheduleStations", "ID", 12), Value(QString("old")));

    // Equipment is not the first table the delete clears, so the final loop shows that rows
    // already deleted from the earlier tables are restored as well.
    db.execScript("CREATE TRIGGER keep_equipment BEFORE DELETE ON TA_ScheduleEquipment "
                  "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    prompt.clear();
    EXPECT_FALSE(test::deleteFrom(list, "12"));
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_EQ(prompt.records[0].text, "Error deleting TA_ScheduleEquipment WHERE ScheduleID  = 12;");
    EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::Error);
    // A failed delete leaves the same object in the list.
    EXPECT_EQ(list.FindTask("12"), task);
    for (const char* t : kTaskTables) EXPECT_EQ(count(t, 12), 1) << t;  // the earlier tables too
}

TEST_F(TaskTest, ScheduleReloadKeepsHeldTasksAndTellsAFailedLoad)
{
    db.execute("INSERT INTO TA_Schedule (ScheduleID, TaskName) VALUES (5, 'five')");
    db.execute("INSERT INTO TA_Schedule (ScheduleID, TaskName) VALUES (6, 'six')");
    Schedule schedule(db);
    EXPECT_FALSE(schedule.IsLoaded());
    ASSERT_TRUE(schedule.LoadTasks());
    EXPECT_TRUE(schedule.IsLoaded());
    TaskList& tasks = schedule.GetTaskList();
    ASSERT_EQ(tasks.GetCount(), 2);
    EXPECT_EQ(tasks.GetTask(0)->GetData().TaskName, "five");
    // An index one past the last task yields nullptr rather than failing.
    EXPECT_EQ(tasks.GetTask(2), nullptr);
    auto held = tasks.GetTask(0);

    db.execute("DELETE FROM TA_Schedule WHERE ScheduleID = 5");
    ASSERT_TRUE(schedule.LoadTasks());
    ASSERT_EQ(tasks.GetCount(), 1);
    // A reload drops the deleted row from the list but does not alter the Task object still held.
    EXPECT_EQ(held->GetData().TaskName, "five");  // gone from the list, still whole

    db.execute("ALTER TABLE TA_Schedule RENAME TO TA_Schedule_gone");
    // With the table gone the load fails and tells the user once, while the previously loaded list
    // stays in place.
    EXPECT_FALSE(schedule.LoadTasks());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LoadTasks()"));
    EXPECT_EQ(tasks.GetCount(), 1);  // the list is kept

    db::Connection closed;
    Schedule noDatabase(closed);
    // On a connection that was never opened, LoadTasks fails but still reports the schedule as
    // loaded, and the record count staying at 1 shows that it adds no message.
    EXPECT_FALSE(noDatabase.LoadTasks());
    EXPECT_TRUE(noDatabase.IsLoaded());
    EXPECT_EQ(prompt.records.size(), 1u);
}

}  // namespace

namespace {

TEST_F(TaskTest, ScheduleRaisesTheEventOfAStoredTaskAndRecordsEveryOutcome)
{
    db.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName) VALUES (12, 'PRJ-7', 'Round')");
    importDetails(12);  // one e-mail notification for "Sample Collected" to persons 4 and 5
    SPrefs prefs;
    prefs.SmtpHost = "127.0.0.1";
    // Port 1 on the loopback address is chosen so that the connection is refused and every send
    // fails without needing a network.
    prefs.SmtpPort = 1;  // nothing listens: the sending fails
    prefs.NotificationSender = "field@example.org";
    std::vector<SPersonnel> personnel(1);
    personnel[0].PersonnelID = 4;
    personnel[0].Email = "ann@example.org";  // person 5 is unknown

    Schedule schedule(db);
    ASSERT_TRUE(schedule.LoadTasks());
    // Neither call produces an event record: the first finds no notification for its event and
    // runs before any notifier is attached, and the second names a task that does not exist.
    schedule.RaiseTaskEvent(12, 45000.5, "Shipped to Lab", "s", "d");  // no notification for it, no notifier yet
    schedule.AttachNotifier(prefs, personnel);
    schedule.RaiseTaskEvent(99, 45000.5, "Sample Collected", "s", "d");  // no such task
    const QStringList failures = schedule.RaiseTaskEvent(12, 45000.5, "Sample Collected", "short", "details");

    const auto& events = schedule.Notifier()->Records.Events;
    ASSERT_EQ(events.size(), 1u);
    // Only the third raise is recorded, so the event list holds one entry numbered 1, with its due
    // time set two hours before the raise time.
    EXPECT_EQ(events[0].Sequence, 1);
    EXPECT_EQ(events[0].ProjectID, "PRJ-7");
    EXPECT_DOUBLE_EQ(events[0].DueTime, 45000.5 - 2.0 / 24);
    ASSERT_EQ(events[0].Outcomes.size(), 2u);  // both recipients have their outcome
    // The one event aggregates both recipients: Ann's send is refused by the port, and person 5
    // has no personnel entry to give an address.
    EXPECT_EQ(events[0].Result, "Can not send");
    EXPECT_TRUE(prompt.records.empty());  // sending tells the user nothing

    // What the save that raised the event shows once it is done: each
    // notification that did not go out, to whom and why.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].startsWith("Sample Collected (Email, ann@example.org): ")) << failures[0].toStdString();
    EXPECT_TRUE(failures[1].contains("PersonnelID 5")) << failures[1].toStdString();
    // The combined text is the fixed heading followed by the failures, ending with the last one;
    // an empty list gives an empty text, so a caller can skip showing anything.
    const QString text = NotificationFailuresText(failures);
    EXPECT_TRUE(text.startsWith("The record was saved, but these notifications could not be sent:\n\n"));
    EXPECT_TRUE(text.endsWith(failures[1]));
    EXPECT_TRUE(NotificationFailuresText({}).isEmpty());
}

// Without a notification sender the mail account's own address sends.
TEST(NotificationSender, FallsBackToTheMailAccountAddress)
{
    // The sender is chosen from NotificationSender (trimmed), then IncomingUsername, then
    // SmtpUsername. A login that is not an address, such as smtp-login, yields an empty sender.
    SPrefs p;
    EXPECT_EQ(NotificationSenderAddress(p), "");
    p.SmtpUsername = "smtp-login";
    EXPECT_EQ(NotificationSenderAddress(p), "");  // a login that is no address
    p.SmtpUsername = "out@example.org";
    EXPECT_EQ(NotificationSenderAddress(p), "out@example.org");
    p.IncomingUsername = "field@example.org";
    EXPECT_EQ(NotificationSenderAddress(p), "field@example.org");
    p.NotificationSender = " tavo@example.org ";
    EXPECT_EQ(NotificationSenderAddress(p), "tavo@example.org");
}

// What the Preferences say under the sender.
TEST(NotificationSender, ThePreferencesSayWhenNoAddressCanSend)
{
    // The note warns when no sender can be derived, names the fallback address when one is used,
    // and is empty once NotificationSender is set.
    SPrefs p;
    p.SmtpUsername = "smtp-login";
    EXPECT_TRUE(NotificationSenderNote(p).contains("cannot be sent"));
    p.SmtpUsername = "out@example.org";
    EXPECT_TRUE(NotificationSenderNote(p).contains("out@example.org"));
    p.NotificationSender = "tavo@example.org";
    EXPECT_TRUE(NotificationSenderNote(p).isEmpty());
}

}  // namespace

namespace {

// The schedule's list load, then SetData and Save of the record as read (what
// saving a collected sample's task does): the detail rows stay, so the
// task's stations and notifications survive. A task whose detail read fails
// raises no event from a stale record.
TEST_F(TaskTest, AListLoadedTaskSavedUnreadKeepsItsDetailRows)
{
    db.execute("INSERT INTO TA_Schedule (ScheduleID, TaskName, ProjectID) VALUES (12, 'old', 'PRJ-7')");
    db.execute("INSERT INTO TA_ScheduleStations (ProjectID, ScheduleID, Type, ID) VALUES ('PRJ-7', 12, 0, '7_1')");
    importDetails(12);
    // Only the seven detail tables are dumped; the main row is expected to change.
    const std::vector<QString> tables(std::begin(kTaskTables) + 1, std::end(kTaskTables));  // the details
    const QStringList before = test::dumpTables(db, tables);

    TaskList list(db);
    ASSERT_TRUE(list.Load());
    auto task = list.FindTask("12");
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->DetailsLoaded());
    // Saving a task whose details were never read must not clear the detail tables, even though
    // its detail lists are empty in memory.
    task->SetData(task->GetData());
    ASSERT_TRUE(test::save(*task));
    EXPECT_EQ(test::dumpTables(db, tables), before);

    auto d = task->GetData();
    d.Status = "Collected";
    task->SetData(d);
    ASSERT_TRUE(test::save(*task));
    EXPECT_EQ(column("TA_Schedule", "Status", 12), Value(QString("Collected")));
    EXPECT_EQ(count("TA_ScheduleStations", 12), 1);
    EXPECT_TRUE(prompt.records.empty());

    db.execute("ALTER TABLE TA_ScheduleNotification RENAME TO TA_ScheduleNotification_gone");
    // A failed detail read is told once and leaves DetailsLoaded false, so the following save
    // still writes only the main row and the station row survives.
    EXPECT_FALSE(task->LoadDetails());
    EXPECT_FALSE(task->DetailsLoaded());
    ASSERT_EQ(prompt.records.size(), 1u);
    ASSERT_TRUE(test::save(*task));  // still the main row only
    db.execute("ALTER TABLE TA_ScheduleNotification_gone RENAME TO TA_ScheduleNotification");
    EXPECT_EQ(count("TA_ScheduleStations", 12), 1);
}

}  // namespace

namespace {

// The whole list's details, each table read once, give every task what its
// own LoadDetails gives: rows in table order whatever the tasks between
// them, a task without a rights row is open (a restriction it held before the
// read was lifted since), two tasks of one
// ScheduleID both get its rows, and a key that is not a whole number matches
// no task. A failing table is told once and leaves every task as it was.
TEST_F(TaskTest, TheWholeListsDetailsMatchEachTasksOwn)
{
    // ScheduleID 7 is inserted twice, at indices 1 and 3, so both tasks must receive its rows.
    for (int id : {3, 7, 9, 7}) db.execute("INSERT INTO TA_Schedule (ScheduleID) VALUES (?1)", {std::int64_t(id)});
    importDetails(7);
    importDetails(3);
    db.execute("INSERT INTO TA_SchedulePersonnel (ScheduleID, ID, FirstName) VALUES (7, 5, 'Bob')");
    // A text key of 3 is expected to count as task 3, giving that task two parameters. A
    // fractional key (9.5) and a word key (nine) match no task.
    db.execute("INSERT INTO TA_ScheduleParameters (ScheduleID, Parameter) VALUES ('3', 'Zinc')");
    db.execute("INSERT INTO TA_ScheduleParameters (ScheduleID, Parameter) VALUES (9.5, 'Stray')");
    db.execute("INSERT INTO TA_ScheduleParameters (ScheduleID, Parameter) VALUES ('nine', 'Stray')");
    // A second rights row for task 3, inserted after the imported one, so the last row read wins
    // and RestrictionType becomes Personnel.
    db.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, RestrictionLevel) "
               "VALUES (3, 1, 'Personnel', '')");
    db.execute("INSERT INTO TA_ScheduleStations (ScheduleID, ID, DateCollected) VALUES (9, '4_2', 45000.5)");

    TaskList each(db), whole(db);
    ASSERT_TRUE(each.Load());
    ASSERT_TRUE(whole.Load());
    auto nine = whole.GetTask(2)->GetData();
    // Task 9 is given restricted rights before the read while it has no rights row, so both
    // readers must reset its rights to the default.
    nine.AccessRights = {true, "Level", "Power User", {}};  // held before the read, no rights row now
    whole.GetTask(2)->SetData(nine);
    each.GetTask(2)->SetData(nine);
    for (int i = 0; i < each.GetCount(); ++i) ASSERT_TRUE(each.GetTask(i)->LoadDetails());
    ASSERT_TRUE(whole.LoadDetails());
    for (int i = 0; i < each.GetCount(); ++i) {
        EXPECT_EQ(whole.GetTask(i)->GetData(), each.GetTask(i)->GetData()) << i;
        EXPECT_TRUE(whole.GetTask(i)->DetailsLoaded()) << i;
    }
    EXPECT_EQ(whole.GetTask(0)->GetData().Parameters.size(), 2u);
    EXPECT_EQ(whole.GetTask(0)->GetData().AccessRights.RestrictionType, "Personnel");  // the last rights row
    EXPECT_EQ(whole.GetTask(3)->GetData().Personnel.size(), 2u);
    EXPECT_EQ(whole.GetTask(2)->GetData().AccessRights, SAMPLESPACE::SAccessRights{});
    EXPECT_TRUE(prompt.records.empty());

    const auto before = whole.GetTask(1)->GetData();
    // Personnel rows are deleted before the failing read, so the unchanged data of task 1, which
    // still holds Ann and Bob, shows that no table's rows were applied partway.
    db.execute("DELETE FROM TA_SchedulePersonnel");
    db.execute("ALTER TABLE TA_ScheduleEquipment RENAME TO TA_ScheduleEquipment_gone");
    EXPECT_FALSE(whole.LoadDetails());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method LoadDetails()"));
    EXPECT_EQ(whole.GetTask(1)->GetData(), before);
}

}  // namespace
