// A schedule file replaces the task it names, all or nothing.

#include "app/ScheduleImport.h"
#include "data/Schedule.h"
#include "data/WriteGate.h"
#include "exchange/TableExchange.h"
#include "exchange/XmlParserElement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavo;

namespace {

const std::vector<QString> kTables = {"TA_Schedule", "TA_SchedulePersonnel"};

class ScheduleImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.open(test::makeDatabase(dir, db::SchemaKind::Main));
        project.open(test::makeDatabase(dir, db::SchemaKind::Project));
        main.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName) VALUES (7, 'P-7', 'Soil survey'), "
                     "(12, 'P-7', 'Old groundwater')");
        main.execute("INSERT INTO TA_SchedulePersonnel (ScheduleID, ID, FirstName) VALUES (7, 1, 'Kim'), "
                     "(12, 2, 'Lee'), (12, 3, 'Max')");
        schedule.LoadTasks();
        ASSERT_EQ(schedule.GetTaskList().GetCount(), 2);
        before = test::dumpTables(main, kTables);
    }
    QString write(const QString& name, const QByteArray& text)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }
    bool import(const QString& file, QString* error)
    {
        return importAs({1, 0}, file, error) == ScheduleImportResult::Imported;
    }
    ScheduleImportResult importAs(const ScheduleImporter& who, const QString& file, QString* error)
    {
        return importScheduleFile(
            main, schedule, file, who,
            [&](const WriteAdmission& admission, QString* why, bool* cancelled) {
                TableImport tables(main, project, {});
                tables.Admit(&admission);
                const bool ok = tables.ImportTableData(QFile::encodeName(file).toStdString(), ImportKind::Schedule, 3);
                if (!ok) *why = tables.ErrorText(), *cancelled = tables.Cancelled();
                return ok;
            },
            error);
    }

    QTemporaryDir dir;
    db::Connection main, project;
    Schedule schedule{main};
    QStringList before;
    test::RecordingPrompt prompt;
};

