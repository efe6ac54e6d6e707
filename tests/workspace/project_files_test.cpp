#include "workspace/ProjectFiles.h"

#include "app/Installation.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "platform/db/RowMap.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <stdexcept>

using namespace tavo;

namespace {

class ProjectFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        databaseFolder = dir.path() + "/Database";
        datastoreFolder = dir.path() + "/Datastore";
        QDir().mkpath(databaseFolder + "/Projects");
        db::createDatabase(databaseFolder + "/tavo_field.db", db::SchemaKind::Main);
        db::createDatabase(databaseFolder + "/" + kBlankProjectFile, db::SchemaKind::Project);
        main.open(databaseFolder + "/tavo_field.db");
    }

    TAVO_Project header(const QString& id, const QString& name = "Pit") const
    {
        TAVO_Project h;
        h.ProjectID = id;
        h.ProjectName = name;
        h.Status = "Active";
        h.MinX = -114.2;
        h.MaxX = -113.9;
        h.MapUnits = 11;
        h.SpatialReferenceCode = 4326;
        h.DateCreated = h.DateModified = 46000.5;
        return h;
    }

    QStringList projectFiles() const { return QDir(databaseFolder + "/Projects").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
    int projectRows() { return int(std::get<std::int64_t>(*main.scalar("SELECT count(*) FROM Projects"))); }

    QTemporaryDir dir;
    QString databaseFolder, datastoreFolder;
    db::Connection main;
};

TEST(ProjectNamesTest, RefusesNamesThatLeaveTheFolderOrSplitTheFileName)
{
    EXPECT_EQ(ProjectNameProblem("12", "North Pit"), "");
    EXPECT_EQ(ProjectNameProblem("12", ""), "");
    EXPECT_EQ(ProjectNameProblem("12.5", "a.b"), "");
    EXPECT_EQ(ProjectDatabasePath("/d", "12", "Nørd Pit"), std::optional<QString>("/d/Projects/12_PN_Nørd Pit.db"));
    const struct {
        QString id, name, says;
    } refused[] = {
        {"", "x", "has not been specified"},
        {"a/b", "x", "folder separator"},
        {"a\\b", "x", "folder separator"},
        {"..", "x", "\"..\""},
        {"x", "..", "\"..\""},
        {"x", "../../etc/passwd", "folder separator"},
        {"x", "a\tb", "control character"},
        {QString("x") + QChar(0x85), "b", "control character"},
        {"1_PN_2", "x", "\"_PN_\""},
        {"1", "a_PN_b", "\"_PN_\""},
        {"1", QString(300, 'n'), "too long"},
    };
    for (const auto& c : refused) {
        EXPECT_TRUE(ProjectNameProblem(c.id, c.name).contains(c.says))
            << c.id.toStdString() << " / " << c.name.toStdString() << ": "
            << ProjectNameProblem(c.id, c.name).toStdString();
        EXPECT_EQ(ProjectDatabasePath("/d", c.id, c.name), std::nullopt) << c.id.toStdString();
    }
}

