// Reading the table block of an exchange file into the databases.

#include "exchange/TableExchange.h"

#include "data/WriteGate.h"
#include "exchange/VESKException.h"
#include "exchange/XmlParserElement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

using namespace tavo;

namespace {

std::string column(const std::string& name, const std::string& text)
{
    return "<column name=\"" + name + "\">" + text + "</column>";
}
std::string entry(const std::string& columns) { return "<entry>" + columns + "</entry>"; }
std::string table(const std::string& name, const std::string& entries)
{
    return "<table name=\"" + name + "\">" + entries + "</table>";
}
std::string file(const std::string& root, const std::string& tables, const std::string& before = {})
{
    return "<?xml version=\"1.0\"?>\n<" + root + ">" + before + "<tables>" + tables + "</tables></" + root + ">\n";
}
std::string colors(const std::vector<std::pair<int, std::string>>& rows)
{
    std::string entries;
    for (const auto& [id, color] : rows)
        entries += entry(column("ColorID", std::to_string(id)) + column("Color", color));
    return table("LKP_Color", entries);
}

// A progress receiver that records the reports and stops when asked to.
struct Recorder : TableImportProgress {
    std::vector<TableImportReport> reports;
    std::function<bool(const TableImportReport&)> goOn = [](const TableImportReport&) { return true; };
    bool Report(const TableImportReport& r) override
    {
        reports.push_back(r);
        return goOn(r);
    }
};

class TableImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.open(test::makeDatabase(dir, db::SchemaKind::Main));
        project.open(test::makeDatabase(dir, db::SchemaKind::Project));
        main.execute("INSERT INTO LKP_Color VALUES (1, 'Red'), (2, 'Blue')");
        project.execute("INSERT INTO TA_SampleSoil (ProjectID, USID, Depth) VALUES ('P-7', '7_1', 1.25)");
    }

    std::string write(const std::string& bytes)
    {
        const QString path = dir.filePath(QString("in%1.xml").arg(++files));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return path.toStdString();
    }

    bool run(ImportKind kind, int mode, const std::string& bytes, TableImportProgress* progress = nullptr)
    {
        if (kind == ImportKind::Lists) return import.ImportTableData(write(bytes), kind, mode, progress);
        if (kind == ImportKind::Project) {
            // A project file's rows are written only into a new project's
            // database, with the write gate's admission of its filling.
            db::Transaction tx(project);
            const std::optional<WriteAdmission> admitted = WriteGate::admitNewProject(tx, project);
            import.Admit(admitted ? &*admitted : nullptr);
            const bool ok = import.ImportTableData(write(bytes), kind, mode, progress);
            import.Admit(nullptr);
            if (ok) tx.commit();
            return ok;
        }
        // A schedule file's rows are written only with the write gate's
        // admission of its task, inside the import's transaction.
        db::Transaction tx(main);
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(tx, {1, 0}, nullptr, &main, {gatedTask(3), gatedTask(12)});
        import.Admit(admitted ? &*admitted : nullptr);
        const bool ok = import.ImportTableData(write(bytes), kind, mode, progress);
        import.Admit(nullptr);
        if (ok) tx.commit();
        return ok;
    }

    // Every row of every table of both databases.
    QStringList dump()
    {
        QStringList out;
        for (db::Connection* c : {&main, &project}) out += test::dumpTables(*c, c->tableNames());
        return out;
    }

    QStringList rows(db::Connection& c, const QString& sql)
    {
        QStringList out;
        db::Statement st = c.prepare(sql);
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i) cells << (st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
            out << cells.join('|');
        }
        return out;
    }

    QTemporaryDir dir;
    db::Connection main, project;
    TableImport import{main, project, "P-NEW"};
    int files = 0;
};

