// A schedule file replaces the task it names, all or nothing.

#include "app/ScheduleImport.h"
#include "data/Schedule.h"
#include "exchange/TableExchange.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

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
    bool import(const QString& file, QString* error, std::size_t elementLimit = VESKXmlParser::kMaxElements)
    {
        return importScheduleFile(
                   main, schedule, file,
                   [&](QString* why, bool* cancelled) {
                       TableImport tables(main, project, {});
                       const bool ok =
                           tables.ImportTableData(QFile::encodeName(file).toStdString(), ImportKind::Schedule, 3);
                       if (!ok) *why = tables.ErrorText(), *cancelled = tables.Cancelled();
                       return ok;
                   },
                   error, elementLimit) == ScheduleImportResult::Imported;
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
                      main, unloaded, file,
                      [&](QString* why, bool*) {
                          TableImport tables(main, project, {});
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
        main, schedule, file,
        [&](QString* why, bool* cancelled) {
            TableImport tables(main, project, {});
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
    VESKXmlParser doc;
    EXPECT_FALSE(scheduleFileTask(doc));
    auto* root = doc.OpenElement("schedule");
    EXPECT_FALSE(scheduleFileTask(doc));  // no child
    root->AddChild("ScheduleID")->SetText(" 12 ");
    EXPECT_EQ(scheduleFileTask(doc), QString(" 12 "));
    root->SetName("SCHEDULE");
    EXPECT_FALSE(scheduleFileTask(doc));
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
              "The value \"1e300\" of column StartDate in entry 1 of table TA_Schedule is not a date of the years 100 "
              "to 9999; nothing was imported.");
    EXPECT_EQ(test::dumpTables(main, kTables), before);
    ASSERT_TRUE(import(file("2958465.75"), &error)) << error.toStdString();
    EXPECT_EQ(schedule.GetTaskList().FindTask("12")->GetData().StartDate, 2958465.75);
}

// A schedule file is read whole for its checks, so its elements are bounded:
// one of more is refused as too large before anything changes.
TEST_F(ScheduleImportTest, AFileOfMoreElementsThanTheLimitIsRefusedAsTooLarge)
{
    const QString file = QString(TAVO_TEST_DIR) + "/app/data/schedule_12.xml";  // 15 elements
    QString error;
    EXPECT_FALSE(import(file, &error, 14));
    EXPECT_TRUE(error.endsWith("): the file is too large: it holds more than 14 elements")) << error.toStdString();
    EXPECT_EQ(test::dumpTables(main, kTables), before);
    ASSERT_TRUE(import(file, &error, 15)) << error.toStdString();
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
