#include "platform/db/Db.h"
#include "platform/db/HeldTransactions.h"

#include "platform/db/LockHolder.h"
#include "platform/fs/DatabaseFiles.h"
#include "platform/fs/KeptFiles.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavo::db {

namespace {
QString fromUtf8(const unsigned char* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// The cache keeps this many statements per connection at most; beyond it a
// text is prepared for each use.
constexpr std::size_t kMaxCachedStatements = 512;

bool folderUnwritable(const char* file)
{
    return ::access(QFileInfo(QString::fromUtf8(file)).absolutePath().toUtf8().constData(), W_OK) != 0;
}

// Of the files attached to db, the one on the file system with the least
// room left, where they lie on more than one (a disk that filled up holds
// it); own when they share one.
const char* fullestFile(sqlite3* db, const char* own)
{
    const char* fullest = own;
    unsigned long long least = 0;
    bool first = true, apart = false;
    dev_t device = 0;
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
        const char* file = sqlite3_db_filename(db, name);
        if (i == 1 || !file || !*file) continue;
        struct stat st {};
        struct statvfs fs {};
        if (::stat(file, &st) != 0 || ::statvfs(file, &fs) != 0) continue;
        const unsigned long long room = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
        if (!first && st.st_dev != device) apart = true;
        if (first || room < least) {
            least = room;
            fullest = file;
        }
        if (first) device = st.st_dev;
        first = false;
    }
    return apart ? fullest : own;
}

// The file a failure on db concerns: its own, or, with other files attached
// for a joint write, the one the failure lies with, so that the message
// names the right file: for a failure of writing the first that cannot be
// written (or whose folder cannot take its journal), for a busy file the
// first that another program holds, for a full disk the one on the disk
// that filled up.
const char* failedFile(sqlite3* db, int primary, bool diskFull)
{
    const char* own = sqlite3_db_filename(db, "main");
    if (sqlite3_db_name(db, 2) == nullptr) return own;
    if (diskFull) return fullestFile(db, own);
    const bool ofWriting = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY;
    const bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    if (!(ofWriting || busy)) return own;
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
        if (i == 1) continue;  // temp
        const char* file = sqlite3_db_filename(db, name);
        if (!file || !*file) continue;
        if (busy && lockHolder(QString::fromUtf8(file)).answer == LockHolder::Answer::Held) return file;
        if (ofWriting && (sqlite3_db_readonly(db, name) == 1 || ::access(file, W_OK) != 0)) return file;
    }
    if (primary == SQLITE_CANTOPEN)
        for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i)
            if (const char* file = sqlite3_db_filename(db, name); i != 1 && file && *file && folderUnwritable(file))
                return file;
    return own;
}

DbError failure(sqlite3* db, int rc, const std::string& message)
{
    // The system's error belongs to a failure of the file only; any other
    // failure (a constraint, a busy file) may find an old one there.
    const int primary = rc & 0xff;
    const bool ofTheFile = primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
                           primary == SQLITE_READONLY;
    int systemError = db && ofTheFile ? sqlite3_system_errno(db) : 0;
    const bool diskFull = primary == SQLITE_FULL || (ofTheFile && (systemError == ENOSPC || systemError == EDQUOT));
    const char* file = db ? failedFile(db, primary, diskFull) : nullptr;
    // A write to a file that became unwritable while open comes back as an
    // I/O error without its cause: the file itself tells it.
    const bool ofAWrite = primary == SQLITE_IOERR && rc != SQLITE_IOERR_READ && rc != SQLITE_IOERR_SHORT_READ;
    if (systemError == 0 && ofAWrite && file && *file && ::access(file, W_OK) != 0) systemError = errno;
    return DbError(message, rc, file ? QString::fromUtf8(file) : QString(), systemError);
}

// A new handle on the file, set up as every connection is.
sqlite3* openHandle(const QByteArray& path, int flags)
{
    sqlite3* db = nullptr;
    const int rc = openDatabaseFile(path, flags | SQLITE_OPEN_NOMUTEX, &db);
    if (rc != SQLITE_OK) {
        const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        const int err = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close(db);
        throw DbError("Cannot open the database \"" + path.toStdString() + "\": " + msg, rc,
                      QString::fromUtf8(path), err);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // No SQL text makes or opens another file through the handle (ATTACH,
    // VACUUM INTO, which attaches its target): every file goes through the
    // file door. A joint transaction lifts the limit for its own attaching.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    if (sqlite3_exec(db, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string msg = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw DbError("Cannot open the database \"" + path.toStdString() + "\": " + msg, SQLITE_CANTOPEN,
                      QString::fromUtf8(path), 0);
    }
    return db;
}
}  // namespace

