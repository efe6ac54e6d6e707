#include "workspace/ProjectFiles.h"

#include "app/Installation.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "platform/db/RowMap.h"
#include "support/DyingRemovals.h"
#include "support/TestSupport.h"
#include "support/Unwritable.h"
#include "workspace/MapLayers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <random>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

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

// A new project's number and name name files on the office's systems too
// (exchange files, previews, database copies): what one of them cannot hold
// is refused with the reason; projects that exist keep their names.
TEST(ProjectNamesTest, NewNamesAreOnesEverySystemCanHoldInAFileName)
{
    const struct {
        QString id, name, says;  // says empty: accepted
    } cases[] = {
        {"12", "North Pit", ""},
        {"P-9", "Pit 3 (east), \u00e9t\u00e9", ""},
        {"CONSOLE", "COM0", ""},
        {"x", "Con Pit", ""},
        {"P*9", "x", "\"*\""},
        {"x", "a<b", "\"<\""},
        {"x", "a>b", "\">\""},
        {"C:9", "x", "\":\""},
        {"x", "say \"hi\"", "\"\"\""},
        {"a|b", "x", "\"|\""},
        {"x", "why?", "\"?\""},
        {"CON ", "x", "a blank or a dot at its end"},
        {"12.", "x", "a blank or a dot at its end"},
        {"12", "Pit ", "a blank or a dot at its end"},
        {"CON", "x", "device name"},
        {"x", "nul", "device name"},
        {"con.1", "x", "device name"},
        {"LPT9", "x", "device name"},
        {"COM1", "x", "device name"},
        {"a/b", "x", "folder separator"},
        {"..", "x", "\"..\""},
    };
    for (const auto& c : cases) {
        const QString problem = NewProjectNameProblem(c.id, c.name);
        if (c.says.isEmpty()) EXPECT_EQ(problem, "") << c.id.toStdString() << " / " << c.name.toStdString();
        else
            EXPECT_TRUE(problem.contains(c.says) && problem.contains("cannot be used"))
                << c.id.toStdString() << " / " << c.name.toStdString() << ": " << problem.toStdString();
    }
    EXPECT_EQ(NewProjectNameProblem("P*9", "x"), "The project number \"P*9\" cannot be used: it holds \"*\", which a "
                                                 "file name cannot hold on every system.");
    // A project that came with such a name still opens.
    EXPECT_EQ(ProjectNameProblem("P*9", "CON "), "");
    EXPECT_NE(ProjectDatabasePath("/d", "P*9", "CON "), std::nullopt);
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
        DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("12"), {"12", "12_A", "112"}, {1, 0},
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
    ProjectDeletionResult r = DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("40"), {"40"}, {1, 0},
                                                 [](const TAVO_Project&) { throw std::runtime_error("layer locked"); });
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.RowsDeleted);
    ASSERT_EQ(r.Failures.size(), 1);
    EXPECT_TRUE(r.Failures[0].contains("layer locked"));
    EXPECT_TRUE(projectHeaderExists(main, "40"));
    EXPECT_EQ(projectFiles(), QStringList{"40_PN_Pit.db"});  // the file is back in place, nothing set aside

    r = DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("40"), {"40"}, {1, 0});
    EXPECT_TRUE(r.Ok());
    EXPECT_FALSE(projectHeaderExists(main, "40"));

    // A database that cannot be removed (here a folder in its place) stops
    // the deletion before anything else goes.
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("41")).Ok);
    QFile::remove(databaseFolder + "/Projects/41_PN_Pit.db");
    QDir().mkpath(databaseFolder + "/Projects/41_PN_Pit.db/inside");
    r = DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("41"), {"41"}, {1, 0});
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.RowsDeleted);
    EXPECT_TRUE(projectHeaderExists(main, "41"));
}

