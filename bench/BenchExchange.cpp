// Exchange of a large project: its tables written into one project file, and
// that file read into an empty project database, beside a raw SQLite insert
// of the same rows in one transaction. MB/s is the file's size over the time,
// rows/s the table rows over the time.

#include "BenchProject.h"

#include "exchange/ProjectExchange.h"
#include "exchange/TableExchange.h"
#include "exchange/XmlParserElement.h"
#include "platform/db/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavo;
using tavo::bench::BenchProject;

namespace {

// Stations added to the copy of the benchmark project before it is exported.
constexpr int kStations = 2000;

// The tables a project import accepts, in the connection's order; the export, the row count and
// the raw copies all walk this same list, so every measure covers the same tables.
std::vector<QString> projectTables(db::Connection& c)
{
    std::vector<QString> out;
    for (const QString& t : c.tableNames())
        if (importAllows(ImportKind::Project, t)) out.push_back(t);
    return out;
}

// The benchmark project with stations added, its project file, and the rows
// the file carries.
struct ExchangeFixture {
    // Lives as long as the fixture, a static kept to the end of the program, so all the files
    // below stay for every benchmark.
    QTemporaryDir dir;
    QString sourcePath, mainPath, filePath;
    // Sum of the row counts of every project table in the source, the figure rows/s and the import
    // check use.
    std::int64_t rows = 0;
    // File size in decimal megabytes: 12,500,000 bytes give 12.5.
    double fileMB = 0;

    static ExchangeFixture& instance()
    {
        // Made on the first call, which each benchmark makes before its loop, so the copying,
        // export and counting here are never timed.
        static ExchangeFixture f;
        return f;
    }

    ExchangeFixture()
    {
        sourcePath = dir.filePath("source.db");
        mainPath = dir.filePath("main.db");
        filePath = dir.filePath("Project_BENCH.xml");
        // The benchmark project is copied so the stations go into the copy alone; the folder is
        // new, so QFile::copy, which will not overwrite, fails only on a real error, and that
        // aborts.
        if (!QFile::copy(BenchProject::instance().path(), sourcePath)) std::abort();
        db::Connection c;
        c.open(sourcePath);
        tavo::bench::fillStations(c, BenchProject::instance().header().ProjectID, kStations);
        for (const QString& t : projectTables(c))
            rows += std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM " + db::quoteIdent(t)));
        // An empty main database, opened as the main connection by the imports.
        db::createDatabase(mainPath, db::SchemaKind::Main);
        if (!exportProject(c, filePath)) throw std::runtime_error("export failed");
        fileMB = double(QFileInfo(filePath).size()) / 1e6;
        std::fprintf(stderr, "Project file: %.1f MB, %lld rows\n", fileMB, static_cast<long long>(rows));
    }

    // The file built as a document: a project root with a name and a tables element holding each
    // project table; the first table that fails to export ends it unsaved, and otherwise the
    // result is what Save returns.
    static bool exportProject(db::Connection& c, const QString& path)
    {
        VESKXmlParser doc;
        auto* root = doc.OpenElement("project");
        root->AddChild("name")->SetText("Benchmark");
        auto* tables = root->AddChild("tables");
        for (const QString& t : projectTables(c))
            if (!ExportTable(c, t, tables)) return false;
        return doc.Save(path.toStdString());
    }