bool DbError::isReadOnly() const
{
    if (isFolderReadOnly()) return false;
    return primaryCode() == SQLITE_READONLY || (primaryCode() == SQLITE_CANTOPEN && m_systemError == EROFS) ||
           (primaryCode() == SQLITE_IOERR &&
            (m_systemError == EROFS || m_systemError == EPERM || m_systemError == EACCES));
}

bool DbError::isFolderReadOnly() const
{
    if (m_code == SQLITE_READONLY_DIRECTORY) return true;
    // The journal of an open database could not be made: the folder refuses
    // a new file (its mode, or for root its immutable attribute). SQLite then
    // tries the journal read-only and keeps that error (ENOENT), not the first.
    if (primaryCode() != SQLITE_CANTOPEN || m_file.isEmpty()) return false;
    const QFileInfo file(m_file);
    return file.isFile() && ::access(file.absolutePath().toUtf8().constData(), W_OK) != 0;
}

bool DbError::isNotADatabase() const { return primaryCode() == SQLITE_NOTADB; }

bool DbError::isBusy() const { return primaryCode() == SQLITE_BUSY || primaryCode() == SQLITE_LOCKED; }

bool DbError::isDiskFull() const
{
    return primaryCode() == SQLITE_FULL ||
           ((primaryCode() == SQLITE_IOERR || primaryCode() == SQLITE_CANTOPEN) &&
            (m_systemError == ENOSPC || m_systemError == EDQUOT));
}

// A prepared statement owned by its connection's cache; finalized when the
// last owner (the cache, or a use that outlived the connection) lets go.
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
    // Kept column positions, valid while SQLite has not prepared the text
    // again (a schema change may move the columns).
    int prepared = 0;
    struct Kept {
        const void* key;
        std::uintptr_t check;
        std::vector<int> positions;
    };
    std::vector<Kept> positions;
    ~CachedStatement() { sqlite3_finalize(stmt); }
};

// Keeps the statements of each connection of a joint transaction to its own
// file where the files share a table name: an unqualified name resolves in
// the first file that has it, so a statement of a later connection would
// otherwise read or write an earlier file's table of that name. SQLite asks
// it, while a statement is prepared, for every table the statement reads or
// writes and the file it found it in.
struct JointGuard {
    // Each schema with the tables (lower case) that another joined file has
    // too.
    std::vector<std::pair<QString, std::vector<QByteArray>>> shared;
    const Connection* preparing = nullptr;
    std::string refusal;

