/*
 * Tests the project layer: how a project's file path is built, and how loading opens that file and
 * fills its station, sample, lab-result and borehole lists. They also check that bad files are
 * refused and left untouched, that project attributes are saved, and that analyses listed by no
 * saved sample are cleaned up. ProjectTest gives each test a temporary Database folder, a header,
 * one connection that Project opens and closes, and a RecordingPrompt that captures every message
 * and supplies queued Yes/No answers. Each test first writes the project file with plain SQL
 * through its own connection. It then builds a Project on the shared connection, calls Load, and
 * inspects the connection, the prompt records and the lists.
 */
#include "data/Project.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tavo;
using tavo::db::Value;
using tavo::test::RecordingPrompt;

namespace {

class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The header's ID and name below must match the file name makeFixture writes ("P1_PN_North
        // Pit.db"), or Load would look for another file.
        databaseFolder = dir.path() + "/Database";
        header.ProjectID = "P1";
        header.ProjectName = "North Pit";
    }

    // A project database in the Projects folder with two stations and three
    // boreholes, written with plain SQL.
    QString makeFixture()
    {
        // The same path ProjectDatabasePath builds for ID P1 and name "North Pit", as the path
        // test shows.
        const QString path = databaseFolder + "/Projects/P1_PN_North Pit.db";
        db::createDatabase(path, db::SchemaKind::Project);
        db::Connection c;
        c.open(path);
        // SubMediaType is written as 'Clay' here, yet the load test expects it back empty, so Load
        // does not fill that member.
        c.execute("INSERT INTO TA_Station (ProjectID, StationID, Name, SubMediaType, XCoord) VALUES "
                  "('P1', 'S1', 'one', 'Clay', 1.5), ('P1', 'S2', 'two', 'Sand', 2.5)");
        c.execute("INSERT INTO Log_Borehole (BoreholeID, BoreholeName, Depth, DepthUnits, WellSymbol, WellStatus) "
                  "VALUES ('B1', 'first', 10.5, 1, 3, 'active'), ('B2', 'second', 0, 0, 0, ''), "
                  "('B3', 'third', 0, 0, 0, '')");
        c.execute("INSERT INTO TA_Sample (ProjectID, USID, StationID, MediaType) VALUES "
                  "('P1', '7_1', 'S1', 'Soil'), ('P1', '7_2', 'S2', 'Air')");
        // The one analysis has no USID; the orphan-analysis test names it "of no sample".
        c.execute("INSERT INTO TA_Lab (ProjectID, LabSampleID) VALUES ('P1', '-7_1')");
        return path;
    }

    int attributeRows()
    {
        // count(*) yields an integer, so std::get<std::int64_t> fits; the optional is dereferenced
        // because the query always returns one row.
        return int(std::get<std::int64_t>(*conn.scalar("SELECT count(*) FROM PRJ_Attributes")));
    }

    QTemporaryDir dir;
    QString databaseFolder;
    TAVO_Project header;
    // The Project opens this on Load and closes it on every failure; the tests check isOpen to see
    // which happened.
    db::Connection conn;  // the context's ProjectDatabase
    RecordingPrompt prompt;
};

// An empty name still gives a path ("P1_PN_.db"), but an ID or name holding "..", a slash, a
// backslash or a newline, or an empty ID, gives nullopt.
TEST(ProjectPathTest, NamesTheFileInTheProjectsFolderAndRefusesEscapes)
{
    EXPECT_EQ(ProjectDatabasePath("/data/Database", "P1", "North Pit"),
              std::optional<QString>("/data/Database/Projects/P1_PN_North Pit.db"));
    EXPECT_EQ(ProjectDatabasePath("/data/Database", "P1", ""),
              std::optional<QString>("/data/Database/Projects/P1_PN_.db"));
    for (const auto& [id, name] : std::vector<std::pair<QString, QString>>{
             {"../P1", "x"}, {"P1", "../../x"}, {"a/b", "x"}, {"P1", "x\\..\\..\\y"}, {"P1", "x\ny"}, {"", "/etc"}})
        EXPECT_EQ(ProjectDatabasePath("/data/Database", id, name), std::nullopt) << id.toStdString() << name.toStdString();
}

