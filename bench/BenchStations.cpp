// Loading a large project (stations and boreholes) and the task list, each
// beside a raw SQLite read of the same rows. The "vs_raw" counter is the
// time of the program's load divided by the raw read's.

#include "data/Project.h"
#include "data/Schedule.h"
#include "platform/db/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <chrono>

using namespace tavo;

namespace {

// Two thousand stations, each with one personnel, equipment, access-rights and access-personnel
// row, three parameter rows, three USID rows and one schedule link, so the project file holds
// 22,000 child rows beside the stations.
constexpr int kStations = 2000;
constexpr int kBoreholes = 500;
// The stations' schedule links use i % kTasks, and with both counts at 2000 each station gets its
// own task number from 0 to 1999.
constexpr int kTasks = 2000;

// Builds both databases once in a temporary folder, as Database/tavo_field.db and
// Database/Projects/BENCH_PN_Large.db, whose file name repeats the header's ProjectID and
// ProjectName; the files last until the fixture is destroyed at program exit.
struct Fixture {
    QTemporaryDir dir;
    QString databaseFolder;
    QString projectPath;
    QString mainPath;
    TAVO_Project header;

    Fixture()
    {
        databaseFolder = dir.path() + "/Database";
        header.ProjectID = "BENCH";
        header.ProjectName = "Large";
        projectPath = databaseFolder + "/Projects/BENCH_PN_Large.db";
        mainPath = databaseFolder + "/tavo_field.db";
        makeProject();
        makeMain();
    }

    void makeProject()
    {
        // Every insert runs inside one transaction that is committed at the end, and each
        // statement is prepared once, then reset before it is bound again.
        db::createDatabase(projectPath, db::SchemaKind::Project);
        db::Connection c;
        c.open(projectPath);
        db::Transaction tx(c);
        db::Statement st = c.prepare(
            "INSERT INTO TA_Station VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,"
            "?21,?22,?23,?24,?25,?26,?27,?28,?29,?30,?31,?32,?33,?34,?35,?36,?37,?38,?39,?40,?41)");
        db::Statement pers = c.prepare("INSERT INTO TA_StationPersonnel VALUES ('BENCH', ?1, ?2, 'First', 'Last')");
        db::Statement par = c.prepare(
            "INSERT INTO TA_StationParameters VALUES ('BENCH', ?1, ?2, 'A', 'Jar', 250.0, 'ml', 'HNO3')");
        db::Statement eq = c.prepare("INSERT INTO TA_StationEquipment VALUES ('BENCH', ?1, 'Auger', 2)");
        db::Statement usid = c.prepare("INSERT INTO TA_StationUSIDs VALUES ('BENCH', ?1, ?2)");
        db::Statement sched = c.prepare("INSERT INTO TA_StationScheduleIDs VALUES ('BENCH', ?1, ?2)");
        db::Statement rights = c.prepare("INSERT INTO TA_StationAccessRights VALUES ('BENCH', ?1, 0, 'Level', 'Guest User')");
        db::Statement apers = c.prepare("INSERT INTO TA_StationAccessPersonnel VALUES ('BENCH', ?1, 3, 'Ann', 'Alder')");
        for (int i = 0; i < kStations; ++i) {
            const QString id = QString("7_%1").arg(i + 1);
            st.reset();
            st.bind(1, QString("BENCH"));
            st.bind(2, id);
            // Column k from 3 to 41: a multiple of 5 gets a number (station 0, column 15 gets 1000
            // + 0 + 1.5 = 1001.5), the other multiples of 7 (7, 14, 21 and 28) get the flag i % 2,
            // and the rest get text.
            for (int k = 3; k <= 41; ++k) {
                // Texts, numbers and flags spread over the columns as a real row has them.
                if (k % 5 == 0) st.bind(k, 1000.0 + i + k / 10.0);
                else if (k % 7 == 0) st.bind(k, i % 2);
                else st.bind(k, QString("value %1 of station %2").arg(k).arg(i));
            }
            st.run();
            // Four one-row child tables share the id binding; only the personnel row takes a
            // second value, a person number that cycles from 0 to 39.
            for (auto* s : {&pers, &eq, &rights, &apers}) {
                s->reset();
                s->bind(1, id);
                if (s == &pers) s->bind(2, i % 40);
                s->run();
            }
            // Three parameter rows and three USID rows per station; USIDs are numbered i*3+k, so
            // station 2 lists 7_6, 7_7 and 7_8.
            for (int k = 0; k < 3; ++k) {
                par.reset();
                par.bind(1, id);
                par.bind(2, QString("Parameter %1").arg(k));
                par.run();
                usid.reset();
                usid.bind(1, id);
                usid.bind(2, QString("7_%1").arg(i * 3 + k));
                usid.run();
            }
            sched.reset();
            sched.bind(1, id);
            sched.bind(2, i % kTasks);
            sched.run();
        }
        // ?3 and ?4 are each bound once but fill two column pairs, so both coordinate pairs of a
        // borehole get the same values.
        db::Statement bh = c.prepare("INSERT INTO Log_Borehole VALUES (?1, ?2, 0.5, 30.25, 1, 120.5, 1, ?3, ?4, ?3, "
                                     "?4, 3, 'Active')");
        for (int i = 0; i < kBoreholes; ++i) {
            bh.reset();
            bh.bind(1, QString("BH-%1").arg(i));
            bh.bind(2, QString("Borehole %1").arg(i));
            bh.bind(3, 500000.0 + i);
            bh.bind(4, 4000000.0 + i);
            bh.run();
        }
        tx.commit();
    }