    static int authorize(void* data, int action, const char* a1, const char*, const char* schema, const char*)
    {
        auto* g = static_cast<JointGuard*>(data);
        switch (action) {
        case SQLITE_READ:
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE: break;
        default: return SQLITE_OK;
        }
        // A statement prepared again inside a step keeps the resolution it
        // was allowed with.
        if (!g->preparing || !a1 || !schema) return SQLITE_OK;
        const QByteArray own = g->preparing->schema().toUtf8();
        if (sqlite3_stricmp(own.constData(), schema) == 0 || sqlite3_stricmp(schema, "temp") == 0) return SQLITE_OK;
        const QByteArray table = QByteArray(a1).toLower();
        for (const auto& [name, tables] : g->shared) {
            if (name.toUtf8() != own) continue;
            if (std::find(tables.begin(), tables.end(), table) == tables.end()) return SQLITE_OK;
            g->refusal = "A statement on the database \"" + g->preparing->path().toStdString() +
                         "\" would use the table " + std::string(a1) + " of another database written with it; "
                         "it must name its own database's table.";
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }

    // Marks the connection whose statement is prepared while it lives.
    class Preparing {
    public:
        Preparing(JointGuard* g, const Connection* c) : m_g(g)
        {
            if (!m_g) return;
            m_g->preparing = c;
            m_g->refusal.clear();
        }
        ~Preparing()
        {
            if (m_g) m_g->preparing = nullptr;
        }
        Preparing(const Preparing&) = delete;
        Preparing& operator=(const Preparing&) = delete;
        void throwIfRefused(int rc) const
        {
            if (m_g && (rc & 0xff) == SQLITE_AUTH && !m_g->refusal.empty()) throw DbError(m_g->refusal, rc);
        }

    private:
        JointGuard* m_g;
    };
};

FieldKind fieldKindFromDeclType(const QString& declType)
{
    const QString t = declType.trimmed().toUpper();
    if (t.startsWith("TEXT") || t.startsWith("VARCHAR") || t.startsWith("CHAR")) return FieldKind::Text;
    if (t == "MEMO") return FieldKind::Memo;
    if (t == "BYTE") return FieldKind::Byte;
    if (t == "SMALLINT") return FieldKind::SmallInt;
    if (t == "INTEGER" || t == "INT") return FieldKind::Integer;
    if (t == "LONG" || t == "BIGINT" || t == "COUNTER" || t == "AUTOINCREMENT") return FieldKind::Long;
    if (t == "YESNO" || t == "BIT" || t == "BOOLEAN") return FieldKind::YesNo;
    if (t == "DOUBLE" || t == "REAL" || t == "FLOAT" || t == "SINGLE") return FieldKind::Double;
    if (t == "CURRENCY" || t == "MONEY") return FieldKind::Currency;
    if (t == "DATETIME" || t == "DATE") return FieldKind::DateTime;
    if (t == "BLOB" || t == "LONGBINARY" || t == "OLEOBJECT") return FieldKind::Blob;
    return FieldKind::Unknown;
}

bool isIntegerKind(FieldKind k)
{
    return k == FieldKind::Byte || k == FieldKind::SmallInt || k == FieldKind::Integer || k == FieldKind::Long ||
           k == FieldKind::YesNo;
}
bool isFloatKind(FieldKind k) { return k == FieldKind::Double || k == FieldKind::Currency || k == FieldKind::DateTime; }
bool isTextKind(FieldKind k) { return k == FieldKind::Text || k == FieldKind::Memo || k == FieldKind::Unknown; }

QString quoteIdent(const QString& name)
{
    QString q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Connection* c, std::shared_ptr<CachedStatement> cached)
    : m_conn(c), m_stmt(cached->stmt), m_cached(std::move(cached))
{
    m_cached->inUse = true;
}

Statement::Statement(Statement&& o) noexcept
    : m_conn(o.m_conn), m_stmt(o.m_stmt), m_cached(std::move(o.m_cached)), m_positions(std::move(o.m_positions))
{
    o.m_stmt = nullptr;
}

Statement& Statement::operator=(Statement&& o) noexcept
{
    if (this != &o) {
        release();
        m_conn = o.m_conn;
        m_stmt = o.m_stmt;
        m_cached = std::move(o.m_cached);
        m_positions = std::move(o.m_positions);
        o.m_stmt = nullptr;
    }
    return *this;
}

Statement::~Statement() { release(); }

// A cached statement goes back reset, so that it holds no read lock and no
// bound value; any other is finalized.
void Statement::release()
{
    if (!m_stmt) return;
    if (m_cached) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_cached->inUse = false;
        m_cached.reset();
    } else {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
}

const std::vector<int>* Statement::keptPositions(const void* key, std::uintptr_t check) const
{
    if (!m_cached) return nullptr;
    const int prepared = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (prepared != m_cached->prepared) {
        m_cached->positions.clear();
        m_cached->prepared = prepared;
        return nullptr;
    }
    for (const auto& kept : m_cached->positions)
        if (kept.key == key && kept.check == check) return &kept.positions;
    return nullptr;
}

const std::vector<int>& Statement::keepPositions(const void* key, std::uintptr_t check, std::vector<int> positions)
{
    if (!m_cached) {
        m_positions = std::move(positions);
        return m_positions;
    }
    std::erase_if(m_cached->positions, [key](const CachedStatement::Kept& k) { return k.key == key; });
    m_cached->positions.push_back({key, check, std::move(positions)});
    return m_cached->positions.back().positions;
}
void Statement::check(int rc, const char* what) const
{
    if (rc != SQLITE_OK)
        throw failure(sqlite3_db_handle(m_stmt), rc, std::string(what) + ": " + sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
}

Statement& Statement::bind(int index, const Value& v)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(v)) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (auto i = std::get_if<std::int64_t>(&v)) {
        rc = sqlite3_bind_int64(m_stmt, index, *i);
    } else if (auto d = std::get_if<double>(&v)) {
        rc = sqlite3_bind_double(m_stmt, index, *d);
    } else if (auto s = std::get_if<QString>(&v)) {
        const QByteArray u = s->toUtf8();
        rc = sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    } else if (auto b = std::get_if<QByteArray>(&v)) {
        rc = sqlite3_bind_blob(m_stmt, index, b->constData(), int(b->size()), SQLITE_TRANSIENT);
    }
    check(rc, "bind");
    return *this;
}

Statement& Statement::bindAll(std::initializer_list<Value> values)
{
    int i = 1;
    for (const auto& v : values) bind(i++, v);
    return *this;
}

Statement& Statement::bindAll(const std::vector<Value>& values)
{
    int i = 1;
    for (const auto& v : values) bind(i++, v);
    return *this;
}

Statement& Statement::bindText(int index, std::string_view utf8, bool copy)
{
    check(sqlite3_bind_text(m_stmt, index, utf8.data(), int(utf8.size()), copy ? SQLITE_TRANSIENT : SQLITE_STATIC),
          "bind");
    return *this;
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(m_stmt); }

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(m_stmt);
    DbError error = failure(db, rc, sqlite3_errmsg(db));
    sqlite3_reset(m_stmt);
    throw error;
}

