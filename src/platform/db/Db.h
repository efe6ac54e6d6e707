#pragma once
// Thin RAII layer over the SQLite C API: connection, prepared statements with
// bound values, a cache of prepared statements per connection, nestable
// transactions, read transactions and one exception type for every failure.

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavo::db {

class DbError : public std::runtime_error {
public:
    DbError(const std::string& message, int code = 0)
        : std::runtime_error(message), m_code(code) {}
    // A failure of SQLite on the database file: the file and the system's
    // error number (errno) behind it, when it had one.
    DbError(const std::string& message, int code, QString file, int systemError)
        : std::runtime_error(message), m_code(code), m_file(std::move(file)), m_systemError(systemError) {}
    // SQLite's result code, extended (SQLITE_READONLY_DBMOVED) where known.
    int code() const { return m_code; }
    int primaryCode() const { return m_code & 0xff; }
    const QString& file() const { return m_file; }
    int systemError() const { return m_systemError; }

    // The file could not be written because it is read-only.
    bool isReadOnly() const;
    // The file could not be written because its folder cannot be: SQLite
    // keeps the journal of a write beside the file.
    bool isFolderReadOnly() const;
    // The disk holding the file has no room left.
    bool isDiskFull() const;
    // Another connection (another program, as a rule) holds the file: file()
    // names the one held, where a lock of another program shows which.
    bool isBusy() const;
    // The file is no database (or is damaged beyond its header).
    bool isNotADatabase() const;
    // The file keeps no rollback journal (another program switched it to
    // WAL), so it cannot be written together with another file.
    bool keepsNoRollbackJournal() const { return m_code == kNoRollbackJournal; }

    // The code of that failure: SQLITE_MISUSE with an extension of ours.
    static constexpr int kNoRollbackJournal = 21 | (0x70 << 8);

private:
    int m_code;
    QString m_file;
    int m_systemError = 0;
};

// A value read from or bound to a statement. monostate is SQL NULL.
using Value = std::variant<std::monostate, std::int64_t, double, QString, QByteArray>;

// The kinds of column our schemas declare (Access type names); the exchange
// learns a column's kind from its declared type.
enum class FieldKind { Text, Memo, Byte, SmallInt, Integer, Long, YesNo, Double, Currency, DateTime, Blob, Unknown };
FieldKind fieldKindFromDeclType(const QString& declType);
bool isIntegerKind(FieldKind k);
bool isFloatKind(FieldKind k);
bool isTextKind(FieldKind k);

// The message for a table that lacks a column a record reads or writes.
QString missingColumnText(const QString& table, const QString& column);

struct ColumnInfo {
    QString name;
    QString declType;
    FieldKind kind = FieldKind::Unknown;
};

class Connection;

// Which transaction or savepoint a Transaction began: a number of its own,
// never given to another one while the process lives (0 is none).
using TransactionId = std::uint64_t;
struct CachedStatement;
struct JointGuard;

// A prepared statement. One taken from its connection's cache (Connection::
// cached) goes back to the cache when it is destroyed: it is then reset and its
// bindings cleared, whether it ran to the end, stopped part-way or failed.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, const Value& v);
    Statement& bind(int index, const QString& v) { return bind(index, Value(v)); }
    Statement& bind(int index, const char* v) { return bind(index, Value(QString::fromUtf8(v))); }
    Statement& bind(int index, std::int64_t v) { return bind(index, Value(v)); }
    Statement& bind(int index, int v) { return bind(index, Value(std::int64_t(v))); }
    Statement& bind(int index, bool v) { return bind(index, Value(std::int64_t(v ? 1 : 0))); }
    Statement& bind(int index, double v) { return bind(index, Value(v)); }
    Statement& bindNull(int index) { return bind(index, Value()); }
    Statement& bindAll(std::initializer_list<Value> values);
    Statement& bindAll(const std::vector<Value>& values);
    // Binds UTF-8 text as it is, without a detour through QString. Unless
    // copied, the bytes must stay as they are until the statement is reset.
    Statement& bindText(int index, std::string_view utf8, bool copy = true);
    int parameterCount() const;

    // Advances to the next row; false when done. Throws DbError on failure.
    bool step();
    // Runs to completion (for statements without rows); returns changed rows.
    int run();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const;  // case-insensitive, -1 when absent
    int columnIndex(const char* name) const;     // the same for an ASCII name
    // The position of a column that must be there; a DbError naming the
    // table (that of the statement's columns) and the column when it is not.
    int requiredColumn(const char* name) const;
    bool isNull(int i) const;
    Value value(int i) const;
    QString text(int i) const;          // NULL reads as ""
    // The UTF-8 bytes of a text column as SQLite holds them, valid until the
    // next step or reset; empty for NULL.
    std::string_view textBytes(int i) const;
    // The bytes of a blob column as SQLite holds them, valid until the next
    // step or reset; empty for NULL.
    std::string_view blobBytes(int i) const;
    bool isText(int i) const;           // the value is stored as text
    // How the value of a column is stored, asked once where a reading
    // branches on it (isNull and isText each ask again).
    enum class Stored { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
    Stored stored(int i) const;
    std::int64_t int64(int i) const;    // NULL reads as 0
    int integer(int i) const { return int(int64(i)); }
    double real(int i) const;           // NULL reads as 0
    bool boolean(int i) const { return int64(i) != 0; }
    QByteArray blob(int i) const;

    bool valid() const { return m_stmt != nullptr; }
    bool isCached() const { return m_cached != nullptr; }

    // Positions kept with a cached statement under a key (the address of a
    // column list) and a check value (from its contents, so that another list
    // at the same address is not taken for it): looked up once, reused by
    // every later use. Null when the statement keeps none under the key.
    const std::vector<int>* keptPositions(const void* key, std::uintptr_t check) const;
    // Keeps positions under the key (a statement outside the cache keeps
    // nothing) and returns them.
    const std::vector<int>& keepPositions(const void* key, std::uintptr_t check, std::vector<int> positions);

private:
    friend class Connection;
    Statement(Connection* c, sqlite3_stmt* s) : m_conn(c), m_stmt(s) {}
    Statement(Connection* c, std::shared_ptr<CachedStatement> cached);
    void release();
    void check(int rc, const char* what) const;
    Connection* m_conn = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::shared_ptr<CachedStatement> m_cached;
    std::vector<int> m_positions;  // what keepPositions returns outside the cache
};

class Connection {
public:
    enum class Mode { ReadWrite, ReadWriteCreate, ReadOnly };

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens a database file. ReadWrite never creates a file: a missing file is
    // a DbError and nothing is left behind. ReadWriteCreate makes a new file
    // with mode 0600 when none exists. A file that cannot be written is opened
    // for reading (SQLite's way); the first transaction after it became
    // writable opens it again for writing.
    void open(const QString& path, Mode mode = Mode::ReadWrite);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }

    Statement prepare(const QString& sql);
    // A statement from the connection's cache: prepared on first use, reset
    // and rebound after that. While one use of a text is still alive, a
    // second use of the same text gets a statement of its own.
    Statement cached(const QString& sql);
    // Statements held by the cache (for tests and benchmarks).
    std::size_t cachedCount() const { return m_cache.size(); }
    // Runs one or more statements without parameters (schema scripts).
    void execScript(const QString& sql);
    // Attaches the database file at path under name: the one road by which
    // a connection opens another file (SQL text that attaches or vacuums
    // into a file is refused). Throws DbError.
    void attach(const QString& path, const QString& name);
    // Prepares, binds and runs a statement without rows; returns changed rows.
    int execute(const QString& sql, std::initializer_list<Value> params = {});
    int execute(const QString& sql, const std::vector<Value>& params);
    // First column of the first row, or nullopt when there is no row.
    std::optional<Value> scalar(const QString& sql, std::initializer_list<Value> params = {});
    std::int64_t lastInsertRowId() const;

    int userVersion();
    void setUserVersion(int v);

    bool hasTable(const QString& table);
    // Columns from PRAGMA table_info, in table order; empty when no such table.
    std::vector<ColumnInfo> tableColumns(const QString& table);
    std::vector<QString> tableNames();

    // The depth of the transaction under way on the handle this connection
    // runs on (that of the joint transaction's first connection while it
    // lends its handle).
    int transactionDepth() const { return m_host ? m_host->m_txDepth : m_txDepth; }
    // Whether the transaction or savepoint id is under way on the handle this
    // connection runs on now: begun, and neither it nor one around it
    // committed or rolled back since. A read transaction is none.
    bool runs(TransactionId id) const;
    QString lastErrorMessage() const;
    sqlite3* handle() const { return m_db; }

    // True when the file is open for reading only, asked or not.
    bool isReadOnly() const;

    // A file that another program switched to WAL, the one journal mode that
    // stays with the file, goes back to a rollback journal, which a write
    // together with another file needs. True when it was switched back; a
    // DbError (keepsNoRollbackJournal, naming the file, with the cause) when
    // it could not be: another program has the file open, or it cannot be
    // written.
    bool keepRollbackJournal();

    // The name of this connection's file on the handle its statements run on:
    // "main", or while a joint transaction holds it the name it is attached
    // under. A table name qualified with it ("schema"."table") is this file's
    // table whatever else the handle holds.
    const QString& schema() const { return m_schema; }
    QString qualified(const QString& table) const;

private:
    friend class Transaction;
    friend class ReadTransaction;
    friend class JointTransaction;
    friend struct JointGuard;
    // The connection whose handle and transaction this one uses now.
    Connection& owner() { return m_host ? *m_host : *this; }
    void dropCache();
    // Opens the file again for writing when it was opened for reading only
    // (it could not be written then) and can be written now; nothing changes
    // while a transaction or a statement is under way.
    void reopenIfWritableAgain();
    Mode m_mode = Mode::ReadWrite;
    sqlite3* m_db = nullptr;
    QString m_path;
    int m_txDepth = 0;
    // The transactions and savepoints under way on this handle, outermost
    // first.
    std::vector<TransactionId> m_running;
    struct TextHash {
        std::size_t operator()(const QString& s) const { return qHash(s); }
    };
    std::unordered_map<QString, std::shared_ptr<CachedStatement>, TextHash> m_cache;
    // While a joint transaction holds this connection: the connection whose
    // handle runs its statements, its own handle and statements set aside.
    Connection* m_host = nullptr;
    sqlite3* m_ownHandle = nullptr;
    std::unordered_map<QString, std::shared_ptr<CachedStatement>, TextHash> m_ownCache;
    QString m_schema = QStringLiteral("main");
    // On the first connection of a joint transaction whose files share a
    // table name: what keeps each connection's statements to its own file.
    JointGuard* m_guard = nullptr;
    // The files that a joint transaction could not detach from this
    // connection's handle (name attached under, file), which no later joint
    // transaction may overlook.
    std::vector<std::pair<QString, QString>> m_strays;
};

