#pragma once

// The door through which SQLite is handed a database file. SQLite makes,
// writes and syncs the file and its journals itself; the program opens one
// only here, like every other file it writes (the empty file a new database
// starts from is made through KeptFolder first).

#include <QByteArray>

struct sqlite3;

namespace tavo {

// sqlite3_open_v2 on path with flags: SQLite's result code, with *db set as
// SQLite sets it (a handle to close even on failure, or null).
int openDatabaseFile(const QByteArray& path, int flags, sqlite3** db);

}  // namespace tavo