int Statement::run()
{
    while (step()) {
    }
    return sqlite3_changes(sqlite3_db_handle(m_stmt));
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

QString missingColumnText(const QString& table, const QString& column)
{
    return QString("The table %1 has no column \"%2\".").arg(table, column);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }
QString Statement::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }

int Statement::columnIndex(const QString& name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Statement::columnIndex(const char* name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i)
        if (sqlite3_stricmp(sqlite3_column_name(m_stmt, i), name) == 0) return i;
    return -1;
}

int Statement::requiredColumn(const char* name) const
{
    const int i = columnIndex(name);
    if (i >= 0) return i;
    // Every statement that reads records selects from one table; failing
    // that, the statement's text says where it read.
    const char* table = columnCount() > 0 ? sqlite3_column_table_name(m_stmt, 0) : nullptr;
    const QString where = table ? QString::fromUtf8(table) : QString::fromUtf8(sqlite3_sql(m_stmt));
    throw DbError(missingColumnText(where, QString::fromUtf8(name)).toStdString());
}

bool Statement::isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

Value Statement::value(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER: return std::int64_t(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT: return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT: return fromUtf8(sqlite3_column_text(m_stmt, i));
    case SQLITE_BLOB: return blob(i);
    default: return std::monostate{};
    }
}

// The readers below ask SQLite for a column's value once and read its
// storage, bytes and number from it: each sqlite3_column_* call looks the
// column up again, which a list load of many rows and columns pays for at
// every value.
QString Statement::text(int i) const
{
    if (i < 0 || i >= columnCount()) return {};
    sqlite3_value* v = sqlite3_column_value(m_stmt, i);
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return {};
    case SQLITE_FLOAT: return QString::number(sqlite3_value_double(v), 'g', 15);
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
    }
    }
}

std::string_view Statement::textBytes(int i) const
{
    sqlite3_value* v = sqlite3_column_value(m_stmt, i);
    const unsigned char* p = sqlite3_value_text(v);
    if (!p) return {};
    return std::string_view(reinterpret_cast<const char*>(p), std::size_t(sqlite3_value_bytes(v)));
}

std::string_view Statement::blobBytes(int i) const
{
    const void* p = sqlite3_column_blob(m_stmt, i);
    if (!p) return {};
    return std::string_view(static_cast<const char*>(p), std::size_t(sqlite3_column_bytes(m_stmt, i)));
}

bool Statement::isText(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_TEXT; }

static_assert(int(Statement::Stored::Integer) == SQLITE_INTEGER && int(Statement::Stored::Float) == SQLITE_FLOAT &&
              int(Statement::Stored::Text) == SQLITE_TEXT && int(Statement::Stored::Blob) == SQLITE_BLOB &&
              int(Statement::Stored::Null) == SQLITE_NULL);

Statement::Stored Statement::stored(int i) const { return Stored(sqlite3_column_type(m_stmt, i)); }

std::int64_t Statement::int64(int i) const
{
    if (i < 0 || i >= columnCount()) return 0;
    sqlite3_value* v = sqlite3_column_value(m_stmt, i);
    if (sqlite3_value_type(v) == SQLITE_FLOAT) return std::int64_t(sqlite3_value_double(v));
    return sqlite3_value_int64(v);
}

double Statement::real(int i) const
{
    if (i < 0 || i >= columnCount()) return 0.0;
    return sqlite3_column_double(m_stmt, i);
}

QByteArray Statement::blob(int i) const
{
    if (i < 0 || i >= columnCount()) return {};
    const void* p = sqlite3_column_blob(m_stmt, i);
    const int n = sqlite3_column_bytes(m_stmt, i);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

// ---------------------------------------------------------------- Connection

Connection::~Connection() { close(); }

void Connection::open(const QString& path, Mode mode)
{
    close();
    const QByteArray p = path.toUtf8();
    int flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadOnly) flags = SQLITE_OPEN_READONLY;
    if (mode == Mode::ReadWriteCreate) {
        // Create the file ourselves so that it is private to the user from the
        // first byte; an existing file is opened as it is.
        const QFileInfo file(path);
        KeptFolder::at(file.absolutePath(), false).createNamed(file.fileName(), nullptr, nullptr);
    } else if (::access(p.constData(), F_OK) != 0) {
        throw DbError("The database file \"" + p.toStdString() + "\" does not exist.", SQLITE_CANTOPEN);
    }
    m_db = openHandle(p, flags);
    m_mode = mode;
    m_path = path;
    try {
        // Reading the schema proves that this is a database at all.
        execScript("SELECT count(*) FROM sqlite_master;");
    } catch (...) {
        close();
        throw;
    }
}

bool Connection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, m_schema.toUtf8().constData()) == 1;
}

