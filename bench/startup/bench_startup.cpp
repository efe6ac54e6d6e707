// The program's start as a user meets it: the real program binary launched
// (offscreen) on prepared data folders with a remembered login and a
// reopened project of 10,000 and of 100,000 samples, beside a bare Qt window
// launched the same way as the floor. The program writes its marks (first
// frame painted, login done, project shown) into the file that
// TAVO_STARTUP_TRACE names; the times are taken from the launch.
//
// bench_startup [--runs N] [--keep FOLDER] [--program PATH]... [--sizes 10000,100000]
// With --keep the prepared data folders stay in FOLDER and are reused by
// the next run (the 100,000-sample project takes a while to make). Several
// --program options compare builds in one run, launched in turn.
// TAVO_BENCH_VERBOSE=1 prints every mark of the start.

#include "BenchProject.h"

#include "app/Installation.h"
#include "app/Login.h"
#include "app/Settings.h"
#include "data/Project.h"
#include "platform/db/Db.h"
#include "platform/fs/Paths.h"
#include "workspace/MapLayers.h"
#include "workspace/ProjectFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace tavo;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStations = 2000;
constexpr double kTimeoutSeconds = 120;

double nowNs() { return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count()); }

QString loadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly)) return "?";
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

// The environment of a launch on one home folder.
QProcessEnvironment environmentFor(const QString& home, const QString& trace)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("TAVO_STARTUP_TRACE", trace);
    return env;
}

// Makes an installation in home with a remembered login and the project of
// that many samples (20,000 analyses and 2,000 stations per 10,000 samples)
// reopened at the start.
void prepareHome(const QString& home, int samples)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/data"));
    if (!prepareInstallation(settingsFilePath()).ok) throw std::runtime_error("cannot prepare an installation");
    SPrefs p = LoadSettingsFile(settingsFilePath());
    db::Connection main;
    main.open(joinPath(p.Database, "tavo_field.db"));
    main.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'bench', ?1, 1)",
                 {hashPassword("bench pw")});
    if (rememberLogin(autoLoginPath(p), autoLoginKey(p), {"bench", "bench pw"}) != RememberResult::Written)
        throw std::runtime_error("cannot remember the login");
    TAVO_Project h;
    h.ProjectID = "7";
    h.ProjectName = "Bench";
    h.Status = "Active";
    h.MinX = 499000, h.MaxX = 511000, h.MinY = 6099000, h.MaxY = 6111000;
    const ProjectFileResult made = CreateProjectDatabase(main, p.Database, h);
    if (!made.Ok) throw std::runtime_error(made.Error.toStdString());
    {
        const int base = std::min(samples, 10000);
        db::Connection c;
        c.open(made.Path);
        bench::fillSamples(c, h, base);
        bench::fillLabAnalyses(c, h, 2 * base);
        bench::fillStations(c, h.ProjectID, kStations * base / 10000);
        if (samples > base) {
            std::fprintf(stderr, "Multiplying the project to %d samples...\n", samples);
            bench::multiplyProject(c, samples / base);
        }
        c.execute("VACUUM");
    }
    {
        // The map's shapes of the project, as an import leaves them.
        db::Connection c;
        Project project(c, p.Database, h);
        if (!project.Load()) throw std::runtime_error("cannot read the project back");
        if (!addProjectShapes(p.Database, h, project).Ok) throw std::runtime_error("cannot write the map shapes");
    }
    p.OpenLastProject = true;
    p.LastProjectID = h.ProjectID;
    SaveSettingsFile(settingsFilePath(), p);
}

