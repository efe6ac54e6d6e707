#pragma once
// The store of project headers: the rows of the main database's Projects
// table. Creation, import, the header save and deletion all write through it.

#include "data/TAVO_Project.h"
#include "platform/db/RowMap.h"

#include <QString>

#include <vector>

namespace tavo {

// The columns of a header, in the order they are written.
const db::FieldList<TAVO_Project>& projectHeaderFields();

// Every header in table order. Throws DbError.
std::vector<TAVO_Project> readProjectHeaders(db::Connection& mainDatabase);
// True when a row has exactly this ProjectID. Throws DbError.
bool projectHeaderExists(db::Connection& mainDatabase, const QString& projectID);
// Inserts the header's row, or updates the first row of its ProjectID.
// Throws DbError.
void saveProjectHeader(db::Connection& mainDatabase, const TAVO_Project& header);
// Deletes every row of the ProjectID; returns how many. Throws DbError.
int deleteProjectHeaders(db::Connection& mainDatabase, const QString& projectID);

// The header list kept in memory: the index of the first header with exactly
// this ProjectID, or -1.
int findProjectHeader(const std::vector<TAVO_Project>& headers, const QString& projectID);

}  // namespace tavo