    void makeMain()
    {
        db::createDatabase(mainPath, db::SchemaKind::Main);
        db::Connection c;
        c.open(mainPath);
        db::Transaction tx(c);
        db::Statement st = c.prepare("INSERT INTO TA_Schedule VALUES (?1, 'BENCH', ?2, ?3, 'Open', 0, ?4, 1, "
                                     "'RRULE:FREQ=WEEKLY;INTERVAL=2', 0, ?5, 'High', 'Low flow', 'None', "
                                     "'Groundwater', 'Well', 'Bailer', 'Lab One', 17)");
        db::Statement stn = c.prepare("INSERT INTO TA_ScheduleStations VALUES ('BENCH', ?1, 0, ?2, 'Station', 1.5, "
                                      "2.5, 'Soil', 45000.5)");
        for (int i = 0; i < kTasks; ++i) {
            st.reset();
            st.bind(1, i % 5);
            st.bind(2, QString("Task %1").arg(i));
            st.bind(3, QString("Description of the sampling round number %1").arg(i));
            st.bind(4, i + 1);
            st.bind(5, 45000.0 + i / 3.0);
            st.run();
            stn.reset();
            stn.bind(1, i + 1);
            stn.bind(2, QString("7_%1").arg(i));
            stn.run();
        }
        tx.commit();
    }
};

// Function-local static: it is built by the first benchmark that calls it and then shared by both,
// so building it falls outside every timed region.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Reads every column of every row as SQLite hands it out.
std::int64_t rawReadAll(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::int64_t sum = 0;
    // The sum is only a checksum passed to DoNotOptimize so that every value is really fetched; a
    // text value adds its first byte and its length, and NULLs and blobs add nothing.
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: sum += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: sum += std::int64_t(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT:
                sum += sqlite3_column_text(st, i)[0];
                sum += sqlite3_column_bytes(st, i);
                break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return sum;
}

// Open the project file, read the station and borehole rows, close.
std::int64_t rawProjectRead()
{
    sqlite3* db = nullptr;
    // The raw side opens and closes the file on every call, matching the program's load, which is
    // handed a closed connection on each iteration.
    sqlite3_open_v2(fixture().projectPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::int64_t sum = rawReadAll(db, "SELECT * FROM TA_Station ORDER BY rowid");
    sum += rawReadAll(db, "SELECT * FROM Log_Borehole ORDER BY rowid");
    sqlite3_close_v2(db);
    return sum;
}

std::int64_t rawTasksRead(db::Connection& c) { return rawReadAll(c.handle(), "SELECT * FROM TA_Schedule ORDER BY rowid"); }

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_ProjectLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    db::Connection projectDatabase;
    double code = 0, raw = 0;
    for (auto _ : state) {
        // The Project is built before t0, so only Load() is timed; it receives the closed
        // connection, the Database folder and the header.
        auto project = std::make_unique<Project>(projectDatabase, f.databaseFolder, f.header);
        const auto t0 = Clock::now();
        const bool ok = project->Load();
        const auto t1 = Clock::now();
        // A failed load, or one that returns other counts, marks the benchmark as errored instead
        // of reporting a time.
        if (!ok || project->Stations.GetCount() != kStations || project->Boreholes.GetCount() != kBoreholes)
            state.SkipWithError("project load failed");
        // The project is destroyed and its connection closed before the raw read starts, so the
        // two reads never overlap and the next Project again gets a closed connection.
        project.reset();
        projectDatabase.close();
        const auto r0 = Clock::now();
        benchmark::DoNotOptimize(rawProjectRead());
        const auto r1 = Clock::now();
        // Manual time: the reported iteration time is the load alone, and the raw read shows up
        // only in the counters.
        state.SetIterationTime(seconds(t0, t1));
        code += seconds(t0, t1);
        raw += seconds(r0, r1);
    }
    // raw_ms is the mean raw read per iteration; vs_raw divides total load time by total raw time,
    // so 30 ms against 10 ms gives 3.
    state.counters["raw_ms"] = 1000 * raw / double(state.iterations());
    state.counters["vs_raw"] = code / raw;
}
BENCHMARK(BM_ProjectLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ScheduleLoadTasks(benchmark::State& state)
{
    Fixture& f = fixture();
    db::Connection mainDatabase;
    // Unlike the project benchmark, the connection is opened once and the same Schedule reloads on
    // every iteration.
    mainDatabase.open(f.mainPath);
    Schedule schedule(mainDatabase);
    double code = 0, raw = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok = schedule.LoadTasks();
        const auto t1 = Clock::now();
        // The count must equal kTasks after every load, so a reload that added rows to the
        // previous list would be reported as an error.
        if (!ok || schedule.GetTaskList().GetCount() != kTasks) state.SkipWithError("task load failed");
        const auto r0 = Clock::now();
        // The raw read uses the already-open connection, so neither side includes the cost of
        // opening the file.
        benchmark::DoNotOptimize(rawTasksRead(mainDatabase));
        const auto r1 = Clock::now();
        state.SetIterationTime(seconds(t0, t1));
        code += seconds(t0, t1);
        raw += seconds(r0, r1);
    }
    state.counters["raw_ms"] = 1000 * raw / double(state.iterations());
    state.counters["vs_raw"] = code / raw;
}
BENCHMARK(BM_ScheduleLoadTasks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
