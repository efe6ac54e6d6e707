// A project import killed at random moments: the next start (or the next
// import) finds the project whole or absent, and importing and deleting it
// again work.

#include "exchange/ProjectExchange.h"

#include "app/Installation.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "platform/fs/Paths.h"
#include "support/TestSupport.h"
#include "workspace/MapLayers.h"
#include "workspace/ProjectFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <random>

namespace tavo {
namespace {

using std::chrono::microseconds;

const char* const kID = "P-BIG2";
const char* const kName = "Big Import Two";
constexpr int kSamples = 600;

class InterruptedImportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;     // the Database folder
    QTemporaryDir office;  // where the project file comes from
    QString file, mainPath;
    db::Connection mainDb;
    std::int64_t wholeShapes = -1;  // the shapes of a finished import

    void SetUp() override
    {
        mainPath = test::makeDatabase(dir, db::SchemaKind::Main, "tavo_field.db");
        test::makeDatabase(dir, db::SchemaKind::Project, kBlankProjectFile);
        prepareMapLayers(dir.path());
        db::Connection source;
        source.open(test::makeDatabase(office, db::SchemaKind::Project, "source.db"));
        {
            db::Transaction tx(source);
            for (const char* t : {"TA_Sample", "TA_SampleLabResultID", "TA_SampleGroundWater", "TA_SamplePersonnel"})
                test::fillTable(source, t, kSamples, kID);
            for (const char* t : {"TA_Station", "TA_StationParameters", "PRJ_Attributes"})
                test::fillTable(source, t, t == QString("PRJ_Attributes") ? 1 : kSamples / 10, kID);
            tx.commit();
        }
        TAVO_Project h;
        h.ProjectID = kID;
        h.ProjectName = kName;
        h.Status = "Active";
        h.MinX = -76, h.MaxX = -75, h.MinY = 45, h.MaxY = 46;
        file = office.filePath("Project_P-BIG2.xml");
        ASSERT_TRUE(ExportProject(source, h, file, ProjectExporter{1, 0}));
        mainDb.open(mainPath);
    }

    QString projectPath() const { return *ProjectDatabasePath(dir.path(), kID, kName); }
    QStringList hiddenFiles() const
    {
        return QDir(ProjectsFolder(dir.path())).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
    }

    // The import as the program runs it, on databases of its own.
    static ExchangeResult importOnce(const QString& mainPath, const QString& folder, const QString& file)
    {
        db::Connection main;
        main.open(mainPath);
        std::vector<TAVO_Project> headers = readProjectHeaders(main);
        ProjectImportSteps steps;
        steps.addShapes = [&folder](const TAVO_Project& h, db::Connection& project) {
            const MapResult m = addImportedProjectShapes(folder, h, project);
            return ExchangeResult{m.Ok, m.Text};
        };
        return ImportProject(main, folder, headers, file, steps);
    }

    std::function<void()> importInChild() const
    {
        return [main = mainPath, folder = dir.path(), f = file] {
            if (!importOnce(main, folder, f)) throw std::runtime_error("import failed");
        };
    }

    std::int64_t shapesOfProject()
    {
        db::Connection c;
        c.open(joinPath(dir.path(), kLayerStoreFile));
        std::int64_t n = 0;
        for (const char* table : {"stations", "samples", "boreholes"})
            n += std::get<std::int64_t>(
                *c.scalar(QString("SELECT count(*) FROM \"%1\" WHERE ProjectID = ?1").arg(table), {QString(kID)}));
        return n;
    }

    // True for a whole project, false for none of it; a failure for
    // anything between.
    bool wholeOrAbsent(const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(test::integrity(mainPath), "ok");
        EXPECT_EQ(test::integrity(joinPath(dir.path(), kLayerStoreFile)), "ok");
        const bool listed = projectHeaderExists(mainDb, kID);
        const bool there = QFileInfo::exists(projectPath());
        EXPECT_EQ(listed, there) << "the Projects row and the file disagree";
        if (listed && there) {
            EXPECT_EQ(test::integrity(projectPath()), "ok");
            db::Connection p;
            p.open(projectPath());
            EXPECT_EQ(std::get<std::int64_t>(*p.scalar("SELECT count(*) FROM TA_Sample")), kSamples);
            if (wholeShapes >= 0) EXPECT_EQ(shapesOfProject(), wholeShapes);
            return true;
        }
        EXPECT_EQ(shapesOfProject(), 0);
        return false;
    }

