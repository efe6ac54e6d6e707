#include "platform/db/Schema.h"

#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace tavo::db {

QString schemaFolderName(SchemaKind kind) { return kind == SchemaKind::Main ? "main" : "project"; }

namespace {

// The number a script's file name starts with ("<digits>_<anything>.sql"),
// or -1 for any other name.
int scriptNumber(const QString& name)
{
    qsizetype digits = 0;
    while (digits < name.size() && name[digits] >= u'0' && name[digits] <= u'9') ++digits;
    if (digits == 0 || name.size() < digits + 5 || name[digits] != u'_' || !name.endsWith(QLatin1String(".sql")))
        return -1;
    return name.left(digits).toInt();
}

std::vector<std::pair<int, QString>> listScripts(SchemaKind kind)
{
    std::vector<std::pair<int, QString>> out;
    const QString folder = ":/schema/" + schemaFolderName(kind);
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        if (const int number = scriptNumber(name); number >= 0) out.emplace_back(number, folder + "/" + name);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The scripts are built into the program: listed once per kind.
std::vector<std::pair<int, QString>> schemaScripts(SchemaKind kind)
{
    static const std::vector<std::pair<int, QString>> main = listScripts(SchemaKind::Main);
    static const std::vector<std::pair<int, QString>> project = listScripts(SchemaKind::Project);
    return kind == SchemaKind::Main ? main : project;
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
        const auto script = readFile(path, 64 << 20);
        if (!script) throw DbError("Missing schema script " + path.toStdString());
        const QString sql = QString::fromUtf8(*script);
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
    ensurePrivateFolder(QFileInfo(path).absolutePath());
    Connection c;
    c.open(path, Connection::Mode::ReadWriteCreate);
    // Made just now: a failure removes it, while it is still that file.
    const auto made = plainFileIdentity(path);
    try {
        migrate(c, kind);
    } catch (...) {
        c.close();
        if (made) KeptFolder::at(QFileInfo(path).absolutePath(), false).remove({QFileInfo(path).fileName(), *made, 0});
        throw;
    }
}

namespace {

// A script's words, names and marks as SQL reads them, comments and quoted
// texts left out (they only separate what stands around them); a name in
// double quotes, brackets or back quotes is given unquoted.
struct Token {
    enum class Kind { Word, QuotedName, Mark };
    QString text;
    Kind kind = Kind::Mark;
};

std::vector<Token> scriptTokens(const QString& sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    const auto isWordChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    };
    // The end of a quoted run opened at i by open and closed by close
    // (doubled inside when both are the same), or -1 when it is never closed.
    const auto quotedEnd = [&](qsizetype i, QChar close, bool doubled) -> qsizetype {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (sql[j] != close) continue;
            if (doubled && j + 1 < n && sql[j + 1] == close) {
                ++j;
                continue;
            }
            return j;
        }
        return -1;
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*' && sql.indexOf(QLatin1String("*/"), i + 2) >= 0) {
            i = sql.indexOf(QLatin1String("*/"), i + 2) + 2;
        } else if (c == u'\'' && quotedEnd(i, c, true) >= 0) {
            i = quotedEnd(i, c, true) + 1;
        } else if ((c == u'"' || c == u'[' || c == u'`') && quotedEnd(i, c == u'[' ? QChar(u']') : c, c == u'"') > i + 1) {
            const qsizetype end = quotedEnd(i, c == u'[' ? QChar(u']') : c, c == u'"');
            QString name = sql.mid(i + 1, end - i - 1);
            if (c == u'"') name.replace(QLatin1String("\"\""), QLatin1String("\""));
            out.push_back({name, Token::Kind::QuotedName});
            i = end + 1;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(sql[j])) ++j;
            out.push_back({sql.mid(i, j - i), Token::Kind::Word});
            i = j;
        } else {
            out.push_back({QString(c), Token::Kind::Mark});
            ++i;
        }
    }
    return out;
}

// The tables that the scripts of a kind up to number upTo make, sorted,
// read from the scripts' text: a table is made by CREATE TABLE, goes with
// DROP TABLE and takes a new name with ALTER TABLE ... RENAME TO. A project's
// open checks its file against these names; reading them costs no database
// (tests hold them equal to the tables that running the scripts makes).
QStringList tablesOfScripts(SchemaKind kind, int upTo)
{
    QStringList names;
    const auto find = [&names](const QString& table) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names[i].compare(table, Qt::CaseInsensitive) == 0) return i;
        return qsizetype(-1);
    };
    for (const auto& [number, path] : schemaScripts(kind)) {
        if (number > upTo) break;
        const auto script = readFile(path, 64 << 20);
        if (!script) throw DbError("Missing schema script " + path.toStdString());
        const std::vector<Token> t = scriptTokens(QString::fromUtf8(*script));
        const auto keyword = [&t](std::size_t i, const char* word) {
            return i < t.size() && t[i].kind == Token::Kind::Word && t[i].text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        };
        const auto isName = [&t](std::size_t i) { return i < t.size() && t[i].kind != Token::Kind::Mark; };
        for (std::size_t i = 0; i < t.size();) {
            if (keyword(i, "CREATE")) {
                std::size_t j = i + 1;
                if (keyword(j, "TEMP") || keyword(j, "TEMPORARY")) ++j;
                if (keyword(j, "TABLE")) {
                    ++j;
                    if (keyword(j, "IF") && keyword(j + 1, "NOT") && keyword(j + 2, "EXISTS") && isName(j + 3)) j += 3;
                    if (isName(j)) {
                        if (find(t[j].text) < 0) names << t[j].text;
                        i = j + 1;
                        continue;
                    }
                }
            } else if (keyword(i, "DROP") && keyword(i + 1, "TABLE")) {
                std::size_t j = i + 2;
                if (keyword(j, "IF") && keyword(j + 1, "EXISTS") && isName(j + 2)) j += 2;
                if (isName(j)) {
                    if (const qsizetype k = find(t[j].text); k >= 0) names.removeAt(k);
                    i = j + 1;
                    continue;
                }
            } else if (keyword(i, "ALTER") && keyword(i + 1, "TABLE") && isName(i + 2)) {
                const std::size_t j = i + 2;
                if (keyword(j + 1, "RENAME") && keyword(j + 2, "TO") && isName(j + 3)) {
                    if (const qsizetype k = find(t[j].text); k >= 0) names[k] = t[j + 3].text;
                    i = j + 4;
                } else {
                    i = j + 1;
                }
                continue;
            }
            ++i;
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