TEST_F(TableImportTest, ModeZeroReplacesModeThreeAppendsAnyOtherIsRefused)
{
    const std::string list = file("tavo_lists", colors({{5, "Ochre"}, {6, "Umber"}}));
    ASSERT_TRUE(run(ImportKind::Lists, 3, list)) << import.ErrorText().toStdString();
    EXPECT_EQ(rows(main, "SELECT * FROM LKP_Color ORDER BY rowid"),
              QStringList({"1|Red", "2|Blue", "5|Ochre", "6|Umber"}));
    ASSERT_TRUE(run(ImportKind::Lists, 0, list));
    EXPECT_EQ(rows(main, "SELECT * FROM LKP_Color ORDER BY rowid"), QStringList({"5|Ochre", "6|Umber"}));
    EXPECT_EQ(import.RowsWritten(), 2u);

    const QStringList before = dump();
    for (int mode : {1, 2, 4, -1}) {
        EXPECT_FALSE(run(ImportKind::Lists, mode, list));
        EXPECT_TRUE(import.ErrorText().startsWith(
            "Conflict resolution set to require primary key, but it could not be 'built'\nFile: TableExchange.cpp\n"
            "Function: TableImport::ImportTableDataEntry\nLine: "))
            << import.ErrorText().toStdString();
    }
    EXPECT_EQ(dump(), before);
}

TEST_F(TableImportTest, ProjectIdIsTheOpenProjectsInTheProjectDatabaseOnly)
{
    const std::string soil =
        table("TA_SampleSoil", entry(column("ProjectID", "P-OLD") + column("USID", "7_2") + "<value name=\"Depth\">2.5</value>") +
                                   entry(column("USID", "7_3") + column("projectid", "P-OLD")));
    ASSERT_TRUE(run(ImportKind::Project, 0, file("project", soil, "<name>Old</name>")))
        << import.ErrorText().toStdString();
    EXPECT_EQ(rows(project, "SELECT ProjectID, USID, Depth FROM TA_SampleSoil ORDER BY rowid"),
              QStringList({"P-NEW|7_2|2.5", "P-NEW|7_3|<null>"}));

    const std::string schedule = table(
        "TA_ScheduleStations", entry(column("ProjectID", "P-OLD") + column("ScheduleID", "12") + column("ID", "7_1")));
    ASSERT_TRUE(run(ImportKind::Schedule, 3, file("schedule", schedule, "<id>12</id>")))
        << import.ErrorText().toStdString();
    EXPECT_EQ(rows(main, "SELECT ProjectID, ScheduleID, ID FROM TA_ScheduleStations"), QStringList({"P-OLD|12|7_1"}));
}

// A schedule file replaces its task's rows: it is written only with the
// write gate's admission of that task (importScheduleFile asks for it inside
// the import's transaction). Without one, or with one of another task, the
// file is refused and nothing is written.
TEST_F(TableImportTest, AScheduleFileIsWrittenOnlyWithTheWriteGatesAdmissionOfItsTask)
{
    const std::string schedule =
        file("schedule", table("TA_Schedule", entry(column("ScheduleID", "12") + column("TaskName", "Wells"))),
             "<id>12</id>");
    const QStringList before = dump();
    EXPECT_FALSE(import.ImportTableData(write(schedule), ImportKind::Schedule, 3));
    EXPECT_EQ(import.ErrorText(),
              "The task 12 of the schedule file was not admitted by the write gate: nothing was imported.");
    {
        db::Transaction tx(main);
        const std::optional<WriteAdmission> other = WriteGate::admit(tx, {1, 0}, nullptr, &main, {gatedTask(3)});
        ASSERT_TRUE(other);
        import.Admit(&*other);
        EXPECT_FALSE(import.ImportTableData(write(schedule), ImportKind::Schedule, 3));
        import.Admit(nullptr);
    }
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(run(ImportKind::Schedule, 3, schedule)) << import.ErrorText().toStdString();
}