    void deleteProject()
    {
        TAVO_Project h;
        h.ProjectID = kID;
        h.ProjectName = kName;
        h.Status = "Active";
        // Its map points go in the transaction of its rows.
        const ProjectDeletionResult r = DeleteProjectFiles(mainDb, dir.path(), dir.path(), h, {kID}, {1, 0});
        ASSERT_TRUE(r.Ok()) << r.Failures.join('\n').toStdString();
        EXPECT_FALSE(wholeOrAbsent("after the deletion"));
        EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(", ").toStdString();
    }
};

TEST_F(InterruptedImportTest, AKilledImportLeavesTheProjectWholeOrAbsentAndImportsAgain)
{
    // An import left alone, for its length and what a whole project holds.
    mainDb.close();
    const microseconds full = test::timeInChild(importInChild());
    mainDb.open(mainPath);
    ASSERT_TRUE(projectHeaderExists(mainDb, kID)) << "the import did not finish";
    wholeShapes = shapesOfProject();
    ASSERT_GT(wholeShapes, kSamples);
    ASSERT_TRUE(wholeOrAbsent("after a whole import"));
    deleteProject();

    // Killed while registering the project waits for a reader of the main
    // database: the next start removes what was made, and the import works.
    mainDb.close();
    test::runKilledAtCommit(importInChild(), mainPath);
    mainDb.open(mainPath);
    EXPECT_EQ(RecoverInterruptedProjectWork(mainDb, dir.path()).size(), 1);
    EXPECT_FALSE(wholeOrAbsent("after a kill at the registration"));
    EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(", ").toStdString();
    const ExchangeResult again = importOnce(mainPath, dir.path(), file);
    ASSERT_TRUE(again) << again.text.toStdString();
    EXPECT_TRUE(wholeOrAbsent("after importing again"));
    deleteProject();

    const unsigned seed = unsigned(std::random_device{}());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int whole = 0, absent = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        // Half of the kills fall anywhere, half near the end, where the
        // files are put in place and registered.
        const double from = i % 2 == 0 ? 0.0 : 0.8, to = i % 2 == 0 ? 1.1 : 1.05;
        const auto delay = microseconds(std::int64_t(full.count() * std::uniform_real_distribution<>(from, to)(random)));
        mainDb.close();
        test::runKilledAfter(importInChild(), delay);
        mainDb.open(mainPath);

        if (i % 3 == 2 && !projectHeaderExists(mainDb, kID)) {
            // No restart: the next import deals with what the killed one left.
            const ExchangeResult again = importOnce(mainPath, dir.path(), file);
            ASSERT_TRUE(again) << again.text.toStdString();
            RecoverInterruptedProjectWork(mainDb, dir.path());  // a later start
            ++absent;
        } else {
            // The next start.
            RecoverInterruptedProjectWork(mainDb, dir.path());
            EXPECT_TRUE(hiddenFiles().isEmpty()) << hiddenFiles().join(", ").toStdString();
            if (wholeOrAbsent("at the next start")) {
                ++whole;
                // The same ID again is taken.
                EXPECT_FALSE(importOnce(mainPath, dir.path(), file));
            } else {
                ++absent;
                const ExchangeResult again = importOnce(mainPath, dir.path(), file);
                ASSERT_TRUE(again) << again.text.toStdString();
            }
        }
        EXPECT_TRUE(wholeOrAbsent("after importing again"));
        deleteProject();
    }
    RecordProperty("whole", whole);
    RecordProperty("absent", absent);

    // The layer store reads as a GeoPackage.
    QProcess gdal;
    gdal.start("ogrinfo", {"-ro", "-q", joinPath(dir.path(), kLayerStoreFile)});
    if (gdal.waitForFinished(60000) && gdal.exitStatus() == QProcess::NormalExit) {
        const QString out = QString::fromUtf8(gdal.readAllStandardOutput() + gdal.readAllStandardError());
        EXPECT_FALSE(out.contains("ERROR")) << out.toStdString();
        EXPECT_TRUE(out.contains("samples")) << out.toStdString();
    }
}

}  // namespace
}  // namespace tavo
