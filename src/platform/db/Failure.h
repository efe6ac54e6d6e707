#pragma once
// Whose fault a database failure is.

#include "platform/db/Db.h"

namespace tavo::db {

// The failure lies with this installation, not with what was written: the
// database was busy or locked, could not be opened or written (read-only,
// a full disk, an I/O error), or memory ran out. The same write may succeed
// later. A refused value (a constraint, a type, a size) is not.
bool isFailureOfThisInstallation(const DbError& e);

}  // namespace tavo::db