// Every write of a file of records asks a live admission of the write
// gate's own before anything is written. A schedule file with an admission
// of its task kept past its transaction is refused; a project file goes
// only into a new project's database with the admission of its filling:
// into an open project's (one that holds records), with no admission or one
// for another record, it is refused; and an append never makes a second
// row of a record's key.
TEST_F(TableImportTest, FilesOfRecordsAreWrittenOnlyWithALiveAdmissionOfTheGate)
{
    const std::string schedule =
        file("schedule", table("TA_Schedule", entry(column("ScheduleID", "12") + column("TaskName", "Wells"))),
             "<id>12</id>");
    project.execute("INSERT INTO TA_Sample (ProjectID, USID, SampleNumber) VALUES ('P-7', '7_1', 'SA-1')");
    const QStringList before = dump();
    {
        auto first = std::make_unique<db::Transaction>(main);
        const std::optional<WriteAdmission> dead = WriteGate::admit(*first, {1, 0}, nullptr, &main, {gatedTask(12)});
        ASSERT_TRUE(dead);
        first->commit();
        first.reset();
        db::Transaction next(main);
        import.Admit(&*dead);
        EXPECT_FALSE(import.ImportTableData(write(schedule), ImportKind::Schedule, 3));
        import.Admit(nullptr);
        next.commit();
    }
    EXPECT_EQ(dump(), before);

    const std::string samples = file(
        "project", table("TA_Sample", entry(column("USID", "7_1") + column("SampleNumber", "SA-OTHER")) +
                                          entry(column("USID", "7_9") + column("SampleNumber", "SA-9"))));
    for (const int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        // None.
        EXPECT_FALSE(import.ImportTableData(write(samples), ImportKind::Project, mode));
        EXPECT_EQ(dump(), before);
        // One for a sample of the open project.
        {
            db::Transaction tx(project);
            const std::optional<WriteAdmission> other =
                WriteGate::admit(tx, {1, 0}, &project, nullptr, {gatedSample("7_1"), gatedSample("7_9")});
            ASSERT_TRUE(other);
            import.Admit(&*other);
            EXPECT_FALSE(import.ImportTableData(write(samples), ImportKind::Project, mode));
            import.Admit(nullptr);
            tx.commit();
        }
        EXPECT_EQ(dump(), before);
        // The gate admits no filling of a database that holds records.
        EXPECT_FALSE(run(ImportKind::Project, mode, samples));
        EXPECT_EQ(dump(), before);
    }

    // A new project's database: an append of a file that names one sample
    // twice is refused whole.
    project.execute("DELETE FROM TA_Sample");
    const QStringList empty = dump();
    const std::string twice = file(
        "project", table("TA_Sample", entry(column("USID", "7_2") + column("SampleNumber", "SA-2")) +
                                          entry(column("USID", "7_2") + column("SampleNumber", "SA-2 again"))));
    EXPECT_FALSE(run(ImportKind::Project, 3, twice));
    EXPECT_TRUE(import.ErrorText().contains("7_2")) << import.ErrorText().toStdString();
    EXPECT_EQ(dump(), empty);
    EXPECT_TRUE(run(ImportKind::Project, 3, samples)) << import.ErrorText().toStdString();
}

