// Load and save speed of the sample and lab-analysis store, each measured
// beside a plain SQLite C API read or write of the same rows; the ratios are
// printed at the end.

#include "BenchProject.h"
#include "BenchScale.h"

#include "data/LabResult.h"
#include "data/SampleList.h"
#include "platform/mem/Heap.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavo;
using tavo::bench::BenchProject;
using tavo::bench::readRows;

namespace {

// One connection shared by every benchmark in this file: a function-local static that opens the
// generated project on the first call and reopens it if it is found closed.
db::Connection& connection()
{
    static db::Connection c;
    if (!c.isOpen()) c.open(BenchProject::instance().path());
    return c;
}

// Passing -1 as the length makes SQLite read the SQL up to its terminating NUL. A failure throws
// with the handle's last error message; the caller owns the returned statement and must finalize
// it.
sqlite3_stmt* prepare(sqlite3* h, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h));
    return st;
}

void exec(sqlite3* h, const char* sql)
{
    // No callback is given, so any rows the SQL returns are discarded; any result other than
    // SQLITE_OK throws.
    if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h));
}

// ------------------------------------------------------------ list loads

void BM_SampleList_Load(benchmark::State& state)
{
    auto& c = connection();
    for (auto _ : state) {
        // Only the load is timed: the list is made and freed outside.
        state.PauseTiming();
        // Building the list happens with timing paused, so only Load() is measured.
        auto list = std::make_unique<SampleList>(c, BenchProject::instance().header());
        state.ResumeTiming();
        list->Load();
        state.PauseTiming();
        // The loaded count must equal the generated project's sample count. A mismatch marks the
        // run as errored, and RatioReporter then leaves it out of the ratio table.
        if (list->GetCount() != (BenchProject::instance().size().samples)) state.SkipWithError("count");
        list.reset();
        state.ResumeTiming();
    }
}

void BM_Raw_SampleRead(benchmark::State& state)
{
    // Prepared once, outside the loop, so each iteration times only the row reads done by
    // readRows.
    sqlite3_stmt* st = prepare(connection().handle(), "SELECT * FROM \"TA_Sample\" ORDER BY rowid");
    for (auto _ : state) benchmark::DoNotOptimize(readRows(st));
    sqlite3_finalize(st);
}

void BM_LabResultList_Load(benchmark::State& state)
{
    auto& c = connection();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<LabResultList>(c);
        state.ResumeTiming();
        list->Load();
        state.PauseTiming();
        if (list->GetCount() != (BenchProject::instance().size().labAnalyses)) state.SkipWithError("count");
        list.reset();
        state.ResumeTiming();
    }
}

void BM_Raw_LabRead(benchmark::State& state)
{
    sqlite3_stmt* st = prepare(connection().handle(), "SELECT * FROM \"TA_Lab\" ORDER BY rowid");
    for (auto _ : state) benchmark::DoNotOptimize(readRows(st));
    sqlite3_finalize(st);
}

// ------------------------------------------------------------ details of every sample

// As a caller that needs every sample's details reads them: in one read
// transaction.
void BM_Sample_LoadDetails_All(benchmark::State& state)
{
    auto& c = connection();
    // The list is loaded once before the loop. Each iteration then times LoadDetails of every
    // sample, inside a read transaction that lasts for that iteration's body.
    SampleList list(c, BenchProject::instance().header());
    list.Load();
    for (auto _ : state) {
        db::ReadTransaction read(c);
        for (int i = 0; i < list.GetCount(); ++i) list.GetSample(i)->LoadDetails();
    }
}

