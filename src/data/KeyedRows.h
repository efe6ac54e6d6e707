#pragma once
// Reading and rewriting the rows of one key in a table, driven by a table's field list. Key values are always bound, and
// rows come back in table order.

#include "platform/db/RowMap.h"

#include <QString>
#include <QByteArray>
#include <QStringList>

#include <string_view>

#include <vector>

namespace tavo {
class WriteAdmission;
}

namespace tavo::store {

// "SELECT * FROM "T" WHERE "K" = ?1 ORDER BY rowid", made once per table and
// key column (the texts of one thread).
inline const QString& selectByKeySql(const QString& table, const QString& keyColumn)
{
    struct Made {
        QString table, keyColumn, sql;
    };
    thread_local std::vector<Made> made;
    for (const Made& m : made)
        if (m.table == table && m.keyColumn == keyColumn) return m.sql;
    if (made.size() >= 256) made.clear();
    made.push_back({table, keyColumn,
                    "SELECT * FROM " + db::quoteIdent(table) + " WHERE " + db::quoteIdent(keyColumn) +
                        " = ?1 ORDER BY rowid"});
    return made.back().sql;
}

inline db::Statement selectByKey(db::Connection& c, const QString& table, const QString& keyColumn,
                                 const db::Value& key)
{
    db::Statement st = c.cached(selectByKeySql(table, keyColumn));
    st.bind(1, key);
    return st;
}

// A text key as the database holds it (UTF-8), made once for the many reads
// of one record and bound without a copy.
struct TextKey {
    explicit TextKey(const QString& text) : bytes(text.toUtf8()) {}
    std::string_view view() const { return {bytes.constData(), std::size_t(bytes.size())}; }
    QByteArray bytes;
};

inline db::Statement selectByKey(db::Connection& c, const QString& table, const QString& keyColumn,
                                 const TextKey& key)
{
    db::Statement st = c.cached(selectByKeySql(table, keyColumn));
    st.bindText(1, key.view(), false);
    return st;
}

// Every row of the key, read through the field list.
template <class R>
std::vector<R> readByKey(db::Connection& c, const QString& table, const QString& keyColumn, const db::Value& key,
                         const db::FieldList<R>& fields)
{
    db::Statement st = selectByKey(c, table, keyColumn, key);
    return db::readAll(st, fields);
}

template <class R>
std::vector<R> readByKey(db::Connection& c, const QString& table, const QString& keyColumn, const TextKey& key,
                         const db::FieldList<R>& fields)
{
    db::Statement st = selectByKey(c, table, keyColumn, key);
    return db::readAll(st, fields);
}

// Throws db::DbError, with nothing written, unless admission is live, the
// gate's own, made in the transaction c runs, and covers the record whose
// rows of table keyColumn = key names (WriteAdmission::requireRows).
void requireAdmittedRows(const WriteAdmission& admission, db::Connection& c, const QString& table,
                         const QString& keyColumn, const db::Value& key);

// Replaces the rows of the key by one row per element: the extra columns
// (project, key) first, then the fields. A write of a record's rows, so it
// takes the write gate's admission and asks it for those rows before it
// writes.
template <class R>
void rewriteByKey(const WriteAdmission& admission, db::Connection& c, const QString& table, const QString& keyColumn, const db::Value& key,
                  const QStringList& extraColumns, const std::vector<db::Value>& extraValues,
                  const std::vector<R>& rows, const db::FieldList<R>& fields)
{
    requireAdmittedRows(admission, c, table, keyColumn, key);
    db::deleteWhere(c, table, keyColumn, key);
    if (rows.empty()) return;
    db::Statement ins = c.cached(db::insertSql(table, fields, extraColumns));
    for (const R& r : rows) {
        ins.reset();
        db::bindFields(ins, r, fields, extraValues);
        ins.run();
    }
}

}  // namespace tavo::store
