// The list window's samples and stations lists: filling their grid from an
// open project of 10,000 and of 100,000 samples (a station for every ten),
// then filters of every pattern of matching rows on the filled samples grid
// (a few long runs, runs of ten in a hundred, every tenth row alone, every
// other row), the refresh of one edited row and the Open Sample picker,
// offscreen. Each is measured beside a floor taken in the same run: a fill
// and the picker beside a raw SQLite read of the rows they read ("raw_ms",
// "vs_raw": their time over the raw read's), a filter beside the plain test
// of every row against its condition, a refresh beside the raw read of the
// one sample's rows ("floor_ms", "vs_floor").

#include "BenchProject.h"

#include "app/AppContext.h"
#include "data/Project.h"
#include "editors/sample/forms/OpenSampleForm.h"
#include "platform/db/Schema.h"
#include "platform/gui/grid/GridView.h"
#include "workspace/forms/MainListForm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>

#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

using namespace tavo;

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench-list";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// How many of a project's records are restricted, spread evenly, and to what.
struct Restrictions {
    int SamplePercent = 10, StationPercent = 10;
    bool ToPeople = false;  // to two named people each, else to administrators
    auto operator<=>(const Restrictions&) const = default;
};
// The shares of a benchmark's arguments after the size: sample and station
// percentages, then 1 for people.
Restrictions restrictionsOf(const benchmark::State& state)
{
    return {int(state.range(1)), int(state.range(2)), state.range(3) != 0};
}

// A project of n samples (soil, numbered S-1 ... S-n, depths 0 to 99,
// purposes alternating, every ten at one station) and n / 10 stations,
// opened in a context, and the list window over it. By default every tenth
// sample and station is restricted to administrators; the user (PersonnelID
// 4, a Power User) is one of the two people named by every other record
// restricted to people.
struct ListFixture {
    QTemporaryDir dir;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TMainListForm> form;
    int count;

