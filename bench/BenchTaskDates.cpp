// The next date of 2,000 tasks with mixed recurrence rules, and a populate
// run of 50 stations x 20 samples with 5 parameters each, writes and map
// shapes included, beside raw SQLite inserts of the same sample, request and
// station-list rows ("vs_raw").

#include "data/Project.h"
#include "data/WriteGate.h"
#include "editors/station_task/Populate.h"
#include "editors/station_task/TaskDates.h"
#include "platform/db/Schema.h"
#include "platform/recurrence/Recurrence.h"
#include "platform/text/DayNumber.h"
#include "workspace/MapLayers.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>

using namespace tavo;

namespace {

// The date benchmarks use 2000 tasks; the populate run is 50 stations times 20 samples with 5
// parameters each, so it should yield 1,000 USIDs.
constexpr int kTasks = 2000;
constexpr int kStations = 50;
constexpr int kSamplesPerStation = 20;
constexpr int kParameters = 5;

struct TaskCase {
    QString rule;
    double start;
};

// Cycles the eleven rules by i % 11 and spreads the start dates by (i * 37) % 8000 days from the
// base, so task 300 starts 3,100 days after it; some rules end by a count or by an UNTIL that is
// earlier than today.
std::vector<TaskCase> mixedTasks()
{
    const char* rules[] = {
        "RRULE:FREQ=DAILY",
        "RRULE:FREQ=DAILY;INTERVAL=2",
        "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR",
        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=15",
        "RRULE:FREQ=MONTHLY;BYDAY=1MO",
        "RRULE:FREQ=YEARLY",
        "RRULE:FREQ=DAILY;COUNT=30",
        "RRULE:FREQ=WEEKLY;BYDAY=TH;COUNT=200",
        "RRULE:FREQ=WEEKLY;BYDAY=MO;UNTIL=20301231T000000",
        "RRULE:FREQ=MONTHLY;BYMONTHDAY=1;UNTIL=20200101T000000",
    };
    std::vector<TaskCase> out;
    const double base = toDayNumber(QDate(2005, 1, 3), QTime(9, 30));
    for (int i = 0; i < kTasks; ++i)
        out.push_back({rules[i % std::size(rules)], base + (i * 37) % 8000});  // starts 2005 .. 2026
    return out;
}

void BM_NextTaskDate_2000Tasks(benchmark::State& state)
{
    const std::vector<TaskCase> tasks = mixedTasks();
    const double today = toDayNumber(QDate(2026, 12, 14), QTime(10, 0));
    for (auto _ : state) {
        double sum = 0;
        // A missing next date adds zero; the sum exists only to keep the loop from being optimized
        // away.
        for (const TaskCase& t : tasks) sum += nextOccurrence(t.rule, t.start, today, 1).When.value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["tasks"] = kTasks;
}
BENCHMARK(BM_NextTaskDate_2000Tasks)->Unit(benchmark::kMillisecond);

// The same tasks, each with a rule text of its own (a count or an end that
// differs), so that no rule is read only once for many tasks.
void BM_NextTaskDate_2000DistinctRules(benchmark::State& state)
{
    std::vector<TaskCase> tasks = mixedTasks();
    // Rules already bounded by UNTIL or COUNT get an extra INTERVAL of 1 to 3, and the others get
    // COUNT=1000+i; so task 0 becomes DAILY;COUNT=1000, and task 7, the DAILY;COUNT=30 rule, gets
    // INTERVAL=2.
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i].rule += tasks[i].rule.contains("UNTIL") || tasks[i].rule.contains("COUNT")
                             ? QString(";INTERVAL=%1").arg(1 + i % 3)
                             : QString(";COUNT=%1").arg(1000 + i);
    const double today = toDayNumber(QDate(2026, 12, 14), QTime(10, 0));
    for (auto _ : state) {
        double sum = 0;
        for (const TaskCase& t : tasks) sum += nextOccurrence(t.rule, t.start, today, 1).When.value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["tasks"] = kTasks;
}
BENCHMARK(BM_NextTaskDate_2000DistinctRules)->Unit(benchmark::kMillisecond);

// Rules of hours, minutes and seconds whose filters fall rarely or never,
// begun ten years ago: the next date of each, and the week planner's range.
void BM_RareRules_NextDateAndWeek(benchmark::State& state)
{
    const char* rules[] = {
        "RRULE:FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30",
        "RRULE:FREQ=MINUTELY;BYMONTHDAY=31;BYMONTH=4",
        "RRULE:FREQ=MINUTELY;INTERVAL=10;BYDAY=MO,TU,WE,TH,FR",
        "RRULE:FREQ=HOURLY;INTERVAL=6;BYMONTH=2;BYMONTHDAY=29",
        "RRULE:FREQ=MINUTELY;INTERVAL=2;BYMINUTE=1,3,5",
        "RRULE:FREQ=SECONDLY;INTERVAL=2;BYSECOND=1",
        "RRULE:FREQ=MONTHLY;BYSETPOS=20",
        "RRULE:FREQ=MONTHLY;BYDAY=-9FR",
    };
    const double start = toDayNumber(QDate(2016, 1, 4), QTime(8, 0));
    double today = toDayNumber(QDate(2026, 12, 14), QTime(10, 0));
    for (auto _ : state) {
        today += 1;  // a day later each time: no answer is kept from the last
        double sum = 0;
        for (const char* rule : rules) {
            sum += nextOccurrence(rule, start, today, 1).When.value_or(0);
            // Besides the next date, the number of times returned for the seven days from today's
            // midnight, with 336 passed as the last argument, is added to the sum.
            sum += double(recur::occurrences(rule, start, std::floor(today), std::floor(today) + 7, 336).times.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rules"] = double(std::size(rules));
}
BENCHMARK(BM_RareRules_NextDateAndWeek)->Unit(benchmark::kMillisecond);

// A project with the stations, their parameters, and the starter map layers.
struct PopulateFixture {
    QTemporaryDir dir;
    QString folder;
    db::Connection c;
    std::unique_ptr<Project> project;

    // Map layers are prepared in the folder before the project is made; then 50 stations, spaced
    // 0.001 apart in X and Y and each with five parameters, are saved in one transaction.
    PopulateFixture()
    {
        folder = dir.path();
        prepareMapLayers(folder);
        const QString path = folder + "/project.db";
        db::createDatabase(path, db::SchemaKind::Project);
        c.open(path);
        project = std::make_unique<Project>(c, folder);
        project->Header.ProjectID = "BENCH";
        project->Header.Status = "Active";
        db::Transaction tx(c);
        for (int i = 0; i < kStations; ++i) {
            SAMPLESPACE::TStationData d;
            d.StationID = QString("3_%1").arg(i + 1);
            d.Name = QString("Well %1").arg(i + 1);
            d.MediaType = "Groundwater";
            d.XCoord = -75 - i * 0.001;
            d.YCoord = 45 + i * 0.001;
            d.LabID = 2;
            for (int p = 0; p < kParameters; ++p)
                d.Parameters.push_back({.Parameter = QString("Analyte %1").arg(p), .Sequence = QString::number(p + 1)});
            // Each station save goes through WriteGate as writer {7, 0}; a station the gate does
            // not admit is never added, and the transaction still commits.
            const auto admitted = WriteGate::admit(tx, Writer{7, 0}, &c, nullptr, {gatedStation(d.StationID)});
            if (admitted) project->Stations.AddStation(d)->Save(*admitted);
        }
        tx.commit();
    }
};

// The same rows written by plain prepared inserts in one transaction.
double rawWrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("raw.db");
    db::createDatabase(path, db::SchemaKind::Project);
    db::Connection c;
    c.open(path);
    // The clock starts after the schema is created and the file opened, so only the inserts and
    // the commit are timed.
    const auto t0 = std::chrono::steady_clock::now();
    db::Transaction tx(c);
    db::Statement sample = c.prepare("INSERT INTO TA_Sample (ProjectID, USID, StationID, SampleNumber, MediaType) "
                                     "VALUES ('BENCH', ?1, ?2, ?3, 'Groundwater')");
    db::Statement request = c.prepare(
        "INSERT INTO TA_SampleLabResultID (ProjectID, USID, LabID, LabSampleID, Parameters, Sequence) "
        "VALUES ('BENCH', ?1, 2, ?2, ?3, ?4)");
    db::Statement listed = c.prepare("INSERT INTO TA_StationUSIDs VALUES ('BENCH', ?1, ?2)");
    int n = 0, lab = 0;
    // Writes 1,000 samples numbered 5_1 to 5_1000 in station order; each has five request rows,
    // with lab IDs running from -5_1 to -5_5000, and one station-list row.
    for (int s = 0; s < kStations; ++s)
        for (int j = 0; j < kSamplesPerStation; ++j) {
            const QString usid = QString("5_%1").arg(++n), station = QString("3_%1").arg(s + 1);
            // Each statement is run and then reset so the next bind starts fresh; the binds chain
            // because bind returns the statement.
            sample.bind(1, usid).bind(2, station).bind(3, QString("S-%1").arg(j)).run();
            sample.reset();
            for (int p = 0; p < kParameters; ++p) {
                request.bind(1, usid)
                    .bind(2, QString("-5_%1").arg(++lab))
                    .bind(3, QString("Analyte %1").arg(p))
                    .bind(4, QString::number(p + 1))
                    .run();
                request.reset();
            }
            listed.bind(1, station).bind(2, usid).run();
            listed.reset();
        }
    tx.commit();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Populate_50x20x5(benchmark::State& state)
{
    PopulateRequest rq;
    for (int i = 0; i < kStations; ++i) rq.StationIDs.push_back(QString("3_%1").arg(i + 1));
    rq.ScheduleID = 1;
    rq.TaskDate = 46000;
    rq.PersonnelID = 5;
    rq.AccessLevel = 1;
    rq.Naming.SamplePrefix = "[Stn]-";
    rq.Naming.AddStationName = true;
    rq.Naming.SamplesPerStation = kSamplesPerStation;
    // Each iteration builds a fresh fixture with the timer paused, because populate writes samples
    // into the project; the old fixture is released first, so only one temporary project exists at
    // a time.
    std::unique_ptr<PopulateFixture> f;
    double code = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.reset();
        f = std::make_unique<PopulateFixture>();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        // Timed with its own clock for vs_raw; the result check after it falls outside that clock.
        const PopulateResult r = populateSamples(*f->project, f->c, f->folder, rq, 46000);
        code += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Expects one USID per sample: 50 x 20 = 1,000.
        if (!r.Ok || r.USIDs.size() != size_t(kStations * kSamplesPerStation)) state.SkipWithError("populate failed");
    }
    double raw = 0;
    // The raw figure is the mean of three runs, and vs_raw divides the mean populate time by it,
    // so 120 ms against 40 ms gives 3.
    for (int i = 0; i < 3; ++i) raw += rawWrites();
    raw /= 3;
    state.counters["raw_ms"] = 1000 * raw;
    state.counters["vs_raw"] = code / double(state.iterations()) / raw;
}
// Fixed at three iterations, since each one rebuilds the whole fixture.
BENCHMARK(BM_Populate_50x20x5)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
