#pragma once
// Row helpers shared by the station and task tables: the rows of one key read
// in table order, rewritten, or the first row of a key inserted or updated,
// with leading key columns (ProjectID, StationID, ScheduleID) that the record
// itself does not carry.

#include "data/StationTaskRecords.h"
#include "platform/db/RowMap.h"

#include <QStringList>

#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace tavo::datarows {

// Element columns shared by the station and task detail tables (after their
// key columns).
inline const db::FieldList<SAMPLESPACE::SPersonnel>& personnelFields()
{
    using R = SAMPLESPACE::SPersonnel;
    static const db::FieldList<R> f = {{"ID", &R::ID}, {"FirstName", &R::FirstName}, {"LastName", &R::LastName}};
    return f;
}

inline const db::FieldList<SAMPLESPACE::STaskParameter>& parameterFields()
{
    using R = SAMPLESPACE::STaskParameter;
    static const db::FieldList<R> f = {{"Parameter", &R::Parameter},
                                       {"Sequence", &R::Sequence},
                                       {"Container", &R::Container},
                                       {"ContainerVolume", &R::ContainerVolume},
                                       {"ContainerVolumeUnits", &R::ContainerVolumeUnits},
                                       {"Preservative", &R::Preservative}};
    return f;
}

inline const db::FieldList<SAMPLESPACE::SEquipment>& equipmentFields()
{
    using R = SAMPLESPACE::SEquipment;
    static const db::FieldList<R> f = {{"Equipment", &R::Equipment}, {"Quantity", &R::Quantity}};
    return f;
}

// The three scalars of an access-rights row; its Personnel has a table of its own.
inline const db::FieldList<SAMPLESPACE::SAccessRights>& accessRightsFields()
{
    using R = SAMPLESPACE::SAccessRights;
    static const db::FieldList<R> f = {{"Restricted", &R::Restricted},
                                       {"RestrictionType", &R::RestrictionType},
                                       {"RestrictionLevel", &R::RestrictionLevel}};
    return f;
}

// Every row of the key, in table order.
template <class R>
std::vector<R> loadRows(db::Connection& c, const QString& table, const QString& keyColumn, const db::Value& key,
                        const db::FieldList<R>& fields)
{
    db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(table) + " WHERE " + db::quoteIdent(keyColumn) +
                                 " = ?1 ORDER BY rowid");
    st.bind(1, key);
    return db::readAll(st, fields);
}

// Deletes the rows of the key, then inserts one row per element, in order,
// each starting with the extra columns.
template <class R>
void rewriteRows(db::Connection& c, const QString& table, const QString& keyColumn, const db::Value& key,
                 const QStringList& extraColumns, const std::vector<db::Value>& extraValues, const std::vector<R>& rows,
                 const db::FieldList<R>& fields)
{
    db::deleteWhere(c, table, keyColumn, key);
    if (rows.empty()) return;
    db::Statement ins = c.prepare(db::insertSql(table, fields, extraColumns));
    for (const R& r : rows) {
        ins.reset();
        db::bindFields(ins, r, fields, extraValues);
        ins.run();
    }
}

// Updates the first row of the key in table order, or inserts one when the key
// has none: the extra columns first, then the fields.
template <class R>
void upsertFirstRow(db::Connection& c, const QString& table, const QString& keyColumn, const db::Value& key,
                    const QStringList& extraColumns, const std::vector<db::Value>& extraValues, const R& r,
                    const db::FieldList<R>& fields)
{
    db::Statement find = c.prepare("SELECT rowid FROM " + db::quoteIdent(table) + " WHERE " +
                                   db::quoteIdent(keyColumn) + " = ?1 ORDER BY rowid LIMIT 1");
    find.bind(1, key);
    if (!find.step()) {
        db::Statement ins = c.prepare(db::insertSql(table, fields, extraColumns));
        db::bindFields(ins, r, fields, extraValues);
        ins.run();
        return;
    }
    const std::int64_t rowid = find.int64(0);
    QStringList sets;
    int n = 0;
    for (const QString& col : extraColumns) sets << db::quoteIdent(col) + QString("=?%1").arg(++n);
    for (const auto& f : fields) sets << db::quoteIdent(QString::fromLatin1(f.column)) + QString("=?%1").arg(++n);
    db::Statement up =
        c.prepare("UPDATE " + db::quoteIdent(table) + " SET " + sets.join(',') + QString(" WHERE rowid = ?%1").arg(n + 1));
    db::bindFields(up, r, fields, extraValues);
    up.bind(n + 1, rowid);
    up.run();
}

// Reads an access-rights table and its access-personnel table for one key.
// The last rights row wins; without one, the three values stay as they were.
void loadAccessRights(db::Connection& c, const QString& rightsTable, const QString& personnelTable,
                      const QString& keyColumn, const db::Value& key, SAMPLESPACE::SAccessRights& into);

// One step of a save chain: its name for the error box ("SaveStation()") and
// what it writes.
using SaveStep = std::pair<const char*, std::function<void()>>;

// Runs the steps in order in one transaction. A failing step rolls everything
// back, shows the error box with the step's name and gives false.
bool runSaveChain(db::Connection& c, std::initializer_list<SaveStep> steps);

// Deletes the rows of the key from each table, in order, in one transaction.
// A failing table rolls everything back, is shown as "Error deleting <table>
// WHERE <keyColumn>  = <keyText>;" (error icon) and gives false.
bool deleteKeyRows(db::Connection& c, std::span<const char* const> tables, const QString& keyColumn,
                   const db::Value& key, const QString& keyText);

}  // namespace tavo::datarows