    explicit ListFixture(int n, Restrictions restrictions = {}) : count(n)
    {
        ensureApplication();
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        const QString path = dir.filePath("BENCH_PN_List.db");
        db::createDatabase(path, db::SchemaKind::Project);
        {
            db::Connection c;
            c.open(path);
            db::Transaction tx(c);
            db::Statement s = c.prepare(
                "INSERT INTO TA_Sample (ProjectID, USID, MediaType, SampleNumber, StationID, SampleDate, XCoord, YCoord, "
                "Purpose, Location, Collected) VALUES ('BENCH', ?1, 'Soil', ?2, ?7, ?3, ?4, ?5, ?6, 'Yard', 1)");
            db::Statement soil = c.prepare("INSERT INTO TA_SampleSoil (ProjectID, USID, Depth) VALUES ('BENCH', ?1, ?2)");
            const QString type = restrictions.ToPeople ? "Personnel" : "Level";
            db::Statement rights = c.prepare("INSERT INTO TA_SampleAccessRights VALUES ('BENCH', ?1, ?2, ?3, ?4)");
            db::Statement people = c.prepare("INSERT INTO TA_SampleAccessPersonnel VALUES ('BENCH', ?1, ?2, 'F', 'L')");
            db::Statement stPeople =
                c.prepare("INSERT INTO TA_StationAccessPersonnel VALUES ('BENCH', ?1, ?2, 'F', 'L')");
            // The rights row of record i, and its people when restricted to them.
            const auto restrict = [&](db::Statement& r, db::Statement& p, const QString& key, int i, int percent) {
                const bool restricted = bench::restrictedAt(i, percent);
                r.bind(1, key).bind(2, restricted).bind(3, type);
                r.bind(4, QString(restricted && !restrictions.ToPeople ? "Administrator" : ""));
                r.run();
                r.reset();
                if (!restricted || !restrictions.ToPeople) return;
                for (int person : {i % 2 ? 4 : 7, 9}) {
                    p.bind(1, key).bind(2, person);
                    p.run();
                    p.reset();
                }
            };
            for (int i = 1; i <= n; ++i) {
                const QString usid = QString("4_%1").arg(i);
                s.bind(1, usid).bind(2, QString("S-%1").arg(i)).bind(3, 45000.0 + i % 400).bind(4, double(i));
                s.bind(5, double(-i)).bind(6, QString(i % 2 ? "Baseline" : "Routine"));
                s.bind(7, QString("5_%1").arg((i - 1) / 10 + 1));
                s.run();
                s.reset();
                soil.bind(1, usid).bind(2, double(i % 100));
                soil.run();
                soil.reset();
                restrict(rights, people, usid, i, restrictions.SamplePercent);
            }
            db::Statement st = c.prepare(
                "INSERT INTO TA_Station (ProjectID, StationID, Name, MediaType, XCoord, YCoord, Description, Purpose) "
                "VALUES ('BENCH', ?1, ?2, 'Soil', ?3, ?4, ?5, 'Monitoring')");
            db::Statement stRights = c.prepare("INSERT INTO TA_StationAccessRights VALUES ('BENCH', ?1, ?2, ?3, ?4)");
            for (int i = 1; i <= n / 10; ++i) {
                const QString id = QString("5_%1").arg(i);
                st.bind(1, id).bind(2, QString("Station %1").arg(i)).bind(3, 500000.0 + i).bind(4, 6100000.0 + i);
                st.bind(5, QString("Station description %1").arg(i));
                st.run();
                st.reset();
                restrict(stRights, stPeople, id, i, restrictions.StationPercent);
            }
            tx.commit();
        }
        ctx = std::make_unique<AppContext>();
        ctx->PersonnelID = 4;
        ctx->AccessLevel = 1;
        ctx->CurrentHeader.ProjectID = "BENCH";
        ctx->ProjectDatabase.open(path);
        ctx->ActiveProject = std::make_unique<Project>(ctx->ProjectDatabase, dir.path(), ctx->CurrentHeader);
        ctx->ActiveProject->Samples.Load();
        ctx->ActiveProject->Stations.Load();
        ctx->ProjectOpen = true;
        form = std::make_unique<TMainListForm>(*ctx);
        form->resize(1142, 627);
        form->show();
    }

    static ListFixture& of(int n, Restrictions restrictions = {})
    {
        // Kept to the end of the program: widgets outlive no application
        // object. The projects of other restrictions than the usual are
        // made one at a time.
        static auto* made = new std::map<std::pair<int, Restrictions>, std::unique_ptr<ListFixture>>;
        if (restrictions != Restrictions{} && !made->count({n, restrictions}))
            std::erase_if(*made, [](const auto& kept) { return kept.first.second != Restrictions{}; });
        auto& f = (*made)[{n, restrictions}];
        if (!f) f = std::make_unique<ListFixture>(n, restrictions);
        return *f;
    }
};

// One list filled as the window fills it, beside the raw read of the rows it
// reads. Each fill decides again which records the user may not open, as the
// first window of a project open does (later ones share that answer).
void runFill(benchmark::State& state, int kind, const std::vector<std::string>& rawQueries)
{
    ListFixture& f = ListFixture::of(int(state.range(0)), restrictionsOf(state));
    double raw = 0, spent = 0;
    for (auto _ : state) {
        f.ctx->ActiveProject->forgetClosedRecords();
        const auto start = std::chrono::steady_clock::now();
        f.form->Load(kind);
        QApplication::processEvents();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        raw += bench::rawReadSeconds(f.ctx->ProjectDatabase.path(), rawQueries);
        state.ResumeTiming();
    }
    state.counters["rows"] = f.form->ProjectListGrid->rowCount();
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000, benchmark::Counter::kAvgIterations);
    state.counters["vs_raw"] = raw > 0 ? spent / raw : 0;
}

