// Opening a project from the main window, up to the map being told to show
// it, beside a plain SQLite C API open and read of the same rows: 10,000
// samples, 20,000 lab analyses, 2,000 stations and 500 boreholes.

#include "BenchProject.h"

#include "app/Installation.h"
#include "app/forms/MainForm.h"
#include "data/Project.h"
#include "platform/fs/Paths.h"
#include "workspace/ProjectFiles.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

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

// A prepared installation with the one large project, and the main window
// over it (offscreen, an administrator logged in).
struct OpenBench {
    QTemporaryDir home;
    std::unique_ptr<TMainForm> form;
    QString projectFile;

    OpenBench()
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
        TAVO_Project h;
        h.ProjectID = "7";
        h.ProjectName = "Bench";
        h.Status = "Active";
        h.MinX = 0, h.MaxX = 1, h.MinY = 0, h.MaxY = 1;
        const ProjectFileResult made = CreateProjectDatabase(c.Database, c.Prefs.Database, h, [&](db::Connection& p) {
            bench::fillSamples(p, h, 10000);
            bench::fillLabAnalyses(p, h, 20000);
            fillStationsAndBoreholes(p, h.ProjectID);
        });
        if (!made.Ok) throw std::runtime_error(made.Error.toStdString());
        projectFile = made.Path;
        c.LoadProjects();
    }

    static OpenBench& instance()
    {
        static OpenBench b;
        return b;
    }

    void close()
    {
        AppContext& c = form->Context();
        c.ActiveProject.reset();
        c.ProjectDatabase.close();
        c.ProjectOpen = false;
    }
};

void BM_OpenProject(benchmark::State& state)
{
    OpenBench& b = OpenBench::instance();
    for (auto _ : state) {
        if (!b.form->OpenProject(0, false)) state.SkipWithError("the project did not open");
        state.PauseTiming();
        const Project& p = *b.form->Context().ActiveProject;
        if (p.Samples.GetCount() != 10000u || p.LabResults.GetCount() != 20000u || p.Stations.GetCount() != kStations ||
            p.Boreholes.GetCount() != kBoreholes)
            state.SkipWithError("counts");
        b.close();
        state.ResumeTiming();
    }
}

void BM_Raw_OpenProjectRead(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(OpenBench::instance().projectFile);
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

BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_OpenProjectRead)->Unit(benchmark::kMillisecond);

}  // namespace