bool Connection::keepRollbackJournal()
{
    const auto modeOf = [this](const QString& sql) {
        const auto v = scalar(sql);
        return v && std::holds_alternative<QString>(*v) ? std::get<QString>(*v).toLower() : QString();
    };
    const QString schema = quoteIdent(m_schema);
    if (modeOf("PRAGMA " + schema + ".journal_mode") != "wal") return false;
    // Leaving WAL needs the file to itself: another program that has it
    // open keeps it there.
    QString cause;
    int systemError = 0;
    try {
        if (modeOf("PRAGMA " + schema + ".journal_mode = DELETE") == "delete") return true;
        cause = "another program has it open";
    } catch (const DbError& e) {
        cause = QString::fromUtf8(e.what());
        systemError = e.systemError();
    }
    throw DbError("The database \"" + m_path.toStdString() +
                      "\" keeps a write-ahead log (journal mode WAL) and could not be switched back to a rollback "
                      "journal: " + cause.toStdString() + ".",
                  DbError::kNoRollbackJournal, m_path, systemError);
}

QString Connection::qualified(const QString& table) const { return quoteIdent(m_schema) + "." + quoteIdent(table); }

void Connection::reopenIfWritableAgain()
{
    if (!m_db || m_host || m_mode == Mode::ReadOnly || m_txDepth > 0 || !isReadOnly()) return;
    // Another database attached, or a statement under way, belongs to this
    // handle: it stays as it is.
    if (sqlite3_db_name(m_db, 2) != nullptr) return;
    for (sqlite3_stmt* st = sqlite3_next_stmt(m_db, nullptr); st; st = sqlite3_next_stmt(m_db, st))
        if (sqlite3_stmt_busy(st)) return;
    sqlite3* fresh = nullptr;
    try {
        fresh = openHandle(m_path.toUtf8(), SQLITE_OPEN_READWRITE);
    } catch (const DbError&) {
        return;  // the write that follows tells why
    }
    if (sqlite3_db_readonly(fresh, "main") == 1) {
        sqlite3_close_v2(fresh);
        return;
    }
    dropCache();
    sqlite3_close_v2(m_db);
    m_db = fresh;
}

void Connection::dropCache()
{
    // A statement still in use keeps its entry alive and finalizes it when it
    // ends; sqlite3_close_v2 waits for that.
    m_cache.clear();
}

void Connection::close()
{
    if (m_host) {
        // Held by a joint transaction: its own handle closes, the one it
        // borrowed stays with its owner.
        m_cache.clear();
        m_cache.swap(m_ownCache);
        m_db = m_ownHandle;
        m_ownHandle = nullptr;
        m_host = nullptr;
        m_schema = QStringLiteral("main");
    }
    dropCache();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_strays.clear();  // they went with the handle
    m_txDepth = 0;
    m_running.clear();
}

void Connection::attach(const QString& path, const QString& name)
{
    if (!m_db) throw DbError("The database is not open.");
    sqlite3* db = owner().m_db;
    const int attached = [&] {
        int n = 0;
        while (sqlite3_db_name(db, n + 2)) ++n;
        return n;
    }();
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, attached + 1);
    struct NoMoreAttaching {
        sqlite3* db;
        ~NoMoreAttaching() { sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0); }
    } noMore{db};
    execute("ATTACH DATABASE ?1 AS " + quoteIdent(name), {path});
}

bool Connection::runs(TransactionId id) const
{
    const std::vector<TransactionId>& running = m_host ? m_host->m_running : m_running;
    return id != 0 && m_db && std::find(running.begin(), running.end(), id) != running.end();
}

QString Connection::lastErrorMessage() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(); }

Statement Connection::prepare(const QString& sql)
{
    if (!m_db) throw DbError("The database is not open.");
    const QByteArray s = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    JointGuard::Preparing preparing(owner().m_guard, this);
    const int rc = sqlite3_prepare_v2(m_db, s.constData(), int(s.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        preparing.throwIfRefused(rc);
        throw failure(m_db, rc, sqlite3_errmsg(m_db));
    }
    if (!st) throw DbError("Empty statement: " + s.toStdString());
    return Statement(this, st);
}

Statement Connection::cached(const QString& sql)
{
    if (!m_db) throw DbError("The database is not open.");
    if (auto it = m_cache.find(sql); it != m_cache.end()) {
        if (!it->second->inUse) return Statement(this, it->second);
        return prepare(sql);
    }
    Statement fresh = prepare(sql);
    if (m_cache.size() >= kMaxCachedStatements) return fresh;
    auto entry = std::make_shared<CachedStatement>();
    entry->stmt = fresh.m_stmt;
    fresh.m_stmt = nullptr;
    m_cache.emplace(sql, entry);
    return Statement(this, std::move(entry));
}

void Connection::execScript(const QString& sql)
{
    if (!m_db) throw DbError("The database is not open.");
    char* err = nullptr;
    JointGuard::Preparing preparing(owner().m_guard, this);
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(m_db);
        sqlite3_free(err);
        preparing.throwIfRefused(rc);
        throw failure(m_db, rc, msg);
    }
}

