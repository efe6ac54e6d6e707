#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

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

// The tables that the scripts of a kind up to number upTo make, sorted,
// read from the scripts' text: a table is made by CREATE TABLE, goes with
// DROP TABLE and takes a new name with ALTER TABLE ... RENAME TO. A project's
// open checks its file against these names; reading them costs no database
// (tests hold them equal to the tables that running the scripts makes).
QStringList tablesOfScripts(SchemaKind kind, int upTo)
{
    static const QRegularExpression comments(R"(--[^\n]*|/\*.*?\*/|'(?:[^']|'')*')",
                                             QRegularExpression::DotMatchesEverythingOption);
    static const QString name = R"re((?:"((?:[^"]|"")+)"|\[([^\]]+)\]|`([^`]+)`|(\w+)))re";
    static const QRegularExpression statement(
        R"(\b(?:(CREATE)\s+(?:TEMP(?:ORARY)?\s+)?TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?|(DROP)\s+TABLE\s+(?:IF\s+EXISTS\s+)?|(ALTER)\s+TABLE\s+))" +
            name + R"((?:\s+RENAME\s+TO\s+)" + name + ")?",
        QRegularExpression::CaseInsensitiveOption);
    const auto nameAt = [](const QRegularExpressionMatch& m, int first) {
        for (int i = first; i < first + 4; ++i)
            if (m.capturedLength(i) > 0) return i == first ? m.captured(i).replace("\"\"", "\"") : m.captured(i);
        return QString();
    };
    QStringList names;
    const auto find = [&names](const QString& table) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(table, Qt::CaseInsensitive) == 0) return i;
        return qsizetype(-1);
    };
    for (const auto& [number, path] : schemaScripts(kind)) {
        if (number > upTo) break;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) throw DbError("Missing schema script " + path.toStdString());
        // Comments and quoted texts name no table.
        QString sql = QString::fromUtf8(f.readAll());
        sql.replace(comments, " ");
        for (auto it = statement.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString table = nameAt(m, 4);
            if (m.capturedLength(1) > 0) {
                if (find(table) < 0) names << table;
            } else if (m.capturedLength(2) > 0) {
                if (const qsizetype i = find(table); i >= 0) names.removeAt(i);
            } else if (const QString renamed = nameAt(m, 8); !renamed.isEmpty()) {
                if (const qsizetype i = find(table); i >= 0) names[i] = renamed;
            }
        }
    }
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
    // Read once per kind.
    static QStringList cache[2];
    static bool made[2] = {false, false};
    const int k = kind == SchemaKind::Main ? 0 : 1;
    if (made[k]) return cache[k];
    cache[k] = tablesOfScripts(kind, std::numeric_limits<int>::max());
    made[k] = true;
    return cache[k];
}

QStringList schemaTables(SchemaKind kind, int upTo) { return tablesOfScripts(kind, upTo); }

QStringList missingTables(Connection& c, SchemaKind kind) { return lacking(c.tableNames(), schemaTables(kind)); }

}  // namespace tavo::db