// The same reads with the C API, each statement on its own (outside a
// transaction) or all in one read transaction.
void rawDetailRead(benchmark::State& state, bool inTransaction)
{
    sqlite3* h = connection().handle();
    // Six detail tables, each queried once per sample by its USID.
    const char* detail[] = {"TA_SampleLabResultID", "TA_SampleDescriptors",  "TA_SamplePhotos",
                            "TA_SamplePersonnel",   "TA_SampleAccessRights", "TA_SampleAccessPersonnel"};
    std::vector<sqlite3_stmt*> details;
    for (const char* t : detail)
        details.push_back(prepare(h, std::string("SELECT * FROM \"") + t + "\" WHERE USID = ?1 ORDER BY rowid"));
    // Maps a sample's media type to its media table; "Surface water" and "Fluid" share one table.
    // A sample whose type is not listed gets no media read.
    const std::map<std::string, std::string> mediaTable = {
        {"Soil", "TA_SampleSoil"},   {"Rock", "TA_SampleRock"},   {"Surface water", "TA_SampleSurfaceWater"},
        {"Fluid", "TA_SampleSurfaceWater"}, {"Groundwater", "TA_SampleGroundWater"}, {"Solid", "TA_SampleSolid"},
        {"Biological", "TA_SampleBiological"}, {"Air", "TA_SampleAir"}, {"Other", "TA_SampleOther"}};
    std::map<std::string, sqlite3_stmt*> media;
    for (const auto& [type, table] : mediaTable)
        media[type] = prepare(h, "SELECT * FROM \"" + table + "\" WHERE USID = ?1 ORDER BY rowid");
    // Keys are read once, before timing, in rowid order. The text columns are copied into
    // std::string, so they outlive the finalize that follows.
    std::vector<std::pair<std::string, std::string>> keys;  // USID, MediaType
    sqlite3_stmt* k = prepare(h, "SELECT USID, MediaType FROM TA_Sample ORDER BY rowid");
    while (sqlite3_step(k) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(k, 0)),
                          reinterpret_cast<const char*>(sqlite3_column_text(k, 1)));
    sqlite3_finalize(k);

    for (auto _ : state) {
        // With the flag set, one deferred transaction wraps every read of the iteration. Without
        // it, SQLite's autocommit gives each statement its own implicit transaction.
        if (inTransaction) exec(h, "BEGIN");
        for (const auto& [usid, type] : keys) {
            for (sqlite3_stmt* st : details) {
                // SQLITE_STATIC is enough here because the usid string outlives the step;
                // parameter 1 is rebound before every read.
                sqlite3_bind_text(st, 1, usid.c_str(), int(usid.size()), SQLITE_STATIC);
                benchmark::DoNotOptimize(readRows(st));
            }
            // A "Soil" sample, for example, gets seven reads: the six detail tables and then
            // TA_SampleSoil.
            auto m = media.find(type);
            if (m != media.end()) {
                sqlite3_bind_text(m->second, 1, usid.c_str(), int(usid.size()), SQLITE_STATIC);
                benchmark::DoNotOptimize(readRows(m->second));
            }
        }
        if (inTransaction) exec(h, "COMMIT");
    }
    for (sqlite3_stmt* st : details) sqlite3_finalize(st);
    for (auto& [type, st] : media) sqlite3_finalize(st);
}

void BM_Raw_DetailRead_All(benchmark::State& state) { rawDetailRead(state, false); }
void BM_Raw_DetailRead_InTransaction(benchmark::State& state) { rawDetailRead(state, true); }

// ------------------------------------------------------------ one save

const int kSavedIndex = 4999;
// Computed during static initialization from the generated data at kSavedIndex, so it names a
// sample that exists in the bench project.
const QString kSavedUSID = tavo::bench::benchSample(kSavedIndex).USID;

void BM_Sample_Save(benchmark::State& state)
{
    auto& c = connection();
    SampleList list(c, BenchProject::instance().header());
    list.Load();
    auto s = list.FindSample(kSavedUSID);
    // The details must load before the loop, so that each Save also writes the detail rows and not
    // just the main record.
    if (!s || !s->LoadDetails()) {
        state.SkipWithError("no sample");
        return;
    }
    // A save as the program makes it: in its transaction, through the write
    // gate, which reads the sample's rights as stored.
    for (auto _ : state) {
        // One transaction per iteration. It is committed only when admission and the save both
        // succeed; otherwise the run is marked errored and the loop continues without a commit.
        db::Transaction tx(c);
        // admit receives the open transaction, the bench writer, the connection and a single gated
        // sample. Its result is tested, then dereferenced and passed to Save.
        const auto admitted = WriteGate::admit(tx, bench::kBenchWriter, &c, nullptr, {gatedSample(kSavedUSID)});
        if (!admitted || !s->Save(*admitted)) {
            state.SkipWithError("save failed");
            continue;
        }
        tx.commit();
    }
}