// The raw read of what the samples fill reads: the sample rows, their access
// rights and people, and their soil depths.
void BM_SampleListFill(benchmark::State& state)
{
    runFill(state, TMainListForm::kSamples,
            {"SELECT * FROM TA_Sample ORDER BY rowid", "SELECT * FROM TA_SampleAccessRights ORDER BY rowid",
             "SELECT * FROM TA_SampleAccessPersonnel ORDER BY rowid",
             "SELECT USID, Depth FROM TA_SampleSoil ORDER BY rowid"});
}

// The stations fill beside the raw read of the station rows, their rights
// and people.
void BM_StationListFill(benchmark::State& state)
{
    runFill(state, TMainListForm::kStations,
            {"SELECT * FROM TA_Station ORDER BY rowid", "SELECT * FROM TA_StationAccessRights ORDER BY rowid",
             "SELECT * FROM TA_StationAccessPersonnel ORDER BY rowid"});
}

// One filter chosen on a filled grid; the time to hide the rows it drops,
// then to show them all again, beside the plain test of every row.
void runFilter(benchmark::State& state, const QString& header, const QString& condition)
{
    ListFixture& f = ListFixture::of(int(state.range(0)));
    f.form->Load(TMainListForm::kSamples);
    QApplication::processEvents();
    grid::GridModel* m = f.form->ProjectListGrid->model();
    const int column = m->columnOf(header);
    int shown = 0;
    double floor = 0, spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        m->setFilterCondition(column, condition);
        QApplication::processEvents();
        m->setFilterCondition(column, QString());
        QApplication::processEvents();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        m->setFilterCondition(column, condition);
        shown = 0;
        for (int r = 0; r < m->rowCount(); ++r) shown += f.form->ProjectListGrid->isRowShown(r) ? 1 : 0;
        // The floor: each row tested against the condition once, twice over
        // (on and off), nothing shown.
        const auto floorStart = std::chrono::steady_clock::now();
        int passed = 0;
        for (int twice = 0; twice < 2; ++twice)
            for (int r = 0; r < m->rowCount(); ++r) passed += m->rowMatches(r) ? 1 : 0;
        benchmark::DoNotOptimize(passed);
        floor += std::chrono::duration<double>(std::chrono::steady_clock::now() - floorStart).count();
        m->setFilterCondition(column, QString());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["shown"] = shown;
    state.counters["floor_ms"] = benchmark::Counter(floor * 1000, benchmark::Counter::kAvgIterations);
    state.counters["vs_floor"] = floor > 0 ? spent / floor : 0;
}

// The first filter after the list is filled, once the window has had the
// idle moments a user's click on a filter gives it (the rows not yet read
// are made then, a slice at a time; made_ms says how long that took).
void BM_SampleListFirstFilterAfterFill(benchmark::State& state)
{
    ListFixture& f = ListFixture::of(int(state.range(0)));
    double spent = 0, making = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.form->Load(TMainListForm::kSamples);
        QApplication::processEvents();
        grid::GridModel* m = f.form->ProjectListGrid->model();
        const auto idle = std::chrono::steady_clock::now();
        while (m->makeWaitingRows(0)) QApplication::processEvents();
        making += std::chrono::duration<double>(std::chrono::steady_clock::now() - idle).count();
        const int column = m->columnOf("Depth");
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        m->setFilterCondition(column, ">=10,5 & <=20");
        QApplication::processEvents();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        m->setFilterCondition(column, QString());
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["first_ms"] = benchmark::Counter(spent * 1000, benchmark::Counter::kAvgIterations);
    state.counters["made_ms"] = benchmark::Counter(making * 1000, benchmark::Counter::kAvgIterations);
}

// A few long runs: S-1, S-10 ... S-19, S-100 ...
void BM_SampleListTextFilter(benchmark::State& state) { runFilter(state, "Sample Number", "s-1*"); }
// Runs of ten rows in every hundred.
void BM_SampleListNumberFilter(benchmark::State& state) { runFilter(state, "Depth", ">=10,5 & <=20"); }
// Every tenth row alone.
void BM_SampleListSparseFilter(benchmark::State& state) { runFilter(state, "Sample Number", "*7"); }
// Every other row.
void BM_SampleListAlternateFilter(benchmark::State& state) { runFilter(state, "Purpose", "Baseline"); }

