// Opening a project from the main window, up to the map showing it, beside a
// plain SQLite C API open and read of the same rows: 10,000 samples, 20,000
// lab analyses, 2,000 stations and 500 boreholes, their map points stored as
// the saves wrote them. With TAVO_BENCH_LARGE=1 also ten times that (100,000
// samples). BM_OpenProjectMendingMap opens the project after its stations'
// and samples' points were lost from the layer store, so that the open
// writes them all again; BM_CheckMapPoints times the comparison of the
// layers with the records alone.

#include "BenchProject.h"

#include "app/Installation.h"
#include "app/forms/MainForm.h"
#include "data/Project.h"
#include "platform/fs/Paths.h"
#include "workspace/MapLayers.h"
#include "workspace/RecordPoints.h"
#include "workspace/ProjectFiles.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using namespace tavo;

namespace {

constexpr int kStations = 2000;
constexpr int kBoreholes = 500;

void fillStationsAndBoreholes(db::Connection& c, const QString& projectID)
{
    db::Statement st = c.prepare("INSERT INTO TA_Station (ProjectID, StationID, Name, MediaType, XCoord, YCoord, "
                                 "Description, Purpose) VALUES (?1, ?2, ?3, 'Soil', ?4, ?5, ?6, 'Monitoring')");
    for (int i = 0; i < kStations; ++i) {
        st.reset();
        st.bindAll({projectID, QString("7_%1").arg(i + 1), QString("Station %1").arg(i), 500000.0 + i,
                    6100000.0 + i, QString("Station description %1").arg(i)});
        st.run();
    }
    db::Statement bh = c.prepare("INSERT INTO Log_Borehole (BoreholeID, BoreholeName, Depth, DepthUnits, Elevation, "
                                 "MapXCoord, MapYCoord, WellSymbol, WellStatus) VALUES (?1, ?2, ?3, 1, 120.5, ?4, ?5, "
                                 "3, 'active')");
    for (int i = 0; i < kBoreholes; ++i) {
        bh.reset();
        bh.bindAll({QString("BH-%1").arg(i), QString("Borehole %1").arg(i), 10.0 + i, 500000.0 + i, 6100000.0 + i});
        bh.run();
    }
}

bool large()
{
    const char* v = std::getenv("TAVO_BENCH_LARGE");
    return v && std::string(v) == "1";
}

// A prepared installation with one large project (the season's project
// factor times over), its map points written, and the main window over it
// (offscreen, an administrator logged in).
struct OpenBench {
    QTemporaryDir home;
    std::unique_ptr<TMainForm> form;
    QString projectFile;
    TAVO_Project header;
    int factor = 1;

    explicit OpenBench(int times) : factor(times)
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/data"));
        static int argc = 1;
        static char name[] = "bench_store";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        if (!prepareInstallation(settingsFilePath()).ok) throw std::runtime_error("cannot prepare an installation");

        form = std::make_unique<TMainForm>();
        AppContext& c = form->Context();
        c.PersonnelID = 1;
        c.AccessLevel = 0;
        TAVO_Project& h = header;
        h.ProjectID = "7";
        h.ProjectName = "Bench";
        h.Status = "Active";
        h.MinX = 0, h.MaxX = 1, h.MinY = 0, h.MaxY = 1;
        const ProjectFileResult made = CreateProjectDatabase(c.Database, c.Prefs.Database, h, [&](db::Connection& p) {
            bench::fillSamples(p, h, 10000);
            bench::fillLabAnalyses(p, h, 20000);
            fillStationsAndBoreholes(p, h.ProjectID);
            if (factor > 1) bench::multiplyProject(p, factor);
        });
        if (!made.Ok) throw std::runtime_error(made.Error.toStdString());
        projectFile = made.Path;
        // The points as the saves left them: one per station and sample.
        db::Connection p;
        p.open(projectFile);
        if (!addImportedProjectShapes(c.Prefs.Database, h, p).Ok) throw std::runtime_error("shapes not written");
        c.LoadProjects();
    }