// Files that are refused as a whole: nothing of them is written, also not
// the tables before the fault, and the tables they would empty keep their rows.
TEST_F(TableImportTest, RefusedFilesChangeNothing)
{
    const std::string goodColors = colors({{9, "Teal"}});
    struct Case {
        const char* what;
        ImportKind kind;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"unknown column", ImportKind::Lists,
         file("tavo_lists", goodColors + table("LKP_Odour", entry(column("OdourID", "1") + column("Smell", "x")))),
         "The table LKP_Odour has no column Smell (entry 1)."},
        {"bad number", ImportKind::Lists,
         file("tavo_lists",
              goodColors + table("LKP_Odour", entry(column("OdourID", "1")) + entry(column("OdourID", "x")))),
         "The value \"x\" of column OdourID in entry 2 of table LKP_Odour is not a number; nothing was imported."},
        {"project table after personnel in a list file", ImportKind::Lists,
         file("tavo_lists", table("LKP_Personnel", entry(column("PersonnelID", "1"))) + goodColors +
                                table("TA_SampleSoil", entry(column("USID", "7_9")))),
         "The table TA_SampleSoil cannot be imported from a list file."},
        {"project table in a list file", ImportKind::Lists,
         file("tavo_lists", goodColors + table("TA_SampleSoil", entry(column("USID", "7_9")))),
         "The table TA_SampleSoil cannot be imported from a list file."},
        {"list table in a project file", ImportKind::Project,
         file("project", table("TA_SampleSoil", entry(column("USID", "7_9"))) + goodColors),
         "The table LKP_Color cannot be imported from a project file."},
        {"task table of the main database in a project file", ImportKind::Project,
         file("project", table("TA_Schedule", entry(column("ScheduleID", "1")))),
         "The table TA_Schedule cannot be imported from a project file."},
        {"list table in a schedule file", ImportKind::Schedule, file("schedule", goodColors, "<id>3</id>"),
         "The table LKP_Color cannot be imported from a schedule file."},
        {"row of another task", ImportKind::Schedule,
         file("schedule",
              table("TA_ScheduleEquipment", entry(column("ScheduleID", "3") + column("Equipment", "Auger")) +
                                                entry(column("ScheduleID", "4") + column("Equipment", "Pump"))),
              "<id>3</id>"),
         "Entry 2 of table TA_ScheduleEquipment is not of the schedule file's task 3."},
        // A task number that is no number is named as such, with its table, column and entry.
        {"a row whose task is no number", ImportKind::Schedule,
         file("schedule",
              table("TA_ScheduleEquipment", entry(column("ScheduleID", "3")) + entry(column("ScheduleID", "three"))),
              "<id>3</id>"),
         "The value \"three\" of column ScheduleID in entry 2 of table TA_ScheduleEquipment is not a number; nothing "
         "was imported."},
        {"a file whose task is no number", ImportKind::Schedule,
         file("schedule", table("TA_ScheduleEquipment", entry(column("ScheduleID", "3"))), "<id>two-o-four</id>"),
         "The task \"two-o-four\" that the schedule file names is not a number; nothing was imported."},
        {"schedule without its task", ImportKind::Schedule,
         file("schedule", table("TA_ScheduleEquipment", entry(column("ScheduleID", "3")))),
         nullptr},
        {"table without a name", ImportKind::Lists, file("tavo_lists", goodColors + "<table name=\"\"></table>"),
         nullptr},
        {"table the database lacks", ImportKind::Project, file("project", table("TA_SampleMoon", entry(""))),
         "The database has no table TA_SampleMoon."},
        {"root of another case", ImportKind::Project, file("Project", table("TA_SampleSoil", entry(""))), nullptr},
        {"root of another kind", ImportKind::Schedule, file("tavo_lists", goodColors), nullptr},
    };
    const QStringList before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(run(c.kind, 0, c.bytes));
        EXPECT_FALSE(import.ErrorText().isEmpty());
        if (c.error) EXPECT_EQ(import.ErrorText(), c.error);
        EXPECT_EQ(dump(), before);
    }
}

// The personnel of a list file have no effect: the table is read past,
// wherever it stands and whatever it holds, and the file's other tables are
// imported. The people stay as they are, and the import names the table it
// left alone.
TEST_F(TableImportTest, PersonnelInAListFileAreReadPastAndTheOtherTablesImported)
{
    main.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Type) VALUES (7, 'ana', 0)");
    const QStringList people = rows(main, "SELECT * FROM LKP_Personnel ORDER BY rowid");
    const std::string personnel =
        table("LKP_Personnel", entry(column("PersonnelID", "1") + column("Username", "root") +
                                     column("Password", "open") + column("Type", "0")) +
                                   entry(column("NoSuchColumn", "x") + column("PersonnelID", "not a number")));
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"after the lists", file("tavo_lists", colors({{9, "Teal"}}) + personnel)},
        {"before the lists", file("tavo_lists", personnel + colors({{9, "Teal"}}))},
        {"twice, in another case", file("tavo_lists", personnel + colors({{9, "Teal"}}) +
                                                          "<table name=\"lkp_personnel\"><entry>" +
                                                          column("Username", "eve") + "</entry></table>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main.execute("DELETE FROM LKP_Color");
        main.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (1, 'Red')");
        for (const bool withProgress : {false, true}) {
            Recorder recorder;
            TableImportProgress* progress = withProgress ? &recorder : nullptr;
            TableImport import(main, project, "P-NEW");
            ASSERT_TRUE(import.ImportTableData(write(c.bytes), ImportKind::Lists, 0, progress))
                << import.ErrorText().toStdString();
            EXPECT_EQ(rows(main, "SELECT ColorID, Color FROM LKP_Color ORDER BY rowid"), QStringList({"9|Teal"}));
            EXPECT_EQ(rows(main, "SELECT * FROM LKP_Personnel ORDER BY rowid"), people);
            EXPECT_EQ(import.IgnoredTables(), QStringList({"LKP_Personnel"}));
        }
    }
    // A file without personnel names none.
    TableImport import(main, project, "P-NEW");
    ASSERT_TRUE(import.ImportTableData(write(file("tavo_lists", colors({{3, "Jet"}}))), ImportKind::Lists, 0));
    EXPECT_TRUE(import.IgnoredTables().isEmpty());
    EXPECT_EQ(rows(main, "SELECT * FROM LKP_Personnel ORDER BY rowid"), people);
}

