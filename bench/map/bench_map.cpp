// The project map with n samples, n/5 stations and n/20 boreholes in its
// layer store (n = 10,000 and 100,000): ShowProject until the first frame is
// drawn, one full redraw, one identify click and one zoom step, offscreen
// into an image. Showing is measured beside a raw SQLite read of the same
// shapes from the layer store ("raw_ms", "vs_raw"). The project database
// holds the records' access rights as saves store them, one row per record,
// and a Power User (PersonnelID 4) looks. The shares of the records that are
// restricted are arguments: after the size, the percentage of the samples
// and that of the stations restricted (spread evenly), then to what: 0 to
// administrators, 1 to two named people each (the user being one of them for
// every other record).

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
#include <tuple>
#include <vector>

using namespace tavo;

namespace {

struct MapBench {
    MapBench(int samples, int samplePercent, int stationPercent, bool toPeople)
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
        storeAccessRights(samples, samplePercent, stationPercent, toPeople);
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

    // The rights rows of the stations and samples (keys as made below), and
    // the people rows of those restricted to people, in the project database
    // that the context opens.
    void storeAccessRights(int samples, int samplePercent, int stationPercent, bool toPeople)
    {
        const QString path = dir.filePath("BENCH_PN_Map.db");
        db::createDatabase(path, db::SchemaKind::Project);
        ctx.ProjectDatabase.open(path);
        db::Transaction tx(ctx.ProjectDatabase);
        for (const auto& [kind, count, percent] :
             {std::tuple{QString("Station"), samples / 5, stationPercent},
              std::tuple{QString("Sample"), samples, samplePercent}}) {
            const QString key = kind == "Station" ? "StationID" : "USID";
            db::Statement rights = ctx.ProjectDatabase.prepare("INSERT INTO \"TA_" + kind +
                                                               "AccessRights\" VALUES ('BENCH', ?1, ?2, ?3, ?4)");
            db::Statement people = ctx.ProjectDatabase.prepare(
                "INSERT INTO \"TA_" + kind + "AccessPersonnel\" VALUES ('BENCH', ?1, ?2, 'First', 'Last')");
            for (int i = 1; i <= count; ++i) {
                const QString id = "1_" + QString::number(i);
                const bool restricted = bench::restrictedAt(i, percent);
                rights.bind(1, id).bind(2, restricted).bind(3, QString(toPeople ? "Personnel" : "Level"));
                rights.bind(4, QString(restricted && !toPeople ? "Administrator" : ""));
                rights.run();
                rights.reset();
                if (!restricted || !toPeople) continue;
                for (int person : {i % 2 ? 4 : 7, 9}) {
                    people.bind(1, id).bind(2, person);
                    people.run();
                    people.reset();
                }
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

// One map per size and share of restricted records, made on first use and
// dropped before the application.
std::map<std::vector<int64_t>, std::unique_ptr<MapBench>>& benches()
{
    static std::map<std::vector<int64_t>, std::unique_ptr<MapBench>> made;
    return made;
}

MapBench& bench(const benchmark::State& state)
{
    const std::vector<int64_t> key = {state.range(0), state.range(1), state.range(2), state.range(3)};
    auto& made = benches();
    if (!made.count(key)) {
        // One project at a time: the windows of those measured already go.
        made.clear();
        made[key] = std::make_unique<MapBench>(int(key[0]), int(key[1]), int(key[2]), key[3] != 0);
    }
    auto& b = made[key];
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
// Per size: no record restricted, a quarter of the samples and half of the
// stations to named people, all of them to administrators, all to people.
BENCHMARK(BM_ShowProjectToFirstFrame)
    ->ArgsProduct({{10000, 100000}, {0}, {0}, {0}})
    ->ArgsProduct({{10000, 100000}, {25}, {50}, {1}})
    ->ArgsProduct({{10000, 100000}, {100}, {100}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The drawing benchmarks: per size, one record in a hundred restricted to
// administrators.
void usualProjects(benchmark::internal::Benchmark* b) { b->Args({10000, 1, 1, 0})->Args({100000, 1, 1, 0}); }

void BM_FullRedraw(benchmark::State& state)
{
    MapBench& b = bench(state);
    b.form->ShowProject();
    for (auto _ : state) {
        const QImage frame = b.form->MapControl->renderImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FullRedraw)->Apply(usualProjects)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_IdentifyClick)->Apply(usualProjects)->Unit(benchmark::kMicrosecond);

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
BENCHMARK(BM_ZoomStep)->Apply(usualProjects)->Unit(benchmark::kMillisecond);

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