TEST_F(ProjectTest, LoadConnectsTheProjectFileAndFillsItsLists)
{
    const QString path = makeFixture();
    // Project only holds the connection; nothing is opened until Load.
    Project project(conn, databaseFolder, header);
    ASSERT_TRUE(project.Load());
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_TRUE(conn.isOpen());
    // Canonical paths are compared because the connection may report the same file in another
    // spelling.
    EXPECT_EQ(QFileInfo(conn.path()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());

    StationList& stations = project.GetStationList();
    EXPECT_TRUE(stations.IsLoaded());
    ASSERT_EQ(stations.GetCount(), 2);
    EXPECT_EQ(stations.GetStation(0)->GetName(), "one");
    EXPECT_EQ(stations.GetStation(1)->GetXCoord(), 2.5);
    EXPECT_EQ(stations.GetStation(0)->GetData().SubMediaType, "");

    EXPECT_TRUE(project.Samples.IsLoaded());
    ASSERT_EQ(project.Samples.GetCount(), 2);
    EXPECT_EQ(project.Samples.GetSample(1)->GetUSID(), "7_2");
    EXPECT_TRUE(project.LabResults.IsLoaded());
    EXPECT_EQ(project.LabResults.GetCount(), 1);

    BoreholeList& boreholes = project.GetBoreholeList();
    EXPECT_TRUE(boreholes.IsLoaded());
    ASSERT_EQ(boreholes.GetCount(), 3);
    // GetBorehole returns a pointer, nullptr past the last index, as index 3 of three boreholes
    // shows.
    const TAVOBorehole* b = boreholes.GetBorehole(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->BoreholeID, "B1");
    EXPECT_EQ(b->Depth, 10.5);
    EXPECT_EQ(b->DepthUnits, 1);
    EXPECT_EQ(b->WellSymbol, 3);
    EXPECT_EQ(b->WellStatus, "active");
    EXPECT_EQ(boreholes.GetBorehole(2)->BoreholeName, "third");
    EXPECT_EQ(boreholes.GetBorehole(3), nullptr);

    // A second load reconnects but reads nothing again.
    ASSERT_TRUE(project.Load());
    // Counts stay at 2 and 3, not 4 and 6, so the second Load did not append a second copy of the
    // rows.
    EXPECT_EQ(stations.GetCount(), 2);
    EXPECT_EQ(boreholes.GetCount(), 3);
}

TEST_F(ProjectTest, AFailedLoadLeavesNothingOpen)
{
    // A project whose boreholes cannot be read: the stations that were read
    // go again and the connection is closed.
    const QString path = makeFixture();
    {
        // This connection closes at the end of the block, so the table is dropped before Project
        // opens the file.
        db::Connection c;
        c.open(path);
        c.execute("DROP TABLE Log_Borehole");
    }
    Project broken(conn, databaseFolder, header);
    // The borehole read fails after the stations were read, so every list must be emptied and
    // marked not loaded again.
    EXPECT_FALSE(broken.Load());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("The project database could not be opened."));
    EXPECT_EQ(prompt.records[0].icon, Prompt::Icon::Error);
    EXPECT_FALSE(conn.isOpen());
    EXPECT_EQ(broken.Stations.GetCount(), 0);
    EXPECT_EQ(broken.Samples.GetCount(), 0);
    EXPECT_FALSE(broken.Samples.IsLoaded());
    EXPECT_FALSE(broken.LabResults.IsLoaded());
    EXPECT_FALSE(broken.Stations.IsLoaded());
    EXPECT_FALSE(broken.Boreholes.IsLoaded());

    // A missing file is not created.
    TAVO_Project missing = header;
    missing.ProjectName = "Nowhere";
    Project absent(conn, databaseFolder, missing);
    EXPECT_FALSE(absent.Load());
    EXPECT_FALSE(conn.isOpen());
    // Load opens without creating, so a missing file fails and no empty database is left behind.
    EXPECT_FALSE(QFileInfo::exists(databaseFolder + "/Projects/P1_PN_Nowhere.db"));

    // An ID that would leave the Projects folder is refused before any file is touched.
    TAVO_Project escaping = header;
    escaping.ProjectID = "../../P1";
    Project refused(conn, databaseFolder, escaping);
    // Cleared so that only the refusal's message is counted, not the one left by the missing file
    // above.
    prompt.clear();
    EXPECT_FALSE(refused.Load());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("cannot be part of a file name"));
    EXPECT_FALSE(conn.isOpen());
}

