#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace tavo::db {

QString schemaFolderName(SchemaKind kind) { return kind == SchemaKind::Main ? "main" : "project"; }

std::vector<std::pair<int, QString>> schemaScripts(SchemaKind kind)
{
    std::vector<std::pair<int, QString>> out;
    const QString folder = ":/schema/" + schemaFolderName(kind);
    static const QRegularExpression re("^(\\d+)_.*\\.sql$");
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        auto m = re.match(name);
        if (m.hasMatch()) out.emplace_back(m.captured(1).toInt(), folder + "/" + name);
    }
    std::sort(out.begin(), out.end());
    return out;
}

int latestSchemaVersion(SchemaKind kind)
{
    auto s = schemaScripts(kind);
    return s.empty() ? 0 : s.back().first;
}

void migrate(Connection& c, SchemaKind kind)
{
    const int have = c.userVersion();
    for (const auto& [number, path] : schemaScripts(kind)) {
        if (number <= have) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw DbError("Missing schema script " + path.toStdString());
        const QString sql = QString::fromUtf8(f.readAll());
        Transaction tx(c);
        try {
            c.execScript(sql);
            c.setUserVersion(number);
        } catch (const DbError& e) {
            throw DbError("Schema script " + QFileInfo(path).fileName().toStdString() + " failed: " + e.what(),
                          e.code(), e.file(), e.systemError());
        }
        tx.commit();
    }
}

void createDatabase(const QString& path, SchemaKind kind)
{
    if (QFileInfo::exists(path))
        throw DbError("The file \"" + path.toStdString() + "\" already exists and is not replaced.");
    QDir().mkpath(QFileInfo(path).absolutePath());
    Connection c;
    c.open(path, Connection::Mode::ReadWriteCreate);
    try {
        migrate(c, kind);
    } catch (...) {
        c.close();
        QFile::remove(path);
        throw;
    }
}

namespace {

// The tables that the scripts of a kind up to number upTo make, sorted.
QStringList tablesOfScripts(SchemaKind kind, int upTo)
{
    sqlite3* raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        throw DbError("No database in memory could be made to read the schema.");
    }
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> mem(raw, sqlite3_close);
    for (const auto& [number, path] : schemaScripts(kind)) {
        if (number > upTo) break;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw DbError("Missing schema script " + path.toStdString());
        char* err = nullptr;
        if (sqlite3_exec(raw, f.readAll().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw DbError("Schema script " + QFileInfo(path).fileName().toStdString() + " failed: " + msg);
        }
    }
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", -1,
                       &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The expected tables that present lacks, names compared without case.
QStringList lacking(const std::vector<QString>& present, const QStringList& expected)
{
    QStringList have;
    for (const QString& t : present) have << t.toLower();
    QStringList missing;
    for (const QString& t : expected)
        if (!have.contains(t.toLower())) missing << t;
    return missing;
}

// Refuses (DbError) a file that is not a database of the kind as far as its
// schema number goes: an empty file, one without a schema number, or one that
// lacks a table its number promises. Nothing is written to it.
void checkIsOfKind(Connection& c, const QString& path, SchemaKind kind)
{
    const QString what = kind == SchemaKind::Project ? "a project" : "a main database";
    const QString file = QDir::toNativeSeparators(path);
    const int have = c.userVersion();
    const std::vector<QString> present = c.tableNames();
    if (present.empty())
        throw DbError(QString("The file %1 is empty: it holds no %2. A copy of it may have failed: copy it again "
                              "or restore it from a backup. The file has been left as it is.")
                          .arg(file, kind == SchemaKind::Project ? "project" : "main database")
                          .toStdString(),
                      SQLITE_NOTADB, path, 0);
    const QStringList missing =
        have <= 0 ? QStringList()
                  : lacking(present, have >= latestSchemaVersion(kind) ? schemaTables(kind) : tablesOfScripts(kind, have));
    if (have <= 0 || !missing.isEmpty())
        throw DbError(QString("The file %1 is not %2 of this program%3. Restore it from a backup. The file has "
                              "been left as it is.")
                          .arg(file, what,
                               missing.isEmpty() ? QString() : ", or it is damaged: it lacks the tables " +
                                                                   missing.join(", "))
                          .toStdString(),
                      SQLITE_NOTADB, path, 0);
}

}  // namespace

void openAndMigrate(Connection& c, const QString& path, SchemaKind kind)
{
    c.open(path, Connection::Mode::ReadWrite);
    try {
        checkIsOfKind(c, path, kind);
    } catch (...) {
        c.close();
        throw;
    }
    migrate(c, kind);
}

QStringList schemaTables(SchemaKind kind)
{
    // Built once per kind in a database in memory, from the same scripts.
    static QStringList cache[2];
    static bool made[2] = {false, false};
    const int k = kind == SchemaKind::Main ? 0 : 1;
    if (made[k]) return cache[k];
    cache[k] = tablesOfScripts(kind, std::numeric_limits<int>::max());
    made[k] = true;
    return cache[k];
}

QStringList missingTables(Connection& c, SchemaKind kind) { return lacking(c.tableNames(), schemaTables(kind)); }

}  // namespace tavo::db
