#pragma once
// The one door of every write of a sample, station, task or lab analysis.
//
// Each function of the data layer that changes one of these records (a save,
// a Create's save, a Link or Unlink on either side, Populate, a delete) asks
// here, inside its own transaction and before it writes, about every record
// the write changes: the access rule judges each on its restriction as the
// database holds it at that moment, read through the write's own
// connections, so another window's save, another program's commit or a
// change of rights while a question or a picker was open are all seen. One
// record closed refuses the whole write. Forms grey what their user may not
// do; no guarantee depends on them.
//
// A renamed record's own name copied into the tasks' lists is part of that
// record's write, not a change of the tasks. The polls' imports are the
// office's delivery and do not pass here.

#include "data/AccessRule.h"
#include "data/SampleSpaceCommon.h"
#include "platform/db/Db.h"

#include <QString>

#include <optional>
#include <vector>

namespace tavo {

// Who writes.
struct Writer {
    int PersonnelID = -1;
    int AccessLevel = -1;
};

// A record that a write changes: a sample by its USID, a station by its
// StationID, a task by its ScheduleID, a lab analysis by its LabSampleID.
enum class GatedKind { Sample, Station, Task, Analysis };
struct GatedRecord {
    GatedKind Kind = GatedKind::Sample;
    QString Key;
};
inline GatedRecord gatedSample(const QString& usid) { return {GatedKind::Sample, usid}; }
inline GatedRecord gatedStation(const QString& stationID) { return {GatedKind::Station, stationID}; }
inline GatedRecord gatedTask(int scheduleID) { return {GatedKind::Task, QString::number(scheduleID)}; }
inline GatedRecord gatedAnalysis(const QString& labSampleID) { return {GatedKind::Analysis, labSampleID}; }

// The record's word in the refusal: "sample", "station", "task", "lab analysis".
QString gatedRecordWord(GatedKind kind);

// The restriction of a sample, station or task as the database holds it, as
// the record's own load reads it: the last rights row of the key decides,
// with the people listed for the key. Unrestricted when the record has no
// rights row (a record not stored yet). Throws db::DbError.
SAMPLESPACE::SAccessRights storedAccessRights(db::Connection& c, GatedKind kind, const QString& key);

// The restriction that judges a lab analysis as stored: its own, or, while it
// inherits from its sample (or has no rights row), its sample's. Throws
// db::DbError.
SAMPLESPACE::SAccessRights storedAnalysisRights(db::Connection& projectDatabase, const QString& labSampleID);

// Why the writer may not make the write: the first record among records that
// the access rule closes to the writer, as stored. Nobody logged in and a
// guest change nothing. Samples, stations and analyses are read through
// projectDatabase, tasks through mainDatabase; a record of a database not
// handed (null, or not open) counts as closed. Empty when every record is
// open. Throws db::DbError when rights cannot be read.
struct WriteRefusal {
    GatedRecord Record;
    QString Text;  // "You do not have access rights to this sample."
};
std::optional<WriteRefusal> writeRefusal(const Writer& writer, db::Connection* projectDatabase,
                                         db::Connection* mainDatabase, const std::vector<GatedRecord>& records);

// The gate: true when the writer may change every record; otherwise the
// refusal is told ("You do not have access rights to this sample.", "No
// Access Rights") and false, and the caller rolls its whole write back.
// Throws db::DbError as writeRefusal does.
bool admitWrite(const Writer& writer, db::Connection* projectDatabase, db::Connection* mainDatabase,
                const std::vector<GatedRecord>& records);

// The access rule on one record's rights as stored, for a command about to
// open it: Open, Closed, or Unreadable when the rights cannot be read (told
// in the error box).
RecordAccess storedRecordAccess(db::Connection& c, GatedKind kind, const QString& key, const Writer& writer);

// The caption of every refusal.
inline const QString kNoAccessRights = QStringLiteral("No Access Rights");

}  // namespace tavo
