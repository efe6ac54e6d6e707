#pragma once
// The writes of one side of a link between records (a sample's station and
// the station's list of samples, a record and the tasks' lists), and the
// links that a delete takes off the records that stay. A link is stored
// twice; the callers write both sides in one transaction.
//
// Each takes the write gate's admission (WriteGate.h) and writes only while
// it covers every record the write changes, as stored inside the caller's
// transaction; otherwise a db::DbError names the record and nothing more is
// written. A database error passes to the caller.

#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tavo {

class WriteAdmission;

// The texts of the first column of a query's rows, each once, in row order.
QStringList distinctTexts(db::Connection& c, const QString& sql, const std::vector<db::Value>& params);

// Gives the stored sample usid the StationID stationID ("0": none) and moves
// it between the stored station lists: off the list of fromStationID (when
// that is neither empty, "0" nor stationID) and onto the end of stationID's
// list (when not "0" and not listed there yet), in one transaction (a
// savepoint inside the caller's). A failure is shown and rolls everything
// back; the result tells.
bool relinkStoredSample(const WriteAdmission& admission, db::Connection& projectDatabase, const QString& projectID,
                        const QString& usid, const QString& stationID, const QString& fromStationID);

// The stations whose stored lists name the sample, in table order, each once.
QStringList stationsListingSample(db::Connection& projectDatabase, const QString& usid);
// A sample being deleted leaves every station's list, a station that is gone
// included (each station listing it must be admitted).
void unlistSampleFromStations(const WriteAdmission& admission, db::Connection& projectDatabase, const QString& usid);

// The samples whose StationID is the station's, in table order, each once.
QStringList samplesOfStation(db::Connection& projectDatabase, const QString& stationID);
// A station being deleted: the samples that name it are left with no station
// ("0").
void unlinkSamplesFromStation(const WriteAdmission& admission, db::Connection& projectDatabase,
                              const QString& stationID);

// The stations whose lists name the task, and the samples that name it, in
// the project database c (named by file: two project files may be joined).
QStringList stationsOfTask(db::Connection& c, std::int64_t scheduleID);
QStringList samplesOfTask(db::Connection& c, std::int64_t scheduleID);
// A task being deleted leaves the stations' lists, and the samples that name
// it are left with no task (0), in one project database.
void untaskRecords(const WriteAdmission& admission, db::Connection& projectDatabase, std::int64_t scheduleID);

// The tasks whose lists (TA_ScheduleStations, main database) name a record of
// a project: a station (station true) or a sample, listed by the project's
// tasks or by the tasks of alsoTasks (0 passed by). Each once, in table order.
std::vector<std::int64_t> tasksListingRecord(db::Connection& mainDatabase, const QString& projectID, bool station,
                                    const QString& id, const std::vector<std::int64_t>& alsoTasks);
// Those rows deleted: the record leaves the tasks' lists.
void unlistRecordFromTasks(const WriteAdmission& admission, db::Connection& mainDatabase, const QString& projectID,
                           bool station, const QString& id, const std::vector<std::int64_t>& alsoTasks);

// The samples whose lists of requested analyses name the analysis.
QStringList samplesListingAnalysis(db::Connection& projectDatabase, const QString& labSampleID);
// An analysis being deleted leaves the samples' lists (each sample listing it
// must be admitted). A failure is told ("Error deleting TA_SampleLabResultID
// WHERE LabSampleID  = '<id>';") and gives false.
bool unlistAnalysis(const WriteAdmission& admission, db::Connection& projectDatabase, const QString& labSampleID);

}  // namespace tavo
