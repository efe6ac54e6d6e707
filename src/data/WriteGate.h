#pragma once
// The one door of every write of a sample, station, task or lab analysis.
//
// The data layer's write primitives of these records (their saves, deletes,
// the relinks and list edits that write one side of a link) take a
// WriteAdmission, and only the gate makes one: inside the write's
// transaction, for the writer and the records the write changes, once the
// access rule has found each of them open to the writer on its restriction
// as the database holds it at that moment (read through the write's own
// connections, so another window's save, another program's commit or a
// change of rights while a question or a picker was open are all seen). A
// road that does not ask does not compile. One record closed refuses the
// whole write. Forms grey what their user may not do; no guarantee depends
// on them.
//
// A write is judged on what is stored: a record handed with what its editor
// read of it (its RecordStamp: its access rights and its links) is refused
// when the database holds something else now, with words that name what
// changed, so that nothing an editor read earlier is written back over a
// change made since.
//
// A renamed record's own name copied into the tasks' lists is part of that
// record's write, not a change of the tasks.

#include "data/AccessRule.h"
#include "data/SampleSpaceCommon.h"
#include "platform/db/Db.h"
#include "platform/db/GuardedRows.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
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

// What the database holds of a record that a write decides on besides its
// data: whether it is stored, its own access rights (rows as stored: the
// last rights row, the people's IDs in table order) and its links (a
// sample's station and task; a station's samples and tasks; a task's list of
// stations and samples; an analysis's sample). Read inside a transaction, it
// is compared whole: any difference is a change made since.
struct RecordStamp {
    GatedKind Kind = GatedKind::Sample;
    QString Key;
    bool Stored = false;
    // The rights row: none, or its values.
    bool RightsRow = false;
    bool Restricted = false;
    bool InheritFromSample = false;  // an analysis's
    QString RestrictionType;
    QString RestrictionLevel;
    std::vector<int> People;
    // A sample's station ("0": none) and task (0: none); an analysis's sample.
    QString StationID;
    std::int64_t ScheduleID = 0;
    QString USID;
    // A station's samples and tasks, in table order.
    std::vector<QString> USIDs;
    std::vector<std::int64_t> ScheduleIDs;
    // A task's list: the kind (0 station, 1 sample) and ID of each entry.
    std::vector<std::pair<int, QString>> Listed;
    bool operator==(const RecordStamp&) const = default;
};

// The stamp of the record as the database holds it now. A record not stored
// gives Stored false and nothing else. Throws db::DbError.
RecordStamp readRecordStamp(db::Connection& c, GatedKind kind, const QString& key);

// The same read when an editor reads its record or a command picks one, so
// that its later write is judged on what the user was shown; nothing when it
// cannot be read (told in the error box).
std::optional<RecordStamp> pickedRecordStamp(db::Connection& c, GatedKind kind, const QString& key);

// The rights of a stamp as the access rule reads them (people by ID only).
SAMPLESPACE::SAccessRights stampRights(const RecordStamp& stamp);

// Whether two restrictions open the record to the same users: both
// unrestricted, or the same type with the same level, or the same people (by
// ID, in any order). An editor's rights that are the same as those it read
// are no change of the user's.
bool sameRestriction(const SAMPLESPACE::SAccessRights& a, const SAMPLESPACE::SAccessRights& b);

struct GatedRecord {
    GatedKind Kind = GatedKind::Sample;
    QString Key;
    // What the write's editor read of the record, or null when the write
    // decides on nothing it read earlier. The gate refuses the write when
    // the stored record differs.
    const RecordStamp* AsRead = nullptr;
    // Whether the write decides on the record's lists (a station's samples
    // and tasks, a task's stations and samples): a write that neither writes
    // nor reads them is not refused for a change of them.
    bool ListsJudged = true;
};
inline GatedRecord gatedSample(const QString& usid) { return {GatedKind::Sample, usid}; }
inline GatedRecord gatedStation(const QString& stationID) { return {GatedKind::Station, stationID}; }
inline GatedRecord gatedTask(std::int64_t scheduleID) { return {GatedKind::Task, QString::number(scheduleID)}; }
inline GatedRecord gatedAnalysis(const QString& labSampleID) { return {GatedKind::Analysis, labSampleID}; }
// The record of a stamp, judged on it.
inline GatedRecord gatedAsRead(const RecordStamp& stamp) { return {stamp.Kind, stamp.Key, &stamp}; }
// The same for a write that leaves the record's lists alone.
inline GatedRecord gatedAsReadButLists(const RecordStamp& stamp) { return {stamp.Kind, stamp.Key, &stamp, false}; }

// The record's word in the refusal: "sample", "station", "task", "lab analysis".
QString gatedRecordWord(GatedKind kind);