// What a step after the deletion's decision needs is asked before it: a
// backup folder that cannot be written refuses the deletion with nothing
// changed; a file that cannot be removed once the rows are gone is told,
// never counted as deleted, and the next start removes it.
TEST_F(ProjectFilesTest, WhatTheStepsAfterTheDecisionNeedIsAskedBeforeAndAFailureIsTold)
{
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("50")).Ok);
    const QString backups = ProjectBackupFolder(datastoreFolder);
    QDir().mkpath(backups);
    {
        QFile f(backups + "/50_2015.bak");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        test::Unwritable closed(backups);
        ASSERT_TRUE(closed.made());
        const ProjectDeletionResult r =
            DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("50"), {"50"}, {1, 0});
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(r.NothingChanged);
        EXPECT_FALSE(r.RowsDeleted);
        EXPECT_TRUE(r.Failures.join('\n').contains(QDir::toNativeSeparators(backups))) << r.Failures.join('\n').toStdString();
    }
    EXPECT_TRUE(projectHeaderExists(main, "50"));
    EXPECT_EQ(projectFiles(), QStringList{"50_PN_Pit.db"});
    EXPECT_TRUE(QFileInfo::exists(backups + "/50_2015.bak"));

    // The Projects folder closed once the decision is made (in its last
    // step): the rows are gone, the file stays and that is told.
    std::unique_ptr<test::Unwritable> closed;
    const ProjectDeletionResult r = DeleteProjectFiles(
        main, databaseFolder, datastoreFolder, header("50"), {"50"}, {1, 0},
        [&](const TAVO_Project&) { closed = std::make_unique<test::Unwritable>(databaseFolder + "/Projects"); });
    ASSERT_TRUE(closed && closed->made());
    closed.reset();
    EXPECT_TRUE(r.RowsDeleted);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Failures.join('\n').contains("could not be removed")) << r.Failures.join('\n').toStdString();
    EXPECT_EQ(projectFiles(), QStringList{"50_PN_Pit.db"});
    const QStringList told = RecoverInterruptedProjectWork(main, databaseFolder);
    EXPECT_TRUE(told.join('\n').contains("50_PN_Pit.db")) << told.join('\n').toStdString();
    EXPECT_EQ(projectFiles(), QStringList());
}

void killSelf() { ::kill(::getpid(), SIGKILL); }

// What interrupted runs leave, and what the next start does with each: a
// creation or import killed before its row was committed goes, one killed
// after it is finished; a deletion killed before its rows went is undone,
// one whose file stayed after them is completed. The start knows them by
// the marks the runs wrote, never by names: files of the user's in the
// Projects folder, whatever their names, and the files of listed projects
// stay as they are.
TEST_F(ProjectFilesTest, TheNextStartFinishesOrRemovesWhatInterruptedRunsLeft)
{
    const QString projects = databaseFolder + "/Projects/";
    const QString mainPath = databaseFolder + "/tavo_field.db";
    const auto create = [&](const QString& id, const FillProjectDatabase& fill, const FinishProjectCreation& finish,
                            const std::function<void(db::Connection&)>& alsoRegister) {
        main.close();
        ASSERT_TRUE(test::killedInside([&] {
            db::Connection m;
            m.open(mainPath);
            CreateProjectDatabase(m, databaseFolder, header(id), fill, finish, alsoRegister);
        }));
        main.open(mainPath);
    };
    // Killed while the template was copied and filled.
    create("49", [](db::Connection&) { killSelf(); }, {}, {});
    // Killed after the file had its name, before its row.
    create("50", {}, {}, [](db::Connection&) { killSelf(); });
    // Killed after the row, before its work was done.
    create("51", {}, [](const QString&) -> QString {
        killSelf();
        return {};
    }, {});
    // A deletion killed before its rows went: the file never left its name.
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("52")).Ok);
    main.close();
    ASSERT_TRUE(test::killedInside([&] {
        db::Connection m;
        m.open(mainPath);
        DeleteProjectFiles(m, databaseFolder, datastoreFolder, header("52"), {"52"}, {1, 0},
                           [](const TAVO_Project&) { killSelf(); });
    }));
    main.open(mainPath);
    // A deletion whose file could not be removed after its rows went.
    ASSERT_TRUE(CreateProjectDatabase(main, databaseFolder, header("54")).Ok);
    {
        std::unique_ptr<test::Unwritable> closed;
        const ProjectDeletionResult r =
            DeleteProjectFiles(main, databaseFolder, datastoreFolder, header("54"), {"54"}, {1, 0},
                               [&](const TAVO_Project&) { closed = std::make_unique<test::Unwritable>(projects); });
        EXPECT_TRUE(r.RowsDeleted);
    }
    // Files of the user's, named as an earlier release named its own, and
    // one no run of the program made, listed or not.
    const auto copyBlank = [&](const QString& name) {
        ASSERT_TRUE(QFile::copy(databaseFolder + "/" + kBlankProjectFile, projects + name));
    };
    copyBlank(".new-project-draft.db");
    copyBlank(".deleting-notes.txt");
    copyBlank(".deleting-53_PN_Pit.db");
    copyBlank("55_PN_Pit.db");
    ASSERT_TRUE(QDir().mkpath(projects + ".new-project-folder.db"));
    ASSERT_TRUE(QFile::link(dir.path(), projects + ".deleting-55_PN_Pit.db"));

    const QStringList user{".deleting-53_PN_Pit.db", ".deleting-55_PN_Pit.db", ".deleting-notes.txt",
                           ".new-project-draft.db", ".new-project-folder.db", "55_PN_Pit.db"};
    const QStringList told = RecoverInterruptedProjectWork(main, databaseFolder);
    QStringList expected = user + QStringList{"51_PN_Pit.db", "52_PN_Pit.db"};
    expected.sort();
    EXPECT_EQ(projectFiles(), expected);
    ASSERT_EQ(told.size(), 5) << told.join('\n').toStdString();
    const QString all = told.join('\n');
    for (const char* says : {"50_PN_Pit.db", "51", "52", "54_PN_Pit.db", "project 49 was interrupted before its "
                                                                            "database had its name"})
        EXPECT_TRUE(all.contains(says)) << says << "\n" << all.toStdString();
    EXPECT_EQ(projectRows(), 2);
    db::Connection back;
    back.open(projects + "52_PN_Pit.db");
    EXPECT_EQ(test::dumpTables(back, {"PRJ_Attributes"}).size(), 1);

    // Said once: a second start finds nothing.
    EXPECT_TRUE(RecoverInterruptedProjectWork(main, databaseFolder).isEmpty());

    // 50 can be made again; 55 is not ours to replace.
    EXPECT_TRUE(CreateProjectDatabase(main, databaseFolder, header("50")).Ok);
    const ProjectFileResult refused = CreateProjectDatabase(main, databaseFolder, header("55"));
    EXPECT_FALSE(refused.Ok);
    EXPECT_TRUE(refused.Error.contains("already exists")) << refused.Error.toStdString();
}

