// A season's project (10,000 samples, 20,000 analyses, 2,000 stations) and
// ten times that: the project load (warm, and cold: first in a new process),
// the details of every sample, and the table import of the project's exported
// file, each beside raw SQLite doing the same reads or inserts. Counters: the
// program's time, the floor's, their ratio, and memory.
//
// The ten-times project, the 1.2 GB file and the 300 MB generated file are
// large: they run only with TAVO_BENCH_LARGE=1 in the environment.

#include "BenchProject.h"
#include "BenchScale.h"

#include "data/Project.h"
#include "data/SampleList.h"
#include "exchange/ProjectExchange.h"
#include "exchange/TableExchange.h"
#include "exchange/XmlParserElement.h"
#include "platform/db/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace tavo;
using tavo::bench::BenchProject;

namespace {

using Clock = std::chrono::steady_clock;
// Elapsed seconds from a to b as a double.
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kStations = 2000;
// The same ID and name as BenchProject's header, so copies of its database match benchHeader and
// the file name pattern built from them.
const char* const kProjectID = "BENCH";
const char* const kProjectName = "Benchmark";

// Only the ID and name are set; every other header field keeps its default.
TAVO_Project benchHeader()
{
    TAVO_Project h;
    h.ProjectID = kProjectID;
    h.ProjectName = kProjectName;
    return h;
}

// Only the exact value "1" turns the large runs on; "true" or "yes" do not.
bool large()
{
    const char* v = std::getenv("TAVO_BENCH_LARGE");
    return v && std::string(v) == "1";
}

// One filter, used by the export, the halving, the raw insert and the row comparison, so all of
// them see the same set of tables.
std::vector<QString> projectTables(db::Connection& c)
{
    std::vector<QString> out;
    for (const QString& t : c.tableNames())
        if (importAllows(ImportKind::Project, t)) out.push_back(t);
    return out;
}

// ------------------------------------------------------------ raw SQLite

// Reads every column of every row as SQLite hands it out.
std::int64_t rawReadAll(sqlite3* db, const char* sql)
{
    // The sum ties every fetched value into the result so that the reads cannot be optimised away.
    // A text value adds its first byte and its length.
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::int64_t sum = 0;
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

// What Project::Load reads, read raw: open, the four lists, close.
std::int64_t rawProjectRead(const QString& path)
{
    // BEGIN makes the four reads one read transaction. The tables are read in the order lab,
    // sample, station, borehole.
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    std::int64_t sum = rawReadAll(db, "SELECT * FROM TA_Lab ORDER BY rowid");
    sum += rawReadAll(db, "SELECT * FROM TA_Sample ORDER BY rowid");
    sum += rawReadAll(db, "SELECT * FROM TA_Station ORDER BY rowid");
    sum += rawReadAll(db, "SELECT * FROM Log_Borehole ORDER BY rowid");
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    return sum;
}

// The reads of LoadDetails for every sample, raw: six detail tables and the
// media table of each sample's type, optionally in one read transaction.
struct RawDetailReader {
    sqlite3* h;
    // One statement for each of the six detail tables, prepared once and rebound for every sample.
    std::vector<sqlite3_stmt*> details;
    // Keyed by MediaType. A type with no entry gets only the six detail reads.
    std::map<std::string, sqlite3_stmt*> media;
    std::vector<std::pair<std::string, std::string>> keys;  // USID, MediaType

    // All statements are prepared up front, so readAll times only binding and stepping. The key
    // texts are copied into std::string at once, because the pointers from sqlite3_column_text
    // last only until the next step.
    explicit RawDetailReader(sqlite3* handle) : h(handle)
    {
        for (const char* t : {"TA_SampleLabResultID", "TA_SampleDescriptors", "TA_SamplePhotos", "TA_SamplePersonnel",
                              "TA_SampleAccessRights", "TA_SampleAccessPersonnel"})
            details.push_back(prepare(std::string("SELECT * FROM \"") + t + "\" WHERE USID = ?1 ORDER BY rowid"));
        // "Fluid" and "Surface water" both read TA_SampleSurfaceWater, so nine types use eight
        // tables; each type still gets a statement of its own.
        const std::map<std::string, std::string> tables = {
            {"Soil", "TA_SampleSoil"}, {"Rock", "TA_SampleRock"}, {"Surface water", "TA_SampleSurfaceWater"},
            {"Fluid", "TA_SampleSurfaceWater"}, {"Groundwater", "TA_SampleGroundWater"}, {"Solid", "TA_SampleSolid"},
            {"Biological", "TA_SampleBiological"}, {"Air", "TA_SampleAir"}, {"Other", "TA_SampleOther"}};
        for (const auto& [type, table] : tables)
            media[type] = prepare("SELECT * FROM \"" + table + "\" WHERE USID = ?1 ORDER BY rowid");
        sqlite3_stmt* k = prepare("SELECT USID, MediaType FROM TA_Sample ORDER BY rowid");
        while (sqlite3_step(k) == SQLITE_ROW)
            keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(k, 0)),
                              reinterpret_cast<const char*>(sqlite3_column_text(k, 1)));
        sqlite3_finalize(k);
    }
    // Only the statements are finalized; the handle is the caller's and stays open.
    ~RawDetailReader()
    {
        for (sqlite3_stmt* st : details) sqlite3_finalize(st);
        for (auto& [type, st] : media) sqlite3_finalize(st);
    }
    // A failed prepare throws with SQLite's message, so a missing table stops the benchmark
    // instead of reading nothing.
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h));
        return st;
    }
    // Reset at the end so the same statement can be bound to the next USID.
    static void readRows(sqlite3_stmt* st)
    {
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
                case SQLITE_TEXT:
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(st, i));
                    break;
                default: break;
                }
            }
        sqlite3_reset(st);
    }
    // SQLITE_STATIC is enough because each usid string lives in keys for the whole step-and-reset.
    // Without inTransaction, each statement runs in its own automatic read transaction, which is
    // the difference the two timings measure.
    void readAll(bool inTransaction)
    {
        if (inTransaction) sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        for (const auto& [usid, type] : keys) {
            for (sqlite3_stmt* st : details) {
                sqlite3_bind_text(st, 1, usid.c_str(), int(usid.size()), SQLITE_STATIC);
                readRows(st);
            }
            if (auto m = media.find(type); m != media.end()) {
                sqlite3_bind_text(m->second, 1, usid.c_str(), int(usid.size()), SQLITE_STATIC);
                readRows(m->second);
            }
        }
        if (inTransaction) sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// Inserts every row of the project tables of source into target, in one
// transaction, each value bound as SQLite hands it out.
void rawInsert(const QString& source, const QString& target)
{
    // The table list comes from a read-only db::Connection that is closed at the end of the block,
    // before the raw handles begin. BEGIN on the source reads every table from one snapshot; BEGIN
    // IMMEDIATE takes the target's write lock before the first insert.
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    sqlite3_open_v2(source.toUtf8().constData(), &src, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(target.toUtf8().constData(), &dst, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<std::string> tables;
    {
        db::Connection c;
        c.open(source, db::Connection::Mode::ReadOnly);
        for (const QString& t : projectTables(c)) tables.push_back(t.toStdString());
    }
    sqlite3_exec(src, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(dst, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const std::string& t : tables) {
        sqlite3_stmt* sel = nullptr;
        sqlite3_prepare_v2(src, ("SELECT * FROM \"" + t + "\" ORDER BY rowid").c_str(), -1, &sel, nullptr);
        const int n = sqlite3_column_count(sel);
        std::string cols, marks;
        // The column list is built from the source's column names, so the target's column order
        // does not matter. Three columns a, b, c give INSERT INTO "t" ("a","b","c") VALUES
        // (?1,?2,?3).
        for (int i = 0; i < n; ++i) {
            cols += std::string(i ? "," : "") + "\"" + sqlite3_column_name(sel, i) + "\"";
            marks += (i ? ",?" : "?") + std::to_string(i + 1);
        }
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(dst, ("INSERT INTO \"" + t + "\" (" + cols + ") VALUES (" + marks + ")").c_str(), -1, &ins,
                           nullptr);
        while (sqlite3_step(sel) == SQLITE_ROW) {
            // sqlite3_bind_value binds each value with the storage class it was read with, so no
            // conversion is done.
            for (int i = 0; i < n; ++i) sqlite3_bind_value(ins, i + 1, sqlite3_column_value(sel, i));
            // A failed insert throws with the target's message; otherwise the reset readies the
            // statement for the next row.
            if (sqlite3_step(ins) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(dst));
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(sel);
    }
    sqlite3_exec(dst, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(dst);
    sqlite3_close_v2(src);
}

// ------------------------------------------------------------ child processes

long peakKB()
{
    // Peak resident size. Linux reports ru_maxrss in kilobytes, and the callers divide by 1024 to
    // get MB.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Minor page faults so far in this process; callers subtract an earlier reading to get the faults
// of one step.
long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

std::string selfPath()
{
    // Linux's /proc link to the running executable. One byte of the buffer is kept spare, and a
    // failed readlink gives an empty string.
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Runs this program in a child mode and returns the numbers it prints.
std::vector<double> runChild(const std::vector<std::string>& args)
{
    // Each argument is wrapped in single quotes, so paths with spaces reach the child whole.
    // Numbers are read from the child's standard output until one fails to parse; its standard
    // error passes through. A "project-load" child printing "0.123456 5400 10000" gives {0.123456,
    // 5400, 10000}. If popen fails the vector is empty, and every caller's size check treats that
    // as a failed run.
    std::string cmd = "'" + selfPath() + "' --child";
    for (const auto& a : args) cmd += " '" + a + "'";
    std::vector<double> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    double v = 0;
    while (std::fscanf(p, "%lf", &v) == 1) out.push_back(v);
    pclose(p);
    return out;
}

// ------------------------------------------------------------ projects

// A project database under a Database folder as Project::Load finds it, with
// the benchmark project's samples and analyses, 2,000 stations, all factor
// times over; and an empty main database.
struct ScaledProject {
    // The temporary folder is used only when no base is given.
    QTemporaryDir dir;
    QString databaseFolder, path, mainPath;
    int samples = 0;

    // In a temporary folder, or in base (kept) when one is given.
    explicit ScaledProject(int factor, const QString& base = {})
    {
        // The layout is <base>/Database/Projects/BENCH_PN_Benchmark.db, with main.db beside the
        // Database folder.
        databaseFolder = (base.isEmpty() ? dir.path() : base) + "/Database";
        QDir().mkpath(databaseFolder + "/Projects");
        path = databaseFolder + "/Projects/" + kProjectID + "_PN_" + kProjectName + ".db";
        mainPath = (base.isEmpty() ? dir.path() : base) + "/main.db";
        // The first call builds the shared BenchProject. QFile::copy does not overwrite, so a kept
        // base must not already hold the project file, or the copy fails and the process aborts.
        if (!QFile::copy(BenchProject::instance().path(), path)) std::abort();
        db::Connection c;
        c.open(path);
        // Stations are added before the multiplying, so they are copied factor times as well.
        tavo::bench::fillStations(c, kProjectID, kStations);
        if (factor > 1) {
            std::fprintf(stderr, "Multiplying the project by %d...\n", factor);
            tavo::bench::multiplyProject(c, factor);
        }
        // Counted after multiplying: factor 10 gives 100,000 samples, which the benchmarks check
        // every load against.
        samples = int(std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM TA_Sample")));
        db::createDatabase(mainPath, db::SchemaKind::Main);
    }

    // One project per factor, built on first use and kept to the end of the process, so each is
    // generated once and shared by every benchmark.
    static ScaledProject& of(int factor)
    {
        static std::map<int, std::unique_ptr<ScaledProject>> made;
        auto& p = made[factor];
        if (!p) p = std::make_unique<ScaledProject>(factor);
        return *p;
    }
};

// ------------------------------------------------------------ project load

void BM_ProjectLoad_Warm(benchmark::State& state)
{
    // The connection is reused across iterations; Project is built against it each time, and only
    // Load is timed. The project is destroyed before conn.close. The raw read comes after that
    // close, so the two sides never share an open handle.
    ScaledProject& p = ScaledProject::of(int(state.range(0)));
    db::Connection conn;
    double store = 0, raw = 0;
    for (auto _ : state) {
        auto project = std::make_unique<Project>(conn, p.databaseFolder, benchHeader());
        const auto t0 = Clock::now();
        const bool ok = project->Load();
        const auto t1 = Clock::now();
        if (!ok || int(project->Samples.GetCount()) != p.samples) state.SkipWithError("project load failed");
        project.reset();
        conn.close();
        const auto r0 = Clock::now();
        benchmark::DoNotOptimize(rawProjectRead(p.path));
        const auto r1 = Clock::now();
        // With manual time, only the store's load counts as the iteration's time; the raw time is
        // kept for the counters.
        state.SetIterationTime(seconds(t0, t1));
        store += seconds(t0, t1);
        raw += seconds(r0, r1);
    }
    // Heap per list-loaded sample: one sample list loaded alone.
    conn.open(p.path);
    // malloc_trim and mallinfo2 are glibc's. uordblks is the heap in use, so the rise over one
    // list load divided by its sample count gives bytes per sample. For example, a 50 MB rise over
    // 10,000 samples gives 5,000.
    malloc_trim(0);
    const auto before = mallinfo2().uordblks;
    auto list = std::make_unique<SampleList>(conn, benchHeader());
    list->Load();
    const auto after = mallinfo2().uordblks;
    state.counters["bytes/sample"] = double(after - before) / double(list->GetCount());
    list.reset();
    const double n = double(state.iterations());
    state.counters["store_ms"] = 1000 * store / n;
    state.counters["raw_ms"] = 1000 * raw / n;
    // The ratio of the totals, which equals the ratio of the means.
    state.counters["vs_raw"] = store / raw;
    state.counters["samples"] = p.samples;
}

// Each side in processes of its own, so that each is the first load of its
// process; the best of five.
void BM_ProjectLoad_Cold(benchmark::State& state)
{
    ScaledProject& p = ScaledProject::of(int(state.range(0)));
    // Starting at 1e9, so the first successful run always replaces the best time.
    double store = 1e9, raw = 1e9, storeFaults = 0, rawFaults = 0;
    for (auto _ : state) {
        for (int k = 0; k < 5; ++k) {
            const auto s = runChild({"project-load", p.databaseFolder.toStdString()});
            const auto r = runChild({"raw-project-read", p.path.toStdString()});
            // A project-load child prints time, faults and sample count, the count being -1 when
            // Load failed. A raw child prints time and faults. Too few numbers or a wrong count
            // stops the runs.
            if (s.size() < 3 || r.size() < 2 || int(s[2]) != p.samples) {
                state.SkipWithError("child failed");
                break;
            }
            // The faults reported are those of the fastest run, not a minimum of their own.
            if (s[0] < store) store = s[0], storeFaults = s[1];
            if (r[0] < raw) raw = r[0], rawFaults = r[1];
        }
        state.SetIterationTime(store);
    }
    state.counters["store_ms"] = 1000 * store;
    state.counters["raw_ms"] = 1000 * raw;
    state.counters["vs_raw"] = store / raw;
    state.counters["store_faults"] = storeFaults;
    state.counters["raw_faults"] = rawFaults;
}

// ------------------------------------------------------------ every sample's details

// The samples of a project opened as the program opens one (Project::Load,
// which also readies the heap for the project's size), then every sample's
// details in one read transaction.
void BM_LoadDetails(benchmark::State& state)
{
    // The load is not timed; only LoadDetails for every sample, inside one read transaction, is.
    ScaledProject& p = ScaledProject::of(int(state.range(0)));
    db::Connection conn;
    double store = 0, rawInTx = 0, rawOutside = 0;
    for (auto _ : state) {
        auto project = std::make_unique<Project>(conn, p.databaseFolder, benchHeader());
        if (!project->Load() || int(project->Samples.GetCount()) != p.samples) {
            state.SkipWithError("project load failed");
            break;
        }
        SampleList& list = project->Samples;
        const auto t0 = Clock::now();
        {
            db::ReadTransaction read(conn);
            for (int i = 0; i < list.GetCount(); ++i) list.GetSample(i)->LoadDetails();
        }
        const auto t1 = Clock::now();
        double t2s = 0, t3s = 0;
        {
            // The raw reader uses the same connection's handle, after the store has read the same
            // pages. It is destroyed at the end of this block, so its statements are finalized
            // before conn closes; SQLite refuses to close a handle with unfinalized statements.
            RawDetailReader raw(conn.handle());
            const auto r0 = Clock::now();
            raw.readAll(true);
            const auto r1 = Clock::now();
            raw.readAll(false);
            const auto r2 = Clock::now();
            t2s = seconds(r0, r1);
            t3s = seconds(r1, r2);
        }
        project.reset();
        conn.close();
        state.SetIterationTime(seconds(t0, t1));
        store += seconds(t0, t1);
        rawInTx += t2s;
        rawOutside += t3s;
    }
    const double n = double(state.iterations());
    state.counters["store_ms"] = 1000 * store / n;
    state.counters["raw_tx_ms"] = 1000 * rawInTx / n;
    state.counters["raw_notx_ms"] = 1000 * rawOutside / n;
    state.counters["vs_raw_tx"] = store / rawInTx;
    state.counters["samples"] = p.samples;
}

// ------------------------------------------------------------ table import

// The project file of a scaled project (all of it, or the first half of each
// table), written by the streamed export.
struct ExportedFile {
    // megabytes is the written file's size; rows is the number of project-table rows an import
    // must bring back.
    QTemporaryDir dir;
    QString source, file;
    double megabytes = 0;
    std::int64_t rows = 0;

    ExportedFile(ScaledProject& p, bool half)
    {
        source = p.path;
        // The halved copy keeps, in each project table, the rows up to half the highest rowid.
        // With SQL integer division, a maximum of 10,001 keeps rowids 1 to 5,000.
        if (half) {
            source = dir.filePath("half.db");
            if (!QFile::copy(p.path, source)) std::abort();
            db::Connection h;
            h.open(source);
            for (const QString& t : projectTables(h))
                h.execute("DELETE FROM " + db::quoteIdent(t) + " WHERE rowid > (SELECT max(rowid) / 2 FROM " +
                          db::quoteIdent(t) + ")");
        }
        file = dir.filePath("Project_BENCH.xml");
        db::Connection c;
        c.open(source);
        if (!exportProject(c, file)) throw std::runtime_error("export failed");
        // Counted from source after any halving, so the figure is what the export wrote.
        for (const QString& t : projectTables(c))
            rows += std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM " + db::quoteIdent(t)));
        megabytes = double(QFileInfo(file).size()) / 1e6;
        std::fprintf(stderr, "Project file: %.1f MB, %lld rows\n", megabytes, static_cast<long long>(rows));
    }

    // The header elements are built in memory and then streamed. The project is opened, its name
    // child written and the tables element opened. Every project table is exported under one read
    // transaction, so all come from one snapshot. The two Close calls end tables and then project,
    // in reverse order of opening. Any failed step returns false.
    static bool exportProject(db::Connection& c, const QString& path)
    {
        VESKXmlParser heads;
        auto* root = heads.OpenElement("project");
        root->AddChild("name")->SetText("Benchmark");
        auto* tables = heads.OpenElement("tables");
        return heads.SaveStreamed(path.toStdString(), [&](XmlStreamWriter& out) {
            if (!out.Open(*root) || !out.Write(*root->GetChild(0)) || !out.Open(*tables)) return false;
            db::ReadTransaction read(c);
            for (const QString& t : projectTables(c))
                if (!ExportTable(c, t, out)) return false;
            out.Close();
            out.Close();
            return true;
        });
    }

    // The same name always gives the same path; any earlier file is removed and an empty project
    // schema made in its place.
    QString freshTarget(const QString& name) const
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        db::createDatabase(path, db::SchemaKind::Project);
        return path;
    }
};

// Rows of the source that the import did not bring back, and rows it
// brought that the source lacks, each value compared as the file carries it:
// a text without the blanks around it (the reader trims them), NULL text as
// "", a NULL number as 0 (a date or amount stays NULL), floating point to
// the digits the file writes.
std::int64_t differingRows(const QString& source, const QString& target)
{
    // The target is attached as "imported", so main.<table> is the source and imported.<table> the
    // target.
    db::Connection c;
    c.open(source);
    c.attach(target, "imported");
    std::int64_t differing = 0;
    for (const QString& t : projectTables(c)) {
        QStringList values;
        for (const auto& col : c.tableColumns(t)) {
            const QString q = db::quoteIdent(col.name);
            // char(9, 10, 13, 32) is tab, line feed, carriage return and space. So "  abc\n" and
            // "abc" compare equal, and a NULL text equals "".
            if (db::isTextKind(col.kind)) values << "trim(coalesce(" + q + ", ''), char(9, 10, 13, 32))";
            else if (col.kind == db::FieldKind::DateTime || col.kind == db::FieldKind::Currency)
                values << "round(" + q + ", 6)";
            else if (db::isFloatKind(col.kind)) values << "round(coalesce(" + q + ", 0), 6)";
            else values << "coalesce(" + q + ", 0)";
        }
        const QString a = "SELECT " + values.join(',') + " FROM main." + db::quoteIdent(t);
        const QString b = "SELECT " + values.join(',') + " FROM imported." + db::quoteIdent(t);
        // EXCEPT works on sets, so identical rows repeated on one side count once. Both directions
        // are added, so a changed row counts twice: once missing and once extra.
        differing += std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM (" + a + " EXCEPT " + b + ")"));
        differing += std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM (" + b + " EXCEPT " + a + ")"));
    }
    return differing;
}

// The import and the raw insert of the same rows, each in a fresh process,
// taken in turn `pairs` times; the best of each is kept (vs_raw), and the
// middle of the pairs' own ratios (vs_raw_median), as this machine's speed
// swings from second to second (the raw insert alone was seen to take 0.27 s
// and 0.93 s a minute apart). TAVO_BENCH_PAIRS overrides the number.
void importBeside(benchmark::State& state, ExportedFile& f, const QString& mainPath, bool roundTrip,
                  bool withProgress = false, int pairs = 3)
{
    // A value that atoi cannot read gives 0 and is raised to 1.
    if (const char* v = std::getenv("TAVO_BENCH_PAIRS")) pairs = std::max(1, std::atoi(v));
    for (auto _ : state) {
        double store = 0, raw = 0, storePeak = 0, rawPeak = 0;
        std::vector<double> ratios;  // of each pair
        bool failed = false;
        // Each pair runs the import child first and then the raw child, each into a freshly made
        // database. A pair fails on short output, an import not reporting 1, or a row count other
        // than f.rows.
        for (int k = 0; k < pairs && !failed; ++k) {
            const QString target = f.freshTarget("imported.db");
            std::vector<std::string> args{"import", f.file.toStdString(), target.toStdString(),
                                          mainPath.toStdString()};
            if (withProgress) args.push_back("progress");
            const auto s = runChild(args);
            const QString rawTarget = f.freshTarget("raw.db");
            const auto r = runChild({"raw-insert", f.source.toStdString(), rawTarget.toStdString()});
            failed = s.size() < 4 || r.size() < 2 || s[3] != 1 || std::int64_t(s[2]) != f.rows;
            if (!failed) {
                ratios.push_back(s[0] / r[0]);
                // k ? … : … takes the first pair's figure as the starting point; a failed pair
                // stops the loop, so no failed figure is used.
                store = k ? std::min(store, s[0]) : s[0];
                raw = k ? std::min(raw, r[0]) : r[0];
                // Peaks arrive in KB; /1024 gives MB.
                storePeak = std::max(storePeak, s[1] / 1024);
                rawPeak = std::max(rawPeak, r[1] / 1024);
                // The comparison is made on the first pair only, before the target is removed
                // below.
                if (roundTrip && k == 0) state.counters["differing_rows"] = double(differingRows(f.source, target));
            }
            QFile::remove(target);
            QFile::remove(rawTarget);
        }
        if (failed) {
            state.SkipWithError("import failed");
            break;
        }
        state.SetIterationTime(store);
        state.counters["store_s"] = store;
        state.counters["raw_s"] = raw;
        state.counters["vs_raw"] = store / raw;
        std::sort(ratios.begin(), ratios.end());
        // After sorting, size/2 is the middle of an odd count. With two ratios, 1.1 and 1.4, it
        // picks 1.4. The list is never empty here, since pairs is at least 1 and no pair failed.
        state.counters["vs_raw_median"] = ratios[ratios.size() / 2];
        state.counters["store_peak_MB"] = storePeak;
        state.counters["raw_peak_MB"] = rawPeak;
        state.counters["pairs"] = pairs;
    }
    state.counters["file_MB"] = f.megabytes;
    state.counters["rows"] = double(f.rows);
}

void BM_Import_60MB(benchmark::State& state)
{
    // Half of each table of the season's project, exported before the timing starts.
    ExportedFile f(ScaledProject::of(1), true);
    importBeside(state, f, ScaledProject::of(1).mainPath, true);
}

void BM_Import_120MB(benchmark::State& state)
{
    ExportedFile f(ScaledProject::of(1), false);
    importBeside(state, f, ScaledProject::of(1).mainPath, true);
}

// As the program imports a project: with its progress window's reports.
void BM_Import_60MB_WithProgress(benchmark::State& state)
{
    ExportedFile f(ScaledProject::of(1), true);
    importBeside(state, f, ScaledProject::of(1).mainPath, true, true);
}

void BM_Import_120MB_WithProgress(benchmark::State& state)
{
    ExportedFile f(ScaledProject::of(1), false);
    importBeside(state, f, ScaledProject::of(1).mainPath, true, true);
}

// Export then import of the ten-times project: the file round-trips.
void BM_Import_1200MB_RoundTrip(benchmark::State& state)
{
    // The ten-times project, with a single pair because each run is long.
    ExportedFile f(ScaledProject::of(10), false);
    importBeside(state, f, ScaledProject::of(10).mainPath, true, false, 1);
}

// A file over the old 256 MB limit, made on the fly: soil records of samples
// of their own, each with every column. It must import whole.
void BM_Import_Generated300MB(benchmark::State& state)
{
    // One TA_SampleSoil table: an entry element with one column child per schema column, refilled
    // for each n. USID G_n keeps every row's key its own; floats get n%1000 followed by ".25", and
    // integers get n%2.
    QTemporaryDir dir;
    const QString file = dir.filePath("Generated.xml");
    std::int64_t rows = 0;
    {
        VESKXmlParser heads;
        auto* root = heads.OpenElement("project");
        auto* tables = heads.OpenElement("tables");
        auto* table = heads.OpenElement("table");
        table->AddAttribute("name", "TA_SampleSoil");
        auto* entry = heads.OpenElement("entry");
        std::vector<VESKXmlParser::Element*> cells;
        db::Connection c;
        c.open(ScaledProject::of(1).path);
        for (const auto& col : c.tableColumns("TA_SampleSoil")) {
            auto* e = entry->AddChild("column");
            e->AddAttribute("name", col.name.toStdString());
            cells.push_back(e);
        }
        const auto cols = c.tableColumns("TA_SampleSoil");
        const auto fill = [&](std::int64_t n) {
            for (std::size_t i = 0; i < cols.size(); ++i) {
                const QString& name = cols[i].name;
                std::string text;
                if (name == "USID") text = "G_" + std::to_string(n);
                else if (name == "ProjectID") text = kProjectID;
                else if (db::isFloatKind(cols[i].kind)) text = std::to_string(n % 1000) + ".25";
                else if (db::isIntegerKind(cols[i].kind)) text = std::to_string(n % 2);
                else text = name.toStdString() + " of generated sample " + std::to_string(n);
                cells[i]->SetText(text);
            }
        };
        // As many entries as make some 310 MB.
        XmlOutput probe;
        // One filled entry is written to measure its size. 310e6 divided by that size, plus one,
        // gives the entry count, so 1,000 bytes gives 310,001. Later entries carry longer numbers,
        // so the file ends somewhat larger.
        fill(0);
        entry->Write(probe, 3);
        const std::int64_t limit = std::int64_t(310e6 / double(probe.Bytes().size())) + 1;
        // The three Close calls end table, tables and project, in reverse order of opening.
        heads.SaveStreamed(file.toStdString(), [&](XmlStreamWriter& out) {
            out.Open(*root);
            out.Open(*tables);
            out.Open(*table);
            for (std::int64_t n = 0; n < limit; ++n) {
                fill(n);
                if (!out.Write(*entry)) return false;
                ++rows;
            }
            out.Close();
            out.Close();
            out.Close();
            return true;
        });
    }
    const double megabytes = double(QFileInfo(file).size()) / 1e6;
    const QString target = dir.filePath("target.db");
    // The target is created once, outside the loop.
    db::createDatabase(target, db::SchemaKind::Project);
    for (auto _ : state) {
        const auto s = runChild({"import", file.toStdString(), target.toStdString(),
                                 ScaledProject::of(1).mainPath.toStdString()});
        // The child's rows written must equal the entries generated, and its last number must
        // report success.
        if (s.size() < 4 || s[3] != 1 || std::int64_t(s[2]) != rows) {
            state.SkipWithError("the generated file did not import whole");
            break;
        }
        state.SetIterationTime(s[0]);
        state.counters["store_s"] = s[0];
        state.counters["store_peak_MB"] = s[1] / 1024;
    }
    db::Connection c;
    c.open(target);
    // The rows are recounted in the target itself, independently of the count the child reported.
    if (std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM TA_SampleSoil")) != rows)
        state.SkipWithError("rows missing after the import");
    state.counters["file_MB"] = megabytes;
    state.counters["rows"] = double(rows);
}

// ------------------------------------------------------------ project import

// File > Import > Project of the season's project as File > Export > Project
// writes it (some 120 MB, and 1.2 GB for the ten-times project): the header
// read through, then the tables, into a
// new project database and its Projects row, in a process of its own, with
// its peak memory beside the file's size; the header reading alone, the raw
// insert of the same rows, and the rows that did not come back as they were
// (1: the benchmark project has no attributes row, and the import writes one
// from the header).
void BM_ProjectImport(benchmark::State& state)
{
    // The project is exported once, outside the timed runs, with a header that also has a client
    // and a status.
    ScaledProject& p = ScaledProject::of(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath("Project_BENCH.xml");
    TAVO_Project header = benchHeader();
    header.Client = "Benchmark client";
    header.ClientID = "C1";
    header.Status = "Active";
    {
        db::Connection c;
        c.open(p.path);
        if (const ExchangeResult r = ExportProject(c, header, file, ProjectExporter{7, 0}); !r) {
            state.SkipWithError(r.text.toStdString().c_str());
            return;
        }
    }
    const double megabytes = double(QFileInfo(file).size()) / 1e6;
    const QString folder = dir.filePath("install");
    for (auto _ : state) {
        // Each run starts from an empty folder that holds only the main database and the blank
        // project database the child is given.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        db::createDatabase(folder + "/tavo_field.db", db::SchemaKind::Main);
        db::createDatabase(folder + "/BlankVESKProject.db", db::SchemaKind::Project);
        const auto s = runChild({"project-import", file.toStdString(), folder.toStdString()});
        const auto h = runChild({"project-header", file.toStdString()});
        const QString rawTarget = dir.filePath("raw.db");
        QFile::remove(rawTarget);
        db::createDatabase(rawTarget, db::SchemaKind::Project);
        const auto r = runChild({"raw-insert", p.path.toStdString(), rawTarget.toStdString()});
        // The import and header children print time, peak KB and 1 on success; the raw child
        // prints time and peak KB.
        if (s.size() < 3 || s[2] != 1 || h.size() < 3 || h[2] != 1 || r.size() < 2) {
            state.SkipWithError("the project import failed");
            break;
        }
        state.SetIterationTime(s[0]);
        state.counters["store_s"] = s[0];
        state.counters["raw_s"] = r[0];
        state.counters["vs_raw"] = s[0] / r[0];
        state.counters["peak_MB"] = s[1] / 1024;
        state.counters["header_s"] = h[0];
        state.counters["header_peak_MB"] = h[1] / 1024;
        // The source is compared with the project database the import wrote under the folder's
        // Projects, named by the same pattern.
        state.counters["differing_rows"] = double(
            differingRows(p.path, folder + "/Projects/" + kProjectID + "_PN_" + kProjectName + ".db"));
    }
    state.counters["file_MB"] = megabytes;
}

// The child modes of the project import: time, peak memory (KB), 1 when it
// worked.
int runProjectImportChild(const std::string& mode, const QString& file, const QString& folder)
{
    // Opens the folder's main database and imports the file into the folder, timing only
    // ImportProject. It prints time, peak KB and 1 or 0.
    if (mode == "project-import") {
        db::Connection main;
        main.open(folder + "/tavo_field.db");
        std::vector<TAVO_Project> headers;
        const auto t0 = Clock::now();
        const ExchangeResult r = ImportProject(main, folder, headers, file);
        const auto t1 = Clock::now();
        if (!r) std::fprintf(stderr, "%s\n", r.text.toStdString().c_str());
        std::printf("%.6f %ld %d\n", seconds(t0, t1), peakKB(), r ? 1 : 0);
        return 0;
    }
    // The header mode counts as a success only when the read works and gives this benchmark's
    // project ID.
    TAVO_Project header;
    const auto t0 = Clock::now();
    const ExchangeResult r = ReadProjectFileHeader(file, header);
    const auto t1 = Clock::now();
    std::printf("%.6f %ld %d\n", seconds(t0, t1), peakKB(), r && header.ProjectID == kProjectID ? 1 : 0);
    return 0;
}

}  // namespace

namespace tavo::bench {

void registerScaleBenchmarks()
{
    using benchmark::kMillisecond;
    auto* warm = benchmark::RegisterBenchmark("BM_ProjectLoad_Warm", BM_ProjectLoad_Warm);
    auto* cold = benchmark::RegisterBenchmark("BM_ProjectLoad_Cold", BM_ProjectLoad_Cold);
    auto* details = benchmark::RegisterBenchmark("BM_LoadDetails", BM_LoadDetails);
    // Factor 10 is added only for large runs.
    for (int factor : large() ? std::vector<int>{1, 10} : std::vector<int>{1}) {
        warm->Arg(factor);
        cold->Arg(factor);
        details->Arg(factor);
    }
    warm->UseManualTime()->Unit(kMillisecond)->Iterations(5);
    cold->UseManualTime()->Unit(kMillisecond)->Iterations(1);
    // A single iteration when large, since each run loads the details of 100,000 samples.
    details->UseManualTime()->Unit(kMillisecond)->Iterations(large() ? 1 : 3);
    benchmark::RegisterBenchmark("BM_Import_60MB", BM_Import_60MB)->UseManualTime()->Unit(kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Import_120MB", BM_Import_120MB)->UseManualTime()->Unit(kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_Import_60MB_WithProgress", BM_Import_60MB_WithProgress)
        ->UseManualTime()
        ->Unit(kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_Import_120MB_WithProgress", BM_Import_120MB_WithProgress)
        ->UseManualTime()
        ->Unit(kMillisecond)
        ->Iterations(1);
    // The project import runs on the season's project, and on the ten-times one when large.
    auto* projectImport = benchmark::RegisterBenchmark("BM_ProjectImport", BM_ProjectImport)->Arg(1);
    if (large()) projectImport->Arg(10);
    projectImport->UseManualTime()->Unit(kMillisecond)->Iterations(1);
    if (large()) {
        benchmark::RegisterBenchmark("BM_Import_1200MB_RoundTrip", BM_Import_1200MB_RoundTrip)
            ->UseManualTime()
            ->Unit(kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_Import_Generated300MB", BM_Import_Generated300MB)
            ->UseManualTime()
            ->Unit(kMillisecond)
            ->Iterations(1);
    }
}

// The child modes: one operation in a fresh process, its figures printed.
int runChildMode(int argc, char** argv)
{
    // argv[1] is the --child flag that runChild passes, argv[2] the mode, and arguments start at
    // argv[3]. arg(i) gives an empty string past argc. Each mode prints its numbers on one line
    // for runChild to read.
    const std::string mode = argc > 2 ? argv[2] : "";
    const auto arg = [&](int i) { return QString::fromLocal8Bit(argc > i ? argv[i] : ""); };
    // Faults and time are measured around Load alone; the count printed is -1 when Load fails.
    if (mode == "project-load") {
        db::Connection conn;
        Project project(conn, arg(3), benchHeader());
        const long f0 = minorFaults();
        const auto t0 = Clock::now();
        const bool ok = project.Load();
        const auto t1 = Clock::now();
        std::printf("%.6f %ld %d\n", seconds(t0, t1), minorFaults() - f0, ok ? int(project.Samples.GetCount()) : -1);
        return 0;
    }
    if (mode == "make-project") {
        // A scaled project kept in a folder, for profiling the child modes.
        ScaledProject p(std::atoi(argc > 4 ? argv[4] : "1"), arg(3));
        std::printf("%s\n", p.databaseFolder.toStdString().c_str());
        return 0;
    }
    if (mode == "load-details") {
        // The details of every sample of a project (its Database folder), for profiling.
        db::Connection conn;
        Project project(conn, arg(3), benchHeader());
        if (!project.Load()) return 1;
        SampleList& list = project.Samples;
        const auto t0 = Clock::now();
        bool ok = true;
        {
            db::ReadTransaction read(conn);
            // LoadDetails comes before && ok, so every sample's details load even after one has
            // failed.
            for (int i = 0; i < list.GetCount(); ++i) ok = list.GetSample(i)->LoadDetails() && ok;
        }
        const auto t1 = Clock::now();
        std::printf("%.6f %d\n", seconds(t0, t1), ok ? list.GetCount() : -1);
        return 0;
    }
    if (mode == "export-project") {
        // The project file of a project database (for profiling the import).
        db::Connection c;
        c.open(arg(3));
        const bool ok = ExportedFile::exportProject(c, arg(4));
        std::printf("%d\n", ok ? 1 : 0);
        return 0;
    }
    if (mode == "raw-project-read") {
        const long f0 = minorFaults();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(rawProjectRead(arg(3)));
        const auto t1 = Clock::now();
        std::printf("%.6f %ld\n", seconds(t0, t1), minorFaults() - f0);
        return 0;
    }
    if (mode == "import") {
        db::Connection main, target;
        main.open(arg(5));
        target.open(arg(4));
        // argv[3] is the file, argv[4] the target, argv[5] the main database.
        TableImport import(main, target, kProjectID);
        // The progress window's part: it takes every report and goes on.
        struct Reports : TableImportProgress {
            std::uint64_t seen = 0;
            bool Report(const TableImportReport& r) override
            {
                // Counts the reports of Kind 2 and always returns true, so the import goes on.
                seen += r.Kind == 2 ? 1 : 0;
                return true;
            }
        } reports;
        const bool withProgress = argc > 6 && std::string(argv[6]) == "progress";
        const auto t0 = Clock::now();
        const bool ok = import.ImportNewProject(argv[3], withProgress ? &reports : nullptr);
        const auto t1 = Clock::now();
        if (!ok) std::fprintf(stderr, "%s\n", import.ErrorText().toStdString().c_str());
        if (std::getenv("TAVO_BENCH_VERBOSE")) {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            std::fprintf(stderr, "import: user %.3f s, system %.3f s, %ld voluntary switches, %ld blocks written\n",
                         double(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6,
                         double(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6, u.ru_nvcsw, u.ru_oublock);
        }
        // Four numbers, in the order importBeside reads them: time, peak KB, rows written, and 1
        // or 0.
        std::printf("%.6f %ld %llu %d\n", seconds(t0, t1), peakKB(),
                    static_cast<unsigned long long>(import.RowsWritten()), ok ? 1 : 0);
        return 0;
    }
    if (mode == "project-import" || mode == "project-header") return runProjectImportChild(mode, arg(3), arg(4));
    // Time and peak KB only; a failed insert throws instead of printing, which leaves the parent
    // with too few numbers.
    if (mode == "raw-insert") {
        const auto t0 = Clock::now();
        rawInsert(arg(3), arg(4));
        const auto t1 = Clock::now();
        if (std::getenv("TAVO_BENCH_VERBOSE")) {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            std::fprintf(stderr, "raw: user %.3f s, system %.3f s, %ld voluntary switches, %ld blocks written\n",
                         double(u.ru_utime.tv_sec) + u.ru_utime.tv_usec / 1e6,
                         double(u.ru_stime.tv_sec) + u.ru_stime.tv_usec / 1e6, u.ru_nvcsw, u.ru_oublock);
        }
        std::printf("%.6f %ld\n", seconds(t0, t1), peakKB());
        return 0;
    }
    // An unknown mode prints nothing on standard output, so runChild's caller sees an empty
    // result.
    std::fprintf(stderr, "unknown child mode\n");
    return 2;
}

}  // namespace tavo::bench
