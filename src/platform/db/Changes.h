#pragma once
// Writing what a user changed, and nothing else.
//
// An editor or list dialog keeps what it read of a record (or of a table's
// rows) beside what its user made of it. A save hands both here: only the
// columns and rows that differ between the two are written, so a column
// nobody touched keeps what is stored (NULL included, or what another writer
// stored since), and each column or row the user changed is first compared
// with what the database holds now: when another writer changed it too, to
// something else, nothing is written and the clash is handed back, naming
// it, for the caller to refuse the whole save (its transaction rolled back).
//
// Values are compared as the field list reads and binds them (fieldValue),
// so a record compares the way it is stored. The rows of a guarded table
// are written only under a licence in force for them (GuardedRows.h).

#include "platform/db/GuardedRows.h"
#include "platform/db/RowMap.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavo::db {

// A change of the user's that another writer overtook since it was read.
struct Clash {
    QString Table;
    // The column both changed; empty for a whole row (a detail row the user
    // changed or removed that is no longer stored as read, or a record that
    // is no longer stored).
    QString Column;
    // The row's place among the rows as read (detail rows), or -1.
    int Row = -1;
    Value AsRead;  // what was read (a column's clash)
    Value Stored;  // what the database holds now
    Value Mine;    // what the user's change would have written
    bool Gone = false;  // the record or row read is no longer stored
    bool operator==(const Clash&) const = default;

    // A column both changed.
    static Clash column(QString table, QString column, Value asRead, Value stored, Value mine)
    {
        Clash c;
        c.Table = std::move(table);
        c.Column = std::move(column);
        c.AsRead = std::move(asRead);
        c.Stored = std::move(stored);
        c.Mine = std::move(mine);
        return c;
    }
    // A record (row -1) or a detail row read that is no longer stored so.
    static Clash gone(QString table, int row = -1)
    {
        Clash c;
        c.Table = std::move(table);
        c.Row = row;
        c.Gone = true;
        return c;
    }
};

// Thrown by a write that found clashes, inside its transaction, so that the
// transaction rolls back whole; the caller tells the clashes.
class ChangedMeanwhileError : public DbError {
public:
    explicit ChangedMeanwhileError(std::vector<Clash> clashes)
        : DbError("Changed in the database since it was read"), m_clashes(std::move(clashes))
    {
    }
    const std::vector<Clash>& clashes() const { return m_clashes; }

private:
    std::vector<Clash> m_clashes;
};

// Throws ChangedMeanwhileError when there are clashes.
inline void throwIfClashes(std::vector<Clash> clashes)
{
    if (!clashes.empty()) throw ChangedMeanwhileError(std::move(clashes));
}

template <class R>
bool sameField(const R& a, const R& b, const Field<R>& f)
{
    return fieldValue(a, f) == fieldValue(b, f);
}

template <class R>
bool sameFields(const R& a, const R& b, const FieldList<R>& fields)
{
    return std::all_of(fields.begin(), fields.end(), [&](const Field<R>& f) { return sameField(a, b, f); });
}

template <class R>
bool sameRows(const std::vector<R>& a, const std::vector<R>& b, const FieldList<R>& fields)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](const R& x, const R& y) { return sameFields(x, y, fields); });
}

// The positions in fields of the columns that edited changes from asRead.
template <class R>
std::vector<std::size_t> changedFields(const R& asRead, const R& edited, const FieldList<R>& fields)
{
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!sameField(asRead, edited, fields[i])) changed.push_back(i);
    return changed;
}