// Quotes an identifier for SQL ("Group" -> "\"Group\"").
QString quoteIdent(const QString& name);

// A transaction that rolls back unless committed. Nested transactions on one
// connection become savepoints, so a save chain inside an import stays atomic
// with it.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    // Which transaction (or savepoint) this is, for Connection::runs.
    TransactionId id() const { return m_id; }

private:
    // Ends this one and every savepoint begun inside it.
    void ended();
    Connection& m_conn;
    int m_level;
    TransactionId m_id = 0;
    bool m_done = false;
};

// One transaction over the files of several connections, for a write that
// must reach all of them or none. The other connections' files are attached
// to the first connection's handle, and while the transaction lasts their
// statements (and the Transactions opened on them, which become savepoints)
// run on that handle, so that the data classes holding them write through it
// unchanged. One COMMIT then writes every file or none, also when the
// process dies part-way: SQLite's super-journal, which the files' rollback
// journals name, decides at the next opening of each file whether its hot
// journal is rolled back. A refused write (a busy or read-only file) rolls
// every file back.
//
// An unqualified table name resolves in the first connection's file, then in
// the others' in their order. Where two files have a table of the same name,
// a statement of one connection that would read or write the other file's
// table is refused when it is prepared: such a connection names its tables
// with qualified(), or keeps to names only its own file has. Every
// connection must be idle (no transaction, no statement under way, the
// first included), the first may not be in a transaction unless every other
// is already joined to it, and each file must keep a rollback journal (not
// WAL, MEMORY or OFF) with synchronous writes. The commit is refused while a
// statement on the joint handle is still under way (it would keep the files
// attached); every file attached is detached at the end and checked: one
// that stays attached (a statement outlived the transaction) is a DbError
// from commit() and rollback(), and refuses every later joint transaction
// of the first connection until it can be detached.
class JointTransaction {
public:
    JointTransaction(Connection& first, const std::vector<Connection*>& others);
    ~JointTransaction();
    JointTransaction(const JointTransaction&) = delete;
    JointTransaction& operator=(const JointTransaction&) = delete;
    void commit();
    void rollback();
    // The transaction on the first connection's handle, which every joined
    // connection runs on while it lasts.
    TransactionId id() const;

private:
    // Ends the joining; false when a file stayed attached.
    bool leave() noexcept;
    void throwIfStray() const;
    Connection& m_first;
    std::vector<Connection*> m_joined;  // the connections this transaction attached
    std::unique_ptr<Transaction> m_tx;
    std::unique_ptr<JointGuard> m_guard;
};

// One read transaction around a run of reads: SQLite then takes its read lock
// and checks the journal once for the run instead of once per statement, and
// every read sees the same state of the file. Inside any other transaction it
// does nothing. A Transaction opened inside it becomes a savepoint, and what
// that commits is kept: the read transaction ends with COMMIT.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& c);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& m_conn;
    bool m_began = false;
};

}  // namespace tavo::db