int Connection::execute(const QString& sql, std::initializer_list<Value> params)
{
    Statement st = cached(sql);
    st.bindAll(params);
    return st.run();
}

int Connection::execute(const QString& sql, const std::vector<Value>& params)
{
    Statement st = cached(sql);
    st.bindAll(params);
    return st.run();
}

std::optional<Value> Connection::scalar(const QString& sql, std::initializer_list<Value> params)
{
    Statement st = cached(sql);
    st.bindAll(params);
    if (!st.step()) return std::nullopt;
    return st.value(0);
}

std::int64_t Connection::lastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

int Connection::userVersion()
{
    auto v = scalar("PRAGMA " + quoteIdent(m_schema) + ".user_version");
    return v ? int(std::get<std::int64_t>(*v)) : 0;
}

void Connection::setUserVersion(int v)
{
    execScript(QString("PRAGMA %1.user_version = %2").arg(quoteIdent(m_schema)).arg(v));
}

bool Connection::hasTable(const QString& table)
{
    auto v = scalar("SELECT count(*) FROM " + quoteIdent(m_schema) +
                        ".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                    {table});
    return v && std::get<std::int64_t>(*v) > 0;
}

std::vector<ColumnInfo> Connection::tableColumns(const QString& table)
{
    std::vector<ColumnInfo> cols;
    Statement st = prepare("SELECT name, type FROM pragma_table_info(?1, ?2) ORDER BY cid");
    st.bind(1, table);
    st.bind(2, m_schema);
    while (st.step()) {
        ColumnInfo c;
        c.name = st.text(0);
        c.declType = st.text(1);
        c.kind = fieldKindFromDeclType(c.declType);
        cols.push_back(std::move(c));
    }
    return cols;
}

std::vector<QString> Connection::tableNames()
{
    std::vector<QString> names;
    Statement st = prepare("SELECT name FROM " + quoteIdent(m_schema) +
                           ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (st.step()) names.push_back(st.text(0));
    return names;
}

// ---------------------------------------------------------------- held transactions

namespace {
thread_local int t_held = 0;
thread_local std::vector<std::function<void()>> t_after;

void holdTransaction() { ++t_held; }

void releaseTransaction() noexcept
{
    if (t_held > 0) --t_held;
    // What waited for the database to be free runs once no transaction is
    // held; each may itself hold one briefly.
    while (t_held == 0 && !t_after.empty()) {
        std::function<void()> f = std::move(t_after.front());
        t_after.erase(t_after.begin());
        try {
            f();
        } catch (...) {
        }
    }
}
}  // namespace

int transactionsHeld() { return t_held; }

void afterTransactions(std::function<void()> f)
{
    if (!f) return;
    if (t_held == 0) {
        f();
        return;
    }
    t_after.push_back(std::move(f));
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& c) : m_conn(c.owner()), m_level(m_conn.m_txDepth)
{
    if (m_level == 0) {
        // A file that could not be written when it was opened may be
        // writable by now: the save then goes through without a reopening
        // of the project.
        m_conn.reopenIfWritableAgain();
        m_conn.execScript("BEGIN IMMEDIATE");
        holdTransaction();
    } else {
        m_conn.execScript(QString("SAVEPOINT tavo_sp%1").arg(m_level));
    }
    ++m_conn.m_txDepth;
    static std::atomic<TransactionId> last{0};
    m_id = ++last;
    m_conn.m_running.push_back(m_id);
}

void Transaction::ended()
{
    std::vector<TransactionId>& running = m_conn.m_running;
    running.erase(std::find(running.begin(), running.end(), m_id), running.end());
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (m_done) return;
    if (m_level == 0)
        m_conn.execScript("COMMIT");
    else
        m_conn.execScript(QString("RELEASE tavo_sp%1").arg(m_level));
    m_done = true;
    --m_conn.m_txDepth;
    ended();
    if (m_level == 0) releaseTransaction();
}

void Transaction::rollback()
{
    if (m_done) return;
    m_done = true;
    --m_conn.m_txDepth;
    ended();
    // The outermost one no longer holds the file once this returns or throws.
    struct Release {
        bool outermost;
        ~Release()
        {
            if (outermost) releaseTransaction();
        }
    } release{m_level == 0};
    if (!m_conn.isOpen()) return;
    if (m_level == 0) {
        m_conn.execScript("ROLLBACK");
    } else {
        m_conn.execScript(QString("ROLLBACK TO tavo_sp%1; RELEASE tavo_sp%1").arg(m_level));
    }
}

// ---------------------------------------------------------------- JointTransaction

namespace {

// The journal modes in which SQLite commits attached files together.
bool keepsRollbackJournal(const QString& mode)
{
    const QString m = mode.toLower();
    return m == "delete" || m == "truncate" || m == "persist";
}

// True when a file is attached to db under name.
bool attachedAs(sqlite3* db, const QString& name)
{
    const QByteArray n = name.toUtf8();
    for (int i = 0; const char* d = sqlite3_db_name(db, i); ++i)
        if (sqlite3_stricmp(d, n.constData()) == 0) return true;
    return false;
}

// A statement on db that has begun and not ended: it holds its files read.
bool statementUnderWay(sqlite3* db)
{
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st)) return true;
    return false;
}

bool detach(sqlite3* db, const QString& name)
{
    const QByteArray sql = ("DETACH DATABASE " + quoteIdent(name)).toUtf8();
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    return !attachedAs(db, name);
}

// The tables and views of a file attached to db under schema, in lower case.
std::vector<QByteArray> tablesOf(Connection& first, const QString& schema)
{
    std::vector<QByteArray> out;
    Statement st = first.prepare("SELECT lower(name) FROM " + quoteIdent(schema) +
                                 ".sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite_%'");
    while (st.step()) {
        const std::string_view name = st.textBytes(0);
        out.emplace_back(name.data(), qsizetype(name.size()));
    }
    return out;
}

}  // namespace

