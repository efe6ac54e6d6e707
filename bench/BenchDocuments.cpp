// Chain-of-custody and label documents without LibreOffice: 100 samples x 3
// analyses into Letter labels with QR codes (300 labels on 30 pages), and a
// 10-page chain of custody (100 rows). A separate case times one LibreOffice
// conversion of a filled workbook to PDF, the part a print adds.

#include "documents/ChainOfCustody.h"
#include "documents/DocumentFiles.h"
#include "documents/LabelDocument.h"
#include "documents/SampleNames.h"
#include "documents/ShippedTemplates.h"
#include "platform/office/OfficeRender.h"
#include "platform/qr/QrCode.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

using namespace tavo;
using namespace tavo::documents;

namespace {

struct Store {
    QTemporaryDir dir;
    Store() { installShippedTemplates(dir.path(), nullptr, nullptr); }
    QString coc() const { return QDir(cocFolder(dir.path())).filePath("Generic/Generic COC.xlsx"); }
    QString labels() const { return labelTemplate(labelsFolder(dir.path()), "Letter", "10 Labels", true, nullptr); }
};

const QStringList& hundredNames()
{
    static const QStringList names = runSampleNames({"MW-[Stn]-", true, true, 1, 10},
                                                    {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10"}, {});
    return names;
}

CocValues values()
{
    CocValues v;
    v.companyName = "Acme Field Services";
    v.projectID = "PRJ-2026-0042";
    v.projectName = "Creek survey";
    v.personnel = "Kim Lee, Ana Ruiz";
    v.analyses = {"Metals", "VOC", "pH"};
    v.media = "Groundwater";
    v.sampleDate = "12/14/2026";
    v.genericLab = true;
    v.labName = "Best Lab";
    return v;
}

void BM_ChainOfCustody10Pages(benchmark::State& state)
{
    Store s;
    int run = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        PageOutput o;
        o.saveToFile = true;
        o.saveFile = out.filePath(QString("coc%1.xlsx").arg(run++));
        const RunResult r = createCocPages(s.coc(), values(), CocOptions{}, hundredNames(), o);
        if (!r.ok || r.pages != 10) state.SkipWithError("run failed");
    }
    state.counters["pages"] = 10;
}
BENCHMARK(BM_ChainOfCustody10Pages)->Unit(benchmark::kMillisecond);

void BM_Labels100x3WithQr(benchmark::State& state)
{
    Store s;
    LabelValues v;
    v.companyName = "Acme Field Services";
    v.projectID = "PRJ-2026-0042";
    v.media = "Groundwater";
    v.sampleDate = "12/14/2026";
    v.personnel = "Kim Lee, Ana Ruiz";
    v.sequences = {"1", "2", "3"};
    v.analyses = {"Metals", "VOC", "pH"};
    v.preservatives = {"HNO3", "HCl", "None"};
    LabelOptions lo;
    lo.barcodes = true;
    int run = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        PageOutput o;
        o.saveToFile = true;
        o.saveFile = out.filePath(QString("labels%1.docx").arg(run++));
        const RunResult r = createLabelPages(s.labels(), v, lo, hundredNames(), o);
        if (!r.ok || r.pages != 30) state.SkipWithError("run failed");
    }
    state.counters["labels"] = 300;
}
BENCHMARK(BM_Labels100x3WithQr)->Unit(benchmark::kMillisecond);

void BM_QrCodePng(benchmark::State& state)
{
    const QString text = "Company: Acme Field ServicesPrj: PRJ-2026-0042Sample: MW-S1-1Date: 12/14/2026"
                         "Media: GroundwaterSeq: 1Analyses: MetalsPres: HNO3Personnel: Kim Lee, Ana Ruiz";
    for (auto _ : state) benchmark::DoNotOptimize(qr::toPng(*qr::encode(text), kQrPixelsPerModule));
}
BENCHMARK(BM_QrCodePng)->Unit(benchmark::kMicrosecond);

// One page through LibreOffice to PDF (each conversion starts the office
// program with a fresh profile, as a print does).
void BM_LibreOfficePdfOnePage(benchmark::State& state)
{
    if (office::officeProgram().isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return;
    }
    Store s;
    QTemporaryDir out;
    PageOutput o;
    o.saveToFile = true;
    o.saveFile = out.filePath("page.xlsx");
    createCocPages(s.coc(), values(), CocOptions{}, hundredNames().mid(0, 10), o);
    for (auto _ : state) {
        QString err;
        if (office::convertToPdf(o.saveFile, out.path(), &err).isEmpty()) state.SkipWithError("conversion failed");
    }
}
BENCHMARK(BM_LibreOfficePdfOnePage)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
