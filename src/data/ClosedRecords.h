#pragma once
// Which stations and samples of a project its user may not open, decided for
// the whole project in one pass over the stored rights.

#include "platform/db/Db.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace tavo {

// The stations and samples that a user may not open. All: the rights could
// not be read, and every record counts as closed.
struct ClosedRecords {
    QSet<QString> Stations, Samples;
    bool All = false;
    bool station(const QString& stationID) const { return All || Stations.contains(stationID); }
    bool sample(const QString& usid) const { return All || Samples.contains(usid); }
};

// The records of the project database that the access rule (accessAllowed)
// closes to the user, judged on their stored rights as the records' own loads
// judge them: the last rights row of a key decides, with the people listed
// for the key in any row. Each rights table is read once from end to end and
// a people table only when some restriction names people, so the cost
// follows the number of rows, not the share of them that restrict. Throws
// db::DbError when a table cannot be read.
ClosedRecords readClosedRecords(db::Connection& projectDatabase, int personnelID, int accessLevel);

// The records restricted to people of whom, once personnelID is removed from
// the personnel list, nobody stays on file (onFileAfter: the PersonnelIDs left
// on it): they are then open to administrators only. Samples and stations of
// a project database (not open: none), tasks of the main database. Judged on
// the last rights row of each key, as the rule judges them. Throws
// db::DbError when a table cannot be read.
struct RecordsLeftToNobody {
    int Samples = 0, Stations = 0, Tasks = 0;
    int total() const { return Samples + Stations + Tasks; }
};
RecordsLeftToNobody recordsLeftToNobody(db::Connection* projectDatabase, db::Connection& mainDatabase,
                                        int personnelID, const QSet<int>& onFileAfter);
// What removing a person does to the records restricted to them alone, for
// the removal's question; empty when there are none.
QString recordsLeftToNobodyText(const RecordsLeftToNobody& left, const QString& personName);

// The answer of readClosedRecords kept for one project open, so that every
// window that needs it (the map's tree, the lists, the pickers) shares one
// read. It is read again when the user differs, or when the database has
// changed since (a write through this connection or a commit through another
// one), or the people on file changed (setPeopleOnFile), so a save that
// changed a record's rights is seen by the next asker.
class ClosedRecordsCache {
public:
    // Throws db::DbError as readClosedRecords does; a failure keeps nothing.
    const ClosedRecords& get(db::Connection& projectDatabase, int personnelID, int accessLevel);
    // Forgets the answer: the next get reads again.
    void clear() { m_closed.reset(); }

private:
    struct Stamp {
        QString Path;
        const void* Handle = nullptr;  // a connection opened again counts from nought
        std::int64_t Changes = 0, Version = 0;
        int PersonnelID = 0, AccessLevel = 0;
        std::uint64_t People = 0;  // the generation of the people on file
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(db::Connection& c, int personnelID, int accessLevel);
    std::optional<ClosedRecords> m_closed;
    Stamp m_stamp;
};

}  // namespace tavo