// Something else in the place of the register of project work (a link to a
// folder of the user's): nothing is said to have been interrupted, the
// register's place is told as a problem, and nothing is read or removed
// through the link.
TEST_F(ProjectFilesTest, ALinkInThePlaceOfTheWorkRegisterIsAProblemNotAnInterruption)
{
    QTemporaryDir elsewhere;
    QFile mine(elsewhere.filePath("mine.mark"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    ASSERT_TRUE(QFile::link(elsewhere.path(), databaseFolder + "/.project-work"));
    QStringList problems;
    EXPECT_TRUE(RecoverInterruptedProjectWork(main, databaseFolder, &problems).isEmpty());
    ASSERT_EQ(problems.size(), 1);
    EXPECT_FALSE(problems[0].contains("interrupted")) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(".project-work")) << problems[0].toStdString();
    EXPECT_TRUE(mine.exists());
}

// Before any restart, a new creation under the same ID and name removes the
// unfinished file of a killed one, and says so; it never touches a file of
// the user's, whatever its name.
TEST_F(ProjectFilesTest, ACreationReplacesOnlyTheUnfinishedFileOfAnInterruptedOne)
{
    const QString projects = databaseFolder + "/Projects/";
    main.close();
    ASSERT_TRUE(test::killedInside([&] {
        db::Connection m;
        m.open(databaseFolder + "/tavo_field.db");
        CreateProjectDatabase(m, databaseFolder, header("56"), {}, {}, [](db::Connection&) { killSelf(); });
    }));
    main.open(databaseFolder + "/tavo_field.db");
    ASSERT_TRUE(QFileInfo::exists(projects + "56_PN_Pit.db"));
    const ProjectFileResult r = CreateProjectDatabase(main, databaseFolder, header("56"));
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_TRUE(r.Notice.contains("interrupted")) << r.Notice.toStdString();
    EXPECT_EQ(projectFiles(), QStringList{"56_PN_Pit.db"});
    db::Connection p;
    p.open(r.Path);
    EXPECT_EQ(test::dumpTables(p, {"PRJ_Attributes"}).size(), 1);

    // A file of the user's under the project's name, beside one named as
    // the program once named its unfinished files, is no leftover.
    ASSERT_TRUE(QFile::copy(databaseFolder + "/" + kBlankProjectFile, projects + ".new-project-eeeeee.db"));
    ASSERT_TRUE(QFile::copy(databaseFolder + "/" + kBlankProjectFile, projects + "57_PN_Pit.db"));
    const ProjectFileResult kept = CreateProjectDatabase(main, databaseFolder, header("57"));
    EXPECT_FALSE(kept.Ok);
    EXPECT_TRUE(QFileInfo::exists(projects + "57_PN_Pit.db"));
    EXPECT_TRUE(QFileInfo::exists(projects + ".new-project-eeeeee.db"));
}

// Creation and deletion killed at random moments: after the next start the
// project is whole (row, file and points) or absent, and both work again.
class InterruptedProjectFilesTest : public ProjectFilesTest {
protected:
    static constexpr int kStations = 3000;

    void SetUp() override
    {
        ProjectFilesTest::SetUp();
        prepareMapLayers(databaseFolder);
    }

    static void fillStations(db::Connection& p)
    {
        db::Statement st = p.prepare("INSERT INTO TA_Station (ProjectID, StationID, Name, XCoord, YCoord) "
                                     "VALUES ('60', ?1, ?2, ?3, 45.5)");
        for (int i = 0; i < kStations; ++i) {
            st.reset();
            st.bind(1, QString("S%1").arg(i));
            st.bind(2, QString("Station %1").arg(i));
            st.bind(3, -75.0 - i * 1e-4);
            st.run();
        }
    }

    std::int64_t shapes()
    {
        db::Connection c;
        c.open(databaseFolder + "/" + kLayerStoreFile);
        return std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM stations WHERE ProjectID = '60'"));
    }

    QStringList hidden() const { return projectFiles().filter(QRegularExpression("^\\.")); }

    // True for a whole project, false for an absent one.
    bool wholeOrAbsent(const char* when)
    {
        SCOPED_TRACE(when);
        const QString path = databaseFolder + "/Projects/60_PN_Pit.db";
        EXPECT_EQ(test::integrity(databaseFolder + "/tavo_field.db"), "ok");
        EXPECT_EQ(test::integrity(databaseFolder + "/" + kLayerStoreFile), "ok");
        EXPECT_TRUE(hidden().isEmpty()) << hidden().join(", ").toStdString();
        const bool listed = projectHeaderExists(main, "60");
        EXPECT_EQ(listed, QFileInfo::exists(path));
        if (!listed) {
            EXPECT_EQ(shapes(), 0);
            return false;
        }
        EXPECT_EQ(test::integrity(path), "ok");
        db::Connection p;
        p.open(path);
        EXPECT_EQ(std::get<std::int64_t>(*p.scalar("SELECT count(*) FROM TA_Station")), kStations);
        EXPECT_EQ(shapes(), kStations);
        return true;
    }

    std::function<void()> createInChild() const
    {
        return [mainPath = databaseFolder + "/tavo_field.db", folder = databaseFolder, h = header("60")] {
            db::Connection m;
            m.open(mainPath);
            const ProjectFileResult r =
                CreateProjectDatabase(m, folder, h, fillStations, [&](const QString& path) -> QString {
                    db::Connection p;
                    p.open(path);
                    const MapResult shapes = addImportedProjectShapes(folder, h, p);
                    return shapes.Ok ? QString() : shapes.Text;
                });
            if (!r.Ok) throw std::runtime_error(r.Error.toStdString());
        };
    }

    std::function<void()> deleteInChild() const
    {
        return [mainPath = databaseFolder + "/tavo_field.db", folder = databaseFolder, store = datastoreFolder,
                h = header("60")] {
            db::Connection m;
            m.open(mainPath);
            // Its map points go in the transaction of its rows.
            const ProjectDeletionResult r = DeleteProjectFiles(m, folder, store, h, {"60"}, {1, 0});
            if (!r.Ok()) throw std::runtime_error(r.Failures.join('\n').toStdString());
        };
    }

    // Runs the work in a child killed after a random share of full.
    void killAfter(const std::function<void()>& work, std::chrono::microseconds full, std::mt19937& random)
    {
        main.close();
        test::runKilledAfter(work, std::chrono::microseconds(std::int64_t(
                                       full.count() * std::uniform_real_distribution<>(0.0, 1.1)(random))));
        main.open(databaseFolder + "/tavo_field.db");
    }
};

// A deletion killed inside the removal of its file, at each step (before
// the rename aside, after it, before the unlink): the next start leaves no
// hidden copy of the project, says what it did, and the same project can be
// made and deleted again.
TEST_F(InterruptedProjectFilesTest, ADeletionKilledInsideItsFilesRemovalLeavesNoHiddenCopy)
{
    for (const test::RemovalStep step :
         {test::RemovalStep::BeforeAside, test::RemovalStep::AfterAside, test::RemovalStep::BeforeUnlink}) {
        SCOPED_TRACE(int(step));
        createInChild()();
        ASSERT_TRUE(wholeOrAbsent("made"));
        main.close();
        std::function<void()> deletion = deleteInChild();
        ASSERT_TRUE(test::runDyingInRemoval(
            step, [](void* work) { (*static_cast<std::function<void()>*>(work))(); }, &deletion));
        main.open(databaseFolder + "/tavo_field.db");
        const QString told = RecoverInterruptedProjectWork(main, databaseFolder).join('\n');
        EXPECT_TRUE(told.contains("60_PN_Pit.db") && told.contains("removed too")) << told.toStdString();
        EXPECT_FALSE(wholeOrAbsent("after the start"));
        EXPECT_TRUE(RecoverInterruptedProjectWork(main, databaseFolder).isEmpty());
    }
    createInChild()();
    ASSERT_TRUE(wholeOrAbsent("made again"));
    deleteInChild()();
    EXPECT_FALSE(wholeOrAbsent("deleted again"));
}

TEST_F(InterruptedProjectFilesTest, KilledCreationsAndDeletionsLeaveTheProjectWholeOrAbsent)
{
    main.close();
    const auto createTime = test::timeInChild(createInChild());
    main.open(databaseFolder + "/tavo_field.db");
    ASSERT_TRUE(wholeOrAbsent("after a creation left alone"));
    main.close();
    const auto deleteTime = test::timeInChild(deleteInChild());
    main.open(databaseFolder + "/tavo_field.db");
    ASSERT_FALSE(wholeOrAbsent("after a deletion left alone"));

    // Killed while the main database's commit waits for a reader: a
    // creation is then not there, a deletion not done.
    const auto killAtCommit = [&](const std::function<void()>& work) {
        main.close();
        test::runKilledAtCommit(work, databaseFolder + "/tavo_field.db");
        main.open(databaseFolder + "/tavo_field.db");
        EXPECT_EQ(RecoverInterruptedProjectWork(main, databaseFolder).size(), 1);
    };
    killAtCommit(createInChild());
    ASSERT_FALSE(wholeOrAbsent("after a creation killed at its commit"));
    createInChild()();
    ASSERT_TRUE(wholeOrAbsent("after creating again"));
    killAtCommit(deleteInChild());
    ASSERT_TRUE(wholeOrAbsent("after a deletion killed at its commit"));

    const unsigned seed = unsigned(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        // A creation killed; the project is made again (before a restart
        // every other time) unless it is whole.
        killAfter(createInChild(), createTime, random);
        if (i % 2 == 1 && !projectHeaderExists(main, "60")) {
            createInChild()();
        }
        RecoverInterruptedProjectWork(main, databaseFolder);
        if (!wholeOrAbsent("after a killed creation")) {
            createInChild()();
            ASSERT_TRUE(wholeOrAbsent("after creating again"));
        }
        // A deletion killed; the next start settles it, and a deletion of
        // what is left finishes the job.
        killAfter(deleteInChild(), deleteTime, random);
        RecoverInterruptedProjectWork(main, databaseFolder);
        if (wholeOrAbsent("after a killed deletion")) {
            deleteInChild()();
            ASSERT_FALSE(wholeOrAbsent("after deleting again"));
        }
    }
}

}  // namespace
