// Project, sample and station exchange files: written from a project
// database, read back into a new project, and the names they travel under.

#include "exchange/ProjectExchange.h"
#include "exchange/RecordExport.h"

#include "app/MailSender.h"

#include "data/Project.h"
#include "platform/fs/Paths.h"
#include "platform/ui/SaveFileChoice.h"
#include "support/LocalServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <limits>

namespace tavo {
namespace {

// The tables a project file carries. SetUp fills each with rows of PRJ-A, and the round-trip tests
// dump and compare exactly these tables. The export test expects one table element for each entry.
// TA_StationScheduleIDs is filled but left out of the list, so it must not travel.
const std::vector<QString> kProjectTables = {
    "TA_Sample",           "TA_SampleLabResultID",      "TA_SampleAccessPersonnel", "TA_SampleAccessRights",
    "TA_SampleAir",        "TA_SampleDescriptors",      "TA_SampleBiological",      "TA_SampleGroundWater",
    "TA_SampleOther",      "TA_SamplePersonnel",        "TA_SamplePhotos",          "TA_SampleRock",
    "TA_SampleSoil",       "TA_SampleSolid",            "TA_SampleSurfaceWater",    "TA_Station",
    "TA_StationPersonnel", "TA_StationAccessPersonnel", "TA_StationAccessRights",   "TA_StationParameters",
    "TA_StationEquipment", "TA_StationUSIDs",           "PRJ_Attributes",           "TA_Lab",
    "TA_LabTracking",      "TA_LabAccessRights",        "TA_LabAccessPersonnel",
};

using test::fillTable;

// Builds a header with every field set, so a field dropped on the way shows up as a difference.
// The default id and name match the rows fillTable writes. Password and Address hold values here,
// but the round-trip test expects both back empty.
TAVO_Project header(const QString& id = "PRJ-A", const QString& name = "Alpha")
{
    TAVO_Project h;
    h.ProjectID = id;
    h.ProjectName = name;
    h.Password = "not exported";
    // The angle brackets must survive being written into the XML file and read back out of it.
    h.Client = "Client <1>";
    h.ClientID = "C1";
    h.Status = "Active";
    h.Address = "1 Road";
    h.SpatialReferenceCode = 4326;
    // The comma operator sets four fields in one statement. The same pattern is used on the next
    // lines.
    h.LocalMinX = 0, h.LocalMinY = 0, h.LocalMaxX = 1000, h.LocalMaxY = 500;
    h.MinX = -123.5, h.MaxX = -122.25, h.MinY = 49.125, h.MaxY = 50;
    // Dates are day numbers with fractions. The round trip compares them for exact equality.
    h.DateCreated = 45000.5, h.DateModified = 45001.75;
    h.LocalUnits = 2, h.MapUnits = 3;
    return h;
}

// Shared setup for the exchange tests. dir stands for an installation that holds the main database
// and the blank template. office holds the source project database and every file that gets
// written. headers is the installation's list of projects, to which an import appends.
class ProjectExchangeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;     // the field installation's Database folder
    QTemporaryDir office;  // where files travel
    // mainDb is the installation's main database, whose Projects table records each import. source
    // is the project database every export reads from.
    db::Connection mainDb, source;
    // ImportProject appends the imported header here. It also checks the incoming ID against these
    // entries, so an ID already in the list is taken.
    std::vector<TAVO_Project> headers;

    void SetUp() override
    {
        mainDb.open(test::makeDatabase(dir, db::SchemaKind::Main, "tavo_field.db"));
        // The template is made but not opened; the import reads it from the Database folder. The
        // later test that deletes it shows that creating a project then fails.
        test::makeDatabase(dir, db::SchemaKind::Project, "BlankVESKProject.db");
        source.open(test::makeDatabase(office, db::SchemaKind::Project, "source.db"));
        // Runs every fill inside one transaction, which is committed once at the end.
        db::Transaction tx(source);
        // Three rows of PRJ-A in each table that travels.
        for (const QString& t : kProjectTables) fillTable(source, t, 3, "PRJ-A");
        fillTable(source, "TA_StationScheduleIDs", 2, "PRJ-A");  // never travels
        tx.commit();
    }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. A failed export is logged and the path is still returned, so the caller
    // fails at the next step.
    QString exported()
    {
        const QString path = office.filePath("Project_PRJ-A.xml");
        const ExchangeResult r = ExportProject(source, header(), path, ProjectExporter{1, 0});
        EXPECT_TRUE(r) << r.text.toStdString();
        return path;
    }

    QStringList projectFiles() const
    {
        // Hidden files are listed too, so a hidden temporary file left behind also counts as
        // something imported.
        return QDir(joinPath(dir.path(), "Projects")).entryList(QDir::Files | QDir::Hidden);
    }
    // count(*) comes back as a 64-bit integer.
    qint64 projectRows() { return std::get<std::int64_t>(*mainDb.scalar("SELECT count(*) FROM \"Projects\"")); }

    // An import leaves a trace in three places: a file in Projects, a row in the Projects table,
    // and an entry in headers. Every failure case calls this check, so a failing import must leave
    // all three untouched.
    void expectNothingImported()
    {
        EXPECT_TRUE(projectFiles().isEmpty()) << projectFiles().join(", ").toStdString();
        EXPECT_EQ(projectRows(), 0);
        EXPECT_TRUE(headers.empty());
    }
};

TEST_F(ProjectExchangeTest, ExportedProjectImportsBackRowForRow)
{
    const QString file = exported();
    // ASSERT, because everything after it reads what the import produced.
    ASSERT_TRUE(ImportProject(mainDb, dir.path(), headers, file));

    ASSERT_EQ(headers.size(), 1u);
    TAVO_Project expected = header();
    expected.Password.clear();  // the file carries none
    expected.Address.clear();   // nor the address
    const TAVO_Project& got = headers[0];
    EXPECT_EQ(got.ProjectID, expected.ProjectID);
    EXPECT_EQ(got.ProjectName, expected.ProjectName);
    EXPECT_EQ(got.Password, "");
    EXPECT_EQ(got.Address, "");
    EXPECT_EQ(got.Client, expected.Client);
    EXPECT_EQ(got.SpatialReferenceCode, 4326);
    // The values are grouped in tuples, so a single failure message shows all four bounds.
    EXPECT_EQ(std::tuple(got.LocalMinX, got.LocalMinY, got.LocalMaxX, got.LocalMaxY), std::tuple(0., 0., 1000., 500.));
    EXPECT_EQ(std::tuple(got.MinX, got.MaxX, got.MinY, got.MaxY), std::tuple(-123.5, -122.25, 49.125, 50.));
    EXPECT_EQ(std::tuple(got.DateCreated, got.DateModified, got.LocalUnits, got.MapUnits),
              std::tuple(45000.5, 45001.75, 2, 3));
    EXPECT_EQ(projectRows(), 1);
    EXPECT_EQ(mainDb.scalar("SELECT \"ProjectName\" FROM \"Projects\" WHERE \"ProjectID\" = 'PRJ-A'")->index(), 3u);

    db::Connection imported;
    // The imported database is found by the same ID and name the header carries.
    imported.open(*ProjectDatabasePath(dir.path(), "PRJ-A", "Alpha"));
    // PRJ_Attributes' name follows the header's, the same here.
    const QStringList want = test::dumpTables(source, kProjectTables), rows = test::dumpTables(imported, kProjectTables);
    ASSERT_EQ(rows.size(), want.size());
    // Compares row by row, so a failure names the exact row that differs rather than only a size.
    for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], want[i]);
    // Filled in SetUp, but the import must leave it empty, because the table never travels.
    EXPECT_TRUE(test::dumpTables(imported, {"TA_StationScheduleIDs"}).isEmpty());
}