namespace detail {

template <class R>
struct StoredRow {
    std::int64_t RowId = 0;
    R Record{};
};

// "WHERE "K" = ?1", or nothing for a whole table (an empty key column).
inline QString whereKey(const QString& keyColumn)
{
    return keyColumn.isEmpty() ? QString() : " WHERE " + quoteIdent(keyColumn) + " = ?1";
}

// The rows of the key with their rowids, in table order, read through the
// field list (as a load reads them).
template <class R>
std::vector<StoredRow<R>> storedRows(Connection& c, const QString& table, const QString& keyColumn, const Value& key,
                                     const FieldList<R>& fields)
{
    Statement st = c.cached("SELECT rowid AS \"tavo_rowid\", * FROM " + quoteIdent(table) + whereKey(keyColumn) +
                            " ORDER BY rowid");
    if (!keyColumn.isEmpty()) st.bind(1, key);
    std::vector<StoredRow<R>> rows;
    std::vector<int> pos;
    while (st.step()) {
        if (pos.empty() && !fields.empty()) pos = columnPositions(st, fields);
        StoredRow<R> row;
        row.RowId = st.int64(0);
        readFields(st, row.Record, fields, pos);
        rows.push_back(std::move(row));
    }
    return rows;
}

template <class R>
void updateColumns(Connection& c, const QString& table, std::int64_t rowid, const R& r, const FieldList<R>& fields,
                   const std::vector<std::size_t>& which)
{
    if (which.empty()) return;
    QStringList sets;
    int n = 0;
    for (std::size_t i : which) sets << quoteIdent(QString::fromLatin1(fields[i].column)) + QString("=?%1").arg(++n);
    Statement st = c.cached("UPDATE " + quoteIdent(table) + " SET " + sets.join(',') +
                            QString(" WHERE rowid = ?%1").arg(n + 1));
    n = 0;
    for (std::size_t i : which) st.bind(++n, fieldValue(r, fields[i]));
    st.bind(n + 1, rowid);
    st.run();
}

template <class R>
void insertColumns(Connection& c, const QString& table, const R& r, const FieldList<R>& fields,
                   const std::vector<std::size_t>& which, const QStringList& extraColumns,
                   const std::vector<Value>& extraValues)
{
    QStringList quoted, marks;
    for (const QString& col : extraColumns) quoted << quoteIdent(col);
    for (std::size_t i : which) quoted << quoteIdent(QString::fromLatin1(fields[i].column));
    for (int i = 0; i < quoted.size(); ++i) marks << QString("?%1").arg(i + 1);
    Statement st = c.cached("INSERT INTO " + quoteIdent(table) + " (" + quoted.join(',') + ") VALUES (" +
                            marks.join(',') + ")");
    int n = 0;
    for (const Value& v : extraValues) st.bind(++n, v);
    for (std::size_t i : which) st.bind(++n, fieldValue(r, fields[i]));
    st.run();
}

void deleteRow(Connection& c, const QString& table, std::int64_t rowid);

// A hash of a record's values as the field list binds them: rows of equal
// values hash alike.
std::size_t valueHash(const Value& v, std::size_t seed);
template <class R>
std::size_t rowHash(const R& r, const FieldList<R>& fields)
{
    std::size_t h = 0;
    for (const Field<R>& f : fields) h = valueHash(fieldValue(r, f), h);
    return h;
}
template <class R>
std::vector<std::size_t> rowHashes(const std::vector<R>& rows, const FieldList<R>& fields)
{
    std::vector<std::size_t> h;
    h.reserve(rows.size());
    for (const R& r : rows) h.push_back(rowHash(r, fields));
    return h;
}

// Pairs of positions (in a, in b) of equal elements, in order on both
// sides: a longest common run where the rows that differ are few, else the
// equal elements found in order. ha and hb are the elements' hashes; same
// confirms two elements of equal hash.
std::vector<std::pair<int, int>> matchInOrder(const std::vector<std::size_t>& ha, const std::vector<std::size_t>& hb,
                                              const std::function<bool(int, int)>& same);
// Pairs of positions of equal elements, each used once, in any order.
std::vector<std::pair<int, int>> matchAnyOrder(const std::vector<std::size_t>& ha, const std::vector<std::size_t>& hb,
                                               const std::function<bool(int, int)>& same);

}  // namespace detail

// Which row of the key holds a record: the first in table order, or the
// last (a load that lets the last of several rows win).
enum class RecordRow { First, Last };

// Writes a record's row. Only the columns that edited changes from asRead
// are written; each is first compared with what is stored now and is a
// clash when another writer changed it to something other than the user's
// value. With no row stored, a record read as stored (wasStored) is a clash
// (Gone); one that was not stored is inserted with the extra columns and the
// columns changed from asRead (the rest left to the table's defaults, NULL).
// Nothing is written when there is a clash; the clashes are returned.
template <class R>
std::vector<Clash> writeChangedFields(Connection& c, const QString& table, const QString& keyColumn, const Value& key,
                                      const R& asRead, bool wasStored, const R& edited, const FieldList<R>& fields,
                                      const QStringList& extraColumns = {},
                                      const std::vector<Value>& extraValues = {}, RecordRow which = RecordRow::First)
{
    const std::vector<std::size_t> changed = changedFields(asRead, edited, fields);
    if (changed.empty()) return {};
    requireLicensedRows(c, table, keyColumn, key);
    const auto stored = detail::storedRows(c, table, keyColumn, key, fields);
    if (stored.empty()) {
        if (wasStored) return {Clash::gone(table)};
        detail::insertColumns(c, table, edited, fields, changed, extraColumns, extraValues);
        return {};
    }
    const detail::StoredRow<R>& row = which == RecordRow::First ? stored.front() : stored.back();
    std::vector<Clash> clashes;
    std::vector<std::size_t> write;
    for (std::size_t i : changed) {
        const Field<R>& f = fields[i];
        const Value held = fieldValue(row.Record, f), mine = fieldValue(edited, f), read = fieldValue(asRead, f);
        if (held == mine) continue;  // stored so already
        if (held != read) {
            clashes.push_back(Clash::column(table, QString::fromLatin1(f.column), read, held, mine));
            continue;
        }
        write.push_back(i);
    }
    if (!clashes.empty()) return clashes;
    detail::updateColumns(c, table, row.RowId, edited, fields, write);
    return {};
}

