#pragma once
// The lookup values a new installation starts with, so that a field team can
// work before the office sends its own lists. Kept in
// share/data/starter_lists.sql.

#include "platform/db/Db.h"

#include <QString>

namespace tavo {

inline constexpr const char* kStarterListsResource = ":/share/data/starter_lists.sql";

// Fills the lookup tables of a new main database with the starter values, in
// one transaction. Throws db::DbError and adds nothing when a value cannot be
// written.
void loadStarterLists(db::Connection& c);

}  // namespace tavo