// A project whose every table holds values at the edges of what its columns
// hold (17-digit doubles, 64-bit integers, dates at both ends of the
// calendar and just before day 0, texts with blanks at both ends, empty
// texts and texts never entered), exported under one locale and imported
// into another installation under another, comes back equal row by row,
// its header too.
TEST_F(ProjectExchangeTest, ValuesAtTheEdgesComeBackExactlyUnderEveryLocale)
{
    // Value r of each array goes into row r, for rows 0 to 3. Row 4 gets nulls instead.
    const double doubles[] = {0.30000000000000004, -1.7976931348623157e308, 123456789012345.67, 5e-324};
    const double dates[] = {2958465.9999999995, -657434.99999999988, -1e-7, 46372.354166666664};
    const std::int64_t integers[] = {std::numeric_limits<std::int64_t>::max(),
                                     std::numeric_limits<std::int64_t>::min(), 3000000000, -1};
    const QString texts[] = {"  blanks at both ends  ", "", "\ttab, line\nbreak and CR\r", " <ü&\"'> "};
    {
        db::Transaction tx(source);
        for (const QString& t : kProjectTables) {
            // Drops the three rows from SetUp, so each table holds only the five rows written
            // here.
            source.execute("DELETE FROM " + db::quoteIdent(t));
            // Makes one numbered parameter per column, in column order, so values can be bound by
            // position. Three columns give VALUES (?1,?2,?3).
            const auto cols = source.tableColumns(t);
            QStringList marks;
            for (std::size_t i = 0; i < cols.size(); ++i) marks << QString("?%1").arg(i + 1);
            db::Statement st =
                source.prepare("INSERT INTO " + db::quoteIdent(t) + " VALUES (" + marks.join(',') + ")");
            for (int r = 0; r < 5; ++r) {  // the last row: nothing entered
                // Resets the prepared statement so it can run again with the next row's values.
                st.reset();
                for (std::size_t i = 0; i < cols.size(); ++i) {
                    const int k = int(i) + 1;
                    const auto& col = cols[i];
                    // The branches are tried in order. ProjectID is always PRJ-A, even in the null
                    // row, so every row belongs to the exported project. After that the choice
                    // goes by column: YesNo columns get true in even rows; then integer kinds;
                    // then date columns, recognised by kind or by a name containing Date; then
                    // floats; anything else gets text. For example, a number column named
                    // SampleDate takes dates[2], which is -1e-7, in row 2, not doubles[2].
                    if (col.name == "ProjectID") st.bind(k, QString("PRJ-A"));
                    else if (r == 4) st.bindNull(k);
                    else if (col.kind == db::FieldKind::YesNo) st.bind(k, r % 2 == 0);
                    else if (db::isIntegerKind(col.kind)) st.bind(k, integers[r]);
                    else if (col.kind == db::FieldKind::DateTime || col.name.contains("Date")) st.bind(k, dates[r]);
                    else if (db::isFloatKind(col.kind)) st.bind(k, doubles[r]);
                    else st.bind(k, texts[r]);
                }
                st.run();
            }
        }
        tx.commit();
    }
    // The exact dump is the yardstick for every locale pair below.
    const QStringList want = test::dumpTablesExactly(source, kProjectTables);
    // Checks that at least one column took integers[0] and that the exact dump prints it in full,
    // so the comparisons below are about exact integers.
    ASSERT_TRUE(want.join('\n').contains("int 9223372036854775807"));

    TAVO_Project h = header();
    h.Client = "  a client with blanks around  ";
    h.ClientID = "";
    // The header also gets edge values. An empty ClientID must come back empty, and not be treated
    // as missing.
    h.LocalMinX = 0.30000000000000004, h.LocalMaxY = 123456789012345.67;
    h.MinY = 5e-324, h.MaxX = -1.7976931348623157e308;
    // The two dates differ only in their last digits. They come back different only if both are
    // written and read at full precision.
    h.DateCreated = 46372.354166666664, h.DateModified = 46372.35416666667;

    // Each pair writes under one locale and reads under another. A number written in the writer's
    // form, rather than in one fixed form, would then fail to read or read back wrong.
    const std::pair<const char*, const char*> places[] = {
        {"de_DE", "en_US"}, {"en_US", "fa_IR"}, {"fa_IR", "de_CH"}, {"ar_EG", "hi_IN"}};
    const QLocale before;
    for (const auto& [writer, reader] : places) {
        SCOPED_TRACE(std::string(writer) + " -> " + reader);
        QLocale::setDefault(QLocale(writer));
        // The same path is used in every round, so each export overwrites the last one.
        const QString path = office.filePath("Project_PRJ-A.xml");
        ASSERT_TRUE(ExportProject(source, h, path, ProjectExporter{1, 0}));
        QLocale::setDefault(QLocale(reader));
        const ExchangeResult r = ImportProject(mainDb, dir.path(), headers, path);
        // The default locale is restored before the ASSERT. An assertion that fails here must not
        // leave later tests running in the reader's locale.
        QLocale::setDefault(before);
        ASSERT_TRUE(r) << r.text.toStdString();

        ASSERT_EQ(headers.size(), 1u);
        const TAVO_Project& got = headers[0];
        EXPECT_EQ(got.Client, h.Client);
        EXPECT_EQ(got.ClientID, h.ClientID);
        EXPECT_EQ(std::tuple(got.LocalMinX, got.LocalMaxY, got.MinY, got.MaxX),
                  std::tuple(h.LocalMinX, h.LocalMaxY, h.MinY, h.MaxX));
        EXPECT_EQ(std::tuple(got.DateCreated, got.DateModified), std::tuple(h.DateCreated, h.DateModified));
        db::Connection imported;
        imported.open(*ProjectDatabasePath(dir.path(), "PRJ-A", "Alpha"));
        const QStringList rows = test::dumpTablesExactly(imported, kProjectTables);
        ASSERT_EQ(rows.size(), want.size());
        for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], want[i]);
        // Closed before the Projects folder is removed below.
        imported.close();

        // Empties the installation again. Otherwise PRJ-A would still be in headers and the next
        // pair's import would meet a taken ID.
        QDir(joinPath(dir.path(), "Projects")).removeRecursively();
        mainDb.execute("DELETE FROM \"Projects\"");
        headers.clear();
    }
}