TEST_F(ProjectTest, AFileThatHoldsNoProjectIsRefusedNamingItAndLeftByteForByteAsItWas)
{
    // A failed copy leaves an empty file; another database, or a damaged one,
    // lacks the project's tables. None is made a new project.
    const QString path = databaseFolder + "/Projects/P1_PN_North Pit.db";
    // Returns a closure that creates the file if needed and runs the SQL; path is captured by
    // reference, the SQL pointer by value.
    const auto sqlite = [&](const char* sql) {
        return [&path, sql] {
            db::Connection c;
            c.open(path, db::Connection::Mode::ReadWriteCreate);
            c.execScript(sql);
        };
    };
    // A real main database, made outside Projects, so one case can copy it in as if it were the
    // project file.
    const QString main = dir.path() + "/main.db";
    db::createDatabase(main, db::SchemaKind::Main);
    const struct {
        const char* file;
        std::function<void()> make;
        const char* told;  // a part of the message
    } cases[] = {
        {"empty", [&] { QFile f(path); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }, "is empty: it holds no project"},
        {"a database of another program", sqlite("CREATE TABLE Notes (Text TEXT);"),
         "is not a project of this program"},
        {"a project without its samples",
         [&] {
             db::createDatabase(path, db::SchemaKind::Project);
             db::Connection c;
             c.open(path);
             c.execScript("DROP TABLE TA_Sample;");
         },
         "lacks the tables TA_Sample"},
        {"the main database", [&] { ASSERT_TRUE(QFile::copy(main, path)); }, "is not a project of this program"},
        // Refused before as well.
        {"not a database", [&] { QFile f(path); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write(QByteArray(4096, 'x')); },
         "file is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Recreated each time because the first case runs with no fixture, and the file is removed
        // so each case writes its own.
        QDir().mkpath(databaseFolder + "/Projects");
        QFile::remove(path);
        c.make();
        // The bytes are read before Load, so the comparison after it proves that refusing the file
        // wrote nothing.
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        prompt.clear();
        Project project(conn, databaseFolder, header);
        EXPECT_FALSE(project.Load());
        ASSERT_EQ(prompt.records.size(), 1u);
        const QString told = prompt.records[0].text;
        EXPECT_TRUE(told.startsWith("The project database could not be opened.")) << told.toStdString();
        EXPECT_TRUE(told.contains(path)) << told.toStdString();
        EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        EXPECT_FALSE(conn.isOpen());
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
        // A rollback journal beside the file would show that a write had been started.
        EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    }
}

// A project file whose list table lacks a column is told, naming table and
// column, and nothing stays open: no record is read with that member "" or 0.
TEST_F(ProjectTest, AListTableThatLacksAColumnIsToldAndNothingStaysOpen)
{
    // One list table per case, each missing a column that a record member is read from.
    const std::pair<const char*, const char*> cases[] = {
        {"TA_Lab", "Matrix"}, {"TA_Sample", "SampleNumber"}, {"TA_Station", "Name"}, {"Log_Borehole", "WellStatus"}};
    for (const auto& [table, column] : cases) {
        SCOPED_TRACE(table);
        // makeFixture rewrites the file on each round; it is removed at the end so the next case
        // starts from a fresh database.
        const QString path = makeFixture();
        {
            db::Connection c;
            c.open(path);
            c.execScript(QString("ALTER TABLE \"%1\" DROP COLUMN \"%2\"").arg(table, column));
        }
        prompt.clear();
        Project project(conn, databaseFolder, header);
        EXPECT_FALSE(project.Load());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.contains(QString("The table %1 has no column \"%2\".").arg(table, column)))
            << prompt.records[0].text.toStdString();
        EXPECT_FALSE(conn.isOpen());
        // No list may stay loaded, so that no record is read with the missing member set to "" or
        // 0.
        EXPECT_FALSE(project.Samples.IsLoaded() || project.Stations.IsLoaded() || project.Boreholes.IsLoaded());
        QFile::remove(path);
    }
}