// The marks of one launch, in seconds from the launch; empty when the
// program did not reach its last mark in time.
std::map<QString, double> launch(const QString& program, const QString& home, const QString& lastMark)
{
    const QString trace = home + "/startup-trace.txt";
    QFile::remove(trace);
    QProcess process;
    process.setProcessEnvironment(environmentFor(home, trace));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double start = nowNs();
    process.start(program, {});
    if (!process.waitForStarted(10000)) throw std::runtime_error("cannot start " + program.toStdString());
    std::map<QString, double> marks;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kTimeoutSeconds);
    while (Clock::now() < deadline) {
        marks.clear();
        QFile f(trace);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() == 2) marks[QString::fromLatin1(parts[0])] = (parts[1].toDouble() - start) / 1e9;
            }
        if (marks.count(lastMark) || process.state() == QProcess::NotRunning) break;
        QThread::msleep(2);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(10000);
    }
    if (!marks.count(lastMark)) marks.clear();
    return marks;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Options {
    int runs = 5;
    QString keep;
    QStringList programs;
    std::vector<int> sizes{10000, 100000};
};

Options parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs") o.runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--keep") o.keep = args[i + 1];
        else if (args[i] == "--program") o.programs << args[i + 1];
        else if (args[i] == "--sizes") {
            o.sizes.clear();
            for (const QString& s : args[i + 1].split(',')) o.sizes.push_back(s.toInt());
        }
    }
    if (o.programs.isEmpty()) o.programs << QCoreApplication::applicationDirPath() + "/../tavo-rurir";
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Options o = parse(app.arguments());
    const QString bare = QCoreApplication::applicationDirPath() + "/bench_bare_window";
    QTemporaryDir temp;
    const QString root = o.keep.isEmpty() ? temp.path() : o.keep;
    try {
        std::map<int, QString> homes;
        for (int n : o.sizes) {
            const QString home = QString("%1/start-%2").arg(root).arg(n);
            if (!QFile::exists(home + "/ready")) {
                std::fprintf(stderr, "Preparing the data folders with %d samples...\n", n);
                QDir(home).removeRecursively();
                QDir().mkpath(home);
                prepareHome(home, n);
                QFile(home + "/ready").open(QIODevice::WriteOnly);
            }
            homes[n] = home;
        }
        const QString bareHome = root + "/bare";
        QDir().mkpath(bareHome);

        // One warm-up launch of each, then the runs interleaved so that
        // the load of the machine falls on all of them alike.
        launch(bare, bareHome, "first-frame");
        for (const QString& program : o.programs)
            for (const auto& [n, home] : homes) launch(program, home, "project-shown");
        std::vector<double> floor, bareMain;
        std::map<QString, std::map<int, std::map<QString, std::vector<double>>>> figures;
        for (int r = 0; r < o.runs; ++r) {
            const auto b = launch(bare, bareHome, "first-frame");
            if (b.empty()) throw std::runtime_error("the bare window did not paint");
            floor.push_back(b.at("first-frame"));
            if (b.count("main")) bareMain.push_back(b.at("main"));
            for (const QString& program : o.programs)
                for (const auto& [n, home] : homes) {
                    const auto m = launch(program, home, "project-shown");
                    if (m.empty()) throw std::runtime_error("the program did not show the project");
                    for (const auto& [name, t] : m) figures[program][n][name].push_back(t);
                }
        }
        const double f = median(floor);
        std::printf("Start-up, median of %d launches (load average %s at the end)\n", o.runs,
                    qPrintable(loadAverage()));
        std::printf("  bare Qt window, first frame: %7.3f s (floor; its main() reached at %.3f s)\n", f,
                    median(bareMain));
        for (auto& [program, bySize] : figures) {
            if (o.programs.size() > 1) std::printf("  %s\n", qPrintable(program));
            for (auto& [n, marks] : bySize) {
                const double frame = median(marks["first-frame"]);
                const double login = median(marks["login-done"]);
                const double shown = median(marks["project-shown"]);
                std::printf("  %6d samples: first frame %6.3f s (%.2f x floor), login done %6.3f s, project "
                            "shown %6.3f s (%.2f x floor)\n",
                            n, frame, frame / f, login, shown, shown / f);
                if (std::getenv("TAVO_BENCH_VERBOSE"))
                    for (auto& [name, times] : marks) std::printf("      %-20s %7.3f s\n", qPrintable(name), median(times));
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        return 1;
    }
    return 0;
}