TEST_F(ProjectExchangeTest, TakenIdIsRenamedThroughTheResolverOrTheImportStops)
{
    const QString file = exported();
    // PRJ-A is already in headers, so the file's ID is taken. PRJ-B makes a second ID the resolver
    // cannot choose either.
    headers.push_back(header("PRJ-A", "Existing"));
    headers.push_back(header("PRJ-B", "Other"));

    // answer is what the resolver returns. No value means the user cancelled; a pair gives the new
    // ID and name. imported is whether that answer must let the import through.
    struct Case {
        std::optional<std::pair<QString, QString>> answer;
        bool imported;
    } cases[] = {
        {std::nullopt, false},                  // Cancel
        {std::pair{"PRJ-B", "Taken"}, false},   // still in use
        {std::pair{"", "No ID"}, false},        // incomplete
        {std::pair{"../up", "Up"}, false},      // would leave the Projects folder
        {std::pair{"PRJ-C", "a/b"}, false},
        {std::pair{"PRJ-C", "Copy"}, true},
    };
    // Every case imports the same file. A refused case leaves headers at two entries, so the next
    // case meets the same conflict.
    for (const Case& c : cases) {
        int asked = 0;
        ProjectImportSteps steps;
        // The lambda captures the case by reference and hands back its answer. Each call is
        // counted.
        steps.resolveConflict = [&](const TAVO_Project& incoming) {
            ++asked;
            EXPECT_EQ(incoming.ProjectID, "PRJ-A");
            return c.answer;
        };
        const ExchangeResult r = ImportProject(mainDb, dir.path(), headers, file, steps);
        // The resolver is asked exactly once per import, even when its answer is refused; it is
        // never asked again.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(r.ok, c.imported) << r.text.toStdString();
        if (!c.imported) {
            EXPECT_TRUE(projectFiles().isEmpty());
            EXPECT_EQ(projectRows(), 0);
            EXPECT_EQ(headers.size(), 2u);
        }
    }
    // Only the last case adds a header.
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[2].ProjectID, "PRJ-C");
    EXPECT_EQ(headers[2].ProjectName, "Copy");
    // The database file name is the ID, then _PN_, then the name. PRJ-C and Copy give
    // PRJ-C_PN_Copy.db.
    EXPECT_EQ(projectFiles(), QStringList{"PRJ-C_PN_Copy.db"});

    // Every row carries the new ID; nothing else changed.
    db::Connection imported;
    imported.open(*ProjectDatabasePath(dir.path(), "PRJ-C", "Copy"));
    // Builds the expected dump from the source dump. Every PRJ-A becomes PRJ-C, and the
    // PRJ_Attributes name that fillTable wrote for rows 0 to 2 (oldName followed by the row
    // number) becomes Copy.
    QStringList expected = test::dumpTables(source, kProjectTables);
    const QString oldName = "ProjectName <PRJ_Attributes> & \"Zürich\"\r\nrow ";
    for (QString& line : expected) {
        line.replace("PRJ-A", "PRJ-C");
        for (int r = 0; r < 3; ++r) line.replace(oldName + QString::number(r), "Copy");
    }
    EXPECT_EQ(test::dumpTables(imported, kProjectTables), expected);
    // All three PRJ_Attributes rows carry the new name.
    EXPECT_EQ(imported.scalar("SELECT count(*) FROM \"PRJ_Attributes\" WHERE \"ProjectName\" = 'Copy'")
                  .value_or(db::Value()),
              db::Value(std::int64_t(3)));
}

// Files that must fail before anything is created.
TEST_F(ProjectExchangeTest, BadFilesAndHostileIdsCreateNothing)
{
    // Writes the given bytes into office under the given name and returns the path.
    const auto write = [this](const QString& name, const QByteArray& text) {
        const QString path = office.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };
    // The bytes of a valid export. Each case below breaks one part of it.
    QByteArray good;
    {
        QFile f(exported());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    // Swaps the ID element of the good file for the given bytes. The rest of the file stays valid,
    // so only the ID can cause a refusal.
    const auto withId = [&](const QByteArray& id) {
        QByteArray t = good;
        return t.replace("<id>PRJ-A</id>", "<id>" + id + "</id>");
    };
    // step is a piece of the expected message, matched without regard to case. The cases cover
    // several failures: a sample file handed in as a project, a truncated or empty file, a missing
    // or unreadable header element, an out-of-calendar date, IDs with path parts, control
    // characters or 300 characters, a table that is not a project table, an unknown column, and
    // values over their bounds. In the description case, kMaxFreeTextBytes bytes are put before
    // the exported text, so the cell holds at least that many.
    const struct {
        const char* name;
        QByteArray text;
        const char* step;
    } cases[] = {
        {"sample.xml", "<?xml version=\"1.0\"?>\r\n<Sample><ProjectID>P</ProjectID><tables></tables></Sample>",
         "header"},
        {"truncated.xml", good.left(good.size() / 2), "Reading the file"},
        {"empty.xml", "", "no element"},
        {"noid.xml", QByteArray(good).replace("<id>PRJ-A</id>", ""), "header"},
        {"nodate.xml", QByteArray(good).replace("<datemodified>45001.75</datemodified>", ""), "header"},
        {"badnumber.xml", QByteArray(good).replace("<easting>0</easting>", "<easting>east</easting>"), "header"},
        {"baddate.xml", QByteArray(good).replace("<datemodified>45001.75</datemodified>", "<datemodified>1e300</datemodified>"),
         "not a date of the calendar (years 100 to 9999)"},
        {"up.xml", withId("../../etc"), "database"},
        {"slash.xml", withId("a/b"), "database"},
        {"back.xml", withId("a\\b"), "database"},
        {"control.xml", withId("a\tb"), "database"},
        {"long.xml", withId(QByteArray(300, 'x')), "database"},
        {"lkp.xml", QByteArray(good).replace("<table name=\"TA_Lab\">", "<table name=\"LKP_Colors\">"),
         "tables"},
        {"column.xml", QByteArray(good).replace("<column name=\"Parameters\">", "<column name=\"NoSuch\">"),
         "tables"},
        // A value over its bound, in the header or in a table, is refused as too large.
        {"client.xml",
         QByteArray(good).replace("<status>Active</status>",
                                  "<status>" + QByteArray(int(kMaxValueBytes) + 1, 's') + "</status>"),
         "The element \"status\" of the project file is too large: 65 KB, where it holds at most 64 KB."},
        {"description.xml",
         QByteArray(good).replace("<column name=\"Description\">",
                                  "<column name=\"Description\">" + QByteArray(int(kMaxFreeTextBytes), 'd')),
         "The value of column Description in entry 1 of table"},
    };
    // Each case gets its own file. The check after each one also catches anything an earlier case
    // left behind.
    for (const auto& c : cases) {
        const ExchangeResult r = ImportProject(mainDb, dir.path(), headers, write(c.name, c.text));
        EXPECT_FALSE(r) << c.name;
        EXPECT_TRUE(r.text.contains(c.step, Qt::CaseInsensitive)) << c.name << ": " << r.text.toStdString();
        expectNothingImported();
    }
    // A file that does not exist fails too, and creates nothing.
    EXPECT_FALSE(ImportProject(mainDb, dir.path(), headers, office.filePath("missing.xml")));
    expectNothingImported();
}

// A date column takes only dates of the calendar, also where the project
// tables declare it a number (TA_Sample.SampleDate, TA_Lab.DateShippedToLab
// are DOUBLE): a project file carrying 1e300 there is refused whole. A
// number column that holds no date still takes any number.
TEST_F(ProjectExchangeTest, DateColumnsDeclaredAsNumbersTakeOnlyDates)
{
    QByteArray good;
    {
        QFile f(exported());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    // Replaces the text of every cell of the named column; QString::replace with a regular
    // expression replaces all matches. \1 and \2 keep the opening and closing tags, so the value
    // is all that changes. For example, the SampleDate cells end up as <column
    // name="SampleDate">1e300</column>.
    const auto withValue = [&](const char* column, const char* value) {
        QString t = QString::fromUtf8(good);
        const QRegularExpression cell(QString("(<column name=\"%1\">)[^<]*(</column>)").arg(column));
        // The column must appear in the file. Otherwise the case would change nothing and test
        // nothing.
        EXPECT_TRUE(t.contains(cell)) << column;
        t.replace(cell, QString("\\1%1\\2").arg(value));
        return t.toUtf8();
    };
    // The cases mark the bounds from both sides: -657435.5 is refused and -657434.75 accepted;
    // 2958465.99 is accepted and 2958466 refused. Elevation, a number column that holds no date,
    // takes 1e300.
    const struct {
        const char* column;
        const char* value;
        bool imports;
    } cases[] = {
        {"SampleDate", "1e300", false},
        {"SampleDate", "-700000", false},
        {"SampleDate", "-657435.5", false},
        // Days before 31 Dec 1899 are dates of the calendar too: what the
        // program's own export writes, its import reads back.
        {"SampleDate", "-657434.75", true},
        {"SampleDate", "-53688", true},
        {"SampleDate", "-0.5", true},
        {"SampleDate", "-1E-7", true},
        {"SampleDate", "2958465.99", true},
        {"SampleDate", "2958466", false},
        {"SampleDate", "0", true},
        {"SampleDate", "0.5", true},
        {"SampleDate", "1", true},
        {"DateShippedToLab", "3000000", false},
        {"SampleDate", "45000.25", true},
        {"Elevation", "1e300", true},
    };
    // Each case is written to a file of its own name.
    int n = 0;
    for (const auto& c : cases) {
        const QString path = office.filePath(QString("dates%1.xml").arg(++n));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(withValue(c.column, c.value));
        }
        const ExchangeResult r = ImportProject(mainDb, dir.path(), headers, path);
        EXPECT_EQ(bool(r), c.imports) << c.column << "=" << c.value << ": " << r.text.toStdString();
        // A successful import is undone here, so the next case finds PRJ-A free again.
        if (c.imports) {
            QDir(joinPath(dir.path(), "Projects")).removeRecursively();
            mainDb.execute("DELETE FROM \"Projects\"");
            headers.clear();
            continue;
        }
        // The message quotes the refused value and names its column.
        EXPECT_TRUE(r.text.contains(QString("\"%1\" of column %2").arg(c.value, c.column))) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains("is not a date of the calendar (years 100 to 9999)")) << r.text.toStdString();
        expectNothingImported();
    }
}

