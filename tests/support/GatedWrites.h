#pragma once
// The fixtures' road to store and delete records: through the write gate, as
// every road of the program does. A write primitive takes the gate's
// admission, which only the gate makes inside a transaction; these helpers
// open that transaction, ask the gate for the records the write changes as a
// writer those records admit as stored (an Administrator, or the first person
// a personnel restriction names), and commit when the write succeeded.

#include "data/LabResult.h"
#include "data/Sample.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/Task.h"
#include "data/WriteGate.h"

#include <functional>
#include <vector>

namespace tavo::test {

// A writer that the stored records admit: an Administrator, or, for a record
// restricted to people, the first of them.
Writer writerAdmittedBy(db::Connection* projectDatabase, db::Connection* mainDatabase,
                        const std::vector<GatedRecord>& records);

// Runs write with the gate's admission of records, in one transaction of the
// databases handed (over both when both are). False when the gate refused
// (its words printed) or the write gave false; everything is then rolled
// back.
bool gated(db::Connection* projectDatabase, db::Connection* mainDatabase, const std::vector<GatedRecord>& records,
           const std::function<bool(const WriteAdmission&)>& write);
bool gatedAs(const Writer& writer, db::Connection* projectDatabase, db::Connection* mainDatabase,
             const std::vector<GatedRecord>& records, const std::function<bool(const WriteAdmission&)>& write);

// A record's own save and delete, through the gate.
bool save(Sample& sample, SampleWrite parts = {});
bool save(Station& station, StationWrite parts = {});
bool save(Task& task, TaskWrite parts = {});
bool save(LabResult& analysis, LabWrite parts = {});
// The same for a record made for the write alone.
inline bool save(Sample&& sample, SampleWrite parts = {}) { return save(sample, parts); }
inline bool save(Station&& station, StationWrite parts = {}) { return save(station, parts); }
inline bool save(Task&& task, TaskWrite parts = {}) { return save(task, parts); }
inline bool save(LabResult&& analysis, LabWrite parts = {}) { return save(analysis, parts); }
bool deleteRows(Sample& sample);
bool deleteRows(Station& station);
bool deleteRows(Task& task);
bool deleteRows(LabResult& analysis);

// The lists' deletes of one record, through the gate.
bool deleteFrom(SampleList& list, const QString& usid);
bool deleteFrom(StationList& list, const QString& stationID);
bool deleteFrom(TaskList& list, const QString& scheduleID);
bool deleteFrom(LabResultList& list, const QString& labSampleID);

}  // namespace tavo::test