TEST_F(ProjectTest, SaveProjectAttributesKeepsOneRowPerProject)
{
    makeFixture();
    header.Client = "Client A";
    header.ClientID = "C-1";
    header.Status = "Active";
    header.LocalUnits = 1;
    header.MapUnits = 11;
    header.MinX = 1.5;
    header.MaxX = 2.5;
    header.MinY = 3.5;
    header.MaxY = 4.5;
    header.LocalMinX = 5.5;
    header.LocalMaxX = 6.5;
    header.LocalMinY = 7.5;
    header.LocalMaxY = 8.5;
    // Dates are stored as plain doubles and must come back unchanged.
    header.DateCreated = 45000.25;
    header.DateModified = 45001.75;
    header.Address = "1 Road";
    header.City = "Town";
    header.State_Province = "State";
    header.Country = "Land";
    header.Postal_Code = "12345";
    Project project(conn, databaseFolder, header);
    ASSERT_TRUE(project.Load());
    ASSERT_TRUE(project.SaveProjectAttributes());
    // Columns the header does not hold are set by hand; the expected values below show that the
    // second save writes them back empty.
    conn.execute("UPDATE PRJ_Attributes SET MapTemplate = 'old', ParentNode2 = 'old'");
    project.Header.Status = "Closed";
    ASSERT_TRUE(project.SaveProjectAttributes());
    // Two saves still leave one row, so a save replaces the project's row rather than adding one.
    EXPECT_EQ(attributeRows(), 1);

    const std::vector<std::pair<const char*, Value>> expected = {
        {"ProjectID", QString("P1")},         {"ProjectName", QString("North Pit")}, {"LocalUnits", std::int64_t(1)},
        {"LocalXMin", 5.5},                   {"LocalXMax", 6.5},                    {"LocalYMin", 7.5},
        {"LocalYMax", 8.5},                   {"MapUnits", std::int64_t(11)},        {"MapXMin", 1.5},
        {"MapXMax", 2.5},                     {"MapYMin", 3.5},                      {"MapYMax", 4.5},
        {"ClientID", QString("C-1")},         {"Client", QString("Client A")},       {"Status", QString("Closed")},
        {"DateCreated", 45000.25},            {"DateModified", 45001.75},            {"ProjectTemplate", QString()},
        {"MapTemplate", QString()},           {"SectionTemplate", QString()},        {"ViewTemplate", QString()},
        {"BoreholeTemplate", QString()},      {"Address", QString("1 Road")},        {"City", QString("Town")},
        {"State_Province", QString("State")}, {"Country", QString("Land")},          {"Postal_Code", QString("12345")},
        {"ParentNode1", QString()},           {"ParentNode2", QString()},
    };
    // Checking the column count first ensures that no column of the table escapes the loop below.
    EXPECT_EQ(conn.tableColumns("PRJ_Attributes").size(), expected.size());
    for (const auto& [col, v] : expected)
        EXPECT_EQ(conn.scalar(QString("SELECT \"%1\" FROM PRJ_Attributes").arg(col)), std::optional<Value>(v)) << col;

    // Without an open database the failure is told.
    conn.close();
    // With the connection closed, the save fails and tells the user instead of throwing.
    EXPECT_FALSE(project.SaveProjectAttributes());
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.startsWith("Error in method SaveProjectAttributes()"));
}

