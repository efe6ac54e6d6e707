#pragma once
// Database schemas: numbered SQL scripts under schema/<kind>/ ("001_base.sql",
// "002_lookup_lists.sql", ...), compiled into the program. A database's
// PRAGMA user_version is the number of the last script applied; opening a
// database applies every newer script, each in its own transaction.

#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

namespace tavo::db {

enum class SchemaKind { Main, Project };

QString schemaFolderName(SchemaKind kind);  // "main" or "project"
// The scripts of a kind, ordered by number: (number, resource path).
std::vector<std::pair<int, QString>> schemaScripts(SchemaKind kind);
int latestSchemaVersion(SchemaKind kind);

// Applies every script newer than the database's user_version. Throws DbError
// and leaves the database at the last script that succeeded.
void migrate(Connection& c, SchemaKind kind);

// Creates a new database file from the schema. Refuses (DbError) when a file
// already exists at the path: an existing file is never overwritten.
void createDatabase(const QString& path, SchemaKind kind);

// Opens an existing database read-write and brings its schema up to date.
void openAndMigrate(Connection& c, const QString& path, SchemaKind kind);

// The tables that the schema of a kind makes, by name, sorted; with upTo,
// those that its scripts up to that number make.
QStringList schemaTables(SchemaKind kind);
QStringList schemaTables(SchemaKind kind, int upTo);
// The tables of the schema that the database lacks (compared without case).
QStringList missingTables(Connection& c, SchemaKind kind);

}  // namespace tavo::db