// The project file in other shapes than the export writes: the header after
// the tables, header names repeated or only deeper down, a second root, and
// files broken anywhere, at the very end too.
class ProjectFileShapesTest : public ProjectExchangeTest {
protected:
    QByteArray good;

    // Exports once per test and keeps the bytes. Each test rearranges or breaks these bytes.
    void SetUp() override
    {
        ProjectExchangeTest::SetUp();
        QFile f(exported());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }

    // Writes the given bytes into office under the given name and returns the path.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = office.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // The header elements moved behind the tables block.
    QByteArray headerLast() const
    {
        // head is the offset just past <project>, tables is where <tables> starts, and end is just
        // past </tables>. The result is: everything up to head, then the tables block, then what
        // lay between head and tables (the header elements), then the rest. This relies on the
        // export writing the header before the tables.
        const qsizetype head = good.indexOf("<project>") + qsizetype(strlen("<project>"));
        const qsizetype tables = good.indexOf("<tables>");
        const qsizetype end = good.indexOf("</tables>") + qsizetype(strlen("</tables>"));
        return good.left(head) + good.mid(tables, end - tables) + good.mid(head, tables - head) + good.mid(end);
    }

    // What the project file's header step said when the whole document was
    // read first, the yardstick of the streamed reading.
    static ExchangeResult readWhole(const QString& path, TAVO_Project& header)
    {
        // Loads the whole file into VESKXmlParser and turns a load failure or a parser exception
        // into the same message forms the streamed reader must give. A header that fails to read
        // is prefixed the same way.
        VESKXmlParser doc;
        try {
            // Load returning false is reported as a file that cannot be read.
            if (!doc.Load(QFile::encodeName(path).toStdString()))
                return {false, "Reading the file failed.\n\nCan not read " + path + "."};
        } catch (const VESKXmlParserError& e) {
            // A parser exception becomes its readerErrorText under the file-reading prefix.
            return {false, "Reading the file failed.\n\n" + readerErrorText(e)};
        }
        const ExchangeResult r = ReadProjectHeader(doc, header);
        if (!r) return {false, "Reading the project header failed.\n\n" + r.text};
        return r;
    }
};

TEST_F(ProjectFileShapesTest, TheStreamedHeaderSaysWhatTheWholeDocumentSays)
{
    const QByteArray id = "<id>PRJ-A</id>";
    // Moves the ID from the header into every entry inside the tables block. The expected outcome,
    // a failed header, means header elements deeper down are not taken as the header.
    const auto deeper = [&] {
        // The id only as an element inside the tables block.
        QByteArray t = QByteArray(good).replace(id, "");
        return t.replace("<entry>", "<entry>" + id);
    };
    // twice and roots put a second ID and name after the first ones; both still read, and the
    // first ones win. An unclosed second root fails, as do a stray closing tag, trailing text, a
    // mismatched tag and a truncated file.
    const struct {
        const char* name;
        QByteArray text;
        const char* expected;  // the start of the message; null: read
    } cases[] = {
        {"good.xml", good, nullptr},
        {"last.xml", headerLast(), nullptr},
        {"twice.xml", QByteArray(good).replace("</tables>", "</tables><name>Second</name><id>PRJ-Z</id>"), nullptr},
        {"roots.xml", good + "<project><id>PRJ-Z</id></project>", nullptr},
        {"rootsbad.xml", good + "<project><id>PRJ-Z</id>", "Reading the file failed."},
        {"deeper.xml", deeper(), "Reading the project header failed."},
        {"noclient.xml", QByteArray(headerLast()).replace("<clientid>C1</clientid>", ""),
         "Reading the project header failed."},
        {"badnumber.xml", QByteArray(headerLast()).replace("<mapunits>3</mapunits>", "<mapunits>3.5</mapunits>"),
         "Reading the project header failed."},
        {"other.xml", "<schedule><id>1</id></schedule>", "Reading the project header failed."},
        {"blank.xml", "  \r\n", "Reading the project header failed."},
        {"trailing.xml", good + "</project>", "Reading the file failed."},
        {"garbage.xml", good + "x", "Reading the file failed."},
        {"mismatch.xml", QByteArray(good).replace("</entry>", "</entyr>"), "Reading the file failed."},
        {"truncated.xml", good.left(good.size() - 4), "Reading the file failed."},
    };
    for (const auto& c : cases) {
        const QString path = write(c.name, c.text);
        TAVO_Project streamed, whole;
        // The same file goes to both readers.
        const ExchangeResult s = ReadProjectFileHeader(path, streamed), w = readWhole(path, whole);
        EXPECT_EQ(s.ok, c.expected == nullptr) << c.name << ": " << s.text.toStdString();
        EXPECT_EQ(s.ok, w.ok) << c.name;
        // The messages must match word for word, on failure too.
        EXPECT_EQ(s.text, w.text) << c.name;
        if (c.expected) EXPECT_TRUE(s.text.startsWith(c.expected)) << c.name << ": " << s.text.toStdString();
        // Even on failure, the partly filled headers must agree field for field.
        EXPECT_EQ(streamed.ProjectID, whole.ProjectID) << c.name;
        EXPECT_EQ(streamed.ProjectName, whole.ProjectName) << c.name;
        EXPECT_EQ(std::tuple(streamed.Client, streamed.ClientID, streamed.Status, streamed.MaxX, streamed.MapUnits,
                             streamed.DateModified),
                  std::tuple(whole.Client, whole.ClientID, whole.Status, whole.MaxX, whole.MapUnits,
                             whole.DateModified))
            << c.name;
        if (s) EXPECT_EQ(streamed.ProjectName, "Alpha") << c.name;  // the first root's first name
    }
    TAVO_Project none;
    const QString missing = office.filePath("missing.xml");
    // A missing file gets the exact text of the whole-document reader.
    EXPECT_EQ(ReadProjectFileHeader(missing, none).text, "Reading the file failed.\n\nCan not read " + missing + ".");
}

