#pragma once
// Table-driven reading and writing of records: one description per table
// (column name -> record member) serves the loader and the saver alike, so a
// column can never be read into one member and written from another.

#include "platform/db/Db.h"
#include "platform/db/GuardedRows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tavo::db {

// A value the user may leave empty: NULL in the column, never 0 or false.
using OptionalReal = std::optional<double>;
using OptionalFlag = std::optional<bool>;
using OptionalInteger = std::optional<int>;

template <class R>
struct Field {
    using Member = std::variant<QString R::*, int R::*, double R::*, bool R::*, QByteArray R::*, std::int64_t R::*,
                                OptionalReal R::*, OptionalFlag R::*, OptionalInteger R::*>;
    const char* column;
    Member member;
};

template <class R>
using FieldList = std::vector<Field<R>>;

// Column positions of a field list in one statement, looked up once. A
// column the table lacks is a DbError naming table and column: a record is
// never read with such a member as "" or 0 (and then saved back so).
template <class R>
std::vector<int> columnPositions(const Statement& st, const FieldList<R>& fields)
{
    std::vector<int> pos;
    pos.reserve(fields.size());
    for (const auto& f : fields) pos.push_back(st.requiredColumn(f.column));
    return pos;
}

// The same, kept with a cached statement: looked up on its first use only.
// The field list must outlive the connection's cache (our lists are static).
// Ask after a step: SQLite prepares a statement again in its first step
// after a schema change, and only then are the columns where they now are.
template <class R>
const std::vector<int>& keptColumnPositions(Statement& st, const FieldList<R>& fields)
{
    const std::uintptr_t check = fields.empty() ? 0
                                                : reinterpret_cast<std::uintptr_t>(fields.front().column) ^
                                                      (reinterpret_cast<std::uintptr_t>(fields.back().column) << 1) ^
                                                      fields.size();
    if (const auto* kept = st.keptPositions(&fields, check)) return *kept;
    return st.keepPositions(&fields, check, columnPositions(st, fields));
}

// Texts read through one pool share their strings when equal: a list of
// records whose columns repeat a few values (units, media, methods, names of
// laboratories) then holds each value once. Only short texts are pooled, and
// a pool stops taking new texts when it is full; it is meant for one load.
class TextPool {
public:
    // The column's text: NULL reads as "", a number as Statement::text gives it.
    QString text(const Statement& st, int column);

private:
    static constexpr std::size_t kMaxPooledBytes = 48;
    static constexpr std::size_t kMaxTexts = 1 << 16;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_texts;
};

inline QString TextPool::text(const Statement& st, int column)
{
    const Statement::Stored stored = st.stored(column);
    if (stored == Statement::Stored::Null) return QString();
    if (stored != Statement::Stored::Text) return st.text(column);
    const std::string_view bytes = st.textBytes(column);
    if (bytes.empty()) return QString();
    if (bytes.size() > kMaxPooledBytes) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (auto it = m_texts.find(bytes); it != m_texts.end()) return it->second;
    QString s = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (m_texts.size() < kMaxTexts) m_texts.emplace(std::string(bytes), s);
    return s;
}

// Reads the current row into r; NULLs read as "" or 0 (as does a position
// below 0, which columnPositions never gives), and as empty into an optional.
// Texts go through the pool when one is given.
template <class R>
void readFields(const Statement& st, R& r, const FieldList<R>& fields, const std::vector<int>& pos,
                TextPool* pool = nullptr)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        const int c = pos[i];
        std::visit(
            [&](auto m) {
                using T = std::remove_reference_t<decltype(r.*m)>;
                if constexpr (std::is_same_v<T, QString>) r.*m = c < 0 ? QString() : pool ? pool->text(st, c) : st.text(c);
                else if constexpr (std::is_same_v<T, int>) r.*m = c < 0 ? 0 : st.integer(c);
                else if constexpr (std::is_same_v<T, std::int64_t>) r.*m = c < 0 ? 0 : st.int64(c);
                else if constexpr (std::is_same_v<T, double>) r.*m = c < 0 ? 0.0 : st.real(c);
                else if constexpr (std::is_same_v<T, bool>) r.*m = c < 0 ? false : st.boolean(c);
                else if constexpr (std::is_same_v<T, QByteArray>) r.*m = c < 0 ? QByteArray() : st.blob(c);
                else if constexpr (std::is_same_v<T, OptionalReal>)
                    r.*m = c < 0 || st.stored(c) == Statement::Stored::Null ? OptionalReal() : OptionalReal(st.real(c));
                else if constexpr (std::is_same_v<T, OptionalFlag>)
                    r.*m = c < 0 || st.stored(c) == Statement::Stored::Null ? OptionalFlag() : OptionalFlag(st.boolean(c));
                else if constexpr (std::is_same_v<T, OptionalInteger>)
                    r.*m = c < 0 || st.stored(c) == Statement::Stored::Null ? OptionalInteger()
                                                                             : OptionalInteger(st.integer(c));
            },
            fields[i].member);
    }
}

