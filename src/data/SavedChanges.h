#pragma once
// A save of a sample, station, task or lab analysis writes what its user
// changed since the editor read the record, and nothing else: the changed
// columns of its row and the changed rows of its detail tables
// (platform/db/Changes.h), each write asked of the gate's admission first.
// A change another writer overtook is a clash: the caller throws it
// (db::throwIfClashes) so that its transaction rolls back whole, and tells
// it once the transaction ended (changedMeanwhileText).

#include "data/WriteGate.h"
#include "platform/db/Changes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tavo::store {

// The record's row: only the columns edited changes from asRead (see
// db::writeChangedFields). record names the gated record the row belongs to.
template <class R>
std::vector<db::Clash> writeChangedFields(const WriteAdmission& admission, GatedKind kind, const QString& record,
                                          db::Connection& c, const QString& table, const QString& keyColumn,
                                          const db::Value& key, const R& asRead, bool wasStored, const R& edited,
                                          const db::FieldList<R>& fields, const QStringList& extraColumns = {},
                                          const std::vector<db::Value>& extraValues = {},
                                          db::RecordRow which = db::RecordRow::First)
{
    admission.require(c, kind, record);
    return db::writeChangedFields(c, table, keyColumn, key, asRead, wasStored, edited, fields, extraColumns,
                                  extraValues, which);
}

// A detail table's rows of the record: only the rows the user added, changed
// or removed (see db::writeChangedRows).
template <class R>
std::vector<db::Clash> writeChangedRows(const WriteAdmission& admission, GatedKind kind, const QString& record,
                                        db::Connection& c, const QString& table, const QString& keyColumn,
                                        const db::Value& key, const std::vector<R>& asRead,
                                        const std::vector<R>& edited, const db::FieldList<R>& fields,
                                        db::RowOrder order, const QStringList& extraColumns = {},
                                        const std::vector<db::Value>& extraValues = {},
                                        const std::function<bool(const R&, const R&)>& sameRecord = {})
{
    admission.require(c, kind, record);
    return db::writeChangedRows(c, table, keyColumn, key, asRead, edited, fields, order, extraColumns, extraValues,
                                sameRecord);
}

// A stored value as a clash names it: "empty" for NULL, a text in quotes, a
// number as the screen shows it.
QString clashValueText(const db::Value& v);

// A clash in plain words: "Location (now "Hill")", "a row of its
// TA_SamplePersonnel", "it was deleted". name gives the word for a column or
// table (the column's caption); the column's own name when it gives none.
QString clashText(const db::Clash& clash, const std::function<QString(const QString& tableOrColumn)>& name = {});

// The refusal of a save whose changes another writer overtook: "The sample
// S-1 was changed in the database since it was read here (by another user or
// another program): Location (now "Hill"). Nothing was changed. Open it
// again to see it as it is stored now, then make your change again."
QString changedMeanwhileText(GatedKind kind, const QString& shownName, const std::vector<db::Clash>& clashes,
                             const std::function<QString(const QString& tableOrColumn)>& name = {});

}  // namespace tavo::store
