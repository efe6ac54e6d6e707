// Peak memory of the program with a project open: the main window over a
// prepared installation, the project opened from it (Project::Load), its map
// shown and the samples list window filled, as a user gets them. Each size
// runs in a fresh process of its own, made in one process and opened in
// another, so that the peak is the opening's alone; the peak resident size
// (getrusage ru_maxrss) is printed beside the size of the files the project
// keeps (its database and the map's layer store) and beside the same
// windows without a project.
//
//   bench_memory              10,000 and 100,000 samples (about 3 minutes)
//   bench_memory 1            10,000 samples only
//   bench_memory make <dir> <factor>, bench_memory open <dir>, bench_memory bare <dir>
//                             the single steps, for heaptrack or perf

#include "BenchProject.h"

#include "app/Installation.h"
#include "app/Login.h"
#include "app/Settings.h"
#include "app/forms/MainForm.h"
#include "data/Project.h"
#include "platform/db/Db.h"
#include "platform/fs/Paths.h"
#include "platform/grid/GridModel.h"
#include "platform/gui/grid/GridView.h"
#include "platform/mem/Heap.h"
#include "workspace/MapLayers.h"
#include "workspace/ProjectFiles.h"
#include "workspace/forms/MainListForm.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tavo;

namespace {

constexpr int kSamples = 10000, kLabAnalyses = 20000, kStations = 2000;

long peakKB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The installation under dir: settings and data folders of its own.
void useInstallation(const QString& dir)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir + "/data"));
}

TAVO_Project benchHeader()
{
    // Metres on a local grid: the samples lie on a diagonal from (500000, 6100000).
    TAVO_Project h;
    h.ProjectID = "7";
    h.ProjectName = "Memory";
    h.Status = "Active - Unknown Reference";
    h.LocalUnits = 1;
    h.MinX = 500000, h.MaxX = 510000, h.MinY = 6100000, h.MaxY = 6110000;
    return h;
}

std::unique_ptr<TMainForm> mainWindow()
{
    auto form = std::make_unique<TMainForm>();
    AppContext& c = form->Context();
    form->resize(1400, 900);
    form->show();
    // The first show logs in with the remembered login (rememberBenchLogin),
    // an administrator.
    QApplication::processEvents();
    c.PersonnelID = 1;
    c.AccessLevel = 0;
    return form;
}

// A login that the first show of the main window takes without a dialog.
bool rememberBenchLogin()
{
    const SPrefs p = LoadSettingsFile(settingsFilePath());
    db::Connection main;
    main.open(joinPath(p.Database, "tavo_field.db"));
    main.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'bench', ?1, 0)",
                 {hashPassword("bench pw")});
    return rememberLogin(autoLoginPath(p), autoLoginKey(p), {"bench", "bench pw"}) == RememberResult::Written;
}

// A project of factor × 10,000 samples with their details, twice as many lab
// analyses and factor × 2,000 stations, its map shapes written as an import
// writes them.
int makeProject(const QString& dir, int factor)
{
    const PrepareReport prepared = prepareInstallation(settingsFilePath());
    for (const QString& m : prepared.messages) std::fprintf(stderr, "%s\n", m.toStdString().c_str());  // the first login
    if (!prepared.ok || !rememberBenchLogin()) return 1;
    auto form = mainWindow();
    AppContext& c = form->Context();
    const TAVO_Project h = benchHeader();
    const ProjectFileResult made = CreateProjectDatabase(c.Database, c.Prefs.Database, h, [&](db::Connection& p) {
        bench::fillSamples(p, h, kSamples);
        bench::fillLabAnalyses(p, h, kLabAnalyses);
        bench::fillStations(p, h.ProjectID, kStations);
    });
    if (!made.Ok) {
        std::fprintf(stderr, "%s\n", made.Error.toStdString().c_str());
        return 1;
    }
    if (factor > 1) {
        db::Connection p;
        p.open(made.Path);
        bench::multiplyProject(p, factor);
    }
    db::Connection p;
    Project project(p, c.Prefs.Database, h);
    if (!project.Load()) return 1;
    if (!addProjectShapes(c.Prefs.Database, h, project).Ok) return 1;
    std::printf("%s %u\n", dir.toStdString().c_str(), project.Samples.GetCount());
    return 0;
}

// Bytes of the files under the Database folder: the project databases and
// the map's layer store.
qint64 databaseBytes(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) bytes += QFileInfo(it.next()).size();
    return bytes;
}

// Prints: peak kB, file bytes, samples shown in the list.
int openProject(bool withProject)
{
    auto form = mainWindow();
    AppContext& c = form->Context();
    c.LoadProjects();
    int rows = 0;
    if (withProject) {
        if (c.ProjectHeaders.empty() || !form->OpenProject(0, false)) return 1;  // the map comes to the front
        QApplication::processEvents();
        if (std::getenv("TAVO_BENCH_VERBOSE")) std::fprintf(stderr, "peak with the map: %ld kB\n", peakKB());
        form->View_SamplesExecute();
        QApplication::processEvents();
        // The list makes the rows not yet read in idle moments: the peak
        // counts them, as the program holds them a moment after the fill.
        grid::GridModel* list = form->MainListForm->ProjectListGrid->model();
        while (list->makeWaitingRows(0)) QApplication::processEvents();
        rows = int(c.ActiveProject->Samples.GetCount());
    }
    std::printf("%ld %lld %d\n", peakKB(), static_cast<long long>(databaseBytes(c.Prefs.Database)), rows);
    return 0;
}

std::string selfPath()
{
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

std::vector<double> runChild(const std::string& args)
{
    std::vector<double> out;
    FILE* p = popen(("'" + selfPath() + "' " + args).c_str(), "r");
    if (!p) return out;
    char word[4096];
    while (std::fscanf(p, "%4095s", word) == 1) out.push_back(std::atof(word));
    pclose(p);
    return out;
}

void loadAverage(const char* when)
{
    double l[3] = {};
    if (getloadavg(l, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, l[0], l[1], l[2]);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" || mode == "open" || mode == "bare") {
        if (argc < 3) return 2;
        const QString dir = QString::fromLocal8Bit(argv[2]);
        useInstallation(dir);
        mem::TuneHeap();  // as the program's start does, before anything large
        QApplication app(argc, argv);
        if (mode == "make") return makeProject(dir, argc > 3 ? std::atoi(argv[3]) : 1);
        return openProject(mode == "open");
    }

    std::vector<int> factors = {1, 10};
    if (mode == "1") factors = {1};
    loadAverage("at start");
    std::printf("%-9s %12s %12s %14s %10s %14s\n", "samples", "files MB", "peak MB", "peak - bare MB", "peak/files",
                "bare window MB");
    for (int factor : factors) {
        QTemporaryDir dir;
        const std::string at = "'" + dir.path().toStdString() + "'";
        const auto made = runChild("make " + at + " " + std::to_string(factor));
        if (made.size() < 2) {
            std::fprintf(stderr, "the project was not made\n");
            return 1;
        }
        const auto bare = runChild("bare " + at);
        const auto open = runChild("open " + at);
        if (bare.size() < 3 || open.size() < 3 || int(open[2]) != int(made[1])) {
            std::fprintf(stderr, "the project did not open\n");
            return 1;
        }
        const double files = open[1] / 1e6, peak = open[0] / 1024, floor = bare[0] / 1024;
        std::printf("%-9d %12.1f %12.1f %14.1f %10.2f %14.1f\n", int(open[2]), files, peak, peak - floor,
                    peak / files, floor);
        std::fflush(stdout);
    }
    loadAverage("at end");
    return 0;
}
