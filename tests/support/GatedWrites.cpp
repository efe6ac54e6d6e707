/*
 * Routes the fixtures' stores and deletes through WriteGate. gated picks a writer from the
 * records' stored access rights, and gatedAs opens one transaction, a joint one over both
 * databases when both are given and otherwise a plain one on the given database. run asks the gate
 * for an admission inside that transaction, hands it to the write and commits only when the write
 * returned true. Refusals and db::DbError are printed to stderr and become false, with no commit.
 * The per-type save, deleteRows and deleteFrom overloads only name the record's database and gate
 * key, and wrap the type's own write primitive.
 */
#include "support/GatedWrites.h"

#include <QTextStream>

#include <optional>

namespace tavo::test {

// Checks the records in order and returns the first person named by the first record whose stored
// rights restrict it to personnel. Tasks are looked up in the main database and every other kind
// in the project database, and a record whose database is null or closed is passed over. When no
// record is restricted, the result is the fallback writer {1, 0}.
Writer writerAdmittedBy(db::Connection* projectDatabase, db::Connection* mainDatabase,
                        const std::vector<GatedRecord>& records)
{
    for (const GatedRecord& r : records) {
        db::Connection* c = r.Kind == GatedKind::Task ? mainDatabase : projectDatabase;
        if (!c || !c->isOpen()) continue;
        const SAMPLESPACE::SAccessRights rights = storedAccessRights(*c, r.Kind, r.Key);
        if (rights.Restricted && rights.RestrictionType == "Personnel" && !rights.Personnel.empty())
            return {rights.Personnel.front().ID, 0};
    }
    return {1, 0};
}

namespace {

// The template lets JointTransaction and Transaction share one sequence of admit, write and
// commit. The admission comes from tx, so it belongs to this transaction alone. The write runs
// before commit, so a write that returns false leaves the transaction uncommitted.
template <class Tx>
bool run(Tx& tx, const Writer& writer, db::Connection* projectDatabase, db::Connection* mainDatabase,
         const std::vector<GatedRecord>& records, const std::function<bool(const WriteAdmission&)>& write)
{
    // admit fills this with its reason only when it refuses.
    WriteRefusal refused;
    const std::optional<WriteAdmission> admitted =
        WriteGate::admit(tx, writer, projectDatabase, mainDatabase, records, &refused);
    if (!admitted) {
        QTextStream(stderr) << "The write gate refused the fixture's write: " << refused.Text << "\n";
        return false;
    }
    if (!write(*admitted)) return false;
    tx.commit();
    return true;
}

}  // namespace

bool gatedAs(const Writer& writer, db::Connection* projectDatabase, db::Connection* mainDatabase,
             const std::vector<GatedRecord>& records, const std::function<bool(const WriteAdmission&)>& write)
{
    try {
        // At least one connection must be non-null. With both given, the main database leads and
        // the project database joins it, so one commit covers both.
        if (projectDatabase && mainDatabase) {
            db::JointTransaction tx(*mainDatabase, {projectDatabase});
            return run(tx, writer, projectDatabase, mainDatabase, records, write);
        }
        db::Transaction tx(projectDatabase ? *projectDatabase : *mainDatabase);
        return run(tx, writer, projectDatabase, mainDatabase, records, write);
    } catch (const db::DbError& e) {
        QTextStream(stderr) << "The fixture's write failed: " << e.what() << "\n";
        return false;
    }
}

bool gated(db::Connection* projectDatabase, db::Connection* mainDatabase, const std::vector<GatedRecord>& records,
           const std::function<bool(const WriteAdmission&)>& write)
{
    Writer writer;
    // A rights lookup that throws falls back to writer {1, 0}, so the write still goes to the
    // gate, and the gate decides.
    try {
        writer = writerAdmittedBy(projectDatabase, mainDatabase, records);
    } catch (const db::DbError&) {
        writer = {1, 0};
    }
    return gatedAs(writer, projectDatabase, mainDatabase, records, write);
}

bool save(Sample& sample, SampleWrite parts)
{
    // Each wrapper supplies the record's database and its gate key. Samples, stations and lab
    // results use the project slot, and tasks the main slot.
    return gated(&sample.Database(), nullptr, {gatedSample(sample.GetUSID())},
                 [&](const WriteAdmission& a) { return sample.Save(a, parts); });
}

bool save(Station& station, StationWrite parts)
{
    return gated(&station.Database(), nullptr, {gatedStation(station.GetStationID())},
                 [&](const WriteAdmission& a) { return station.Save(a, parts); });
}

bool save(Task& task, TaskWrite parts)
{
    return gated(nullptr, &task.Database(), {gatedTask(task.GetScheduleID())},
                 [&](const WriteAdmission& a) { return task.Save(a, parts); });
}

bool save(LabResult& analysis, LabWrite parts)
{
    // A lab result reaches its database through Owner, which must be set before the call.
    return gated(&analysis.Owner->Database(), nullptr, {gatedAnalysis(analysis.GetLabSampleID())},
                 [&](const WriteAdmission& a) { return analysis.Save(a, parts); });
}

bool deleteRows(Sample& sample)
{
    return gated(&sample.Database(), nullptr, {gatedSample(sample.GetUSID())},
                 [&](const WriteAdmission& a) { return sample.DeleteFromDatabase(a); });
}

bool deleteRows(Station& station)
{
    return gated(&station.Database(), nullptr, {gatedStation(station.GetStationID())},
                 [&](const WriteAdmission& a) { return station.DeleteFromDatabase(a); });
}

bool deleteRows(Task& task)
{
    return gated(nullptr, &task.Database(), {gatedTask(task.GetScheduleID())},
                 [&](const WriteAdmission& a) { return task.DeleteFromTables(a); });
}

bool deleteRows(LabResult& analysis)
{
    return gated(&analysis.Owner->Database(), nullptr, {gatedAnalysis(analysis.GetLabSampleID())},
                 [&](const WriteAdmission& a) { return analysis.DeleteFromDatabase(a); });
}

bool deleteFrom(SampleList& list, const QString& usid)
{
    return gated(&list.Database(), nullptr, {gatedSample(usid)},
                 [&](const WriteAdmission& a) { return list.DeleteSample(a, usid); });
}

bool deleteFrom(StationList& list, const QString& stationID)
{
    return gated(&list.Database(), nullptr, {gatedStation(stationID)},
                 [&](const WriteAdmission& a) { return list.DeleteStation(a, stationID); });
}

bool deleteFrom(TaskList& list, const QString& scheduleID)
{
    // The list deletes by the text it was given, but the gate takes a numeric key. Text that
    // scheduleIDFromText cannot read is gated as key 0.
    return gated(nullptr, &list.Database(), {gatedTask(scheduleIDFromText(scheduleID).value_or(0))},
                 [&](const WriteAdmission& a) { return list.DeleteTask(a, scheduleID); });
}

bool deleteFrom(LabResultList& list, const QString& labSampleID)
{
    return gated(&list.Database(), nullptr, {gatedAnalysis(labSampleID)},
                 [&](const WriteAdmission& a) { return list.DeleteLabResult(a, labSampleID); });
}

}  // namespace tavo::test