// The export writes row by row; the file is byte for byte what the document
// writer makes of the same tree.
TEST_F(ProjectFileShapesTest, TheExportIsWhatTheDocumentWriterWrites)
{
    VESKXmlParser doc;
    // Loads the exported file and writes the tree out again. The two sets of bytes must be equal.
    ASSERT_TRUE(doc.Load(QFile::encodeName(exported()).toStdString()));
    std::string rewritten;
    ASSERT_TRUE(doc.WriteToString(rewritten));
    EXPECT_EQ(QByteArray::fromStdString(rewritten), good);
    // The root holds 31 children. The last one, index 30, is the tables element, so 30 header
    // elements come before it.
    ASSERT_EQ(doc.GetElement(0)->GetChildCount(), 31);
    EXPECT_EQ(doc.GetElement(0)->GetChild(30)->GetName(), "tables");
    // One table element per travelling table.
    EXPECT_EQ(doc.GetElement(0)->GetChild(30)->GetChildCount(), int(kProjectTables.size()));
}

TEST_F(ProjectFileShapesTest, HeaderAfterTheTablesImportsAndBrokenFilesLeaveNothing)
{
    // The import takes the header even when it stands after the tables.
    const ExchangeResult r = ImportProject(mainDb, dir.path(), headers, write("last.xml", headerLast()));
    ASSERT_TRUE(r) << r.text.toStdString();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(std::tuple(headers[0].ProjectID, headers[0].ProjectName, headers[0].Client, headers[0].MaxY),
              std::tuple(QString("PRJ-A"), QString("Alpha"), QString("Client <1>"), 50.));
    db::Connection imported;
    imported.open(*ProjectDatabasePath(dir.path(), "PRJ-A", "Alpha"));
    EXPECT_EQ(test::dumpTables(imported, kProjectTables), test::dumpTables(source, kProjectTables));
    imported.close();
    // Removing the database file empties the Projects folder as expectNothingImported sees it; the
    // folder itself may stay.
    QFile::remove(*ProjectDatabasePath(dir.path(), "PRJ-A", "Alpha"));
    mainDb.execute("DELETE FROM \"Projects\"");
    headers.clear();

    // Broken after the header and the tables were read, and a header that
    // lacks a required element: each fails at its step and makes nothing.
    const struct {
        const char* name;
        QByteArray text;
        QString expected;
    } cases[] = {
        {"trailing.xml", good + "<", "Reading the file failed.\n\nUnexpected file termination"},
        {"mismatch.xml", headerLast().replace("</table>", "</tabel>"), "Reading the file failed.\n\n[Parser Error]"},
        {"nostatus.xml", headerLast().replace("<status>Active</status>", ""),
         "Reading the project header failed.\n\nThe project file has no element \"status\"."},
    };
    // tablesBegin counts how often table import starts. It must stay at zero, even for a break at
    // the very end of the file, so the whole file is read and its header checked before any table
    // is written. The three cases are a file broken at the very end, a mismatched tag in the
    // tables block, and a header without its status element.
    for (const auto& c : cases) {
        int tables = 0;
        ProjectImportSteps steps;
        steps.tablesBegin = [&] { ++tables; };
        const ExchangeResult bad = ImportProject(mainDb, dir.path(), headers, write(c.name, c.text), steps);
        EXPECT_FALSE(bad) << c.name;
        EXPECT_TRUE(bad.text.startsWith(c.expected)) << c.name << ": " << bad.text.toStdString();
        EXPECT_EQ(tables, 0) << c.name;
        expectNothingImported();
    }
}

TEST_F(ProjectExchangeTest, AnExistingDatabaseIsNeverReplacedAndALateFailureUndoesEverything)
{
    const QString file = exported();
    // The path the import would create for PRJ-A and Alpha. A file with other content is put there
    // first.
    const QString target = *ProjectDatabasePath(dir.path(), "PRJ-A", "Alpha");
    QDir().mkpath(QFileInfo(target).absolutePath());
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's data");
    }
    const ExchangeResult r = ImportProject(mainDb, dir.path(), headers, file);
    EXPECT_FALSE(r);
    // Creation refuses a path that already holds a file, and that file's bytes stay as they were.
    EXPECT_TRUE(r.text.contains("Creating the project database"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "someone's data");
    }
    // Removed, so the later parts of the test can create the database.
    QFile::remove(target);

    // The map step fails after the tables and the Projects row were written;
    // a poll's record of the import, written with that row, goes with it.
    ProjectImportSteps steps;
    // Counts the ReceivedFiles rows marked imported in the main database.
    const auto recorded = [this] {
        return mainDb.scalar("SELECT count(*) FROM \"ReceivedFiles\" WHERE \"Outcome\" = 'imported'")
            .value_or(db::Value());
    };
    // A received-file record, written along with the Projects row, that must go away with that row
    // when a later step fails.
    steps.record = recordWithImport(
        {ReceivedFile::Kind::Ftp, ReceivedAccount::of("field", "host", 21), "TAVO/Projects/Personnel", "1_Project_A.xml"});
    // Runs after the tables and the record are written, which the two checks inside confirm, and
    // then fails. The whole import must be undone.
    steps.addShapes = [&](const TAVO_Project&, db::Connection& project) {
        EXPECT_EQ(project.scalar("SELECT count(*) FROM \"TA_Sample\"").value_or(db::Value()),
                  db::Value(std::int64_t(3)));
        EXPECT_EQ(recorded(), db::Value(std::int64_t(1)));
        return ExchangeResult{false, "layer file locked"};
    };
    const ExchangeResult late = ImportProject(mainDb, dir.path(), headers, file, steps);
    EXPECT_FALSE(late);
    EXPECT_TRUE(late.text.contains("map")) << late.text.toStdString();
    EXPECT_TRUE(late.text.contains("layer file locked"));
    expectNothingImported();
    // The received-file record is gone as well.
    EXPECT_EQ(recorded(), db::Value(std::int64_t(0)));
    // Cleared, so the later parts record nothing.
    steps.record = {};

    // Cancel in the progress window, part-way through the tables.
    struct StopAtSecondTable : TableImportProgress {
        int tables = 0;
        bool Report(const TableImportReport& r) override { return r.Kind != 1 || ++tables < 2; }
    } stop;
    // Without a map step, cancelling is the only thing that can fail.
    steps.addShapes = nullptr;
    steps.progress = &stop;
    const ExchangeResult cancelled = ImportProject(mainDb, dir.path(), headers, file, steps);
    EXPECT_FALSE(cancelled);
    // Cancelled exactly at the second report of Kind 1.
    EXPECT_EQ(stop.tables, 2);
    EXPECT_TRUE(cancelled.text.contains("Importing the project tables")) << cancelled.text.toStdString();
    expectNothingImported();
    steps.progress = nullptr;

    // A creation step that fails says so: here the blank template is gone.
    ASSERT_TRUE(QFile::remove(dir.filePath("BlankVESKProject.db")));
    const ExchangeResult create = ImportProject(mainDb, dir.path(), headers, file, steps);
    EXPECT_TRUE(create.text.contains("Creating the project database")) << create.text.toStdString();
    EXPECT_TRUE(create.text.contains("template")) << create.text.toStdString();
    expectNothingImported();
}

