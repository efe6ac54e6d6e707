/*
 * Hands path and flags to sqlite3_open_v2 unchanged, on SQLite's default VFS.
 */
#include "platform/fs/DatabaseFiles.h"

#include <sqlite3.h>

namespace tavo {

int openDatabaseFile(const QByteArray& path, int flags, sqlite3** db)
{
    return sqlite3_open_v2(path.constData(), db, flags, nullptr);
}

}  // namespace tavo
