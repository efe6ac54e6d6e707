#pragma once
// A generated project database for the benchmarks: samples with every detail
// table filled and their media spread over the eight kinds, and lab analyses
// with tracking and access rights. Written through the data classes, inside
// one transaction per kind of record.

#include "data/SampleData.h"
#include "data/TAVO_Project.h"
#include "data/WriteGate.h"
#include "platform/db/Db.h"

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

struct sqlite3_stmt;

namespace tavo::bench {

// Who writes the benchmarks' records through the write gate: an
// Administrator.
inline const Writer kBenchWriter{7, 0};

struct BenchProjectSize {
    int samples = 10000;
    int labAnalyses = 20000;
};

// One sample with every detail list filled; n picks its medium and values.
SAMPLESPACE::TSampleData benchSample(int n);

// Steps through a statement reading every column as its stored type, then
// resets it; returns the rows read.
int readRows(sqlite3_stmt* st);
// Seconds taken by a plain read of every row of each query, through a
// read-only connection of its own (opened and closed outside the time).
double rawReadSeconds(const QString& path, const std::vector<std::string>& queries);

// Whether record i (from 1) is among the percent of the records restricted,
// spread evenly: every tenth for 10, every fourth for 25, none for 0.
inline bool restrictedAt(int i, int percent) { return i * percent / 100 != (i - 1) * percent / 100; }

void fillSamples(db::Connection& c, const TAVO_Project& header, int count);
void fillLabAnalyses(db::Connection& c, const TAVO_Project& header, int count);
// Stations with every column of their row and detail rows filled by kind.
void fillStations(db::Connection& c, const QString& projectID, int count);
// Makes every sample, analysis and station row (and their detail rows) of the
// project database factor times over, each copy with keys of its own.
void multiplyProject(db::Connection& c, int factor);

// The project database of one benchmark run, made on first use.
class BenchProject {
public:
    static BenchProject& instance();
    const QString& path() const { return m_path; }
    const TAVO_Project& header() const { return m_header; }
    const BenchProjectSize& size() const { return m_size; }

private:
    BenchProject();
    QTemporaryDir m_dir;
    QString m_path;
    TAVO_Project m_header;
    BenchProjectSize m_size;
};

}  // namespace tavo::bench