TEST_F(ProjectExchangeTest, AFailedExportLeavesTheChosenFileAsItWas)
{
    const QString path = office.filePath("chosen.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older export");
    }
    // A travelling table is missing, so the export fails once it reaches that table.
    source.execute("DROP TABLE \"TA_LabTracking\"");
    const ExchangeResult r = ExportProject(source, header(), path, ProjectExporter{1, 0});
    EXPECT_FALSE(r);
    EXPECT_TRUE(r.text.contains("TA_LabTracking"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "older export");
    // Lists hidden files too. No second file with chosen in its name may be left beside the old
    // one.
    EXPECT_EQ(QDir(office.path()).entryList({"*chosen*"}, QDir::Files | QDir::Hidden), QStringList{"chosen.xml"});
    // A folder that does not exist makes the export fail.
    EXPECT_FALSE(ExportProject(source, header(), office.filePath("no/such/folder/x.xml"), ProjectExporter{1, 0}));
}

// A project file carries every record whole: a user to whom a record is
// closed exports nothing, and is told how many are closed and who may.
TEST_F(ProjectExchangeTest, AnExportIsRefusedToAUserWhoMayNotOpenEveryRecord)
{
    // One station, whose access-rights row marks it restricted at level Administrator.
    db::Connection project;
    project.open(test::makeDatabase(office, db::SchemaKind::Project, "closed.db"));
    project.execute("INSERT INTO \"TA_Station\" (\"ProjectID\", \"StationID\", \"Name\", \"Description\") "
                    "VALUES ('PRJ-A', '1_9', 'Closed', 'secret words')");
    project.execute("INSERT INTO \"TA_StationAccessRights\" (\"StationID\", \"Restricted\", \"RestrictionType\", "
                    "\"RestrictionLevel\") VALUES ('1_9', 1, 'Level', 'Administrator')");
    const QString path = office.filePath("closed.xml");
    // level goes into the exporter as the user's level. Users at levels 2 and 3 are refused; level
    // 0 may export.
    struct Case {
        const char* who;
        int level;
        bool refused;
    } cases[] = {{"Limited User", 2, true}, {"Guest User", 3, true}, {"Administrator", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // The file is removed first, so the exists check below shows only what this round wrote.
        QFile::remove(path);
        const ExchangeResult r = ExportProject(project, header(), path, ProjectExporter{5, c.level});
        EXPECT_EQ(bool(r), !c.refused) << r.text.toStdString();
        // The file exists only when the export was allowed.
        EXPECT_EQ(QFileInfo::exists(path), !c.refused);
        if (c.refused) {
            EXPECT_TRUE(r.text.contains("1 of its records (1 station) is closed to you")) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains("Administrator")) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains("Nothing was written")) << r.text.toStdString();
        }
    }
}

// The save dialog of an export starts at a file named after what is
// exported, a name every system can hold.
TEST(ExchangeNamesTest, TheSuggestedFileIsTheRecordsNameInTheFolder)
{
    // Characters a file name cannot hold become underscores. P*9 gives P_9, and <W:1>?|" gives
    // _W_1____. Trailing dots and blanks are dropped, so S-1. becomes S-1. A name of .. or an
    // empty name gives the folder alone.
    const std::pair<QString, QString> names[] = {
        {"PRJ-A", "/d/PRJ-A.xml"},
        {"Well 7", "/d/Well 7.xml"},
        {"P*9", "/d/P_9.xml"},
        {"a/b\\c", "/d/a_b_c.xml"},
        {"<W:1>?|\"", "/d/_W_1____.xml"},
        {"S-1. ", "/d/S-1.xml"},
        {"..", "/d"},
        {"", "/d"},
    };
    for (const auto& [name, path] : names) EXPECT_EQ(suggestedXmlPath("/d", name), path) << name.toStdString();
}

// The replace question of an export says what stands at the name: a folder
// is told and the name asked again (no Yes that then fails); a link is
// named with where it leads, and Yes replaces the link only.
TEST(ExchangeNamesTest, TheReplaceQuestionSaysWhenTheNameIsAFolderOrALink)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("report.xml"), link = dir.filePath("linked.xml"),
                  target = dir.filePath("kept.txt"), plain = dir.filePath("plain.xml");
    // A folder that carries the .xml name the first answer will be given.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile t(target), p(plain);
    // Both files are created empty. plain later draws the ordinary replace question.
    ASSERT_TRUE(t.open(QIODevice::WriteOnly) && p.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(target, link));
    test::RecordingPrompt prompt;
    // The dialog answers, in turn. report gets .xml and names the folder, so a message follows and
    // the dialog opens again. link draws a yes/no question, answered No, and the dialog opens once
    // more. plain draws a yes/no question, answered Yes, and is returned. Six records in all.
    prompt.fileNames = {dir.filePath("report"), link, plain};
    prompt.answers = {false, true};
    EXPECT_EQ(askFileToSave(prompt, "Specify XML File", dir.path(), "XML files (*.xml)", withXmlExtension), plain);
    ASSERT_EQ(prompt.records.size(), 6u);
    EXPECT_EQ(prompt.records[1].kind, test::PromptRecord::Message);
    EXPECT_TRUE(prompt.records[1].text.contains(QDir::toNativeSeparators(folder) + " is a folder"))
        << prompt.records[1].text.toStdString();
    EXPECT_EQ(prompt.records[3].kind, test::PromptRecord::YesNo);
    EXPECT_TRUE(prompt.records[3].text.contains("is a link to " + QDir::toNativeSeparators(target)))
        << prompt.records[3].text.toStdString();
    EXPECT_TRUE(prompt.records[3].text.contains("replace the link")) << prompt.records[3].text.toStdString();
    EXPECT_EQ(prompt.records[5].text, replaceFileQuestion(plain));
    EXPECT_TRUE(prompt.records[5].text.contains("already exists"));
}

