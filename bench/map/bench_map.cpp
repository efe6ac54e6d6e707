// The project map with 2,000 stations, 10,000 samples and 500 boreholes in
// its layer store: ShowProject until the first frame is drawn, one full
// redraw, one identify click and one zoom step, offscreen into an image.

#include "data/Project.h"
#include "platform/gui/map/MapCanvas.h"
#include "workspace/MapLayers.h"
#include "workspace/forms/ProjectMapForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <stdexcept>

using namespace tavo;

namespace {

struct MapBench {
    MapBench()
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
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), h);
        Project& p = *ctx.ActiveProject;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(-76, -75), y(45, 45.6);
        for (int i = 0; i < 2000; ++i) {
            SAMPLESPACE::TStationData d;
            d.StationID = "1_" + QString::number(i + 1);
            d.Name = "Station " + QString::number(i + 1);
            d.MediaType = "Groundwater";
            d.XCoord = x(random);
            d.YCoord = y(random);
            p.Stations.AddStation(d);
        }
        for (int i = 0; i < 10000; ++i) {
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
        for (int i = 0; i < 500; ++i) {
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
};

MapBench& bench()
{
    static MapBench b;
    return b;
}

void BM_ShowProjectToFirstFrame(benchmark::State& state)
{
    MapBench& b = bench();
    for (auto _ : state) {
        b.form->ShowProject();
        const QImage frame = b.form->MapControl->renderImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ShowProjectToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state)
{
    MapBench& b = bench();
    b.form->ShowProject();
    for (auto _ : state) {
        const QImage frame = b.form->MapControl->renderImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_IdentifyClick(benchmark::State& state)
{
    MapBench& b = bench();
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
BENCHMARK(BM_IdentifyClick)->Unit(benchmark::kMicrosecond);

void BM_ZoomStep(benchmark::State& state)
{
    MapBench& b = bench();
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
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