TEST_F(ProjectFilesTest, CreationMakesAPrivateDatabaseItsAttributesAndItsRow)
{
    const ProjectFileResult r = CreateProjectDatabase(main, databaseFolder, header("12", "North Pit"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Path, databaseFolder + "/Projects/12_PN_North Pit.db");
    EXPECT_EQ(projectFiles(), QStringList{"12_PN_North Pit.db"});  // no temporary file left
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(r.Path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    db::Connection p;
    p.open(r.Path);
    EXPECT_EQ(test::dumpTables(p, {"PRJ_Attributes"}).size(), 1);
    EXPECT_EQ(p.scalar("SELECT MapXMin FROM PRJ_Attributes WHERE ProjectID = '12'"), std::optional<db::Value>(-114.2));

    const auto rows = readProjectHeaders(main);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ProjectName, "North Pit");
    EXPECT_EQ(rows[0].SpatialReferenceCode, 4326);
    EXPECT_EQ(rows[0].MinX, -114.2);
    EXPECT_EQ(rows[0].DateCreated, 46000.5);
}

TEST_F(ProjectFilesTest, TheHeaderStoreUpdatesTheFirstRowOfAnIDAndDeletesThemAll)
{
    main.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('12', 'first'), ('12', 'second'), "
                 "('it''s', 'quoted')");
    TAVO_Project h = header("12", "renamed");
    h.SpatialReferenceCode = 32612;
    saveProjectHeader(main, h);
    saveProjectHeader(main, header("13", "new"));
    auto rows = readProjectHeaders(main);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].ProjectName, "renamed");
    EXPECT_EQ(rows[0].SpatialReferenceCode, 32612);
    EXPECT_EQ(rows[1].ProjectName, "second");
    EXPECT_EQ(rows[3].ProjectID, "13");
    EXPECT_EQ(findProjectHeader(rows, "it's"), 2);
    EXPECT_EQ(findProjectHeader(rows, "IT'S"), -1);
    EXPECT_EQ(deleteProjectHeaders(main, "12"), 2);
    EXPECT_EQ(deleteProjectHeaders(main, "it's"), 1);
    EXPECT_EQ(projectRows(), 1);
}

TEST_F(ProjectFilesTest, CreationRefusesHostileAndDuplicateProjectsLeavingNothing)
{
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("12")).Ok);
    // A file of another program's making at a project's path is kept as it is.
    {
        QFile f(databaseFolder + "/Projects/13_PN_Pit.db");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not ours");
    }
    const QStringList before = projectFiles();
    const struct {
        QString id, name, says;
    } refused[] = {
        {"12", "Other", "previously used"},
        {"13", "Pit", "already exists"},
        {"../../x", "Pit", "folder separator"},
        {"14", "../../../x", "folder separator"},
        {"14", "a_PN_b", "_PN_"},
        {"..", "", "\"..\""},
    };
    for (const auto& c : refused) {
        const ProjectFileResult r = CreateProjectDatabase(main, databaseFolder, header(c.id, c.name));
        EXPECT_FALSE(r.Ok) << c.id.toStdString();
        EXPECT_TRUE(r.Error.contains(c.says)) << r.Error.toStdString();
        EXPECT_EQ(projectFiles(), before);
        EXPECT_EQ(projectRows(), 1);
    }
    QFile f(databaseFolder + "/Projects/13_PN_Pit.db");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "not ours");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x_PN_Pit.db"));
}

TEST_F(ProjectFilesTest, AFillThatFailsLeavesNoFileAndNoRow)
{
    // The import's rows are written, then it fails part-way.
    const ProjectFileResult r = CreateProjectDatabase(main, databaseFolder, header("20"), [](db::Connection& p) {
        p.execute("INSERT INTO TA_Station (ProjectID, StationID) VALUES ('20', 'S1')");
        throw db::DbError("table TA_Nothing has no column Z");
    });
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains("TA_Nothing")) << r.Error.toStdString();
    EXPECT_TRUE(projectFiles().isEmpty()) << projectFiles().join(',').toStdString();
    EXPECT_EQ(projectRows(), 0);

    // A fill that succeeds is in the file that is put in place.
    const ProjectFileResult ok = CreateProjectDatabase(main, databaseFolder, header("20"), [](db::Connection& p) {
        p.execute("INSERT INTO TA_Station (ProjectID, StationID) VALUES ('20', 'S1')");
    });
    ASSERT_TRUE(ok.Ok) << ok.Error.toStdString();
    db::Connection p;
    p.open(ok.Path);
    EXPECT_EQ(test::dumpTables(p, {"TA_Station"}).size(), 1);
}