    // A new empty project database for one import.
    QString freshTarget(int n) const
    {
        const QString path = dir.filePath(QString("target%1.db").arg(n));
        // Any file of that number left from before is deleted first, so each import writes into a
        // newly created, empty project database.
        QFile::remove(path);
        db::createDatabase(path, db::SchemaKind::Project);
        return path;
    }
};

void rates(benchmark::State& state, const ExchangeFixture& f)
{
    using C = benchmark::Counter;
    // Iteration-invariant rate: the value times the iterations over the time, so 12.5 MB handled
    // twice in 1 s shows as 25 MB/s.
    state.counters["MB/s"] = C(f.fileMB, C::kIsIterationInvariantRate);
    state.counters["rows/s"] = C(double(f.rows), C::kIsIterationInvariantRate);
}

void BM_Exchange_Export(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    db::Connection c;
    c.open(f.sourcePath);
    const QString out = f.dir.filePath("export.xml");
    for (auto _ : state)
        if (!ExchangeFixture::exportProject(c, out)) state.SkipWithError("export failed");
    rates(state, f);
}

// Reading the file and writing its rows, as the project import does.
void BM_Exchange_Import(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    db::Connection main;
    main.open(f.mainPath);
    int n = 0;
    for (auto _ : state) {
        // The target database and the importer are made with timing paused; only ImportNewProject
        // is measured.
        state.PauseTiming();
        db::Connection target;
        target.open(f.freshTarget(++n));
        TableImport import(main, target, "BENCH");
        state.ResumeTiming();
        if (!import.ImportNewProject(f.filePath.toStdString()))
            state.SkipWithError(import.ErrorText().toStdString().c_str());
        state.PauseTiming();
        // Every row the source holds must have been written; the check runs paused.
        if (std::int64_t(import.RowsWritten()) != f.rows) state.SkipWithError("rows");
        state.ResumeTiming();
    }
    rates(state, f);
}

// The reading alone: the file into a document, and the document freed.
void BM_Exchange_ReadFile(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    for (auto _ : state) {
        // The document is destroyed at the end of each iteration inside the timing, so freeing it
        // is measured too.
        VESKXmlParser doc;
        if (!doc.Load(f.filePath.toStdString())) state.SkipWithError("read failed");
    }
    rates(state, f);
}

// The writing alone, from a document already read.
void BM_Exchange_ImportDocument(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    db::Connection main;
    main.open(f.mainPath);
    VESKXmlParser doc;
    // Read once before the loop; every iteration imports from this same document, so the reading
    // is left out.
    doc.Load(f.filePath.toStdString());
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::Connection target;
        target.open(f.freshTarget(++n));
        TableImport import(main, target, "BENCH");
        state.ResumeTiming();
        if (!import.ImportNewProject(doc))
            state.SkipWithError(import.ErrorText().toStdString().c_str());
    }
    rates(state, f);
}

// The same rows inserted with the C API in one transaction.
void BM_Raw_ExchangeInsert(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    // One table's insert text and its rows, each value a duplicate owned here until the frees
    // after the loop.
    struct TableRows {
        std::string insert;
        std::vector<std::vector<sqlite3_value*>> rows;
    };
    std::vector<TableRows> tables;
    {
        db::Connection c;
        c.open(f.sourcePath);
        sqlite3* h = c.handle();
        for (const QString& t : projectTables(c)) {
            TableRows tr;
            sqlite3_stmt* sel = nullptr;
            // Rows in rowid order, so they go into the target in the source's order.
            const std::string sql = "SELECT * FROM \"" + t.toStdString() + "\" ORDER BY rowid";
            sqlite3_prepare_v2(h, sql.c_str(), -1, &sel, nullptr);
            const int n = sqlite3_column_count(sel);
            std::string cols, marks;
            for (int i = 0; i < n; ++i) {
                cols += std::string(i ? "," : "") + "\"" + sqlite3_column_name(sel, i) + "\"";
                // Numbered markers matching the column positions: three columns give "?1,?2,?3",
                // and the column list names them in the same order.
                marks += (i ? ",?" : "?") + std::to_string(i + 1);
            }
            tr.insert = "INSERT INTO \"" + t.toStdString() + "\" (" + cols + ") VALUES (" + marks + ")";
            while (sqlite3_step(sel) == SQLITE_ROW) {
                std::vector<sqlite3_value*> row;
                // sqlite3_value_dup makes a copy that outlives the step and the finalize below;
                // each copy must go back through sqlite3_value_free.
                for (int i = 0; i < n; ++i) row.push_back(sqlite3_value_dup(sqlite3_column_value(sel, i)));
                tr.rows.push_back(std::move(row));
            }
            sqlite3_finalize(sel);
            tables.push_back(std::move(tr));
        }
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::Connection target;
        target.open(f.freshTarget(++n));
        sqlite3* h = target.handle();
        state.ResumeTiming();
        // All rows of all tables go in one transaction, the write lock taken at its start and
        // committed once at the end.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (const auto& t : tables) {
            sqlite3_stmt* ins = nullptr;
            sqlite3_prepare_v2(h, t.insert.c_str(), -1, &ins, nullptr);
            for (const auto& row : t.rows) {
                // Marker i + 1 takes column i; every marker is bound again for each row, so no
                // value kept from the previous row carries over.
                for (std::size_t i = 0; i < row.size(); ++i) sqlite3_bind_value(ins, int(i + 1), row[i]);
                if (sqlite3_step(ins) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(h));
                // Reset so the one prepared statement runs again for the next row; it is prepared
                // once per table, not per row.
                sqlite3_reset(ins);
            }
            sqlite3_finalize(ins);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The copies are freed only after the loop, so every iteration inserts the same values.
    for (auto& t : tables)
        for (auto& row : t.rows)
            for (sqlite3_value* v : row) sqlite3_value_free(v);
    rates(state, f);
}

BENCHMARK(BM_Exchange_Export)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Exchange_Import)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Exchange_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Exchange_ImportDocument)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Raw_ExchangeInsert)->Unit(benchmark::kMillisecond)->Iterations(2);

