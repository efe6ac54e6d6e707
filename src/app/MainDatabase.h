#pragma once
// Opening the main database tavo_field.db, for the program and for the
// preparation of an installation alike.

#include "platform/db/Db.h"

#include <QString>

namespace tavo {

inline constexpr const char* kMainDatabaseFile = "tavo_field.db";

struct MainDatabaseOpen {
    bool ok = false;
    // When not ok: what is wrong and what the user can do, for a message.
    QString message;
    // True when an empty file was made a main database with its starter lists.
    bool rebuilt = false;
    // When ok: what the user must do for writes that change it together with
    // a project (it keeps a journal mode another program set and that could
    // not be switched back), for a warning; empty when nothing.
    QString warning;
};

// Opens the main database at path and brings its schema up to date. A file
// that holds no tables at all (an empty file, such as one cut to 0 bytes)
// becomes a new main database with the starter lists, in one transaction.
// Refused, the connection closed, with a message naming the file: a missing
// file or folder, a file that is not a database, a database another program
// holds locked, and a database that lacks tables of the schema. The
// message names settingsPath where it tells to correct the Database folder.
// A file that another program switched to WAL goes back to a rollback
// journal; where it cannot, it opens with a warning.
MainDatabaseOpen openMainDatabase(db::Connection& c, const QString& path, const QString& settingsPath = {});

// What a start that made an empty file at path a new main database tells.
QString mainDatabaseRebuiltText(const QString& path);

}  // namespace tavo