// The one place that knows whose rows a table holds: the TA_Sample… tables
// a sample's, TA_Station… a station's, TA_Lab… a lab analysis's and
// TA_Schedule… a task's (a name in any case, as SQLite reads it); nothing
// for any other table. Every generic row writer asks the gate's admission
// before it writes one of them (platform/db/GuardedRows.h).
std::optional<GatedKind> gatedKindOfTable(const QString& table);
// The record's own table: "TA_Sample", "TA_Station", "TA_Schedule", "TA_Lab".
QString gatedRecordTable(GatedKind kind);

// The restriction of a sample, station or task as the database holds it, as
// the record's own load reads it: the last rights row of the key decides,
// with the people listed for the key. Unrestricted when the record has no
// rights row (a record not stored yet). Throws db::DbError.
SAMPLESPACE::SAccessRights storedAccessRights(db::Connection& c, GatedKind kind, const QString& key);

// The restriction that judges a lab analysis as stored: its own, or, while it
// inherits from its sample (or has no rights row), its sample's. Throws
// db::DbError.
SAMPLESPACE::SAccessRights storedAnalysisRights(db::Connection& projectDatabase, const QString& labSampleID);

// The name of a record as a message shows it to the writer: a sample's
// number, a station's or a task's name, an analysis by its parameters (its
// key when it has none, or is not stored); with " (restricted)" when the
// record is closed to the writer. Throws db::DbError.
QString shownRecordName(db::Connection& c, GatedKind kind, const QString& key, const Writer& writer);

// Why a write may not be made.
struct WriteRefusal {
    GatedRecord Record;
    QString Text;     // "You do not have access rights to this sample."
    QString Caption;  // kNoAccessRights, or kChangedMeanwhile
};

// The caption of a refusal for a closed record, and of one for a record
// changed in the database since its editor read it.
inline const QString kNoAccessRights = QStringLiteral("No Access Rights");
inline const QString kChangedMeanwhile = QStringLiteral("Changed Meanwhile");

// The words of a record changed since it was read: what changed, and that
// nothing was written ("Since the station ST-B was read here, its access
// rights changed in the database ... Nothing was changed. Close it and open
// it again ...").
QString changedMeanwhileText(db::Connection& c, const RecordStamp& asRead, const RecordStamp& now,
                             const Writer& writer, db::Connection* stationNames = nullptr,
                             db::Connection* taskNames = nullptr);
// The sentence of those words for what changed, each part named already
// ("its access rights", "Location (now \"Hill\")").
QString changedMeanwhileSentence(GatedKind kind, const QString& shownName, const QStringList& what);

class WriteGate;

// The gate's admission of one write: made only by WriteGate, inside the
// write's transaction, for the writer and the records it found open. The
// write primitives of samples, stations, tasks and lab analyses take it and
// write only the records it covers, through the connections it was made for,
// while the transaction (or savepoint) that made it lasts: it is tied to that
// transaction by identity, so it writes nothing once that one committed or
// rolled back, in a later transaction or a read one. It can be neither
// copied nor moved, so it lives in the scope that asked for it, and nothing
// but the gate can make one: its key is the gate's alone (no code outside
// can name, make or copy one), and an admission the gate did not hand out
// (one made of forged bytes) writes nothing.
class WriteAdmission : private db::WriteLicence {
    class Key {
        Key();
        ~Key();  // of its own, so that no byte copy makes one
        Key(const Key&) = delete;
        Key& operator=(const Key&) = delete;
        friend class WriteGate;
        friend class WriteAdmission;
        // What only a key the gate made holds.
        std::uint64_t m_made;
        // The admission it makes is a new project's filling.
        bool m_newProject = false;
    };

public:
    // For the gate's own std::optional; a Key cannot be had elsewhere.
    WriteAdmission(Key&&, const Writer& writer, db::Connection* projectDatabase, db::Connection* mainDatabase,
                   db::TransactionId transaction, std::vector<GatedRecord> records);
    ~WriteAdmission();
    WriteAdmission(const WriteAdmission&) = delete;
    WriteAdmission& operator=(const WriteAdmission&) = delete;
    WriteAdmission(WriteAdmission&&) = delete;
    WriteAdmission& operator=(WriteAdmission&&) = delete;

    const Writer& writer() const { return m_writer; }
    db::Connection* projectDatabase() const { return m_project; }
    db::Connection* mainDatabase() const { return m_main; }
    bool covers(GatedKind kind, const QString& key) const;

    // Asked by each primitive before it writes: the admission is one the
    // gate handed out, the record is one it covers, c is the connection it
    // was admitted through (samples, stations and analyses the project
    // database, tasks the main one) and c runs the very transaction that
    // made it, still under way. Otherwise a db::DbError naming the record:
    // a road that got its admission for other records, or kept it past its
    // transaction, writes nothing.
    void require(const db::Connection& c, GatedKind kind, const QString& key) const;
    // The same for the rows of a table (gatedKindOfTable) whose keyColumn
    // holds key: every record those rows are of, as the database holds them
    // now when keyColumn is not the record's own key. Nothing for a table of
    // no gated record. The generic row writers ask it (GuardedRows.h).
    void requireRows(db::Connection& c, const QString& table, const QString& keyColumn,
                     const db::Value& key) const override;
    // The same for every record of a new project's database, which only an
    // admission of that database's filling covers (WriteGate::admitNewProject).
    void requireNewProject(const db::Connection& c) const;