// Analyses that no saved sample lists (a sample's editor killed before the
// sample was saved with them, a new sample's or a stored one's; a deleted
// sample; no USID at all) are named in one question, as the user knows them
// and never by an identifier; Yes removes them and their detail rows in one
// transaction, No keeps them, and the analyses a stored sample lists are
// never touched.
TEST_F(ProjectTest, AnalysesOfNoSampleAreNamedOnceAndRemovedOrKept)
{
    const std::vector<QString> labTables = {"TA_Lab", "TA_LabTracking", "TA_LabAccessRights",
                                            "TA_LabAccessPersonnel"};
    struct Case {
        bool answer;
        bool deleteFails;
        int labRowsAfter;  // TA_Lab rows of the five analyses
    };
    // No keeps all five analyses. Yes removes the four that no saved sample lists, leaving -7_2.
    // When deleting a detail row fails, all five stay, so every removal happens in one
    // transaction.
    const Case cases[] = {{false, false, 5}, {true, false, 1}, {true, true, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.answer) + std::to_string(c.deleteFails));
        // Starts each case from an empty folder, so the fixture and the rows added below are not
        // doubled.
        QDir(databaseFolder).removeRecursively();
        const QString path = makeFixture();  // -7_1 has no USID
        {
            db::Connection w;
            w.open(path);
            w.execute("UPDATE TA_Sample SET SampleNumber = 'S-2' WHERE USID = '7_2'");
            // 7_1 lists -7_2; 7_2 lists a request (0) and a row without an
            // analysis, but not -7_5; 7_8, a sample not stored, lists -7_4.
            w.execute("INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabSampleID) VALUES ('P1', '7_1', '-7_2'), "
                      "('P1', '7_2', '0'), ('P1', '7_2', NULL), ('P1', '7_8', '-7_4')");
            w.execute("INSERT INTO TA_Lab (ProjectID, LabSampleID, USID, SampleNumber, Parameters, LabReferenceID) "
                      "VALUES ('P1', '-7_2', '7_1', '', 'Zinc', ''), ('P1', '-7_3', '7_9', 'N-9', 'Metals', 'R-3'), "
                      "('P1', '-7_4', '7_9', '', 'VOC' || char(10) || 'SVOC', ''), ('P1', '-7_5', '7_2', 'old', 'Lead', 'R-5')");
            // Detail rows for -7_2, -7_3 and -7_5 only: three per table, one (-7_2's) after a
            // successful Yes.
            for (const QString& t : {"TA_LabTracking", "TA_LabAccessRights", "TA_LabAccessPersonnel"})
                w.execute("INSERT INTO " + t + " (ProjectID, LabSampleID) VALUES ('P1', '-7_2'), ('P1', '-7_3'), "
                                               "('P1', '-7_5')");
            // The trigger aborts the delete of TA_LabAccessPersonnel rows, so the earlier deletes
            // in the same transaction must roll back too.
            if (c.deleteFails)
                w.execScript("CREATE TRIGGER refuse BEFORE DELETE ON TA_LabAccessPersonnel BEGIN SELECT "
                             "RAISE(ABORT, 'refused by the test'); END;");
        }
        Project project(conn, databaseFolder, header);
        ASSERT_TRUE(project.Load());
        // A guest, who may change nothing, is asked nothing.
        prompt.clear();
        // At level 3, the guest level of the comment above, nothing is asked and nothing is
        // removed.
        project.CheckAnalysesWithoutSample(1, 3);
        EXPECT_TRUE(prompt.records.empty());
        EXPECT_EQ(project.LabResults.GetCount(), 5);
        // The queued answer is what the Yes/No question will receive.
        prompt.answers = {c.answer};
        project.CheckAnalysesWithoutSample(1, 0);
        ASSERT_GE(prompt.records.size(), 1u);
        const test::PromptRecord& asked = prompt.records[0];
        EXPECT_EQ(asked.kind, test::PromptRecord::YesNo);
        EXPECT_EQ(asked.caption, "Lab Analyses Without Sample");
        // Four analyses are named: -7_1, -7_3, -7_4 (listed only by 7_8, a sample that was never
        // stored) and -7_5. -7_5 is named after sample S-2, the stored sample's current number,
        // not 'old' from its own row. The newline between VOC and SVOC appears escaped as \x0A.
        EXPECT_TRUE(asked.text.startsWith("4 lab analyses of this project are listed by no saved sample: an "
                                          "analysis without parameter of no sample, Metals (lab reference R-3) of "
                                          "sample N-9, VOC\\x0ASVOC of a sample without number, Lead (lab reference R-5) of "
                                          "sample S-2."))
            << asked.text.toStdString();
        // No identifier, such as a USID, may reach the user.
        EXPECT_FALSE(asked.text.contains("7_")) << asked.text.toStdString();
        // When the delete fails, a second record tells of the failure after the question.
        EXPECT_EQ(prompt.records.size(), c.deleteFails ? 2u : 1u);  // the failed delete is told

        const auto rows = [&](const QString& table) {
            return int(std::get<std::int64_t>(*conn.scalar("SELECT count(*) FROM " + table)));
        };
        EXPECT_EQ(rows("TA_Lab"), c.labRowsAfter);
        for (const QString& t : {"TA_LabTracking", "TA_LabAccessRights", "TA_LabAccessPersonnel"})
            EXPECT_EQ(rows(t), c.labRowsAfter == 1 ? 1 : 3) << t.toStdString();
        // -7_2 is listed by the stored sample 7_1 and so survives every answer.
        EXPECT_TRUE(project.LabResults.FindLabResult("-7_2"));  // its sample lists it
        EXPECT_EQ(project.LabResults.FindLabResult("-7_3") != nullptr, c.labRowsAfter != 1);
        EXPECT_EQ(project.LabResults.FindLabResult("-7_5") != nullptr, c.labRowsAfter != 1);
        EXPECT_EQ(project.LabResults.GetCount(), c.labRowsAfter);

        // Asked again only while some are left.
        prompt.clear();
        project.CheckAnalysesWithoutSample(1, 0);
        // After Yes only -7_2 is left, so nothing is asked; after No, or a failed delete, the same
        // four are asked about again.
        EXPECT_EQ(prompt.records.size(), c.labRowsAfter == 1 ? 0u : 1u);
        // Closed so that the next case can remove the folder and Load can open the new file.
        conn.close();
    }
}

}  // namespace
