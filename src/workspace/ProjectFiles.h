#pragma once
// A project's files and its Projects row, made and removed together: the
// creation behind New Project and the project import, and the deletion behind
// Delete Project.

#include "data/TAVO_Project.h"
#include "data/WriteGate.h"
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
    QString Error;   // what to tell the user when not Ok
    QString Path;    // the project database file, when Ok
    QString Notice;  // a leftover of an interrupted run that was removed first, when there was one
};

// Runs once the new project is registered, before the creation counts as
// finished (the import puts the project's points on the map here). A
// non-empty text refuses: the creation is then undone.
using FinishProjectCreation = std::function<QString(const QString& projectDatabasePath)>;

// Creates the project database of a header and writes its Projects row:
//  - refuses (Error, nothing made) a ProjectID or name that ProjectNameProblem
//    refuses, a ProjectID already in Projects, an existing file at the
//    project's path that is not a leftover of an interrupted creation (see
//    RecoverInterruptedProjectWork; such a leftover is removed and Notice
//    says so), a missing blank template;
//  - copies <databaseFolder>/BlankVESKProject.db under a temporary name in
//    the Projects folder (mode 0600), brings its schema up to date, writes
//    PRJ_Attributes from the header and runs fill, in one transaction;
//  - gives the file its name as a second link (never replacing a file that
//    appeared meanwhile), commits the Projects row, runs finish, and only
//    then drops the temporary name.
// While the temporary name stands, the file is an unfinished creation: a
// run killed at any moment leaves either that mark (which the next start or
// creation finishes or removes) or a whole project. A failure removes the
// files this call made and leaves no Projects row. Must not run inside a
// transaction of mainDatabase. Shows nothing.
// alsoRegister, when given, writes into mainDatabase in the transaction of
// the Projects row (what must hold exactly when the project exists), and
// alsoUndo removes it again in the transaction that undoes that row.
ProjectFileResult CreateProjectDatabase(db::Connection& mainDatabase, const QString& databaseFolder,
                                        const TAVO_Project& header, const FillProjectDatabase& fill = {},
                                        const FinishProjectCreation& finish = {},
                                        const std::function<void(db::Connection&)>& alsoRegister = {},
                                        const std::function<void(db::Connection&)>& alsoUndo = {});

// What a start does with the work an interrupted run (killed or failed
// power) left in the Projects folder; one line per item, to tell the user
// once; empty when there was none:
//  - an unfinished creation or import whose Projects row was committed is
//    finished (its map points written again from its database), otherwise
//    its file is removed;
//  - the file of a deletion stays when its Projects row is still there (a
//    file that a deletion set aside under a second name goes back in place,
//    or, when it cannot, is named with where it is and what to do), and is
//    removed once the row is gone.
// Only files that carry the marks of this program's own unfinished runs are
// touched; the file of a listed project never is. Nothing is done when the
// Projects table cannot be read. Each line names the project and its file.
// When the register of that work cannot be used (something else stands in
// its place), that is said in problems when given (else among the lines),
// and nothing is settled.
QStringList RecoverInterruptedProjectWork(db::Connection& mainDatabase, const QString& databaseFolder,
                                          QStringList* problems = nullptr);

// A further step of a project's deletion, run in its transaction once its
// rows and its map points are removed there; throws to refuse, and nothing
// is then changed.
using DeletionStep = std::function<void(const TAVO_Project& header)>;

struct ProjectDeletionResult {
    bool RowsDeleted = false;  // the Projects rows, the project's tasks and the shapes are gone
    std::vector<std::int64_t> TasksDeleted;  // the ScheduleIDs of the project's tasks
    int BackupsDeleted = 0;
    QStringList Failures;      // one text per step that failed
    // The deletion failed before it changed anything, or put back what it
    // had changed: the project is as it was.
    bool NothingChanged = false;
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
//  0. its database file is held for this program alone (db::ExclusiveHold)
//     until it is gone or back in place: while another program reads or
//     writes it (its journal beside it), or it is read-only, the deletion is
//     refused with nothing touched;
//  1. the work is marked (see RecoverInterruptedProjectWork) naming its
//     database file, which keeps its name;
//  2. every Projects row of its ProjectID, its tasks with their lists and
//     rights (deleteProjectTasks), its shapes in every map layer and
//     alsoStep, in one transaction over the main database and the layer
//     stores (LayerStores); when that fails (another program holds one of
//     them, one is read-only, its folder cannot take a journal, a check
//     refuses), every one of them is as it was and the file never left its
//     name: a refusal moves, renames and rewrites nothing;
//  3. once that transaction committed, the file is removed;
//  4. its backups (each one that cannot be removed is a failure).
// A run killed between 1 and 3 is settled by RecoverInterruptedProjectWork:
// the file stays while the rows do, and goes once they are gone.
// Nothing outside the Projects folder and the backup folder is touched but
// the main database and the layer stores, in their transaction.
// allProjectIDs: every ProjectID known, for the backup rule. Shows nothing.
// The rows go through the write gate's admission of the project's deletion
// (an Administrator's, deleter); anyone else changes nothing.
ProjectDeletionResult DeleteProjectFiles(db::Connection& mainDatabase, const QString& databaseFolder,
                                         const QString& datastoreFolder, const TAVO_Project& header,
                                         const QStringList& allProjectIDs, const Writer& deleter,
                                         const DeletionStep& alsoStep = {});

}  // namespace tavo