// ------------------------------------------------- the project commands

// The project file as the export command writes it (header and every
// project table), written once.
const QString& commandFile()
{
    // Exported once, on the first call, from the source copy with the benchmark project's header;
    // later calls return the same path.
    static const QString path = [] {
        auto& f = ExchangeFixture::instance();
        const QString p = f.dir.filePath("Project_command.xml");
        db::Connection c;
        c.open(f.sourcePath);
        if (!ExportProject(c, BenchProject::instance().header(), p, ProjectExporter{7, 0})) throw std::runtime_error("export failed");
        return p;
    }();
    return path;
}

// File > Export > Project, the file route.
void BM_ProjectCommand_Export(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    db::Connection c;
    c.open(f.sourcePath);
    const QString out = f.dir.filePath("command_export.xml");
    for (auto _ : state)
        if (!ExportProject(c, BenchProject::instance().header(), out, ProjectExporter{7, 0})) state.SkipWithError("export failed");
    rates(state, f);
}

// File > Import > Project into an installation without that project: the
// database made from the blank template, the tables, the Projects row.
void BM_ProjectCommand_Import(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    const QString file = commandFile();
    const QString folder = f.dir.filePath("install");
    // The installation is made once: its main database and, from the Project schema, the blank
    // project database beside it.
    QDir().mkpath(folder);
    db::createDatabase(folder + "/tavo_field.db", db::SchemaKind::Main);
    db::createDatabase(folder + "/BlankVESKProject.db", db::SchemaKind::Project);
    db::Connection main;
    main.open(folder + "/tavo_field.db");
    for (auto _ : state) {
        state.PauseTiming();
        // With timing paused, the project folder and every Projects row are removed, so each
        // import finds an installation without that project.
        QDir(folder + "/Projects").removeRecursively();
        main.execute("DELETE FROM \"Projects\"");
        std::vector<TAVO_Project> headers;
        state.ResumeTiming();
        // The result tests true on success; its text is passed on when it fails.
        const ExchangeResult r = ImportProject(main, folder, headers, file);
        if (!r) state.SkipWithError(r.text.toStdString().c_str());
    }
    rates(state, f);
}

// The raw counterpart of the export: every row of the project tables read
// with the C API (each column as text), and a file of the project file's
// size written.
void BM_Raw_ExchangeReadAndWrite(benchmark::State& state)
{
    auto& f = ExchangeFixture::instance();
    db::Connection c;
    c.open(f.sourcePath);
    const std::vector<QString> tables = projectTables(c);
    // A block of 'x' the size of the command's project file, so the raw write moves as many bytes
    // as that export writes.
    const std::string bytes(std::size_t(QFileInfo(commandFile()).size()), 'x');
    const std::string out = f.dir.filePath("raw_write.bin").toStdString();
    for (auto _ : state) {
        std::size_t seen = 0;
        for (const QString& t : tables) {
            sqlite3_stmt* sel = nullptr;
            const std::string sql = "SELECT * FROM \"" + t.toStdString() + "\" ORDER BY rowid";
            sqlite3_prepare_v2(c.handle(), sql.c_str(), -1, &sel, nullptr);
            const int n = sqlite3_column_count(sel);
            while (sqlite3_step(sel) == SQLITE_ROW)
                for (int i = 0; i < n; ++i) {
                    // Each column read as text, which converts numbers to their text form; a NULL
                    // gives no text and counts as 0 bytes.
                    const unsigned char* text = sqlite3_column_text(sel, i);
                    // The byte count is taken after the text call, so it is the length of that
                    // text form.
                    seen += text ? std::size_t(sqlite3_column_bytes(sel, i)) : 0;
                }
            sqlite3_finalize(sel);
        }
        // Keeps the total so the reading is not discarded as unused.
        benchmark::DoNotOptimize(seen);
        std::FILE* file = std::fopen(out.c_str(), "wb");
        // A failed open or a short write skips the benchmark; the file is closed only if it was
        // opened.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) state.SkipWithError("write");
        if (file) std::fclose(file);
    }
    rates(state, f);
}

BENCHMARK(BM_ProjectCommand_Export)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ProjectCommand_Import)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Raw_ExchangeReadAndWrite)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
