// Opening and saving one sample in the sample editor, offscreen, in the
// generated project of 10,000 samples: the sample has every detail table
// filled and 50 analysis requests. Open is the detail load, the editor's
// construction and its first activation (the filled form); save is the
// editor's whole save (checks, gathering every page, one transaction over the
// sample tables).

#include "BenchProject.h"

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "editors/sample/forms/SampleForm.h"
#include "platform/db/Schema.h"
#include "data/WriteGate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

using namespace tavo;
using tavo::bench::BenchProject;

namespace {

const QString kUSID = "7_900001";

// The context of the editor: the generated project open with its samples
// loaded, the lookup lists of a new main database, an administrator.
struct EditorContext {
    EditorContext()
    {
        const BenchProject& p = BenchProject::instance();
        const QString mainPath = dir.filePath("tavo_field.db");
        db::createDatabase(mainPath, db::SchemaKind::Main);
        ctx.Database.open(mainPath);
        ctx.LoadLists();
        ctx.ProjectDatabase.open(p.path());
        ctx.CurrentHeader = p.header();
        ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
        ctx.ProjectOpen = true;
        ctx.PersonnelID = 7;
        ctx.AccessLevel = 0;
        SampleList& list = ctx.ActiveProject->GetSampleList();
        if (!list.FindSample(kUSID)) {
            SAMPLESPACE::TSampleData d = bench::benchSample(3);
            d.USID = kUSID;
            d.LabResultIDs.clear();
            for (int k = 0; k < 50; ++k)
                d.LabResultIDs.push_back({3, QString("-7_9%1").arg(k), "Metals; PAH", "Ref", "A", 45010.0});
            db::Transaction tx(ctx.ProjectDatabase);
            const auto admitted =
                WriteGate::admit(tx, {ctx.PersonnelID, ctx.AccessLevel}, &ctx.ProjectDatabase, nullptr, {gatedSample(kUSID)});
            if (admitted && Sample(ctx.ProjectDatabase, ctx.ActiveProject->Header, d).Save(*admitted)) tx.commit();
        }
        list.Load();
        sample = list.FindSample(kUSID);
    }
    QTemporaryDir dir;
    AppContext ctx;
    std::shared_ptr<Sample> sample;
};

EditorContext& editorContext()
{
    static EditorContext c;
    return c;
}

void BM_SampleEditor_Open(benchmark::State& state)
{
    EditorContext& e = editorContext();
    if (!e.sample) {
        state.SkipWithError("no sample");
        return;
    }
    for (auto _ : state) {
        e.sample->LoadDetails();
        auto form = std::make_unique<TTAVOSampleForm>(e.ctx);
        form->CurrentSample = e.sample;
        form->show();  // the first activation fills every page
        state.PauseTiming();
        if (form->Data.LabResultIDs.size() != 50) state.SkipWithError("requests");
        form->hide();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SampleEditor_Open)->Unit(benchmark::kMillisecond);

void BM_SampleEditor_Save(benchmark::State& state)
{
    EditorContext& e = editorContext();
    if (!e.sample) {
        state.SkipWithError("no sample");
        return;
    }
    e.sample->LoadDetails();
    auto form = std::make_unique<TTAVOSampleForm>(e.ctx);
    form->CurrentSample = e.sample;
    form->show();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form->SampleNumberEdit->setText(QString("S-%1").arg(++n));
        state.ResumeTiming();
        if (!form->SaveSampleData()) state.SkipWithError("save");
    }
    form->hide();
}
BENCHMARK(BM_SampleEditor_Save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    editorContext();  // generated before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
