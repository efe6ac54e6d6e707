/*
 * Keeps the links between samples, stations, tasks and lab analyses consistent when a record moves
 * or is deleted. Before writing, each routine calls the WriteAdmission to require every record it
 * touches, so a record the gate did not admit stops the write with an exception. The routines do
 * not open a transaction of their own; the caller's admission and transaction surround them.
 * distinctTexts runs each lookup and removes repeated values while keeping their first order.
 */
#include "data/RecordLinks.h"

#include "app/VeskMessage.h"
#include "data/SaveChain.h"
#include "data/WriteGate.h"

namespace tavo {

QStringList distinctTexts(db::Connection& c, const QString& sql, const std::vector<db::Value>& params)
{
    QStringList out;
    db::Statement st = c.prepare(sql);
    // Parameters are bound in order to ?1, ?2, and so on.
    for (size_t i = 0; i < params.size(); ++i) st.bind(int(i) + 1, params[i]);
    while (st.step())
        if (const QString t = st.text(0); !out.contains(t)) out << t;
    return out;
}

namespace {

// Both an empty text and "0" mean no station; unlinkSamplesFromStation writes '0'.
bool isStation(const QString& stationID) { return !stationID.isEmpty() && stationID != "0"; }

// The rows of the tasks' lists that name a station (Type 0) or a sample (any
// other Type) of a project: those written by the project's tasks, and those
// of the tasks that the record itself names.
struct ListRows {
    QString where;
    std::vector<db::Value> params;
};

// For example, with projectID "P1", a station, id "S7" and alsoTasks {0, 12}, the clause is ID =
// ?1 AND (COALESCE(Type,0)=0) = ?2 AND (ProjectID = ?3 OR ScheduleID = ?4), with params S7, 1, P1,
// 12. A task ID of 0 is skipped because it names no task.
ListRows listRowsNaming(const QString& projectID, bool station, const QString& id, const std::vector<std::int64_t>& alsoTasks)
{
    ListRows r;
    // A NULL Type counts as 0, that is, as a station row.
    r.where = QString(" WHERE \"ID\" = ?1 AND (COALESCE(\"Type\", 0) = 0) = ?2 AND (\"ProjectID\" = ?3");
    r.params = {id, std::int64_t(station ? 1 : 0), projectID};
    for (std::int64_t t : alsoTasks) {
        if (t == 0) continue;
        r.params.push_back(std::int64_t(t));
        r.where += " OR \"ScheduleID\" = ?" + QString::number(r.params.size());
    }
    r.where += ")";
    return r;
}

}  // namespace

bool relinkStoredSample(const WriteAdmission& admission, db::Connection& c, const QString& projectID,
                        const QString& usid, const QString& stationID, const QString& fromStationID)
{
    // The sample leaves only a real station different from the new one. It joins whenever the new
    // one is a station, even the same station, and the count check below then prevents a duplicate
    // row.
    const bool leaves = isStation(fromStationID) && fromStationID != stationID;
    const bool joins = isStation(stationID);
    // The gate checks run at the start of the first step, so a refusal stops the chain before the
    // sample row is updated.
    std::vector<store::SaveStep> steps{{"SaveSample()", [&] {
        admission.require(c, GatedKind::Sample, usid);
        if (leaves) admission.require(c, GatedKind::Station, fromStationID);
        if (joins) admission.require(c, GatedKind::Station, stationID);
        c.execute("UPDATE \"TA_Sample\" SET \"StationID\" = ?1 WHERE \"USID\" = ?2", {stationID, usid});
    }}};
    if (leaves)
        steps.push_back({"SaveStationUSIDs()", [&] {
            c.execute("DELETE FROM \"TA_StationUSIDs\" WHERE \"StationID\" = ?1 AND \"USID\" = ?2", {fromStationID, usid});
        }});
    if (joins)
        steps.push_back({"SaveStationUSIDs()", [&] {
            const auto listed = c.scalar(
                "SELECT count(*) FROM \"TA_StationUSIDs\" WHERE \"StationID\" = ?1 AND \"USID\" = ?2", {stationID, usid});
            // A pair that is already listed is not inserted again.
            if (listed && std::get<std::int64_t>(*listed) > 0) return;
            c.execute("INSERT INTO \"TA_StationUSIDs\" (\"ProjectID\", \"StationID\", \"USID\") VALUES (?1, ?2, ?3)",
                      {projectID, stationID, usid});
        }});
    return store::runSaveChain(c, steps);
}

QStringList stationsListingSample(db::Connection& c, const QString& usid)
{
    return distinctTexts(c, "SELECT \"StationID\" FROM \"TA_StationUSIDs\" WHERE \"USID\" = ?1 ORDER BY rowid", {usid});
}

void unlistSampleFromStations(const WriteAdmission& admission, db::Connection& c, const QString& usid)
{
    admission.require(c, GatedKind::Sample, usid);
    // Every station that lists the sample must be admitted too, because each of those rows is
    // deleted.
    for (const QString& id : stationsListingSample(c, usid)) admission.require(c, GatedKind::Station, id);
    c.execute("DELETE FROM \"TA_StationUSIDs\" WHERE \"USID\" = ?1", {usid});
}

QStringList samplesOfStation(db::Connection& c, const QString& stationID)
{
    return distinctTexts(c, "SELECT \"USID\" FROM \"TA_Sample\" WHERE \"StationID\" = ?1 ORDER BY rowid", {stationID});
}

void unlinkSamplesFromStation(const WriteAdmission& admission, db::Connection& c, const QString& stationID)
{
    admission.require(c, GatedKind::Station, stationID);
    for (const QString& usid : samplesOfStation(c, stationID)) admission.require(c, GatedKind::Sample, usid);
    // Writing '0' leaves each sample without a station.
    c.execute("UPDATE \"TA_Sample\" SET \"StationID\" = '0' WHERE \"StationID\" = ?1", {stationID});
}

QStringList stationsOfTask(db::Connection& c, std::int64_t scheduleID)
{
    return distinctTexts(c,
                 "SELECT \"StationID\" FROM " + c.qualified("TA_StationScheduleIDs") +
                     " WHERE \"ScheduleID\" = ?1 ORDER BY rowid",
                 {std::int64_t(scheduleID)});
}

QStringList samplesOfTask(db::Connection& c, std::int64_t scheduleID)
{
    return distinctTexts(c, "SELECT \"USID\" FROM " + c.qualified("TA_Sample") + " WHERE \"ScheduleID\" = ?1 ORDER BY rowid",
                 {std::int64_t(scheduleID)});
}

void untaskRecords(const WriteAdmission& admission, db::Connection& c, std::int64_t scheduleID)
{
    // The task is checked with covers rather than require, and the DbError thrown says that
    // nothing was written.
    if (!admission.covers(GatedKind::Task, QString::number(scheduleID)))
        throw db::DbError("The task " + std::to_string(scheduleID) +
                          " was not admitted by the write gate; nothing was written.");
    for (const QString& id : stationsOfTask(c, scheduleID)) admission.require(c, GatedKind::Station, id);
    for (const QString& usid : samplesOfTask(c, scheduleID)) admission.require(c, GatedKind::Sample, usid);
    // Two project databases hold the same tables: each names its own.
    c.execute("DELETE FROM " + c.qualified("TA_StationScheduleIDs") + " WHERE \"ScheduleID\" = ?1",
              {std::int64_t(scheduleID)});
    // ScheduleID 0 means no task, the same value listRowsNaming skips.
    c.execute("UPDATE " + c.qualified("TA_Sample") + " SET \"ScheduleID\" = 0 WHERE \"ScheduleID\" = ?1",
              {std::int64_t(scheduleID)});
}

std::vector<std::int64_t> tasksListingRecord(db::Connection& mainDatabase, const QString& projectID, bool station,
                                    const QString& id, const std::vector<std::int64_t>& alsoTasks)
{
    const ListRows rows = listRowsNaming(projectID, station, id, alsoTasks);
    std::vector<std::int64_t> out;
    // ScheduleID is read as text and parsed; a value that does not parse is dropped.
    for (const QString& t : distinctTexts(mainDatabase, "SELECT \"ScheduleID\" FROM \"TA_ScheduleStations\"" + rows.where,
                                  rows.params)) {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (ok) out.push_back(n);
    }
    return out;
}

void unlistRecordFromTasks(const WriteAdmission& admission, db::Connection& mainDatabase, const QString& projectID,
                           bool station, const QString& id, const std::vector<std::int64_t>& alsoTasks)
{
    // The delete below uses the same clause and parameters, so it removes exactly the rows whose
    // tasks were just required.
    for (int t : tasksListingRecord(mainDatabase, projectID, station, id, alsoTasks))
        admission.require(mainDatabase, GatedKind::Task, QString::number(t));
    const ListRows rows = listRowsNaming(projectID, station, id, alsoTasks);
    mainDatabase.execute("DELETE FROM \"TA_ScheduleStations\"" + rows.where, rows.params);
}

QStringList samplesListingAnalysis(db::Connection& c, const QString& labSampleID)
{
    return distinctTexts(c, "SELECT \"USID\" FROM \"TA_SampleLabResultID\" WHERE \"LabSampleID\" = ?1 ORDER BY rowid",
                 {labSampleID});
}

bool unlistAnalysis(const WriteAdmission& admission, db::Connection& c, const QString& labSampleID)
{
    // readOrTell runs the gate checks and reports a failure; a refusal returns false before
    // anything is deleted.
    const bool admitted = store::readOrTell("DeleteLabResult()", [&] {
        admission.require(c, GatedKind::Analysis, labSampleID);
        for (const QString& usid : samplesListingAnalysis(c, labSampleID))
            admission.require(c, GatedKind::Sample, usid);
    });
    if (!admitted) return false;
    return store::deleteKeyRowsOrTell(c, {QStringLiteral("TA_SampleLabResultID")}, QStringLiteral("LabSampleID"),
                                      labSampleID, "'" + labSampleID + "'");
}

}  // namespace tavo