TEST(ExchangeNamesTest, ExtensionRuleAndRoutes)
{
    // The cases fix the rule by example. report gets .xml; report.xml.bak and DATA.XML stay as
    // they are; Data.Xml gets .xml added. Trailing dots and blanks are dropped before adding, so
    // /d/new. . becomes /d/new.xml.
    const std::pair<QString, QString> names[] = {
        {"report", "report.xml"},
        {"report.xml.bak", "report.xml.bak"},
        {"Data.Xml", "Data.Xml.xml"},
        {"DATA.XML", "DATA.XML"},
        {"/d/newb.", "/d/newb.xml"},
        {"/d/newc ", "/d/newc.xml"},
        {"/d/new. . ", "/d/new.xml"},
    };
    for (const auto& [chosen, result] : names) EXPECT_EQ(withXmlExtension(chosen), result);

    // Each kind has its own file name prefix, FTP folder and mail subject. The sample subject
    // names the project passed as the third argument.
    const auto sample = exchangeRoute(ExchangeKind::Sample, "7_12", "PRJ-A");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->fileName, "Sample_7_12.xml");
    EXPECT_EQ(sample->ftpFolder, QStringList({"..", "TAVO", "Samples"}));
    EXPECT_EQ(sample->subject, "Sample attached for Project PRJ-A");
    const auto station = exchangeRoute(ExchangeKind::Station, "S7_1", "PRJ-A");
    ASSERT_TRUE(station);
    EXPECT_EQ(station->fileName, "Station_S7_1.xml");
    EXPECT_EQ(station->ftpFolder.last(), "Stations");
    EXPECT_EQ(station->subject, "Station attached for Project PRJ-A");
    const auto project = exchangeRoute(ExchangeKind::Project, "PRJ-A", "PRJ-A");
    ASSERT_TRUE(project);
    EXPECT_EQ(project->fileName, "Project_PRJ-A.xml");
    EXPECT_EQ(project->ftpFolder.last(), "Projects");
    EXPECT_EQ(project->subject, "Project attached PRJ-A");

    // Empty names, dot names, path parts, line breaks and a NUL character are refused for every
    // kind.
    for (const QString& bad : QStringList{"", "..", ".", "../x", "a/b", "a\\b", "a\nb", QString("a") + QChar(0)})
        for (ExchangeKind kind : {ExchangeKind::Project, ExchangeKind::Sample, ExchangeKind::Station})
            EXPECT_FALSE(exchangeRoute(kind, bad, "PRJ-A")) << bad.toStdString();
    // A line break in the project ID that goes into the subject is refused too.
    EXPECT_FALSE(exchangeRoute(ExchangeKind::Project, "PRJ", "PRJ\r\nBcc: x"));
}

TEST_F(ProjectExchangeTest, SampleAndStationFilesCarryOnlyTheirRecord)
{
    const QString path = office.filePath("Sample_7_2.xml");
    // Exports the record 7_2 of PRJ-A. The fourth argument is written into the file as ScheduleID.
    ASSERT_TRUE(ExportSample(source, path, "PRJ-A", "-1", "7_2"));
    VESKXmlParser doc;
    ASSERT_TRUE(doc.Load(QFile::encodeName(path).toStdString()));
    const auto* root = doc.GetElement(0);
    ASSERT_EQ(root->GetName(), "Sample");
    // The root's four children in order: three header texts, then tables.
    const char* headerNames[] = {"ProjectID", "USID", "ScheduleID", "tables"};
    const char* headerTexts[] = {"PRJ-A", "7_2", "-1", ""};
    ASSERT_EQ(root->GetChildCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root->GetChild(unsigned(i))->GetName(), headerNames[i]);
        if (i < 3) EXPECT_EQ(root->GetChild(unsigned(i))->GetText(), headerTexts[i]);
    }
    const auto* tables = root->GetChild(3);
    EXPECT_EQ(tables->GetChildCount(), 15);  // every sample table has a row of 7_2
    for (int t = 0; t < tables->GetChildCount(); ++t)
        EXPECT_EQ(tables->GetChild(unsigned(t))->GetChildCount(), 1) << t;  // only its own rows

    const QString stationPath = office.filePath("Station_S7_3.xml");
    ASSERT_TRUE(ExportStation(source, stationPath, "PRJ-A", "S7_3"));
    ASSERT_TRUE(doc.Load(QFile::encodeName(stationPath).toStdString()));
    // The station file has the same shape: StationID is the second child and the tables block the
    // third.
    EXPECT_EQ(doc.GetElement(0)->GetName(), "Station");
    EXPECT_EQ(doc.GetElement(0)->GetChild(1)->GetText(), "S7_3");
    EXPECT_EQ(doc.GetElement(0)->GetChild(2)->GetChildCount(), 7);

    // A record that was never stored gives no file, not a header-only one.
    for (const auto& r : {ExportSample(source, office.filePath("none.xml"), "PRJ-A", "0", "7_99"),
                          ExportStation(source, office.filePath("none.xml"), "PRJ-A", "S7_99"),
                          ExportSample(source, office.filePath("none.xml"), "PRJ-A", "0", "' OR 1=1 --")}) {
        // Every attempt, including one whose USID is quotes and SQL words, fails with a message.
        // All three share one path, which must never be created.
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.text.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(office.filePath("none.xml")));
}

// Delivery to the office through a real FTP and SMTP server.
class ProjectDeliveryTest : public ProjectExchangeTest {
protected:
    // Gives the test its own home folder, so the preferences and the Datastore stay out of the
    // user's.
    test::TempHome home;
    QTemporaryDir ftpRoot;
    // Runs the FTP server script on ftpRoot with the account the preferences below use.
    test::LocalServer ftp{"../app/ftp_server.py", {ftpRoot.path(), "field", "s3cret"}};
    test::SmtpMailbox mailbox;
    SPrefs prefs;

    void SetUp() override
    {
        ProjectExchangeTest::SetUp();
        ASSERT_NE(ftp.port(), 0) << ftp.errors().toStdString();
        ASSERT_NE(mailbox.port(), 0);
        prefs.Datastore = home.file("Datastore");  // Other is made when missing
        prefs.ServiceEmail = "office@example.com";
        prefs.IncomingUsername = "field@example.com";
        prefs.SmtpHost = "127.0.0.1";
        prefs.SmtpPort = mailbox.port();
        prefs.FTPServer = "127.0.0.1";
        prefs.FTPPort = ftp.port();
        prefs.FTPUsername = "field";
        prefs.FTPPassword = "s3cret";
    }
    // Lists Datastore/Other, hidden files too. Each delivery, whether it succeeds or fails, must
    // leave nothing there.
    QStringList leftInOther() const
    {
        return QDir(joinPath(prefs.Datastore, "Other")).entryList(QDir::Files | QDir::Hidden);
    }
};

TEST_F(ProjectDeliveryTest, FtpUploadThenNoticeMailAndTheLocalFileGoes)
{
    // Sends by FTP. The file lands in TAVO/Projects under the route's file name.
    const ExchangeResult r = SendProject(source, header(), ProjectExporter{1, 0}, prefs, Delivery::Ftp);
    ASSERT_TRUE(r) << r.text.toStdString();
    const QString uploaded = ftpRoot.filePath("TAVO/Projects/Project_PRJ-A.xml");
    ASSERT_TRUE(QFile::exists(uploaded));
    EXPECT_TRUE(leftInOther().isEmpty());
    // The Other folder may not be read by its group or by others.
    EXPECT_EQ(QFileInfo(joinPath(prefs.Datastore, "Other")).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());

    const auto mails = mailbox.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"].toString(), "Project attached PRJ-A");
    EXPECT_EQ(mails[0]["rcpt_tos"].toArray().at(0).toString(), "office@example.com");
    EXPECT_EQ(mails[0]["mail_from"].toString(), "field@example.com");
    // The notice mail goes without an attachment, since the file went by FTP.
    EXPECT_TRUE(mails[0]["attachments"].toArray().isEmpty());
    const QString plain = mails[0]["plain"].toString();
    EXPECT_TRUE(plain.contains("   Project ID: PRJ-A")) << plain.toStdString();
    // The FTP password never appears in the mail headers.
    EXPECT_FALSE(mails[0]["raw_headers"].toString().contains("s3cret"));

    // The uploaded file imports into another installation.
    ASSERT_TRUE(ImportProject(mainDb, dir.path(), headers, uploaded));
}

