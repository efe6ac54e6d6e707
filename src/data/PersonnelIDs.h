#pragma once
// The PersonnelIDs that a new person may not be given: a PersonnelID is
// never given to another person, whether the one it named is on file,
// retired, or known only to the records that name it (a project file from the
// office restricts a station to people who are not on file here).

#include "platform/db/Db.h"

#include <QSet>
#include <QString>

namespace tavo {

// Every PersonnelID that the personnel list holds (LKP_Personnel), that was
// retired (RetiredPersonnelIDs), or that a record names: the tasks' access
// lists, personnel and notification recipients (main database) and the
// samples', stations' and lab analyses' access lists and the samples' and
// stations' personnel of each project file of the Projects table found in the databaseFolder's Projects
// folder (read only; a file that is missing names nobody). Throws
// db::DbError when the main database or a project file cannot be read.
QSet<int> personnelIDsInUse(db::Connection& mainDatabase, const QString& databaseFolder);

// One past the largest of those (1 when there is none), or of given and
// those: the PersonnelID of a new person. Throws as personnelIDsInUse.
int nextUnusedPersonnelID(db::Connection& mainDatabase, const QString& databaseFolder, const QSet<int>& given = {});

}  // namespace tavo
