// Chain-of-custody and label documents without LibreOffice: 100 samples x 3
// analyses into Letter labels with QR codes (300 labels on 30 pages), and a
// 10-page chain of custody (100 rows). Print runs of ten pages through the
// LibreOffice listener, beside their floor.

#include "documents/ChainOfCustody.h"
#include "documents/DocumentFiles.h"
#include "documents/LabelDocument.h"
#include "documents/SampleNames.h"
#include "documents/ShippedTemplates.h"
#include "platform/office/OfficeRender.h"
#include "platform/qr/QrCode.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

using namespace tavo;
using namespace tavo::documents;

namespace {

// Templates installed once into a temporary folder that is removed with the Store, so each
// benchmark gets its own copy and the install stays outside every timed loop.
struct Store {
    QTemporaryDir dir;
    Store() { installShippedTemplates(dir.path(), nullptr, nullptr); }
    // Only builds the path of the generic workbook under the installed chain-of-custody folder;
    // the file itself is not checked here.
    QString coc() const { return QDir(cocFolder(dir.path())).filePath("Generic/Generic COC.xlsx"); }
    // The checks below count on this template holding ten labels a page: 300 labels are expected
    // as 30 pages, and 100 single labels as 10.
    QString labels() const { return labelTemplate(labelsFolder(dir.path()), "Letter", "10 Labels", true, nullptr); }
};

const QStringList& hundredNames()
{
    // Built on the first call and kept for the rest of the program; the runs below count on it
    // giving 100 names, which at ten a page make the ten pages they check.
    static const QStringList names = runSampleNames({"MW-[Stn]-", true, true, 1, 10},
                                                    {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10"}, {});
    return names;
}

CocValues values()
{
    // A fresh set on each call with the same fixed fields, so every run fills identical pages.
    CocValues v;
    v.companyName = "Acme Field Services";
    v.projectID = "PRJ-2026-0042";
    v.projectName = "Creek survey";
    v.personnel = {"Kim Lee", "Ana Ruiz"};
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
        // The output folder is made and removed inside the loop, so its cost is timed along with
        // the run; the counter gives each saved file its own name.
        QTemporaryDir out;
        PageOutput o;
        o.saveToFile = true;
        o.saveFile = out.filePath(QString("coc%1.xlsx").arg(run++));
        const RunResult r = createCocPages(s.coc(), values(), CocOptions{}, hundredNames(), o);
        // 100 names at ten rows a page must come out as exactly 10 pages.
        if (!r.ok || r.pages != 10) state.SkipWithError("run failed");
    }
    // A plain count of pages per run, shown beside the time, not a rate.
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
    v.personnel = {"Kim Lee", "Ana Ruiz"};
    v.sequences = {"1", "2", "3"};
    v.analyses = {"Metals", "VOC", "pH"};
    v.preservatives = {"HNO3", "HCl", "None"};
    LabelOptions lo;
    // Barcodes on puts a QR code on each label, so this run includes the encoding that
    // BM_QrCodePng measures alone.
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
    // Two adjacent literals make one string, text of the kind a label's code carries; it is
    // encoded afresh each iteration.
    const QString text = "Company: Acme Field ServicesPrj: PRJ-2026-0042Sample: MW-S1-1Date: 12/14/2026"
                         "Media: GroundwaterSeq: 1Analyses: MetalsPres: HNO3Personnel: Kim Lee, Ana Ruiz";
    // The encoded code is turned into a PNG at the program's module size, and DoNotOptimize keeps
    // the image so the work is not discarded as unused.
    for (auto _ : state) benchmark::DoNotOptimize(qr::toPng(*qr::encode(text), kQrPixelsPerModule));
}
BENCHMARK(BM_QrCodePng)->Unit(benchmark::kMicrosecond);

// Printing, up to the printer: the pages of a run filled and converted to
// PDF by the LibreOffice listener that the program keeps (lp adds a few
// milliseconds and needs a printer, so it is left out). The listener is
// started before the timing, as after the program's first print. Floor: the
// same ten finished pages converted by that listener alone.
bool haveOffice(benchmark::State& state)
{
    // An empty program path means no office install was found; this benchmark is skipped with a
    // message while the others still run.
    if (office::officeProgram().isEmpty()) {
        state.SkipWithError("LibreOffice is not installed");
        return false;
    }
    return true;
}

LabelValues oneAnalysis()
{
    LabelValues v;
    v.companyName = "Acme Field Services";
    v.projectID = "PRJ-2026-0042";
    v.media = "Groundwater";
    v.sampleDate = "2026-12-14";
    v.personnel = {"Kim Lee", "Ana Ruiz"};
    // One sequence and one analysis make one label per sample, so 100 names fill ten pages, the
    // ten-page print run.
    v.sequences = {"1"};
    v.analyses = {"Metals"};
    v.preservatives = {"HNO3"};
    return v;
}

PageOutput converting(QTemporaryDir& pdfs, int* converted)
{
    PageOutput o;
    // The print hook converts the handed files to PDFs in pdfs and records how many came out; it
    // holds pdfs by reference and converted by pointer, so both must outlive the returned
    // PageOutput, as they do in the callers. The int argument is ignored.
    o.print = [&pdfs, converted](const QStringList& files, int, QString* error) {
        const office::RenderResult r = office::convertToPdfs(files, pdfs.path());
        // The error is passed back only on failure and only when the caller gave a place for it.
        if (!r.ok && error) *error = r.error;
        *converted = static_cast<int>(r.pdfs.size());
        return r.ok;
    };
    return o;
}

void BM_PrintRun10LabelPages(benchmark::State& state)
{
    if (!haveOffice(state)) return;
    Store s;
    LabelOptions lo;
    lo.barcodes = true;
    QTemporaryDir pdfs;
    int converted = 0;
    PageOutput o = converting(pdfs, &converted);
    // A one-page run of the first ten names before timing, so the listener is up when the loop
    // begins; its result is not checked.
    createLabelPages(s.labels(), oneAnalysis(), lo, hundredNames().mid(0, 10), o);  // the listener starts
    for (auto _ : state) {
        const RunResult r = createLabelPages(s.labels(), oneAnalysis(), lo, hundredNames(), o);
        // printed and converted must both be 10: ten pages handed over and ten PDFs made.
        if (!r.ok || r.printed != 10 || converted != 10) state.SkipWithError("print run failed");
    }
    state.counters["pages"] = 10;
}
BENCHMARK(BM_PrintRun10LabelPages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrintRun10CocPages(benchmark::State& state)
{
    if (!haveOffice(state)) return;
    Store s;
    QTemporaryDir pdfs;
    int converted = 0;
    PageOutput o = converting(pdfs, &converted);
    // The same one-page warm-up for the listener, with chain-of-custody pages.
    createCocPages(s.coc(), values(), CocOptions{}, hundredNames().mid(0, 10), o);
    for (auto _ : state) {
        const RunResult r = createCocPages(s.coc(), values(), CocOptions{}, hundredNames(), o);
        if (!r.ok || r.printed != 10 || converted != 10) state.SkipWithError("print run failed");
    }
    state.counters["pages"] = 10;
}
BENCHMARK(BM_PrintRun10CocPages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PrintFloor10PagesByTheListener(benchmark::State& state)
{
    if (!haveOffice(state)) return;
    Store s;
    QTemporaryDir pages, pdfs;
    LabelOptions lo;
    lo.barcodes = true;
    PageOutput o;
    o.saveToFile = true;
    // The pages are saved, not printed; the loop then expects ten PDFs from the files savedFiles
    // lists.
    o.saveFile = pages.filePath("page.docx");
    const RunResult made = createLabelPages(s.labels(), oneAnalysis(), lo, hundredNames(), o);
    // Only the first saved page is converted here, to start the listener outside the timing.
    office::convertToPdfs(made.savedFiles.mid(0, 1), pdfs.path());  // the listener starts
    for (auto _ : state) {
        // The same ten files go to the same folder each iteration, so only the conversion is
        // timed.
        const office::RenderResult r = office::convertToPdfs(made.savedFiles, pdfs.path());
        if (!r.ok || r.pdfs.size() != 10) state.SkipWithError("conversion failed");
    }
    state.counters["pages"] = 10;
}
BENCHMARK(BM_PrintFloor10PagesByTheListener)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: one page through an office process started afresh with a
// new profile, which is what every printed page used to cost.
void BM_OnePageByAFreshOfficeProcess(benchmark::State& state)
{
    if (!haveOffice(state)) return;
    Store s;
    QTemporaryDir out;
    PageOutput o;
    o.saveToFile = true;
    o.saveFile = out.filePath("page.xlsx");
    // Ten names make one chain-of-custody page, saved once before the loop as the file each
    // iteration converts.
    createCocPages(s.coc(), values(), CocOptions{}, hundredNames().mid(0, 10), o);
    for (auto _ : state) {
        // A new empty profile folder each iteration, removed at its end, so no start reuses an
        // earlier profile.
        QTemporaryDir profile;
        QProcess p;
        p.start(office::officeProgram(),
                {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(), "--headless", "--norestore",
                 "--convert-to", "pdf", "--outdir", out.path(), o.saveFile});
        // Up to 300000 ms (five minutes) for the process to finish; a timeout or a nonzero exit
        // code skips the benchmark.
        if (!p.waitForFinished(300000) || p.exitCode() != 0) state.SkipWithError("conversion failed");
    }
}
BENCHMARK(BM_OnePageByAFreshOfficeProcess)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