TEST_F(ProjectDeliveryTest, NoMailWithoutAConfirmedUpload)
{
    // Each change breaks the FTP step in a different way: a wrong password, a closed port, no
    // server. A failed upload must send no mail.
    for (const auto& change : std::vector<std::function<void(SPrefs&)>>{
             [](SPrefs& p) { p.FTPPassword = "wrong"; },
             [](SPrefs& p) { p.FTPPort = test::closedPort(); },
             [](SPrefs& p) { p.FTPServer = ""; },
         }) {
        SPrefs p = prefs;
        change(p);
        const ExchangeResult r = SendProject(source, header(), ProjectExporter{1, 0}, p, Delivery::Ftp);
        EXPECT_FALSE(r);
        EXPECT_FALSE(r.text.isEmpty());
        // The message does not repeat the wrong password.
        EXPECT_FALSE(r.text.contains("wrong"));
        EXPECT_TRUE(mailbox.messages().empty());
        EXPECT_TRUE(leftInOther().isEmpty());
    }
    // An upload that worked but a mail server that does not: a failure too.
    prefs.SmtpPort = test::closedPort();
    // The upload works but the mail cannot go, and the send counts as failed.
    EXPECT_FALSE(SendProject(source, header(), ProjectExporter{1, 0}, prefs, Delivery::Ftp));
    EXPECT_TRUE(leftInOther().isEmpty());
}

// Without an address to send from nothing goes, by either way, and the text
// names the setting to fill; the address comes from that one setting.
TEST_F(ProjectDeliveryTest, WithoutASenderNothingGoesAndTheSettingIsNamed)
{
    // An empty login, a blank one and one without a domain are all refused, by either way of
    // sending. Nothing is uploaded or mailed.
    for (const QString& login : {QString(), QString("  "), QString("field")}) {
        prefs.IncomingUsername = login;
        for (Delivery way : {Delivery::Ftp, Delivery::Mail}) {
            const ExchangeResult r = SendProject(source, header(), ProjectExporter{1, 0}, prefs, way);
            EXPECT_FALSE(r);
            EXPECT_FALSE(r.delivered);
            EXPECT_TRUE(r.text.contains("Preferences > Internet > Incoming Email Settings > Username"))
                << r.text.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(ftpRoot.filePath("TAVO/Projects/Project_PRJ-A.xml")));
    EXPECT_TRUE(mailbox.messages().empty());
    EXPECT_TRUE(leftInOther().isEmpty());

    // The blanks around the setting are dropped, and the mail goes from the trimmed address.
    prefs.IncomingUsername = " field@example.com ";
    ASSERT_TRUE(SendProject(source, header(), ProjectExporter{1, 0}, prefs, Delivery::Ftp));
    ASSERT_EQ(mailbox.messages().size(), 1u);
    EXPECT_EQ(mailbox.messages()[0]["mail_from"].toString(), "field@example.com");
    // mailSenderOf gives the same trimmed address the sent mail used.
    EXPECT_EQ(mailSenderOf(prefs).address, "field@example.com");
}

TEST_F(ProjectDeliveryTest, MailCarriesTheProjectFileAsAttachment)
{
    // By mail the project file goes as an attachment, and nothing reaches the FTP server.
    ASSERT_TRUE(SendProject(source, header(), ProjectExporter{1, 0}, prefs, Delivery::Mail));
    EXPECT_TRUE(leftInOther().isEmpty());
    EXPECT_FALSE(QFile::exists(ftpRoot.filePath("TAVO")));
    const auto mails = mailbox.messages();
    ASSERT_EQ(mails.size(), 1u);
    const auto attachments = mails[0]["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()["name"].toString(), "Project_PRJ-A.xml");
    // The attachment carries the exported file's text.
    EXPECT_TRUE(attachments[0].toObject()["data"].toString().contains("<id>PRJ-A</id>"));

    // SendEmail itself: line ends of every kind arrive as lines; a named
    // attachment that is gone is left out.
    ASSERT_TRUE(SendEmail(prefs, "office@example.com", "field@example.com", "Lines", "one\ntwo\rthree\r\nfour",
                          office.filePath("gone.xml")));
    // The earlier mail plus this one.
    const auto all = mailbox.messages();
    ASSERT_EQ(all.size(), 2u);
    // \n, \r and \r\n all arrive as \r\n.
    EXPECT_EQ(all[1]["plain"].toString(), "one\r\ntwo\r\nthree\r\nfour");
    // The attachment that was named but no longer exists is left out, and the mail still goes.
    EXPECT_TRUE(all[1]["attachments"].toArray().isEmpty());
    // A line break in the subject is refused, and no mail is sent.
    EXPECT_FALSE(SendEmail(prefs, "office@example.com", "field@example.com", "Bad\r\nBcc: x", "body", {}));
    EXPECT_EQ(mailbox.messages().size(), 2u);
}

TEST_F(ProjectDeliveryTest, SampleAndStationFilesTravelUnderTheirNames)
{
    // A sample by FTP. Its notice mail carries the given body and no attachment.
    ASSERT_TRUE(SendSample(source, prefs, "PRJ-A", "4", "7_2", Delivery::Ftp, "Sample body"));
    EXPECT_TRUE(QFile::exists(ftpRoot.filePath("TAVO/Samples/Sample_7_2.xml")));
    // A station by mail, sent as an attachment, so no Stations folder appears on the server.
    ASSERT_TRUE(SendStation(source, prefs, "PRJ-A", "S7_1", Delivery::Mail, "Station body"));
    EXPECT_FALSE(QFile::exists(ftpRoot.filePath("TAVO/Stations")));
    auto mails = mailbox.messages();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0]["subject"].toString(), "Sample attached for Project PRJ-A");
    EXPECT_EQ(mails[0]["plain"].toString(), "Sample body");
    EXPECT_TRUE(mails[0]["attachments"].toArray().isEmpty());
    EXPECT_EQ(mails[1]["subject"].toString(), "Station attached for Project PRJ-A");
    const auto attachments = mails[1]["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments[0].toObject()["name"].toString(), "Station_S7_1.xml");
    EXPECT_TRUE(attachments[0].toObject()["data"].toString().contains("<StationID>S7_1</StationID>"));

    // Nothing stored, or a name that cannot travel: nothing is sent.
    EXPECT_FALSE(SendSample(source, prefs, "PRJ-A", "4", "7_99", Delivery::Mail, "x"));
    // A sample that was never stored, or a station ID with a path part, sends nothing. The mail
    // count stays at two.
    EXPECT_FALSE(SendStation(source, prefs, "PRJ-A", "../S7_1", Delivery::Ftp, "x"));
    EXPECT_EQ(mailbox.messages().size(), 2u);
    EXPECT_TRUE(leftInOther().isEmpty());
}

}  // namespace
}  // namespace tavo
