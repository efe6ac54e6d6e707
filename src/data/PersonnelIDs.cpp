/*
 * Gathers every PersonnelID named anywhere, so that a new person is given a number above all of
 * them. personnelIDsInUse reads four ID columns and the notification recipients of the main
 * database inside one read transaction. After that transaction has ended, it opens each project
 * file listed in the Projects table read-only and adds the IDs from that file's access and
 * personnel lists. nextUnusedPersonnelID returns the largest ID found, or given, plus one.
 */
#include "data/PersonnelIDs.h"

#include "data/Notifications.h"

#include "data/Project.h"
#include "data/ProjectHeaders.h"

#include <QFileInfo>

#include <algorithm>

namespace tavo {

namespace {

// The integer column of a table (nothing when the file has no such table).
void addColumn(db::Connection& c, const char* table, const char* column, QSet<int>& into)
{
    // A table the file lacks adds nothing rather than failing the query.
    if (!c.hasTable(QString::fromLatin1(table))) return;
    db::Statement st = c.prepare("SELECT " + db::quoteIdent(QString::fromLatin1(column)) + " FROM " +
                                 db::quoteIdent(QString::fromLatin1(table)));
    // NULL cells are skipped, and an ID met more than once collapses in the set.
    while (st.step())
        if (!st.isNull(0)) into.insert(st.integer(0));
}

// The people the tasks' notifications go to ("Last*ID; First, Last*ID").
void addRecipients(db::Connection& c, QSet<int>& into)
{
    if (!c.hasTable(QStringLiteral("TA_ScheduleNotification"))) return;
    db::Statement st = c.prepare("SELECT \"Personnel\" FROM \"TA_ScheduleNotification\"");
    while (st.step())
        for (const RecipientItem& item : RecipientItems(st.text(0)))
            if (item.person) into.insert(item.person->ID);
}

}  // namespace

QSet<int> personnelIDsInUse(db::Connection& mainDatabase, const QString& databaseFolder)
{
    QSet<int> ids;
    {
        // The read transaction covers only the main database's own lists and ends at the closing
        // brace, before any project file is opened.
        db::ReadTransaction read(mainDatabase);
        addColumn(mainDatabase, "LKP_Personnel", "PersonnelID", ids);
        addColumn(mainDatabase, "RetiredPersonnelIDs", "PersonnelID", ids);
        addColumn(mainDatabase, "TA_ScheduleAccessPersonnel", "ID", ids);
        addColumn(mainDatabase, "TA_SchedulePersonnel", "ID", ids);
        addRecipients(mainDatabase, ids);
    }
    if (!mainDatabase.hasTable("Projects")) return ids;
    for (const TAVO_Project& h : readProjectHeaders(mainDatabase)) {
        const auto path = ProjectDatabasePath(databaseFolder, h.ProjectID, h.ProjectName);
        // A header whose ID or name ProjectNameProblem refuses, or whose path is not an existing
        // regular file, is skipped.
        if (!path || !QFileInfo(*path).isFile()) continue;
        // Each project gets its own connection, scoped to one pass of the loop.
        db::Connection project;
        project.open(*path, db::Connection::Mode::ReadOnly);
        db::ReadTransaction read(project);
        for (const char* table : {"TA_SampleAccessPersonnel", "TA_StationAccessPersonnel", "TA_LabAccessPersonnel",
                                  "TA_SamplePersonnel", "TA_StationPersonnel"})
            addColumn(project, table, "ID", ids);
    }
    return ids;
}

int nextUnusedPersonnelID(db::Connection& mainDatabase, const QString& databaseFolder, const QSet<int>& given)
{
    // Starting at 0 makes the result 1 when nothing is found, and negative IDs never lower it: IDs
    // {3, 7} with given {9} give 10.
    int largest = 0;
    for (int id : personnelIDsInUse(mainDatabase, databaseFolder)) largest = std::max(largest, id);
    for (int id : given) largest = std::max(largest, id);
    return largest + 1;
}

}  // namespace tavo
