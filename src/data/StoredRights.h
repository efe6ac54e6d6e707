#pragma once
// The rights of records as the database stores them: the one reader of the
// access-rights tables and their people tables, for one record (its load,
// the write gate's stamp, a list's row read again) and for every record of a
// kind at once (the lists, the records closed to a user).

#include "data/SampleSpaceCommon.h"
#include "data/WriteGate.h"
#include "platform/db/Db.h"

#include <QString>

namespace tavo {

// One record's rights as stored. The last rights row of the key decides;
// Rights.Personnel holds every person listed for the key, in table order
// (names included). Without a rights row, Row is false and the three values
// are those of an open record (people listed for the key are still given).
struct StoredRights {
    bool Row = false;
    SAMPLESPACE::SAccessRights Rights;
    bool InheritFromSample = false;  // a lab analysis's row
};
// key: the record's key as its tables store it (a task's is its number).
// Load: as a record's load reads its rows, every column by its name, so a
// table that lacks one is told (db::DbError) and the record is not loaded.
// Judge: as the write gate and the lists judge a record, the last row's
// columns as the statement names them, so that a record whose load is
// refused for a damaged table can still be saved as it stands.
enum class RightsRead { Judge, Load };
StoredRights readStoredRights(db::Connection& c, GatedKind kind, const db::Value& key,
                              RightsRead read = RightsRead::Judge);

// A record's rights as stored into the rights its data holds, for a
// record's load: the last rights row's values replace the three; without one
// they stay as they were. The people are replaced by those stored.
void loadStoredRights(db::Connection& c, GatedKind kind, const db::Value& key, SAMPLESPACE::SAccessRights& into);

// The same tables read for every record of a kind, for a reader that folds
// them itself in one pass each: the rights rows and the people rows, each in
// table order. The statements are prepared here (a table that cannot be read
// throws db::DbError on preparing) and stepped by the caller.
class StoredRightsScan {
public:
    // The columns of rights(): key, Restricted, RestrictionType, RestrictionLevel.
    enum RightsColumn { RightsKey = 0, Restricted = 1, RestrictionType = 2, RestrictionLevel = 3 };
    // The columns of people(): key, ID, FirstName, LastName.
    enum PeopleColumn { PersonKey = 0, PersonID = 1, FirstName = 2, LastName = 3 };

    StoredRightsScan(db::Connection& c, GatedKind kind) : m_c(c), m_kind(kind) {}
    db::Statement rights();
    db::Statement people();

private:
    db::Connection& m_c;
    GatedKind m_kind;
};

// The record's key column, quoted ("USID", "StationID", "ScheduleID",
// "LabSampleID"): the same in its own table and its rights tables.
QString recordKeyColumn(GatedKind kind);

// Whether the connection holds the kind's rights and people tables.
bool holdsStoredRights(db::Connection& c, GatedKind kind);

}  // namespace tavo