// The same rows written with the C API: the TA_Sample row updated in place,
// the detail and media rows deleted and inserted again, in one transaction.
void BM_Raw_SampleWrite(benchmark::State& state)
{
    sqlite3* h = connection().handle();
    const std::string usid = kSavedUSID.toStdString();
    // When del is null, ins holds an UPDATE of the row in place; otherwise ins is an INSERT that
    // runs after the DELETE. rows holds the captured column values of each stored row.
    struct TableRows {
        sqlite3_stmt* del = nullptr;
        sqlite3_stmt* ins = nullptr;
        std::vector<std::vector<sqlite3_value*>> rows;
    };
    std::vector<TableRows> tables;
    // Captures, before timing, the saved sample's current rows in one table, and builds the
    // matching write statements from that table's column names.
    auto capture = [&](const std::string& table, bool forUpdate) {
        TableRows t;
        sqlite3_stmt* sel = prepare(h, "SELECT * FROM \"" + table + "\" WHERE USID = ?1 ORDER BY rowid");
        sqlite3_bind_text(sel, 1, usid.c_str(), -1, SQLITE_STATIC);
        const int n = sqlite3_column_count(sel);
        std::string cols, marks;
        for (int i = 0; i < n; ++i) {
            const std::string name = sqlite3_column_name(sel, i);
            // For columns A and B: with forUpdate, cols becomes "A"=?1,"B"=?2 and the UPDATE ends
            // WHERE USID = ?3; without it, cols is "A","B" and marks is ?1,?2.
            cols += (i ? "," : "") + ("\"" + name + "\"" + (forUpdate ? "=?" + std::to_string(i + 1) : ""));
            marks += (i ? ",?" : "?") + std::to_string(i + 1);
        }
        while (sqlite3_step(sel) == SQLITE_ROW) {
            std::vector<sqlite3_value*> row;
            // sqlite3_value_dup copies each value so it survives the finalize of the SELECT. The
            // copies are freed with sqlite3_value_free at the end.
            for (int i = 0; i < n; ++i) row.push_back(sqlite3_value_dup(sqlite3_column_value(sel, i)));
            t.rows.push_back(row);
        }
        sqlite3_finalize(sel);
        if (forUpdate) {
            t.ins = prepare(h, "UPDATE \"" + table + "\" SET " + cols + " WHERE USID = ?" + std::to_string(n + 1));
        } else {
            t.del = prepare(h, "DELETE FROM \"" + table + "\" WHERE USID = ?1");
            t.ins = prepare(h, "INSERT INTO \"" + table + "\" (" + cols + ") VALUES (" + marks + ")");
        }
        tables.push_back(std::move(t));
    };
    capture("TA_Sample", true);
    for (const char* t : {"TA_SampleLabResultID", "TA_SampleDescriptors", "TA_SamplePhotos", "TA_SamplePersonnel",
                          "TA_SampleAccessRights", "TA_SampleAccessPersonnel"})
        capture(t, false);
    const std::map<QString, std::string> mediaTable = {
        {"Soil", "TA_SampleSoil"},   {"Rock", "TA_SampleRock"},   {"Surface water", "TA_SampleSurfaceWater"},
        {"Fluid", "TA_SampleSurfaceWater"}, {"Groundwater", "TA_SampleGroundWater"}, {"Solid", "TA_SampleSolid"},
        {"Biological", "TA_SampleBiological"}, {"Air", "TA_SampleAir"}, {"Other", "TA_SampleOther"}};
    // The media table comes from the generated sample's MediaType; map::at throws
    // std::out_of_range if that type is not in the map.
    capture(mediaTable.at(tavo::bench::benchSample(kSavedIndex).MediaType), false);

    for (auto _ : state) {
        // IMMEDIATE takes the write lock when the transaction begins, not at the first write.
        exec(h, "BEGIN IMMEDIATE");
        for (auto& t : tables) {
            if (t.del) {
                sqlite3_bind_text(t.del, 1, usid.c_str(), -1, SQLITE_STATIC);
                // Deleting first means the re-inserted rows replace the old ones instead of adding
                // copies on every iteration.
                sqlite3_step(t.del);
                sqlite3_reset(t.del);
            }
            for (const auto& row : t.rows) {
                for (size_t i = 0; i < row.size(); ++i) sqlite3_bind_value(t.ins, int(i + 1), row[i]);
                // Only the UPDATE has the extra parameter, n+1, which carries the USID for its
                // WHERE clause.
                if (!t.del) sqlite3_bind_text(t.ins, int(row.size() + 1), usid.c_str(), -1, SQLITE_STATIC);
                // A failed step marks the run as errored, but the remaining rows are still written
                // and committed.
                if (sqlite3_step(t.ins) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(h));
                sqlite3_reset(t.ins);
            }
        }
        exec(h, "COMMIT");
    }
    for (auto& t : tables) {
        // For TA_Sample, del is null; sqlite3_finalize on a null pointer does nothing.
        sqlite3_finalize(t.del);
        sqlite3_finalize(t.ins);
        for (auto& row : t.rows)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
    }
}