// How the rows of a detail table or list relate to their order.
enum class RowOrder {
    // The rows' order is the user's (a grid shown in table order): a row
    // added among others is written where the user put it.
    Kept,
    // The order means nothing (a list sorted on display): a row is told
    // apart by its values, and a moved row is no change.
    Free,
};

// Writes the rows of a key (a detail table of a record; a whole table when
// keyColumn is empty) from what the user changed between the rows as read
// and the rows as edited: a row changed is updated in place (its changed
// columns), a row removed is deleted, a row added is inserted with the
// extra columns. Rows another writer added meanwhile, and rows nobody
// changed, are left as stored. A row the user changed or removed is found
// among the stored rows by its values as read; when it is no longer stored
// so (another writer changed or removed it), that is a clash (Gone, with
// its place among the rows as read) unless the other writer made the same
// change. sameRecord, when given, tells a changed row from a removed one
// and an added one (by its key: a person's ID); without it, with an order
// kept, the rows left over between two unchanged ones are paired by place,
// and with a free order a changed row is removed and added. Nothing is
// written when there is a clash; the clashes are returned. extraValuesOf,
// when given, gives the extra columns' values of each row added in place of
// extraValues, asked once per row as it is inserted, in insertion order (a
// number after the largest stored for a list that numbers its rows).
template <class R>
std::vector<Clash> writeChangedRows(Connection& c, const QString& table, const QString& keyColumn, const Value& key,
                                    const std::vector<R>& asRead, const std::vector<R>& edited,
                                    const FieldList<R>& fields, RowOrder order,
                                    const QStringList& extraColumns = {}, const std::vector<Value>& extraValues = {},
                                    const std::function<bool(const R&, const R&)>& sameRecord = {},
                                    const std::type_identity_t<std::function<std::vector<Value>(const R&)>>& extraValuesOf = {})
{
    if (sameRows(asRead, edited, fields)) return {};
    requireLicensedRows(c, table, keyColumn, key);
    const int na = int(asRead.size()), nb = int(edited.size());
    const auto same = [&](const R& a, const R& b) { return sameFields(a, b, fields); };
    const std::vector<std::size_t> hashRead = detail::rowHashes(asRead, fields), hashEdited =
                                                                                      detail::rowHashes(edited, fields);

    // What the user did: each row as read is kept (paired with an equal
    // edited row), changed (paired with another), or removed; each edited
    // row paired with none is added.
    std::vector<int> editedOf(std::size_t(na), -1), readOf(std::size_t(nb), -1);
    std::vector<bool> kept(std::size_t(na), false);
    const auto pair = [&](int i, int j, bool equal) {
        editedOf[std::size_t(i)] = j;
        readOf[std::size_t(j)] = i;
        kept[std::size_t(i)] = equal;
    };
    const auto sameAt = [&](int i, int j) { return same(asRead[std::size_t(i)], edited[std::size_t(j)]); };
    const std::vector<std::pair<int, int>> equal = order == RowOrder::Kept
                                                       ? detail::matchInOrder(hashRead, hashEdited, sameAt)
                                                       : detail::matchAnyOrder(hashRead, hashEdited, sameAt);
    for (auto [i, j] : equal) pair(i, j, true);
    if (sameRecord) {
        for (int i = 0; i < na; ++i) {
            if (editedOf[std::size_t(i)] >= 0) continue;
            for (int j = 0; j < nb; ++j)
                if (readOf[std::size_t(j)] < 0 && sameRecord(asRead[std::size_t(i)], edited[std::size_t(j)])) {
                    pair(i, j, false);
                    break;
                }
        }
    } else if (order == RowOrder::Kept) {
        // Between two unchanged rows, the rows left on both sides pair by place.
        int i = 0, j = 0;
        for (std::size_t k = 0; k <= equal.size(); ++k) {
            const int endI = k < equal.size() ? equal[k].first : na, endJ = k < equal.size() ? equal[k].second : nb;
            for (; i < endI && j < endJ; ++i, ++j) pair(i, j, false);
            i = endI + 1;
            j = endJ + 1;
        }
    }

    // Where each row as read is stored now, found by its values.
    const auto stored = detail::storedRows(c, table, keyColumn, key, fields);
    const int ns = int(stored.size());
    std::vector<int> storedOf(std::size_t(na), -1);
    {
        std::vector<std::size_t> hashStored;
        hashStored.reserve(stored.size());
        for (const auto& s : stored) hashStored.push_back(detail::rowHash(s.Record, fields));
        const auto sameStored = [&](int i, int s) { return same(asRead[std::size_t(i)], stored[std::size_t(s)].Record); };
        std::vector<bool> taken(std::size_t(ns), false);
        for (auto [i, s] : detail::matchInOrder(hashRead, hashStored, sameStored)) {
            storedOf[std::size_t(i)] = s;
            taken[std::size_t(s)] = true;
        }
        // A row found only out of order (another writer moved rows) is
        // still the row read.
        std::vector<int> leftRead, leftStored;
        std::vector<std::size_t> hashLeftRead, hashLeftStored;
        for (int i = 0; i < na; ++i)
            if (storedOf[std::size_t(i)] < 0) {
                leftRead.push_back(i);
                hashLeftRead.push_back(hashRead[std::size_t(i)]);
            }
        for (int s = 0; s < ns; ++s)
            if (!taken[std::size_t(s)]) {
                leftStored.push_back(s);
                hashLeftStored.push_back(hashStored[std::size_t(s)]);
            }
        if (!leftRead.empty() && !leftStored.empty())
            for (auto [a, b] : detail::matchAnyOrder(hashLeftRead, hashLeftStored, [&](int a, int b) {
                     return sameStored(leftRead[std::size_t(a)], leftStored[std::size_t(b)]);
                 }))
                storedOf[std::size_t(leftRead[std::size_t(a)])] = leftStored[std::size_t(b)];
    }

    std::vector<Clash> clashes;
    struct Update {
        std::int64_t RowId;
        int Edited;
        std::vector<std::size_t> Columns;
    };
    std::vector<Update> updates;
    std::vector<std::int64_t> deletes;
    for (int i = 0; i < na; ++i) {
        if (kept[std::size_t(i)]) continue;
        const int j = editedOf[std::size_t(i)], s = storedOf[std::size_t(i)];
        if (s < 0) {
            // Not stored as read: no clash when what the user wanted is what
            // is stored (removed, or changed to the same row).
            const bool sameEnd =
                j < 0 || std::any_of(stored.begin(), stored.end(), [&](const detail::StoredRow<R>& r) {
                    return same(r.Record, edited[std::size_t(j)]);
                });
            if (!sameEnd) clashes.push_back(Clash::gone(table, i));
            continue;
        }
        if (j < 0) deletes.push_back(stored[std::size_t(s)].RowId);
        else
            updates.push_back({stored[std::size_t(s)].RowId, j,
                               changedFields(asRead[std::size_t(i)], edited[std::size_t(j)], fields)});
    }
    if (!clashes.empty()) return clashes;

    // Rows added are appended, unless (an order kept) the user put one
    // before rows that are stored: then those rows are written again after
    // it, so that the table holds the rows in the user's order.
    std::vector<int> added;
    for (int j = 0; j < nb; ++j)
        if (readOf[std::size_t(j)] < 0) added.push_back(j);
    std::vector<std::int64_t> moved;
    if (order == RowOrder::Kept && !added.empty()) {
        std::vector<int> again;
        for (int j = added.front(); j < nb; ++j) {
            const int i = readOf[std::size_t(j)];
            if (i < 0) {
                again.push_back(j);
                continue;
            }
            const int s = storedOf[std::size_t(i)];
            if (s < 0) continue;  // not stored as read: another writer's row now, left alone
            again.push_back(j);
            moved.push_back(stored[std::size_t(s)].RowId);
        }
        if (!moved.empty()) added = std::move(again);
    }

    for (const Update& u : updates)
        if (std::find(moved.begin(), moved.end(), u.RowId) == moved.end())
            detail::updateColumns(c, table, u.RowId, edited[std::size_t(u.Edited)], fields, u.Columns);
    for (std::int64_t rowid : deletes) detail::deleteRow(c, table, rowid);
    for (std::int64_t rowid : moved) detail::deleteRow(c, table, rowid);
    std::vector<std::size_t> all(fields.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;
    for (int j : added) {
        const R& row = edited[std::size_t(j)];
        detail::insertColumns(c, table, row, fields, all, extraColumns, extraValuesOf ? extraValuesOf(row) : extraValues);
    }
    return {};
}

}  // namespace tavo::db