namespace detail {
// Writes a packed record into a buffer kept from row to row: room is asked
// for only when a row is longer than any before it, and a number is copied
// in place, not appended through the string's checks.
class PackWriter {
public:
    explicit PackWriter(std::string& buffer) : m_buffer(buffer), m_data(buffer.data()), m_size(buffer.size()) {}
    void put(const void* p, std::size_t n)
    {
        if (m_used + n > m_size) grow(n);
        if (n) std::memcpy(m_data + m_used, p, n);
        m_used += n;
    }
    // A number, copied in place with its size known here.
    template <class T>
    void putValue(const T& v)
    {
        if (m_used + sizeof v > m_size) grow(sizeof v);
        std::memcpy(m_data + m_used, &v, sizeof v);
        m_used += sizeof v;
    }
    void putBytes(std::string_view b)
    {
        putValue(std::uint32_t(b.size()));
        put(b.data(), b.size());
    }
    QByteArray bytes() const { return QByteArray(m_data, qsizetype(m_used)); }

private:
    void grow(std::size_t n)
    {
        m_buffer.resize(std::max(m_used + n, 2 * m_size + 256));
        m_data = m_buffer.data();
        m_size = m_buffer.size();
    }
    std::string& m_buffer;
    char* m_data;
    std::size_t m_size;
    std::size_t m_used = 0;
};
}  // namespace detail

// A record's fields packed into one block as read from a row: texts as
// their UTF-8 bytes, numbers as they are. A list that holds many records
// until a few are needed whole keeps them so: one allocation per record and
// no text decoded until the record is unpacked.
template <class R>
QByteArray packFields(const Statement& st, const FieldList<R>& fields, const std::vector<int>& pos,
                      std::string& scratch)
{
    detail::PackWriter out(scratch);
    for (size_t i = 0; i < fields.size(); ++i) {
        const int c = pos[i];
        std::visit(
            [&](auto m) {
                using T = std::remove_reference_t<decltype(std::declval<R&>().*m)>;
                if constexpr (std::is_same_v<T, QString>) {
                    const Statement::Stored stored = c < 0 ? Statement::Stored::Null : st.stored(c);
                    if (stored == Statement::Stored::Null) out.putBytes({});
                    else if (stored == Statement::Stored::Text) out.putBytes(st.textBytes(c));
                    else out.putBytes(st.text(c).toUtf8().toStdString());
                } else if constexpr (std::is_same_v<T, QByteArray>) {
                    const QByteArray b = c < 0 ? QByteArray() : st.blob(c);
                    out.putBytes(std::string_view(b.constData(), std::size_t(b.size())));
                } else if constexpr (std::is_same_v<T, OptionalReal> || std::is_same_v<T, OptionalFlag> ||
                                     std::is_same_v<T, OptionalInteger>) {
                    const bool held = c >= 0 && st.stored(c) != Statement::Stored::Null;
                    typename T::value_type v{};
                    if constexpr (std::is_same_v<T, OptionalReal>) v = held ? st.real(c) : 0.0;
                    else if constexpr (std::is_same_v<T, OptionalInteger>) v = held ? st.integer(c) : 0;
                    else v = held && st.boolean(c);
                    out.putValue(held);
                    out.putValue(v);
                } else {
                    T v{};
                    if constexpr (std::is_same_v<T, int>) v = c < 0 ? 0 : st.integer(c);
                    else if constexpr (std::is_same_v<T, std::int64_t>) v = c < 0 ? 0 : st.int64(c);
                    else if constexpr (std::is_same_v<T, double>) v = c < 0 ? 0.0 : st.real(c);
                    else if constexpr (std::is_same_v<T, bool>) v = c < 0 ? false : st.boolean(c);
                    out.putValue(v);
                }
            },
            fields[i].member);
    }
    return out.bytes();
}

// Fills r from a block packFields made with the same field list.
template <class R>
void unpackFields(const QByteArray& packed, R& r, const FieldList<R>& fields)
{
    const char* p = packed.constData();
    const auto take = [&](void* to, std::size_t n) {
        std::memcpy(to, p, n);
        p += n;
    };
    for (const auto& f : fields) {
        std::visit(
            [&](auto m) {
                using T = std::remove_reference_t<decltype(r.*m)>;
                if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, QByteArray>) {
                    std::uint32_t n = 0;
                    take(&n, sizeof n);
                    if constexpr (std::is_same_v<T, QString>) r.*m = n ? QString::fromUtf8(p, qsizetype(n)) : QString();
                    else r.*m = QByteArray(p, qsizetype(n));
                    p += n;
                } else if constexpr (std::is_same_v<T, OptionalReal> || std::is_same_v<T, OptionalFlag> ||
                                     std::is_same_v<T, OptionalInteger>) {
                    bool held = false;
                    typename T::value_type v{};
                    take(&held, sizeof held);
                    take(&v, sizeof v);
                    r.*m = held ? T(v) : T();
                } else {
                    take(&(r.*m), sizeof(T));
                }
            },
            f.member);
    }
}