BENCHMARK(BM_SampleList_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_SampleRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabResultList_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_LabRead)->Unit(benchmark::kMillisecond);
// Iterations(3) fixes the iteration count of the heavy detail reads and appends "/iterations:3" to
// the reported name, which the ratio pairs must match exactly.
BENCHMARK(BM_Sample_LoadDetails_All)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Raw_DetailRead_All)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Raw_DetailRead_InTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Sample_Save)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Raw_SampleWrite)->Unit(benchmark::kMicrosecond);

// Shows the runs as usual and keeps their times for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores the mean real time per iteration, in nanoseconds, for each non-aggregate run without
    // an error. For example, 0.6 s accumulated over 3 iterations gives 2e8 ns. A later run with
    // the same name overwrites the earlier one.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_ns[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations) * 1e9;
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const
    {
        // Store benchmark paired with its raw counterpart. A pair is skipped if either name was
        // never recorded, for example because a filter left it out.
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_SampleList_Load", "BM_Raw_SampleRead"},
            {"BM_LabResultList_Load", "BM_Raw_LabRead"},
            {"BM_Sample_LoadDetails_All/iterations:3", "BM_Raw_DetailRead_All/iterations:3"},
            {"BM_Sample_LoadDetails_All/iterations:3", "BM_Raw_DetailRead_InTransaction/iterations:3"},
            {"BM_Sample_Save", "BM_Raw_SampleWrite"},
            {"BM_Exchange_Import/iterations:2", "BM_Raw_ExchangeInsert/iterations:2"},
            {"BM_Exchange_ImportDocument/iterations:2", "BM_Raw_ExchangeInsert/iterations:2"},
            {"BM_OpenProject", "BM_Raw_OpenProjectRead"},
        };
        std::printf("\n%-42s %12s %12s %8s\n", "store operation", "store", "raw sqlite", "ratio");
        for (const auto& [ours, raw] : pairs) {
            auto a = m_ns.find(ours), b = m_ns.find(raw);
            if (a == m_ns.end() || b == m_ns.end()) continue;
            // Times are shown in milliseconds; a store time of 12 ms against a raw time of 4 ms
            // prints 3.00x.
            std::printf("%-42s %10.3f ms %10.3f ms %7.2fx\n", ours, a->second / 1e6, b->second / 1e6,
                        a->second / b->second);
        }
    }

private:
    // Mean nanoseconds per iteration, keyed by the full benchmark name.
    std::map<std::string, double> m_ns;
};

}  // namespace

int main(int argc, char** argv)
{
    // As the program does at start-up (TAVO_BENCH_UNTUNED_HEAP=1 leaves the
    // C library's defaults, to see what the tuning brings).
    if (!std::getenv("TAVO_BENCH_UNTUNED_HEAP")) tavo::mem::TuneHeap();
    // "--child" is handled before benchmark::Initialize, so the library never parses the child's
    // arguments; the heap tuning above has already run.
    if (argc > 1 && std::string(argv[1]) == "--child") return tavo::bench::runChildMode(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Extra benchmarks are registered after flag parsing and before the run.
    tavo::bench::registerScaleBenchmarks();
    BenchProject::instance();  // generated before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Called only after every run has been reported, so m_ns is complete.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
