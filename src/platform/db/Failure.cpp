/*
 * Sorts a database error by its SQLite primary code: installation failures, which may pass on a
 * later try, versus refused values.
 */
#include "platform/db/Failure.h"

#include <sqlite3.h>

namespace tavo::db {

bool isFailureOfThisInstallation(const DbError& e)
{
    switch (e.primaryCode()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PERM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
    case SQLITE_AUTH: return true;
    // Other codes still count when DbError finds a full disk, a read-only file or folder, or no
    // rollback journal kept.
    default: return e.isDiskFull() || e.isReadOnly() || e.isFolderReadOnly() || e.keepsNoRollbackJournal();
    }
}

}  // namespace tavo::db
