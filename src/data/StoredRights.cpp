/*
 * Reads the access rights the database stores, for one record or for every record of a kind.
 * tablesOf maps each GatedKind to a rights table, a people table and a key column, and every query
 * here is built from that triple. readStoredRights reads one record in Load mode (every column by
 * name) or Judge mode (the last rights row's named columns, read by position). loadStoredRights
 * folds a Load read into a record's data, and StoredRightsScan prepares whole-table statements for
 * its caller to step.
 */
#include "data/StoredRights.h"

#include "data/StationTaskRows.h"
#include "platform/db/RowMap.h"

namespace tavo {

namespace {

// The two table names and the key column of one kind; both tables key their rows by that column.
struct RightsTables {
    const char* Rights;
    const char* People;
    const char* Key;
};

RightsTables tablesOf(GatedKind kind)
{
    switch (kind) {
    case GatedKind::Station:
        return {"TA_StationAccessRights", "TA_StationAccessPersonnel", "StationID"};
    case GatedKind::Task:
        return {"TA_ScheduleAccessRights", "TA_ScheduleAccessPersonnel", "ScheduleID"};
    case GatedKind::Analysis:
        return {"TA_LabAccessRights", "TA_LabAccessPersonnel", "LabSampleID"};
    case GatedKind::Sample:
        // Sample, and any value the cases do not list, ends at the sample tables below the switch.
        break;
    }
    return {"TA_SampleAccessRights", "TA_SampleAccessPersonnel", "USID"};
}

// People rows of the kind in table order, key first, so columns 0 to 3 match
// StoredRightsScan::PeopleColumn; where is appended as given, and is empty for a whole-table scan.
QString peopleSql(db::Connection& c, GatedKind kind, const QString& where)
{
    return "SELECT " + recordKeyColumn(kind) + ", \"ID\", \"FirstName\", \"LastName\" FROM " +
           c.qualified(QString::fromLatin1(tablesOf(kind).People)) + where + " ORDER BY rowid";
}

}  // namespace

QString recordKeyColumn(GatedKind kind) { return db::quoteIdent(QString::fromLatin1(tablesOf(kind).Key)); }

StoredRights readStoredRights(db::Connection& c, GatedKind kind, const db::Value& key, RightsRead read)
{
    struct Row {
        bool Restricted = false;
        QString RestrictionType, RestrictionLevel;
        bool InheritFromSample = false;
    };
    static const db::FieldList<Row> rights = {{"Restricted", &Row::Restricted},
                                              {"RestrictionType", &Row::RestrictionType},
                                              {"RestrictionLevel", &Row::RestrictionLevel}};
    static const db::FieldList<Row> analysisRights = {{"Restricted", &Row::Restricted},
                                                      {"RestrictionType", &Row::RestrictionType},
                                                      {"RestrictionLevel", &Row::RestrictionLevel},
                                                      {"InheritFromSample", &Row::InheritFromSample}};
    // Only a lab analysis's rights table is read for InheritFromSample; for other kinds it stays
    // false.
    const db::FieldList<Row>& fields = kind == GatedKind::Analysis ? analysisRights : rights;
    const RightsTables t = tablesOf(kind);
    const QString k = recordKeyColumn(kind);
    StoredRights s;
    if (read == RightsRead::Load) {
        // Every column by its name (db::readAll): a table missing one is told.
        const QString where = " WHERE " + k + " = ?1 ORDER BY rowid";
        {
            db::Statement r = c.cached("SELECT * FROM " + c.qualified(QString::fromLatin1(t.Rights)) + where);
            r.bind(1, key);
            const std::vector<Row> rows = db::readAll(r, fields);
            if (!rows.empty()) {
                // The last row decides.
                s.Row = true;
                s.Rights.Restricted = rows.back().Restricted;
                s.Rights.RestrictionType = rows.back().RestrictionType;
                s.Rights.RestrictionLevel = rows.back().RestrictionLevel;
                s.InheritFromSample = rows.back().InheritFromSample;
            }
        }
        db::Statement p = c.cached("SELECT * FROM " + c.qualified(QString::fromLatin1(t.People)) + where);
        p.bind(1, key);
        s.Rights.Personnel = db::readAll(p, datarows::personnelFields());
        return s;
    }
    // The last row alone, its columns named.
    QStringList columns;
    // Columns are named in the fields' order, so positions 0 to 3 below are Restricted,
    // RestrictionType, RestrictionLevel and, for an analysis, InheritFromSample.
    for (const auto& f : fields) columns << db::quoteIdent(QString::fromLatin1(f.column));
    // Descending rowid with LIMIT 1 gives the last row, the same row the Load path takes with
    // rows.back().
    db::Statement r = c.cached("SELECT " + columns.join(", ") + " FROM " + c.qualified(QString::fromLatin1(t.Rights)) +
                               " WHERE " + k + " = ?1 ORDER BY rowid DESC LIMIT 1");
    r.bind(1, key);
    if (r.step()) {
        s.Row = true;
        s.Rights.Restricted = r.boolean(0);
        s.Rights.RestrictionType = r.text(1);
        s.Rights.RestrictionLevel = r.text(2);
        if (kind == GatedKind::Analysis) s.InheritFromSample = r.boolean(3);
    }
    // Resets the cached statement, which stepped at most once, before the people statement is
    // taken.
    r.reset();
    db::Statement p = c.cached(peopleSql(c, kind, " WHERE " + k + " = ?1"));
    p.bind(1, key);
    while (p.step())
        s.Rights.Personnel.push_back({p.integer(StoredRightsScan::PersonID), p.text(StoredRightsScan::FirstName),
                                      p.text(StoredRightsScan::LastName)});
    return s;
}

void loadStoredRights(db::Connection& c, GatedKind kind, const db::Value& key, SAMPLESPACE::SAccessRights& into)
{
    StoredRights stored = readStoredRights(c, kind, key, RightsRead::Load);
    // InheritFromSample is not carried over, and the stored people replace those into held even
    // when no rights row exists.
    if (stored.Row) {
        into.Restricted = stored.Rights.Restricted;
        into.RestrictionType = stored.Rights.RestrictionType;
        into.RestrictionLevel = stored.Rights.RestrictionLevel;
    }
    into.Personnel = std::move(stored.Rights.Personnel);
}

// A new statement on each call, with rows in rowid order, so each key's last row comes after its
// earlier ones.
db::Statement StoredRightsScan::rights()
{
    return m_c.prepare("SELECT " + recordKeyColumn(m_kind) + ", \"Restricted\", \"RestrictionType\", \"RestrictionLevel\" FROM " +
                       m_c.qualified(QString::fromLatin1(tablesOf(m_kind).Rights)) + " ORDER BY rowid");
}

db::Statement StoredRightsScan::people() { return m_c.prepare(peopleSql(m_c, m_kind, {})); }

// True only when both tables exist, since the readers query the people table as well as the rights
// table.
bool holdsStoredRights(db::Connection& c, GatedKind kind)
{
    return c.hasTable(QString::fromLatin1(tablesOf(kind).Rights)) && c.hasTable(QString::fromLatin1(tablesOf(kind).People));
}

}  // namespace tavo