TEST_F(ProjectFilesTest, AMissingTemplateOrAFailingRowWriteMakesNothing)
{
    main.execute("CREATE TRIGGER no_rows BEFORE INSERT ON Projects BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    ProjectFileResult r = CreateProjectDatabase(main, databaseFolder, header("30"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains("disk full")) << r.Error.toStdString();
    EXPECT_TRUE(projectFiles().isEmpty());
    main.execute("DROP TRIGGER no_rows");

    QFile::remove(databaseFolder + "/" + kBlankProjectFile);
    r = CreateProjectDatabase(main, databaseFolder, header("30"));
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains("template")) << r.Error.toStdString();
    EXPECT_TRUE(projectFiles().isEmpty());
    EXPECT_EQ(projectRows(), 0);
}

TEST(ProjectBackupsTest, BackupsOfAProjectAndNotOfProjectsWhoseIDItBegins)
{
    const QStringList names = {"12_2015.bak", "112_2015.bak", "12_A_2016.bak", "12_B_2016.bak", "12_x.txt",
                               "12.bak",      "12_.BAK"};
    EXPECT_EQ(ProjectBackupsOf(names, "12", {"12", "112", "12_A"}),
              (QStringList{"12_2015.bak", "12_B_2016.bak", "12_.BAK"}));
    EXPECT_EQ(ProjectBackupsOf(names, "12_A", {"12", "12_A"}), QStringList{"12_A_2016.bak"});
    EXPECT_EQ(ProjectBackupsOf(names, "7", {"7"}), QStringList{});
}

TEST_F(ProjectFilesTest, DeletionRemovesTheFileRowsAndBackupsOfThatProjectOnly)
{
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("12")).Ok);
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("12_A")).Ok);
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("112")).Ok);
    main.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('12', 'second row')");
    const QString backups = ProjectBackupFolder(datastoreFolder);
    QDir().mkpath(backups);
    for (const QString& n : {"12_2015.bak", "12_A_2016.bak", "112_2015.bak", "other.bak"}) {
        QFile f(backups + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A file beside the data folders that a hostile name would reach.
    QFile outside(dir.path() + "/12_keep.bak");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));

    int shapeCalls = 0;
    const ProjectDeletionResult r =
        DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("12"), {"12", "12_A", "112"},
                           [&](const TAVO_Project& h) {
                               EXPECT_EQ(h.ProjectID, "12");
                               ++shapeCalls;
                           });
    EXPECT_TRUE(r.Ok()) << r.Failures.join('\n').toStdString();
    EXPECT_TRUE(r.RowsDeleted);
    EXPECT_EQ(r.BackupsDeleted, 1);
    EXPECT_EQ(shapeCalls, 1);
    EXPECT_EQ(projectFiles(), (QStringList{"112_PN_Pit.db", "12_A_PN_Pit.db"}));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files), (QStringList{"112_2015.bak", "12_A_2016.bak", "other.bak"}));
    EXPECT_TRUE(outside.exists());
    EXPECT_EQ(projectRows(), 2);
    EXPECT_FALSE(projectHeaderExists(main, "12"));
}

TEST_F(ProjectFilesTest, DeletionStopsAtTheFirstFailureAndSaysWhich)
{
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("40")).Ok);
    // The shapes cannot be removed: the rows stay with them.
    ProjectDeletionResult r = DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("40"), {"40"},
                                                 [](const TAVO_Project&) { throw std::runtime_error("layer locked"); });
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.RowsDeleted);
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_TRUE(r.Failures[0].contains("layer locked"));
    EXPECT_TRUE(projectHeaderExists(main, "40"));
    EXPECT_TRUE(projectFiles().isEmpty());  // the file went first; a second try finds it gone

    r = DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("40"), {"40"}, {});
    EXPECT_TRUE(r.Ok());
    EXPECT_FALSE(projectHeaderExists(main, "40"));

    // A database that cannot be removed (here a folder in its place) stops
    // the deletion before anything else goes.
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("41")).Ok);
    QFile::remove(databaseFolder + "/Projects/41_PN_Pit.db");
    QDir().mkpath(databaseFolder + "/Projects/41_PN_Pit.db/inside");
    r = DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("41"), {"41"}, {});
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.RowsDeleted);
    EXPECT_TRUE(projectHeaderExists(main, "41"));
}

}  // namespace