// After an edit: the edited sample's row shown again, beside the raw read of
// that sample's rows (its sample row, access rights and depth).
void BM_SampleListRowRefresh(benchmark::State& state)
{
    ListFixture& f = ListFixture::of(int(state.range(0)));
    f.form->Load(TMainListForm::kSamples);
    QApplication::processEvents();
    const QString usid = QString("4_%1").arg(f.count / 2 + 1);
    const std::string key = usid.toStdString();
    double floor = 0, spent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.form->RefreshSampleIfShowing(usid);
        QApplication::processEvents();
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        floor += bench::rawReadSeconds(f.ctx->ProjectDatabase.path(),
                                       {"SELECT * FROM TA_Sample WHERE USID = '" + key + "'",
                                        "SELECT * FROM TA_SampleAccessRights WHERE USID = '" + key + "'",
                                        "SELECT USID, Depth FROM TA_SampleSoil WHERE USID = '" + key + "'"});
        state.ResumeTiming();
    }
    state.counters["floor_ms"] = benchmark::Counter(floor * 1000, benchmark::Counter::kAvgIterations);
    state.counters["vs_floor"] = floor > 0 ? spent / floor : 0;
}

// File > Open > Sample: the picker filled and shown, beside the raw read of
// the sample rows and their access rights and people; the first sort by a column header
// ("sort_ms") is timed apart. The timed span includes closing the picker.
void BM_OpenSamplePicker(benchmark::State& state)
{
    ListFixture& f = ListFixture::of(int(state.range(0)), restrictionsOf(state));
    double raw = 0, spent = 0, sorted = 0;
    int rows = 0;
    for (auto _ : state) {
        f.ctx->ActiveProject->forgetClosedRecords();  // as the first window of a project open
        const auto start = std::chrono::steady_clock::now();
        const double sortedBefore = sorted;
        {
            TTAVOOpenSampleForm picker(*f.ctx);
            picker.show();
            QApplication::processEvents();
            rows = picker.SampleGrid->rowCount();
            // Apart from the opening: the first click on a column header.
            state.PauseTiming();
            const auto sortStart = std::chrono::steady_clock::now();
            picker.SampleGrid->sortByHeader(1);
            QApplication::processEvents();
            sorted += std::chrono::duration<double>(std::chrono::steady_clock::now() - sortStart).count();
            state.ResumeTiming();
        }
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - (sorted - sortedBefore);
        state.PauseTiming();
        raw += bench::rawReadSeconds(f.ctx->ProjectDatabase.path(),
                                     {"SELECT * FROM TA_Sample ORDER BY rowid",
                                      "SELECT * FROM TA_SampleAccessRights ORDER BY rowid",
                                      "SELECT * FROM TA_SampleAccessPersonnel ORDER BY rowid"});
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000, benchmark::Counter::kAvgIterations);
    state.counters["vs_raw"] = raw > 0 ? spent / raw : 0;
    state.counters["sort_ms"] = benchmark::Counter(sorted * 1000, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_SampleListRowRefresh)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The fills per size: every tenth record to administrators (the project the
// other benchmarks use), none restricted, a quarter of the samples and half
// of the stations to named people, all to administrators, all to people.
void restrictionShares(benchmark::internal::Benchmark* b)
{
    for (int n : {10000, 100000})
        for (const auto& [samples, stations, people] : {std::tuple{10, 10, 0}, std::tuple{0, 0, 0},
                                                         std::tuple{25, 50, 1}, std::tuple{100, 100, 0},
                                                         std::tuple{100, 100, 1}})
            b->Args({n, samples, stations, people});
}
BENCHMARK(BM_SampleListFill)->Apply(restrictionShares)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StationListFill)->Apply(restrictionShares)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenSamplePicker)->Apply(restrictionShares)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SampleListFirstFilterAfterFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SampleListTextFilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SampleListNumberFilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SampleListSparseFilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SampleListAlternateFilter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