JointTransaction::JointTransaction(Connection& first, const std::vector<Connection*>& others) : m_first(first)
{
    if (!first.isOpen()) throw DbError("The database is not open.");
    if (first.m_host) throw DbError("A database held by a joint transaction cannot lead another one.");
    std::vector<Connection*> joining;
    for (Connection* c : others) {
        if (!c || c == &first || c->m_host == &first) continue;  // on the handle already
        if (std::find(joining.begin(), joining.end(), c) != joining.end()) continue;
        if (!c->isOpen()) throw DbError("The database is not open.");
        if (c->m_host) throw DbError("The database \"" + c->path().toStdString() + "\" is held by another write.");
        // A read or write of its own under way would hold the file against
        // the joint commit, which would then wait for itself.
        if (c->m_txDepth > 0 || !sqlite3_get_autocommit(c->m_db) || statementUnderWay(c->m_db))
            throw DbError("The database \"" + c->path().toStdString() +
                          "\" is still being read or written; it cannot be written together with another one.");
        joining.push_back(c);
    }
    if (!joining.empty()) {
        if (first.m_txDepth > 0) throw DbError("A database cannot join a write that is already under way.");
        // A statement of the first under way would keep the others attached
        // after the commit: their files could not be detached.
        if (statementUnderWay(first.m_db))
            throw DbError("The database \"" + first.path().toStdString() +
                          "\" is still being read; it cannot be written together with another one.");
        // What an earlier joint write could not detach goes now, or this
        // write does not begin: its unqualified names could reach that file.
        for (auto it = first.m_strays.begin(); it != first.m_strays.end();)
            it = detach(first.m_db, it->first) ? first.m_strays.erase(it) : std::next(it);
        throwIfStray();
    }
    // Held from the first attachment until the files are detached again.
    holdTransaction();
    try {
        first.reopenIfWritableAgain();
        for (Connection* c : joining) {
            QString name;
            for (int n = 1; name.isEmpty() || attachedAs(first.m_db, name); ++n) name = QString("tavo_joint%1").arg(n);
            const char* file = sqlite3_db_filename(c->m_db, "main");
            first.attach(QString::fromUtf8(file ? file : ""), name);
            // From here the connection runs on the first one's handle.
            c->m_ownHandle = c->m_db;
            c->m_db = first.m_db;
            c->m_host = &first;
            c->m_schema = name;
            c->m_ownCache.swap(c->m_cache);
            m_joined.push_back(c);
        }
        m_tx = std::make_unique<Transaction>(first);
        if (!m_joined.empty()) {
            // Every file must keep a rollback journal and write it through, or
            // SQLite commits them one by one. Asked inside the transaction:
            // only a read of the file shows that another program switched it
            // to WAL since this connection last read it.
            std::vector<Connection*> all{&first};
            all.insert(all.end(), m_joined.begin(), m_joined.end());
            for (Connection* c : all) {
                const QString schema = quoteIdent(c->m_schema);
                const auto mode = first.scalar("PRAGMA " + schema + ".journal_mode");
                const auto sync = first.scalar("PRAGMA " + schema + ".synchronous");
                const QString modeText = mode && std::holds_alternative<QString>(*mode) ? std::get<QString>(*mode)
                                                                                         : QString();
                const bool synced = sync && std::holds_alternative<std::int64_t>(*sync) &&
                                    std::get<std::int64_t>(*sync) > 0;
                if (!keepsRollbackJournal(modeText) || !synced)
                    throw DbError("The database \"" + c->path().toStdString() +
                                      "\" keeps no rollback journal (journal mode " + modeText.toStdString() +
                                      "); it cannot be written together with another one.",
                                  DbError::kNoRollbackJournal, c->path(), 0);
            }
            // The tables that two files share: each connection keeps to its
            // own file's.
            auto guard = std::make_unique<JointGuard>();
            std::vector<std::vector<QByteArray>> tables;
            for (Connection* c : all) tables.push_back(tablesOf(first, c->m_schema));
            bool anyShared = false;
            for (size_t i = 0; i < all.size(); ++i) {
                std::vector<QByteArray> shared;
                for (const QByteArray& t : tables[i])
                    for (size_t j = 0; j < all.size(); ++j)
                        if (j != i && std::find(tables[j].begin(), tables[j].end(), t) != tables[j].end()) {
                            shared.push_back(t);
                            break;
                        }
                anyShared = anyShared || !shared.empty();
                guard->shared.emplace_back(all[i]->m_schema, std::move(shared));
            }
            if (anyShared) {
                // Statements prepared before stay as they were resolved.
                sqlite3_set_authorizer(first.m_db, &JointGuard::authorize, guard.get());
                first.m_guard = guard.get();
                m_guard = std::move(guard);
            }
        }
    } catch (...) {
        m_tx.reset();  // rolls back
        leave();
        releaseTransaction();
        throw;
    }
}

