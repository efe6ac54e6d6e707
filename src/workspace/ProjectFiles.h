#pragma once
// A project's files and its Projects row, made and removed together: the
// creation behind New Project and the project import, and the deletion behind
// Delete Project.

#include "data/TAVO_Project.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tavo {

// Fills a new project database before it is put in place (the project
// import writes its tables here). It runs inside the creation's transaction
// on that database; throwing (db::DbError or any std::exception) abandons the
// creation, and its message becomes the creation's error.
using FillProjectDatabase = std::function<void(db::Connection& projectDatabase)>;

struct ProjectFileResult {
    bool Ok = false;
    QString Error;  // what to tell the user when not Ok
    QString Path;   // the project database file, when Ok
};

// Creates the project database of a header and writes its Projects row:
//  - refuses (Error, nothing made) a ProjectID or name that ProjectNameProblem
//    refuses, a ProjectID already in Projects, an existing file at the
//    project's path, a missing blank template;
//  - copies <databaseFolder>/BlankVESKProject.db under a temporary name in
//    the Projects folder (mode 0600), brings its schema up to date, writes
//    PRJ_Attributes from the header and runs fill, in one transaction;
//  - writes the Projects row and puts the file in place under its name
//    (never replacing a file that appeared meanwhile), then commits the row.
// A failure at any step removes the files this call made and leaves no
// Projects row. Runs inside a transaction of the caller on mainDatabase too
// (it then becomes a savepoint). Shows nothing.
ProjectFileResult CreateProjectDatabase(db::Connection& mainDatabase, const QString& databaseFolder,
                                        const TAVO_Project& header, const FillProjectDatabase& fill = {});

// Removes a project's point shapes from the map layers; throws to refuse
// (the Projects rows then stay too).
using DeleteShapes = std::function<void(const TAVO_Project& header)>;

struct ProjectDeletionResult {
    bool RowsDeleted = false;  // the Projects rows and the shapes are gone
    int BackupsDeleted = 0;
    QStringList Failures;      // one text per step that failed
    bool Ok() const { return Failures.isEmpty(); }
};

// <datastoreFolder>/Backups/Databases/Projects
QString ProjectBackupFolder(const QString& datastoreFolder);

// The backups of a project among the file names of the backup folder: the
// "*.bak" names that begin with projectID + "_", except those that begin
// with a longer ProjectID of allProjectIDs + "_" (deleting "12" keeps the
// backups of "12_A").
QStringList ProjectBackupsOf(const QStringList& fileNames, const QString& projectID, const QStringList& allProjectIDs);

// Deletes a project, in this order, each step only after the one before it
// succeeded:
//  1. its database file inside the Projects folder (a missing file is fine;
//     one that cannot be removed stops here with nothing else touched);
//  2. every Projects row of its ProjectID and its shapes (deleteShapes), in
//     one transaction;
//  3. its backups (each one that cannot be removed is a failure).
// Nothing outside the Projects folder and the backup folder is touched.
// allProjectIDs: every ProjectID known, for the backup rule. Shows nothing.
ProjectDeletionResult DeleteProjectFiles(db::Connection& mainDatabase, const QString& databaseFolder,
                                         const QString& datastoreFolder, const TAVO_Project& header,
                                         const QStringList& allProjectIDs, const DeleteShapes& deleteShapes);

}  // namespace tavo