// A value larger than its column may hold refuses the whole file as too
// large, naming the table, the column and the entry, before anything is
// emptied or written; a value of exactly the bound is imported.
TEST_F(TableImportTest, AValueOverItsBoundRefusesTheWholeFile)
{
    const std::string description(kMaxFreeTextBytes + 1, 'd');
    const std::string name(kMaxValueBytes + 1, 'n');
    const std::string goodColors = colors({{9, "Teal"}});
    struct Case {
        const char* what;
        ImportKind kind;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"a task's description", ImportKind::Schedule,
         file("schedule", table("TA_Schedule", entry(column("ScheduleID", "3") + column("Description", description))),
              "<id>3</id>"),
         "The value of column Description in entry 1 of table TA_Schedule is too large: 1025 KB, where a value of "
         "this column holds at most 1024 KB; nothing was imported."},
        {"a colour's name, in a list file that empties its tables", ImportKind::Lists,
         file("tavo_lists", goodColors + colors({{10, "Olive"}, {11, name}})),
         "The value of column Color in entry 2 of table LKP_Color is too large: 65 KB, where a value of this column "
         "holds at most 64 KB; nothing was imported."},
        {"a sample's comments", ImportKind::Project,
         file("project", table("TA_Sample", entry(column("USID", "7_9") + column("fieldcomments", description)))),
         "The value of column FieldComments in entry 1 of table TA_Sample is too large: 1025 KB, where a value of "
         "this column holds at most 1024 KB; nothing was imported."},
        {"a station's identifier", ImportKind::Project, file("project", table("TA_Station", entry(column("StationID", name)))),
         "The value of column StationID in entry 1 of table TA_Station is too large: 65 KB, where a value of this "
         "column holds at most 64 KB; nothing was imported."},
        // Number columns are bounded too: no number is that long.
        {"a number", ImportKind::Lists, file("tavo_lists", colors({{1, "Red"}}) + table("LKP_Color", entry(column("ColorID", name)))),
         "The value of column ColorID in entry 1 of table LKP_Color is too large: 65 KB, where a value of this column "
         "holds at most 64 KB; nothing was imported."},
    };
    const QStringList before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int mode : {0, 3}) {
            EXPECT_FALSE(run(c.kind, mode, c.bytes));
            EXPECT_EQ(import.ErrorText(), c.error);
            EXPECT_EQ(dump(), before);
        }
    }

    // At the bound, the value is imported whole.
    const std::string longest(kMaxFreeTextBytes, 'd');
    ASSERT_TRUE(run(ImportKind::Schedule, 3,
                    file("schedule",
                         table("TA_Schedule", entry(column("ScheduleID", "3") + column("Description", longest) +
                                                    column("TaskName", std::string(kMaxValueBytes, 'n')))),
                         "<id>3</id>")))
        << import.ErrorText().toStdString();
    EXPECT_EQ(rows(main, "SELECT length(Description), length(TaskName) FROM TA_Schedule"),
              QStringList({QString("%1|%2").arg(kMaxFreeTextBytes).arg(kMaxValueBytes)}));
}

// Which columns hold free text, by the names the schemas give them.
TEST(TableImportHelpers, FreeTextColumnsAreKnownByTheirNames)
{
    for (const char* free : {"Description", "FractureDescription", "FieldComments", "Notes", "Methodology", "Variances",
                             "Purpose", "Location", "Info", "Inflows", "AirQuality", "description"})
        EXPECT_EQ(valueBoundOf(free), kMaxFreeTextBytes) << free;
    for (const char* other : {"TaskName", "ProjectID", "USID", "Color", "ScheduleID", "Units", "Status"})
        EXPECT_EQ(valueBoundOf(other), kMaxValueBytes) << other;
}

