#include "platform/db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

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
                          e.code());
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

void openAndMigrate(Connection& c, const QString& path, SchemaKind kind)
{
    c.open(path, Connection::Mode::ReadWrite);
    migrate(c, kind);
}

}  // namespace tavo::db