TEST_F(ScheduleImportTest, FileReplacesItsTaskAndLeavesTheOthers)
{
    QString error;
    ASSERT_TRUE(import(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml", &error)) << error.toStdString();
    EXPECT_EQ(test::dumpTables(main, kTables),
              QStringList({"TA_Schedule: <null>|P-7|Soil survey|<null>|<null>|<null>|7|<null>|<null>|<null>|<null>|"
                           "<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
                           "TA_Schedule: <null>|P-7|Quarterly groundwater|<null>|Scheduled|<null>|12|<null>|<null>|"
                           "<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
                           "TA_SchedulePersonnel: 7|1|Kim|<null>", "TA_SchedulePersonnel: 12|5|Ana|Moreau"}));
    // The tasks were reloaded.
    ASSERT_EQ(schedule.GetTaskList().GetCount(), 2);
    EXPECT_EQ(schedule.GetTaskList().FindTask("12")->GetData().TaskName, "Quarterly groundwater");
    EXPECT_TRUE(prompt.records.empty());
}

// The example beside the README imports as it says: one recurring task with
// its sampler and its analysis.
TEST_F(ScheduleImportTest, TheReadmesExampleImportsAsItSays)
{
    QString error;
    ASSERT_TRUE(import(QString(TAVO_SOURCE_DIR) + "/example-schedule.xml", &error)) << error.toStdString();
    ASSERT_EQ(schedule.GetTaskList().GetCount(), 3);
    const auto task = schedule.GetTaskList().FindTask("101");
    ASSERT_TRUE(task && task->LoadDetails());
    const SAMPLESPACE::TTaskData& d = task->GetData();
    EXPECT_EQ(d.TaskName, "Weekly groundwater");
    EXPECT_EQ(d.StartDate, 46447.375);  // Monday 1 March 2027, 09:00, as its comment says
    EXPECT_EQ(QDate(2027, 3, 1).dayOfWeek(), 1);
    EXPECT_EQ(d.Reoccurrence, "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=4");
    ASSERT_EQ(d.Personnel.size(), 1u);
    EXPECT_EQ(d.Personnel[0].LastName, "Moreau");
    // Named only: the file creates nobody, so it gives no PersonnelID that a
    // person on file (or added later) could hold.
    EXPECT_EQ(d.Personnel[0].ID, 0);
    ASSERT_EQ(d.Parameters.size(), 1u);
    EXPECT_EQ(d.Parameters[0].Parameter, "Lead");
    EXPECT_TRUE(prompt.records.empty());
}

TEST_F(ScheduleImportTest, FailedFileChangesNothing)
{
    const std::string good = "<tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12</column>"
                             "<column name=\"TaskName\">New</column></entry></table></tables>";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"root of another name", "<project><id>12</id>" + good + "</project>"},
        {"Schedule with a capital S", "<Schedule><id>12</id>" + good + "</Schedule>"},
        // The task is deleted first; the import then fails and the delete is undone.
        {"a row of another task",
         "<schedule><id>12</id><tables><table name=\"TA_SchedulePersonnel\"><entry><column name=\"ScheduleID\">7"
         "</column></entry></table></tables></schedule>"},
        {"a table that is not a task table",
         "<schedule><id>12</id><tables><table name=\"LKP_Color\"><entry><column name=\"Color\">Red</column>"
         "</entry></table></tables></schedule>"},
        {"a number that does not read",
         "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12</column>"
         "<column name=\"StartDate\">soon</column></entry></table></tables></schedule>"},
        {"cut off", "<schedule><id>12</id>" + good.substr(0, 60)},
        {"empty", ""},
        // A schedule file carries exactly one TA_Schedule row of its task.
        {"no tables at all", "<schedule><ScheduleID>12</ScheduleID></schedule>"},
        {"only a detail row",
         "<schedule><id>12</id><tables><table name=\"TA_SchedulePersonnel\"><entry><column name=\"ScheduleID\">12"
         "</column><column name=\"ID\">9</column></entry></table></tables></schedule>"},
        {"two rows of the task",
         "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12</column>"
         "</entry><entry><column name=\"ScheduleID\">12</column></entry></table></tables></schedule>"},
        {"no task number", "<schedule><id>twelve</id>" + good + "</schedule>"},
        // Day numbers outside the calendar, and numbers with two signs.
        {"a start far beyond the calendar",
         "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12</column>"
         "<column name=\"StartDate\">1e300</column></entry></table></tables></schedule>"},
        {"a start where whole days overflow",
         "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12</column>"
         "<column name=\"StartDate\">-1e18</column></entry></table></tables></schedule>"},
        {"the day after the calendar's last",
         "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12</column>"
         "<column name=\"StartDate\">2958466</column></entry></table></tables></schedule>"},
        {"two signs",
         "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">12</column>"
         "<column name=\"StartDate\">+-41000.5</column></entry></table></tables></schedule>"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(import(write("task.xml", QByteArray::fromStdString(c.text)), &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(test::dumpTables(main, kTables), before) << c.what;
        EXPECT_EQ(schedule.GetTaskList().GetCount(), 2) << c.what;
        EXPECT_TRUE(schedule.GetTaskList().FindTask("12")) << c.what;
    }
    QString error;
    EXPECT_FALSE(import(dir.filePath("missing.xml"), &error));
    EXPECT_EQ(test::dumpTables(main, kTables), before);
}

// A recurring task whose rule the program cannot expand is refused with its
// rule and the reason, and nothing changes; a rule it expands, or a task that
// does not recur, imports.
TEST_F(ScheduleImportTest, RecurringTaskWhoseRuleCannotBeExpandedIsRefused)
{
    const auto file = [](const char* reoccurring, const char* rule) {
        return QByteArray("<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column name=\"ScheduleID\">"
                          "12</column><column name=\"TaskName\">New</column><column name=\"StartDate\">46000.375"
                          "</column><column name=\"Reoccurring\">") +
               reoccurring + "</column><column name=\"Reoccurrence\">" + rule +
               "</column></entry></table></tables></schedule>";
    };
    struct Case {
        const char* reoccurring;
        const char* rule;
        const char* reason;  // empty: imported
    } cases[] = {
        {"1", "RRULE:FREQ=WEKLY;BYDAY=MO", "its FREQ=WEKLY names no frequency the program knows"},
        {"1", "RRULE:FREQ=WEEKLY;BYWEEKNO=10", "does not expand rules with week numbers (BYWEEKNO)"},
        {"1", "RRULE:FREQ=DAILY;INTERVAL=0", "its INTERVAL=0 is not a whole number from 1 to"},
        {"1", "RRULE:FREQ=WEEKLY;BYDAY=MO;BYDAY=TU", "it gives BYDAY twice (BYDAY=MO and BYDAY=TU)"},
        {"1", "", "The recurrence rule of task 12 is empty"},
        {"1", "  ", "The recurrence rule of task 12 is empty"},
        {"1", "RRULE:FREQ=WEEKLY;BYDAY=2TU", "a weekday with a position"},
        {"1", "RRULE:FREQ=DAILY;UNTIL=00010101T000000", "its end (UNTIL) is no date of the calendar"},
        // Parts that libical passes over are refused too.
        {"1", "RRULE:FREQ=DAILY;;COUNT=2", "it has an empty part between two \";\""},
        {"1", "RRULE:FREQ=DAILY;UNTIL=20261301", "its UNTIL=20261301 is no date"},
        {"1", "RRULE:FREQ=YEARLY;BYMONTH=13", "its BYMONTH=13 is no month"},
        {"1", "RRULE:FREQ=DAILY;INTERVAL=1x", "its INTERVAL=1x is not a whole number"},
        {"1", "RRULE:FREQ=DAILY;COUNT=2", ""},
        {"1", "RRULE:FREQ=WEEKLY;BYDAY=MO", ""},
        {"0", "RRULE:FREQ=WEKLY", ""},  // does not recur: its rule is not used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        main.execute("DELETE FROM TA_Schedule WHERE ScheduleID = 12");
        main.execute("INSERT INTO TA_Schedule (ScheduleID, ProjectID, TaskName) VALUES (12, 'P-7', 'Old groundwater')");
        const QStringList held = test::dumpTables(main, kTables);
        QString error;
        const bool imported = import(write("task.xml", file(c.reoccurring, c.rule)), &error);
        if (*c.reason == 0) {
            EXPECT_TRUE(imported) << error.toStdString();
            continue;
        }
        EXPECT_FALSE(imported);
        // A rule of blanks is told as empty, not quoted.
        if (!QString(c.rule).trimmed().isEmpty())
            EXPECT_TRUE(error.startsWith("The recurrence rule \"" + QString(c.rule) + "\" of task 12 cannot be read: "))
                << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(test::dumpTables(main, kTables), held);
        EXPECT_EQ(schedule.GetTaskList().FindTask("12")->GetData().TaskName, "Old groundwater");
    }
}

// A file that would replace a stored task its importer may not open is
// refused as Open refuses the task; a new task imports.
TEST_F(ScheduleImportTest, TaskItsImporterMayNotOpenIsNotReplaced)
{
    main.execute("INSERT INTO TA_ScheduleAccessRights (ScheduleID, Restricted, RestrictionType, RestrictionLevel) "
                 "VALUES (12, 1, 'Level', 'Administrator')");
    before = test::dumpTables(main, {"TA_Schedule", "TA_SchedulePersonnel", "TA_ScheduleAccessRights"});
    const QString file = QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml";
    QString error;
    EXPECT_EQ(importAs({5, 1}, file, &error), ScheduleImportResult::NoAccess);
    EXPECT_EQ(error, "You do not have access rights to this task.");
    EXPECT_EQ(test::dumpTables(main, {"TA_Schedule", "TA_SchedulePersonnel", "TA_ScheduleAccessRights"}), before);
    // The same file for a task not yet stored imports for the same user.
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    QByteArray text = original.readAll();
    text.replace("12<", "13<");
    EXPECT_EQ(importAs({5, 1}, write("task13.xml", text), &error), ScheduleImportResult::Imported)
        << error.toStdString();
    EXPECT_TRUE(schedule.GetTaskList().FindTask("13"));
}

// The task the file names is found as the table import reads it, so a number
// written another way still replaces the task rather than adding a copy.
TEST_F(ScheduleImportTest, TaskNumberWrittenAnotherWayStillReplacesItsTask)
{
    QFile original(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    for (const char* id : {"$C", "0x0C", " 012 "}) {
        SCOPED_TRACE(id);
        QByteArray text = bytes;
        text.replace("<ScheduleID>12</ScheduleID>", QByteArray("<ScheduleID>") + id + "</ScheduleID>");
        QString error;
        ASSERT_TRUE(import(write("task.xml", text), &error)) << error.toStdString();
        const QStringList rows = test::dumpTables(main, kTables);
        EXPECT_EQ(rows.filter("Quarterly groundwater").size(), 1);
        EXPECT_FALSE(rows.join('\n').contains("Old groundwater"));
        EXPECT_EQ(rows.filter("TA_SchedulePersonnel: 12|").size(), 1);
        EXPECT_EQ(schedule.GetTaskList().GetCount(), 2);
    }
}

// A task number of any size the columns hold imports as a task of its own,
// found by that number to its last digit.
TEST_F(ScheduleImportTest, ATaskNumberBeyond32BitsImports)
{
    QFile original(QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml");
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    int tasks = 2;
    for (const QByteArray id : {QByteArray("3000000000"), QByteArray("9223372036854775807")}) {
        SCOPED_TRACE(id.toStdString());
        QByteArray text = bytes;
        text.replace(">12<", ">" + id + "<");
        QString error;
        ASSERT_TRUE(import(write("task.xml", text), &error)) << error.toStdString();
        ASSERT_EQ(schedule.GetTaskList().GetCount(), ++tasks);
        const auto task = schedule.GetTaskList().FindTask(QString::fromLatin1(id));
        ASSERT_TRUE(task);
        EXPECT_EQ(QString::number(task->GetScheduleID()), QString::fromLatin1(id));
        EXPECT_EQ(task->GetData().TaskName, "Quarterly groundwater");
        EXPECT_EQ(test::dumpTables(main, kTables).filter("TA_SchedulePersonnel: " + QString::fromLatin1(id) + "|5|Ana").size(), 1);
    }
    EXPECT_EQ(schedule.GetTaskList().FindTask("12")->GetData().TaskName, "Old groundwater");
}

// The task's rows are replaced in the database, not only among the loaded
// tasks: a task the list does not hold (rows written since the load, or a
// load that failed) does not end up with its detail rows twice.
TEST_F(ScheduleImportTest, ATaskTheListDoesNotHoldIsStillReplacedWhole)
{
    Schedule unloaded{main};  // never loaded: holds no task
    const QString file = QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml";
    for (int round = 0; round < 2; ++round) {
        QString error;
        ASSERT_EQ(importScheduleFile(
                      main, unloaded, file, {1, 0},
                      [&](const WriteAdmission& admission, QString* why, bool*) {
                          TableImport tables(main, project, {});
                          tables.Admit(&admission);
                          const bool ok =
                              tables.ImportTableData(QFile::encodeName(file).toStdString(), ImportKind::Schedule, 3);
                          if (!ok) *why = tables.ErrorText();
                          return ok;
                      },
                      &error),
                  ScheduleImportResult::Imported)
            << error.toStdString();
        const QStringList rows = test::dumpTables(main, kTables);
        EXPECT_EQ(rows.filter("TA_Schedule: ").filter("|12|").size(), 1) << round;
        EXPECT_EQ(rows.filter("TA_SchedulePersonnel: 12|").size(), 1) << round;
    }
}

// A cancelled import is told as cancelled, and changes nothing.
TEST_F(ScheduleImportTest, ACancelledImportSaysSoAndChangesNothing)
{
    struct Stop : TableImportProgress {
        bool Report(const TableImportReport&) override { return false; }
    } stop;
    const QString file = QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml";
    QString error;
    const auto r = importScheduleFile(
        main, schedule, file, {1, 0},
        [&](const WriteAdmission& admission, QString* why, bool* cancelled) {
            TableImport tables(main, project, {});
            tables.Admit(&admission);
            const bool ok =
                tables.ImportTableData(QFile::encodeName(file).toStdString(), ImportKind::Schedule, 3, &stop);
            if (!ok) *why = tables.ErrorText(), *cancelled = tables.Cancelled();
            return ok;
        },
        &error);
    EXPECT_EQ(r, ScheduleImportResult::Cancelled);
    EXPECT_EQ(error, "The import was cancelled; nothing was changed.");
    EXPECT_EQ(test::dumpTables(main, kTables), before);
}

TEST(ScheduleFileTask, OnlyTheExactRootNamesATask)
{
    QTemporaryDir dir;
    const auto file = [&](const QByteArray& text) {
        QFile f(dir.filePath("t.xml"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return f.fileName();
    };
    EXPECT_FALSE(scheduleFileTask(dir.filePath("missing.xml")));
    EXPECT_FALSE(scheduleFileTask(file("")));
    EXPECT_FALSE(scheduleFileTask(file("<schedule/>")));  // no child
    EXPECT_EQ(scheduleFileTask(file("<schedule><ScheduleID>12</ScheduleID><tables/></schedule>")), QString("12"));
    // The first child's text, read before the rest of the file, which is not read.
    EXPECT_EQ(scheduleFileTask(file("<schedule><id>x<b/></id><c></d>")), QString("x"));
    EXPECT_FALSE(scheduleFileTask(file("<SCHEDULE><ScheduleID>12</ScheduleID></SCHEDULE>")));
    EXPECT_FALSE(scheduleFileTask(file("<other/><schedule><ScheduleID>12</ScheduleID></schedule>")));
    EXPECT_THROW(scheduleFileTask(file("<schedule><id>12</x>")), VESKXmlParserError);
}

}  // namespace

// A date column names the entry and column whose value is no date of the
// calendar; the last day of the calendar is still one.
TEST_F(ScheduleImportTest, DatesOutsideTheCalendarAreRefusedWithTheirEntry)
{
    const auto file = [&](const char* start) {
        return write("task.xml",
                     QByteArray("<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column "
                                "name=\"ScheduleID\">12</column><column name=\"StartDate\">") +
                         start + "</column></entry></table></tables></schedule>");
    };
    QString error;
    EXPECT_FALSE(import(file("1e300"), &error));
    EXPECT_EQ(error.toStdString(),
              "The value \"1e300\" of column StartDate in entry 1 of table TA_Schedule is not a date of the calendar "
              "(years 100 to 9999); nothing was imported.");
    EXPECT_EQ(test::dumpTables(main, kTables), before);
    ASSERT_TRUE(import(file("2958465.75"), &error)) << error.toStdString();
    EXPECT_EQ(schedule.GetTaskList().FindTask("12")->GetData().StartDate, 2958465.75);
}

// A schedule file is streamed for its checks and its import, never held
// whole: one padded with three million small elements (12 MB) imports in a
// child process allowed 256 MB more address space than it has, where a tree
// of the file would need some 700 MB.
TEST_F(ScheduleImportTest, AFileOfMillionsOfSmallElementsImportsInLittleMemory)
{
    if (!test::addressSpaceCanBeLimited()) GTEST_SKIP() << "no address space limit holds under the sanitizer";
    std::string text = "<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column "
                       "name=\"ScheduleID\">12</column><column name=\"TaskName\">Padded</column></entry></table>"
                       "</tables><padding>";
    text.reserve(std::size_t(13) * 1024 * 1024);
    for (int i = 0; i < 3000000; ++i) text += "<a/>";
    text += "</padding></schedule>";
    const QString path = write("task.xml", QByteArray::fromStdString(text));
    std::string().swap(text);

    EXPECT_TRUE(test::runWithAddressSpaceLimit(256, [&] {
        db::Connection own, ownProject;
        own.open(main.path());
        ownProject.open(project.path());
        Schedule ownSchedule{own};
        QString error;
        const ScheduleImportResult r = importScheduleFile(
            own, ownSchedule, path, {1, 0},
            [&](const WriteAdmission& admission, QString* why, bool* cancelled) {
                TableImport tables(own, ownProject, {});
                tables.Admit(&admission);
                const bool ok = tables.ImportTableData(QFile::encodeName(path).toStdString(), ImportKind::Schedule, 3);
                if (!ok) *why = tables.ErrorText(), *cancelled = tables.Cancelled();
                return ok;
            },
            &error);
        if (r != ScheduleImportResult::Imported) std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return r == ScheduleImportResult::Imported;
    }));
    schedule.LoadTasks();
    EXPECT_EQ(schedule.GetTaskList().FindTask("12")->GetData().TaskName, "Padded");
}

// A value quoted in a message shows its control characters as escapes: a NUL
// neither cuts the message short nor hides what follows.
TEST_F(ScheduleImportTest, AValueQuotedInTheMessageShowsItsControlCharacters)
{
    const QByteArray text = QByteArray("<schedule><id>12</id><tables><table name=\"TA_Schedule\"><entry><column "
                                       "name=\"ScheduleID\">12</column><column name=\"StartDate\">so") +
                            QByteArray("\0", 1) + "o\x01n</column></entry></table></tables></schedule>";
    QString error;
    EXPECT_FALSE(import(write("task.xml", text), &error));
    EXPECT_EQ(error.toStdString(),
              "The value \"so\\x00o\\x01n\" of column StartDate in entry 1 of table TA_Schedule is not a number; "
              "nothing was imported.");
    EXPECT_EQ(test::dumpTables(main, kTables), before);
}

// A task number that is no number is told as one, naming where it stands and
// quoting it cut short, never counted as a row of another task.
TEST_F(ScheduleImportTest, ATaskNumberThatIsNoNumberIsNamedAsSuch)
{
    int files = 0;
    const auto file = [&](const std::string& id, const std::string& rowID) {
        return write(QString("task%1.xml").arg(++files), QByteArray::fromStdString(
                                     "<schedule><ScheduleID>" + id +
                                     "</ScheduleID><tables><table name=\"TA_Schedule\"><entry><column "
                                     "name=\"TaskName\">Survey</column><column name=\"ScheduleID\">" +
                                     rowID + "</column></entry></table></tables></schedule>"));
    };
    std::string longID;
    for (int i = 0; i < 100; ++i) longID += "two-o-four ";
    const struct {
        const char* what;
        QString path;
        std::string error;
    } cases[] = {
        {"the row's task", file("204", "two-o-four"),
         "The value \"two-o-four\" of column ScheduleID in entry 1 of table TA_Schedule is not a number; nothing was "
         "imported."},
        {"a long value, cut", file("204", longID),
         "The value \"" + longID.substr(0, 200) + "…\" of column ScheduleID in entry 1 of table TA_Schedule is not a "
         "number; nothing was imported."},
        {"the file's task", file("two-o-four", "204"),
         "The task \"two-o-four\" that the schedule file names is not a number; nothing was imported."},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(import(c.path, &error)) << c.what;
        EXPECT_EQ(error.toStdString(), c.error) << c.what;
        EXPECT_EQ(test::dumpTables(main, kTables), before) << c.what;
    }
}

// A description over its bound refuses the file as too large, naming the
// table, column and entry; the task it would replace stays as it was.
TEST_F(ScheduleImportTest, ADescriptionOverItsBoundIsRefusedAsTooLarge)
{
    const std::string description(2 * 1024 * 1024, 'd');
    QString error;
    EXPECT_FALSE(import(write("task.xml",
                              QByteArray::fromStdString(
                                  "<schedule><ScheduleID>12</ScheduleID><tables><table name=\"TA_Schedule\"><entry>"
                                  "<column name=\"ScheduleID\">12</column><column name=\"Description\">" +
                                  description + "</column></entry></table></tables></schedule>")),
                        &error));
    EXPECT_EQ(error.toStdString(),
              "The value of column Description in entry 1 of table TA_Schedule is too large: 2048 KB, where a value "
              "of this column holds at most 1024 KB; nothing was imported.");
    EXPECT_EQ(test::dumpTables(main, kTables), before);
    EXPECT_EQ(schedule.GetTaskList().FindTask("12")->GetData().TaskName, "Old groundwater");
}