TEST_F(TableImportTest, UnreadableOrBrokenFilesWriteNothing)
{
    const QStringList before = dump();
    EXPECT_FALSE(import.ImportTableData(dir.filePath("absent.xml").toStdString(), ImportKind::Lists, 0));
    EXPECT_TRUE(import.ErrorText().contains("cannot be read"));
    std::string truncated = file("tavo_lists", colors({{5, "Ochre"}}));
    truncated.resize(truncated.size() - 20);
    // A malformed file is an answer, not an exception: the reader's own
    // message (saying so where the file ends inside its document), and
    // nothing written.
    for (const std::string& broken : {truncated, file("tavo_lists", colors({{5, "Ochre"}})) + "</x>",
                                      file("tavo_lists", "<table name=\"LKP_Color\"></tabel>")}) {
        const std::string path = write(broken);
        std::string expected;
        try {
            VESKXmlParser().Load(path);
        } catch (const VESKXmlParserError& e) {
            expected = readerErrorText(e).toStdString();
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_FALSE(import.ImportTableData(path, ImportKind::Lists, 0));
        EXPECT_EQ(import.ErrorText().toStdString(), expected);
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(TableImportTest, EmptyNumberIsNullAndOtherBlocksAndChildrenAreSkipped)
{
    // A root named TABLES in any case is a block of its own; children of other
    // names are skipped, but still reported.
    const std::string bytes = file("tavo_lists", colors({{3, "Jade"}}) + "<note/>") +
                              "<Tables>" + table("LKP_Odour", entry(column("OdourID", "") + "<x>1</x>") + "<comment/>") +
                              "</Tables>";
    Recorder progress;
    ASSERT_TRUE(run(ImportKind::Lists, 0, bytes, &progress)) << import.ErrorText().toStdString();
    EXPECT_EQ(rows(main, "SELECT * FROM LKP_Odour"), QStringList({"<null>|<null>"}));
    EXPECT_EQ(rows(main, "SELECT * FROM LKP_Color"), QStringList({"3|Jade"}));
    std::vector<std::string> seen;
    for (const auto& r : progress.reports)
        seen.push_back(std::to_string(r.Kind) + ":" + std::to_string(r.Count) + ":" + std::to_string(r.Index) + "/" +
                       std::to_string(r.Total));
    EXPECT_EQ(seen, (std::vector<std::string>{"0:2:0/0", "1:1:0/0", "2:0:1/1", "0:1:0/0", "1:2:0/0", "2:0:1/2",
                                              "2:0:2/2"}));
}

TEST_F(TableImportTest, CancelInTheMiddleLeavesTheDatabaseAsBefore)
{
    std::string soil;
    for (int i = 0; i < 50; ++i) soil += entry(column("USID", "7_" + std::to_string(i)) + column("Depth", "1,5"));
    const std::string bytes =
        file("project", table("TA_SampleSoil", soil) + table("TA_SamplePhotos", entry(column("USID", "7_1"))));
    const QStringList before = dump();
    Recorder progress;
    progress.goOn = [](const TableImportReport& r) { return !(r.Kind == 2 && r.Index == 30); };
    EXPECT_FALSE(run(ImportKind::Project, 0, bytes, &progress));
    EXPECT_TRUE(import.Cancelled());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(progress.reports.back().Index, 30u);

    // Stopped at the first report, before any table began.
    progress.reports.clear();
    progress.goOn = [](const TableImportReport&) { return false; };
    EXPECT_FALSE(run(ImportKind::Project, 0, bytes, &progress));
    EXPECT_EQ(progress.reports.size(), 1u);
    EXPECT_EQ(dump(), before);
}

TEST_F(TableImportTest, DatabaseErrorInTheMiddleUndoesEverything)
{
    // The database refuses the third colour, after the table was emptied and
    // two rows written; the import reports it and the lists stay as they were.
    main.execute("CREATE TRIGGER refuse BEFORE INSERT ON LKP_Color WHEN NEW.Color = 'Bad' "
                 "BEGIN SELECT RAISE(ABORT, 'refused by the database'); END");
    const QStringList before = dump();
    const std::string bytes = file("tavo_lists", colors({{5, "Teal"}, {6, "Gold"}, {7, "Bad"}, {8, "Rose"}}));
    for (int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(run(ImportKind::Lists, mode, bytes));
        EXPECT_TRUE(import.ErrorText().contains("refused by the database")) << import.ErrorText().toStdString();
        EXPECT_EQ(dump(), before);
    }
    // The connection is usable afterwards: no transaction is left open.
    EXPECT_TRUE(run(ImportKind::Lists, 3, file("tavo_lists", colors({{9, "Plum"}}))));
    EXPECT_EQ(rows(main, "SELECT Color FROM LKP_Color ORDER BY rowid"), QStringList({"Red", "Blue", "Plum"}));
}

// The file is checked as it is written, and with a progress receiver counted
// by a second reading alongside. A file with two faults gets the same answer
// either way: a malformed file first, then the check's first fault, then what
// the writing met; and nothing is kept.
TEST_F(TableImportTest, WithOrWithoutProgressTheFirstFaultIsTold)
{
    main.execute("CREATE TRIGGER refuse BEFORE INSERT ON LKP_Color WHEN NEW.Color = 'Bad' "
                 "BEGIN SELECT RAISE(ABORT, 'refused by the database'); END");
    const std::string unknownColumn = table("LKP_Odour", entry(column("OdourID", "1") + column("Smell", "x")));
    const std::string badNumber = table("LKP_Odour", entry(column("OdourID", "x")));
    std::string truncated = file("tavo_lists", badNumber + colors({{5, "Ochre"}}));
    truncated.resize(truncated.size() - 20);
    struct Case {
        const char* what;
        int mode;
        std::string bytes;
    } cases[] = {
        {"bad number, then an unknown column", 0, file("tavo_lists", badNumber + unknownColumn)},
        {"refused row, then an unknown column", 0, file("tavo_lists", colors({{7, "Bad"}}) + unknownColumn)},
        {"refused row, then a malformed end", 3,
         file("tavo_lists", colors({{5, "Teal"}, {7, "Bad"}})) + "</x>"},
        {"bad number, then a truncated file", 0, truncated},
        {"mode the import refuses, then an unknown column", 1, file("tavo_lists", colors({{5, "Teal"}}) + unknownColumn)},
        {"only a refused row", 3, file("tavo_lists", colors({{5, "Teal"}, {7, "Bad"}}))},
    };
    const QStringList before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write(c.bytes);
        EXPECT_FALSE(import.ImportTableData(path, ImportKind::Lists, c.mode));
        const QString once = import.ErrorText();
        EXPECT_EQ(dump(), before);
        Recorder progress;
        EXPECT_FALSE(import.ImportTableData(path, ImportKind::Lists, c.mode, &progress));
        EXPECT_EQ(once, import.ErrorText());
        EXPECT_FALSE(once.isEmpty());
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(TableImportTest, SeventyThousandRowsAllArriveAndCountWithoutWrapping)
{
    VESKXmlParser doc;
    auto* t = doc.OpenElement("tavo_lists")->AddChild("tables")->AddChild("table");
    t->AddAttribute("name", "LKP_Color");
    const int n = 70000;
    for (int i = 1; i <= n; ++i) {
        auto* e = t->AddChild("entry");
        auto* id = e->AddChild("column");
        id->AddAttribute("name", "ColorID");
        id->SetText(std::to_string(i));
    }
    Recorder progress;
    ASSERT_TRUE(import.ImportDocument(doc, ImportKind::Lists, 0, &progress));
    EXPECT_EQ(rows(main, "SELECT count(*), max(ColorID) FROM LKP_Color"), QStringList({"70000|70000"}));
    EXPECT_EQ(rows(main, "SELECT ColorID FROM LKP_Color ORDER BY rowid DESC LIMIT 1"), QStringList({"70000"}));
    ASSERT_EQ(progress.reports.size(), 2u + n);
    EXPECT_EQ(progress.reports[1].Count, std::uint64_t(n));
    EXPECT_EQ(progress.reports[65537].Index, 65536u);
    EXPECT_EQ(progress.reports.back().Index, std::uint64_t(n));
    EXPECT_EQ(progress.reports.back().Total, std::uint64_t(n));
}

TEST(TableImportHelpers, TextToFloatAndTheProgramsException)
{
    EXPECT_DOUBLE_EQ(TextToFloat("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(TextToFloat("2,5"), 2.5);
    EXPECT_DOUBLE_EQ(TextToFloat("-1.5E-7"), -1.5e-7);
    EXPECT_THROW(TextToFloat("1,234.5"), std::invalid_argument);
    EXPECT_THROW(TextToFloat(""), std::invalid_argument);

    const TVESKExceptionBase e("T", 7, "F", "U");
    EXPECT_STREQ(e.what(), "T\nFile: U\nFunction: F\nLine: 7");
}

}  // namespace