    static std::map<int, std::unique_ptr<OpenBench>>& made()
    {
        static std::map<int, std::unique_ptr<OpenBench>> benches;
        return benches;
    }
    static OpenBench& instance(int samples)
    {
        auto& b = made()[samples];
        if (!b) {
            b = std::make_unique<OpenBench>(samples / 10000);
            // The windows go at exit before the toolkit's own statics, which
            // the first window made after the map.
            static const bool dropped = std::atexit([] { made().clear(); }) == 0;
            (void)dropped;
        }
        return *b;
    }

    void close()
    {
        AppContext& c = form->Context();
        c.ActiveProject.reset();
        c.ProjectDatabase.close();
        c.ProjectOpen = false;
    }

    // The stations' and samples' points of the project leave the store.
    void losePoints()
    {
        const QString folder = form->Context().Prefs.Database;
        for (MapLayerKind kind : {MapLayerKind::Stations, MapLayerKind::Samples}) {
            const auto src = readLayerFile(mapLayerFilePath(folder, kind, false), nullptr);
            if (!src) throw std::runtime_error("no layer file");
            db::Connection c;
            c.open(src->StoragePath);
            c.execute("DELETE FROM " + db::quoteIdent(src->Table) + " WHERE ProjectID = ?1", {header.ProjectID});
        }
    }
};

void openOnce(benchmark::State& state, OpenBench& b)
{
    if (!b.form->OpenProject(0, false)) state.SkipWithError("the project did not open");
    state.PauseTiming();
    const Project& p = *b.form->Context().ActiveProject;
    const int f = b.factor;
    if (p.Samples.GetCount() != 10000 * f || p.LabResults.GetCount() != 20000 * f ||
        p.Stations.GetCount() != kStations * f || p.Boreholes.GetCount() != kBoreholes)
        state.SkipWithError("counts");
    b.close();
    state.ResumeTiming();
}

void BM_OpenProject(benchmark::State& state)
{
    OpenBench& b = OpenBench::instance(int(state.range(0)));
    for (auto _ : state) openOnce(state, b);
}

void BM_OpenProjectMendingMap(benchmark::State& state)
{
    OpenBench& b = OpenBench::instance(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        b.losePoints();
        state.ResumeTiming();
        openOnce(state, b);
    }
}

// The check of an opening alone, on a project in step: both layers read and
// compared with the loaded records.
void BM_CheckMapPoints(benchmark::State& state)
{
    OpenBench& b = OpenBench::instance(int(state.range(0)));
    AppContext& c = b.form->Context();
    db::Connection connection;
    connection.open(b.projectFile);
    Project p(connection, c.Prefs.Database, b.header);
    if (!p.Samples.Load() || !p.Stations.Load()) state.SkipWithError("not loaded");
    for (auto _ : state) {
        ProjectPointRepair done;
        if (!repairProjectPoints(c.Prefs.Database, p, 46000, &done).isEmpty() || done.Samples.changed() ||
            done.Stations.changed())
            state.SkipWithError("the layers were not in step");
    }
}

void BM_Raw_OpenProjectRead(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(OpenBench::instance(int(state.range(0))).projectFile);
    for (auto _ : state) {
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            state.SkipWithError("open");
        for (const char* table : {"TA_Lab", "TA_Sample", "TA_Station", "Log_Borehole"}) {
            sqlite3_stmt* st = nullptr;
            const std::string sql = std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid";
            sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
            benchmark::DoNotOptimize(bench::readRows(st));
            sqlite3_finalize(st);
        }
        sqlite3_close(h);
    }
}

const bool registered = [] {
    for (auto* b : {benchmark::RegisterBenchmark("BM_OpenProject", BM_OpenProject),
                    benchmark::RegisterBenchmark("BM_OpenProjectMendingMap", BM_OpenProjectMendingMap),
                    benchmark::RegisterBenchmark("BM_CheckMapPoints", BM_CheckMapPoints),
                    benchmark::RegisterBenchmark("BM_Raw_OpenProjectRead", BM_Raw_OpenProjectRead)}) {
        b->Arg(10000)->Unit(benchmark::kMillisecond);
        if (large()) b->Arg(100000);
    }
    return true;
}();

}  // namespace