JointTransaction::~JointTransaction()
{
    m_tx.reset();  // rolls back unless committed
    leave();
    releaseTransaction();
}

void JointTransaction::throwIfStray() const
{
    if (m_first.m_strays.empty()) return;
    QStringList files;
    for (const auto& [name, file] : m_first.m_strays) files << file;
    throw DbError("The database \"" + files.join("\", \"").toStdString() +
                      "\" is still attached to \"" + m_first.path().toStdString() +
                      "\": a read begun in an earlier write has not ended. Nothing was written.",
                  SQLITE_MISUSE, m_first.m_strays.front().second, 0);
}

TransactionId JointTransaction::id() const { return m_tx ? m_tx->id() : 0; }

void JointTransaction::commit()
{
    if (!m_tx) return;
    // A statement still under way would hold the attached files after the
    // commit; the write is refused and rolls back.
    if (!m_joined.empty() && statementUnderWay(m_first.m_db))
        throw DbError("A read of the database \"" + m_first.path().toStdString() +
                          "\" or of one written with it is still under way; nothing was written.",
                      SQLITE_MISUSE, m_first.path(), 0);
    m_tx->commit();
    m_tx.reset();
    if (!leave()) throwIfStray();
}

void JointTransaction::rollback()
{
    if (!m_tx) return;
    std::unique_ptr<Transaction> tx = std::move(m_tx);
    try {
        tx->rollback();
    } catch (...) {
        leave();
        throw;
    }
    if (!leave()) throwIfStray();
}

bool JointTransaction::leave() noexcept
{
    if (m_tx) return true;  // still under way: the files stay together
    if (m_guard) {
        sqlite3_set_authorizer(m_first.m_db, nullptr, nullptr);
        m_first.m_guard = nullptr;
        m_guard.reset();
    }
    bool detached = true;
    for (auto it = m_joined.rbegin(); it != m_joined.rend(); ++it) {
        Connection* c = *it;
        const QString name = c->m_schema;
        // Its statements on the borrowed handle go (one still in use finalizes
        // when it ends); its own come back.
        c->m_cache.clear();
        c->m_cache.swap(c->m_ownCache);
        c->m_db = c->m_ownHandle;
        c->m_ownHandle = nullptr;
        c->m_host = nullptr;
        c->m_schema = QStringLiteral("main");
        // A statement that outlived the transaction keeps the file attached:
        // remembered, so that no later joint write overlooks it.
        if (m_first.m_db && !detach(m_first.m_db, name)) {
            detached = false;
            try {
                m_first.m_strays.emplace_back(name, c->path());
            } catch (...) {
            }
        }
    }
    m_joined.clear();
    return detached;
}

// ---------------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Connection& c) : m_conn(c.owner())
{
    Connection& o = m_conn;
    if (!o.m_db || o.m_txDepth > 0 || !sqlite3_get_autocommit(o.m_db)) return;
    o.execScript("BEGIN");
    ++o.m_txDepth;
    m_began = true;
    holdTransaction();
}

ReadTransaction::~ReadTransaction()
{
    if (!m_began) return;
    --m_conn.m_txDepth;
    // COMMIT keeps what savepoints inside committed; should it fail, nothing
    // may stay open.
    if (m_conn.isOpen() && !sqlite3_get_autocommit(m_conn.m_db) &&
        sqlite3_exec(m_conn.m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_conn.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    releaseTransaction();
}

}  // namespace tavo::db
