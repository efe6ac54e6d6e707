// The project map with n samples, n/5 stations and n/20 boreholes in its
// layer store (n = 10,000 and 100,000): ShowProject until the first frame is
// drawn, one full redraw, one identify click and one zoom step, offscreen
// into an image. Showing is measured beside a raw SQLite read of the same
// shapes from the layer store ("raw_ms", "vs_raw"). The project database
// holds the records' access rights as saves store them, one row per record,
// one record in a hundred restricted to administrators, and a Power User
// looks: the side tree marks those few.

#include "BenchProject.h"

#include "data/Project.h"
#include "platform/db/Schema.h"
#include "platform/gui/map/MapCanvas.h"
#include "workspace/MapLayers.h"
#include "workspace/forms/ProjectMapForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

using namespace tavo;

namespace {

struct MapBench {
    explicit MapBench(int samples)
    {
        ctx.Prefs.Database = dir.path();
        ctx.Prefs.DisplayPrompts = false;
        prepareMapLayers(dir.path());
        TAVO_Project h;
        h.ProjectID = "BENCH";
        h.Status = "Active";
        h.MinX = -76;
        h.MaxX = -75;
        h.MinY = 45;
        h.MaxY = 45.6;
        ctx.CurrentHeader = h;
        ctx.PersonnelID = 4;
        ctx.AccessLevel = 1;
        storeAccessRights(samples);
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), h);
        Project& p = *ctx.ActiveProject;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(-76, -75), y(45, 45.6);
        for (int i = 0; i < samples / 5; ++i) {
            SAMPLESPACE::TStationData d;
            d.StationID = "1_" + QString::number(i + 1);
            d.Name = "Station " + QString::number(i + 1);
            d.MediaType = "Groundwater";
            d.XCoord = x(random);
            d.YCoord = y(random);
            p.Stations.AddStation(d);
        }
        for (int i = 0; i < samples; ++i) {
            SAMPLESPACE::TSampleData d;
            d.USID = "1_" + QString::number(i + 1);
            d.SampleNumber = "S-" + QString::number(i + 1);
            d.MediaType = "Soil";
            d.XCoord = x(random);
            d.YCoord = y(random);
            d.SampleDate = 46000 + i % 300;
            p.Samples.AddSample(d);
        }
        ProjectShapes shapes = projectShapes(p, h.ProjectID);
        for (int i = 0; i < samples / 20; ++i) {
            TAVOBorehole b;
            b.BoreholeID = "BH-" + QString::number(i + 1);
            b.MapXCoord = x(random);
            b.MapYCoord = y(random);
            b.WellSymbol = 31 + i % 95;
            shapes.Boreholes.push_back(boreholeShape(b, h.ProjectID));
        }
        if (!addProjectShapes(dir.path(), h, shapes).Ok) throw std::runtime_error("shapes not written");
        ctx.ProjectOpen = true;
        form = std::make_unique<TProjectMapForm>(ctx);
        form->resize(1400, 900);
        form->show();
        form->ProjectHeader = h;
        QApplication::processEvents();
    }
    QTemporaryDir dir;
    AppContext ctx;
    std::unique_ptr<TProjectMapForm> form;

    // The rights rows of the stations and samples (keys as made below), in
    // the project database that the context opens.
    void storeAccessRights(int samples)
    {
        const QString path = dir.filePath("BENCH_PN_Map.db");
        db::createDatabase(path, db::SchemaKind::Project);
        ctx.ProjectDatabase.open(path);
        db::Transaction tx(ctx.ProjectDatabase);
        for (const auto& [table, count] : {std::pair{QString("TA_StationAccessRights"), samples / 5},
                                           std::pair{QString("TA_SampleAccessRights"), samples}}) {
            db::Statement rights =
                ctx.ProjectDatabase.prepare("INSERT INTO \"" + table + "\" VALUES ('BENCH', ?1, ?2, 'Level', ?3)");
            for (int i = 1; i <= count; ++i) {
                const bool restricted = i % 100 == 0;
                rights.bind(1, "1_" + QString::number(i)).bind(2, restricted);
                rights.bind(3, QString(restricted ? "Administrator" : ""));
                rights.run();
                rights.reset();
            }
        }
        tx.commit();
    }

    // The raw read of the project's shapes: every row of each layer table.
    double rawReadSeconds() const
    {
        double total = 0;
        for (MapLayerKind kind : kAllMapLayers) {
            const auto src = readLayerFile(mapLayerFilePath(dir.path(), kind, false), nullptr);
            if (!src) throw std::runtime_error("no layer file");
            total += bench::rawReadSeconds(
                src->StoragePath,
                {("SELECT * FROM \"" + src->Table + "\" WHERE ProjectID = 'BENCH' ORDER BY fid").toStdString()});
        }
        return total;
    }
};

// One map per size, made on first use and dropped before the application.
std::map<int, std::unique_ptr<MapBench>>& benches()
{
    static std::map<int, std::unique_ptr<MapBench>> made;
    return made;
}

MapBench& bench(const benchmark::State& state)
{
    auto& b = benches()[int(state.range(0))];
    if (!b) b = std::make_unique<MapBench>(int(state.range(0)));
    return *b;
}

void BM_ShowProjectToFirstFrame(benchmark::State& state)
{
    MapBench& b = bench(state);
    double raw = 0, spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.form->ShowProject();
        const QImage frame = b.form->MapControl->renderImage();
        benchmark::DoNotOptimize(frame.constBits());
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        raw += b.rawReadSeconds();
        state.ResumeTiming();
    }
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000, benchmark::Counter::kAvgIterations);
    state.counters["vs_raw"] = raw > 0 ? spent / raw : 0;
}
BENCHMARK(BM_ShowProjectToFirstFrame)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state)
{
    MapBench& b = bench(state);
    b.form->ShowProject();
    for (auto _ : state) {
        const QImage frame = b.form->MapControl->renderImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FullRedraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_IdentifyClick(benchmark::State& state)
{
    MapBench& b = bench(state);
    b.form->ShowProject();
    map::MapCanvas* canvas = b.form->MapControl;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> px(0, canvas->width()), py(0, canvas->height());
    int found = 0;
    for (auto _ : state) {
        const auto hit = canvas->identify(canvas->toMap(QPointF(px(random), py(random))));
        found += hit ? 1 : 0;
    }
    state.counters["hit_ratio"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_IdentifyClick)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ZoomStep(benchmark::State& state)
{
    MapBench& b = bench(state);
    b.form->ShowProject();
    map::MapCanvas* canvas = b.form->MapControl;
    bool in = true;
    for (auto _ : state) {
        canvas->zoomBy(in ? 1.25 : 0.8, QPointF(canvas->width() / 3.0, canvas->height() / 2.0));
        in = !in;
        const QImage frame = canvas->renderImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ZoomStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows go before the application that they belong to.
    benches().clear();
    return 0;
}