    // The stamps of the records handed with what their editors read, as the
    // write leaves them, read inside its transaction before it commits; the
    // write hands them back to the editors once committed (apply).
    class Restamp {
    public:
        void apply() const;

    private:
        friend class WriteAdmission;
        std::vector<std::pair<RecordStamp*, RecordStamp>> m_fresh;
    };
    // The stamps to follow: each pointer is set to its record's stamp as
    // stored now. Throws db::DbError.
    Restamp restamp(const std::vector<RecordStamp*>& follow) const;

private:
    friend class WriteGate;
    void add(const GatedRecord& record);
    // Throws unless it is live and the gate's, c is the connection of kind
    // and c runs the transaction it was made in.
    void requireLive(const db::Connection& c, GatedKind kind, const QString& key) const;
    Writer m_writer;
    db::Connection* m_project;
    db::Connection* m_main;
    db::TransactionId m_transaction;
    // The records admitted, by kind and key.
    QSet<QString> m_records;
    // Every sample, station and analysis of m_project: the filling of a new
    // project's database.
    bool m_newProject = false;
    // The gate's own name for it, drawn when it handed it out (0: it did
    // not); the gate knows its live admissions by it.
    std::uint64_t m_token = 0;
};

class WriteGate {
public:
    // The gate: an admission when the writer may change every record (each
    // open to the writer as stored now, each handed with a stamp unchanged
    // since); otherwise nothing, the refusal told ("You do not have access
    // rights to this sample.", "No Access Rights"; or what changed, "Changed
    // Meanwhile") or, when refusal is given, handed there untold, and the
    // caller rolls its whole write back. Nobody logged in and a guest change
    // nothing. Samples, stations and analyses are read through
    // projectDatabase, tasks through mainDatabase; a record of a database
    // not handed (null, or not open) counts as closed. Each connection
    // handed must be inside the transaction given. Throws db::DbError when
    // rights cannot be read.
    static std::optional<WriteAdmission> admit(db::Transaction& tx, const Writer& writer,
                                               db::Connection* projectDatabase, db::Connection* mainDatabase,
                                               std::vector<GatedRecord> records, WriteRefusal* refusal = nullptr);
    static std::optional<WriteAdmission> admit(db::JointTransaction& tx, const Writer& writer,
                                               db::Connection* projectDatabase, db::Connection* mainDatabase,
                                               std::vector<GatedRecord> records, WriteRefusal* refusal = nullptr);
    // More records for an admission made already, found inside its
    // transaction (the lists a delete reads as stored, the samples a run
    // makes): true when every one is open, and they join the admission;
    // otherwise false with the refusal told or handed as admit does.
    static bool admitAlso(WriteAdmission& admission, const std::vector<GatedRecord>& records,
                          WriteRefusal* refusal = nullptr);

    // The admission of a project's deletion, which destroys every record in
    // it, those its user may not open included: an Administrator's command
    // (mayDeleteProjects). It covers every task of the project as stored
    // now; any other writer is refused (kProjectDeletionRefused, told or
    // handed as admit does).
    static std::optional<WriteAdmission> admitProjectDeletion(db::Transaction& tx, const Writer& writer,
                                                              db::Connection& mainDatabase, const QString& projectID,
                                                              WriteRefusal* refusal = nullptr);
    static std::optional<WriteAdmission> admitProjectDeletion(db::JointTransaction& tx, const Writer& writer,
                                                              db::Connection& mainDatabase, const QString& projectID,
                                                              WriteRefusal* refusal = nullptr);

    // The admission of a new project's filling (a project file's import into
    // the database a creation makes, before the project is registered): it
    // covers every sample, station and analysis of projectDatabase, and is
    // made only while that database holds none yet (read inside tx), so an
    // open project's records are never written through it. Otherwise
    // nothing, the refusal told or handed as admit does.
    static std::optional<WriteAdmission> admitNewProject(db::Transaction& tx, db::Connection& projectDatabase,
                                                         WriteRefusal* refusal = nullptr);

    // Why the writer may not make the write: the first record closed to the
    // writer, or changed since its stamp. Empty when none is. For a question
    // asked before a write (the write itself asks admit).
    static std::optional<WriteRefusal> refusal(const Writer& writer, db::Connection* projectDatabase,
                                               db::Connection* mainDatabase, const std::vector<GatedRecord>& records);

private:
    static std::optional<WriteAdmission> admitProjectDeletionIn(db::TransactionId transaction, const Writer& writer,
                                                                db::Connection& mainDatabase, const QString& projectID,
                                                                WriteRefusal* refusal);
    static std::optional<WriteAdmission> admitIn(db::TransactionId transaction, const Writer& writer,
                                                 db::Connection* projectDatabase, db::Connection* mainDatabase,
                                                 std::vector<GatedRecord> records, WriteRefusal* refusal);
};

}  // namespace tavo