template <class R>
Value fieldValue(const R& r, const Field<R>& f)
{
    return std::visit(
        [&](auto m) -> Value {
            using T = std::remove_cvref_t<decltype(r.*m)>;
            if constexpr (std::is_same_v<T, bool>) return std::int64_t(r.*m ? 1 : 0);
            else if constexpr (std::is_same_v<T, int>) return std::int64_t(r.*m);
            else if constexpr (std::is_same_v<T, OptionalReal>) return r.*m ? Value(*(r.*m)) : Value();
            else if constexpr (std::is_same_v<T, OptionalInteger>) return r.*m ? Value(std::int64_t(*(r.*m))) : Value();
            else if constexpr (std::is_same_v<T, OptionalFlag>)
                return r.*m ? Value(std::int64_t(*(r.*m) ? 1 : 0)) : Value();
            else return Value(r.*m);
        },
        f.member);
}

// "INSERT INTO "T" ("a","b",...) VALUES (?1,?2,...)" for the extra key
// columns followed by the fields.
template <class R>
QString insertSql(const QString& table, const FieldList<R>& fields, const QStringList& extraColumns = {})
{
    QStringList cols, marks;
    int n = 0;
    for (const QString& c : extraColumns) {
        cols << quoteIdent(c);
        marks << QString("?%1").arg(++n);
    }
    for (const auto& f : fields) {
        cols << quoteIdent(QString::fromLatin1(f.column));
        marks << QString("?%1").arg(++n);
    }
    return "INSERT INTO " + quoteIdent(table) + " (" + cols.join(',') + ") VALUES (" + marks.join(',') + ")";
}

// Binds the extra values first, then the fields, matching insertSql.
template <class R>
void bindFields(Statement& st, const R& r, const FieldList<R>& fields, const std::vector<Value>& extraValues = {})
{
    int n = 0;
    for (const auto& v : extraValues) st.bind(++n, v);
    for (const auto& f : fields) st.bind(++n, fieldValue(r, f));
}

// "UPDATE "T" SET "a"=?1,... WHERE rowid = ?N" for the extra columns followed
// by the fields (rowid bound last), matching bindFields.
template <class R>
QString updateByRowIdSql(const QString& table, const FieldList<R>& fields, const QStringList& extraColumns = {})
{
    QStringList sets;
    int n = 0;
    for (const QString& c : extraColumns) sets << quoteIdent(c) + QString("=?%1").arg(++n);
    for (const auto& f : fields) sets << quoteIdent(QString::fromLatin1(f.column)) + QString("=?%1").arg(++n);
    return "UPDATE " + quoteIdent(table) + " SET " + sets.join(',') + QString(" WHERE rowid = ?%1").arg(n + 1);
}

// Reads every row of a statement into a vector of records.
template <class R>
std::vector<R> readAll(Statement& st, const FieldList<R>& fields)
{
    std::vector<R> out;
    const std::vector<int>* pos = nullptr;
    while (st.step()) {
        if (!pos) pos = &keptColumnPositions(st, fields);
        R r{};
        readFields(st, r, fields, *pos);
        out.push_back(std::move(r));
    }
    // A table without rows is checked too: after the last step the statement
    // is prepared for the schema as it is.
    if (!pos) keptColumnPositions(st, fields);
    return out;
}

// Inserts one row of the first row of key (keyColumn = keyValue) or updates the
// first one in table order: the "insert or update" of a record save. Extra
// columns (values that are not members of the record, such as the project a
// row belongs to) are written before the fields, as in insertSql.
template <class R>
void upsertFirst(Connection& c, const QString& table, const QString& keyColumn, const Value& keyValue, const R& r,
                 const FieldList<R>& fields, const QStringList& extraColumns = {},
                 const std::vector<Value>& extraValues = {})
{
    requireLicensedRows(c, table, keyColumn, keyValue);
    std::optional<std::int64_t> rowid;
    {
        Statement find = c.cached("SELECT rowid FROM " + quoteIdent(table) + " WHERE " + quoteIdent(keyColumn) +
                                  " = ?1 ORDER BY rowid LIMIT 1");
        find.bind(1, keyValue);
        if (find.step()) rowid = find.int64(0);
    }
    if (rowid) {
        Statement up = c.cached(updateByRowIdSql(table, fields, extraColumns));
        bindFields(up, r, fields, extraValues);
        up.bind(int(extraValues.size() + fields.size()) + 1, *rowid);
        up.run();
    } else {
        Statement ins = c.cached(insertSql(table, fields, extraColumns));
        bindFields(ins, r, fields, extraValues);
        ins.run();
    }
}

// Deletes every row of the key. A guarded table's rows (GuardedRows.h) go
// only under a licence of those rows; upsertFirst asks the same.
inline int deleteWhere(Connection& c, const QString& table, const QString& keyColumn, const Value& keyValue)
{
    requireLicensedRows(c, table, keyColumn, keyValue);
    return c.execute("DELETE FROM " + quoteIdent(table) + " WHERE " + quoteIdent(keyColumn) + " = ?1", {keyValue});
}

}  // namespace tavo::db
