#include "workspace/ProjectFiles.h"

#include "app/Installation.h"
#include "app/VeskMessage.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "data/Task.h"
#include "platform/db/LockHolder.h"
#include "platform/db/Schema.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "workspace/MapLayers.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace tavo {

namespace {

// The register of the program's own work on project files, in the Database
// folder: a mark per creation, import or deletion under way, naming the
// project's file and every name the work gives it before it gives it. A
// start settles what a killed run's mark names, and nothing else: a file
// of the user's in Projects, whatever its name, is never touched.
const QString kProjectWork = QStringLiteral(".project-work");
// Mark kinds and notes.
const QString kCreation = QStringLiteral("project-creation");
const QString kDeletion = QStringLiteral("project-deletion");
const QString kFileNote = QStringLiteral("file");
const QString kProjectNote = QStringLiteral("project");
// The names the work gives a file beside its own ("XXXXXX" made unique):
// hidden, and found again only through the mark.
const QString kNewPrefix = QStringLiteral(".new-project-");

KeptFolder projectWork(const QString& databaseFolder, bool make)
{
    return KeptFolder::at(databaseFolder, false).sub(kProjectWork, make);
}

// The companions SQLite may keep beside a database file.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

// Removes the plain files SQLite keeps beside a project database that the
// user deleted (never a link, never a folder): a journal left of it would
// be taken for the next file of that name.
void removeCompanions(const KeptFolder& folder, const QString& fileName)
{
    for (const char* suffix : kCompanions)
        if (const auto companion = folder.entry(fileName + suffix)) folder.remove(*companion);
}

// The listed project whose database file is path (by name or by file).
const TAVO_Project* listedProjectAt(const std::vector<TAVO_Project>& headers, const QString& databaseFolder,
                                    const QString& path)
{
    const auto id = plainFileIdentity(path);
    for (const TAVO_Project& h : headers) {
        const auto own = ProjectDatabasePath(databaseFolder, h.ProjectID, h.ProjectName);
        if (!own) continue;
        if (QDir::cleanPath(*own) == QDir::cleanPath(path)) return &h;
        if (id && plainFileIdentity(*own) == id) return &h;
    }
    return nullptr;
}

// Why a creation failed; a full disk is named as such, with the folder.
QString creationFailureText(const std::exception& e, const QString& folder)
{
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    const auto* systemError = dynamic_cast<const std::system_error*>(&e);
    const bool full = (dbError && dbError->isDiskFull()) ||
                      (systemError && (systemError->code().value() == ENOSPC ||
                                       systemError->code().value() == EDQUOT));
    if (!full) return QString::fromUtf8(e.what());
    return diskFullText(dbError && !dbError->file().isEmpty() ? failedFolderText(*dbError) : folder,
                        "Nothing of the project was kept.", "try again");
}

// Why a project database could not be set aside: its folder or the file
// itself cannot be changed, named as such, or the system's own words.
QString notRemovedText(const QString& path, const QString& cause = {}, const QString& workFolder = {})
{
    const int error = errno;
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QString("The folder %1 cannot be written, so the project database %2 cannot be removed from it. "
                       "Make the folder writable and delete the project again.")
            .arg(QDir::toNativeSeparators(folder), QFileInfo(path).fileName());
    // The folder where the deletion marks its work, so that a start can
    // settle it.
    if (!workFolder.isEmpty() && ::access(QFile::encodeName(workFolder).constData(), W_OK) != 0)
        return QString("The folder %1 cannot be written, so the project database %2 cannot be deleted. "
                       "Make the folder writable and delete the project again.")
            .arg(QDir::toNativeSeparators(workFolder), QFileInfo(path).fileName());
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QString("%1 is read-only: make it writable and delete the project again.")
            .arg(QDir::toNativeSeparators(path));
    return QString("The project database %1 could not be deleted: %2")
        .arg(path, cause.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : cause);
}

// Holds a project's database for this program alone (held), so that no
// other program reads or writes it while it is deleted; what to tell when it
// cannot be held, or nothing. A file that cannot be written is not deleted
// either, as its owner made it so; a file that is no database is let go
// when no other program holds a lock on it.
QString holdProjectDatabase(const QString& path, std::optional<db::ExclusiveHold>& held)
{
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0 && errno != ENOENT)
        return QString("%1 is read-only: make it writable and delete the project again.")
            .arg(QDir::toNativeSeparators(path));
    try {
        held.emplace(path);
        return {};
    } catch (const db::DbError& e) {
        if (e.isNotADatabase()) {
            // No connection can hold it: the system is asked whether another
            // program holds a lock on it.
            const db::LockHolder holder = db::lockHolder(path);
            if (holder.free()) return {};
            if (holder.answer == db::LockHolder::Answer::Unsure)
                return QString("%1 was not deleted: whether another program uses it cannot be told (%2).")
                    .arg(QDir::toNativeSeparators(path), holder.why);
            return QString("%1 is in use by another program, which holds it locked. Close that program (or wait "
                           "until it is done) and delete the project again.")
                .arg(QDir::toNativeSeparators(path));
        }
        if (e.keepsNoRollbackJournal()) return walKeptText(e, QString("delete the project again"));
        FailureWords words(QString(), QString("delete the project again"));
        if (const QString plain = writeFailureText(QStringLiteral("DeleteProject()"), e).trimmed(); !plain.isEmpty())
            return plain;
        return QString("The project database %1 could not be opened to make sure that no other program uses it: "
                       "%2")
            .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what()));
    }
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// What a start (or a creation at the same place) does with the mark of an
// interrupted run; the items left for a later start. told gets one line
// per thing done; partial one per creation killed before its file had
// its name.
std::vector<MarkedItem> settleProjectMark(const LeftMark& mark, const std::vector<TAVO_Project>& listed,
                                          const QString& databaseFolder, QStringList& told, QStringList& partial)
{
    const QString file = mark.note(kFileNote);
    const MarkedItem* own = nullptr;
    std::vector<const MarkedItem*> others;
    for (const MarkedItem& item : mark.items) {
        if (item.path == file) own = &item;
        else others.push_back(&item);
    }
    const auto removeAll = [&](const std::vector<const MarkedItem*>& items, std::vector<MarkedItem>& left) {
        int removed = 0;
        for (const MarkedItem* item : items) {
            const MarkedOutcome o = removeMarkedItem(*item);
            if (o == MarkedOutcome::Left) left.push_back(*item);
            if (o == MarkedOutcome::Removed) ++removed;
        }
        return removed;
    };
    std::vector<MarkedItem> left;
    const QString fileName = QFileInfo(file).fileName();
    const KeptFolder folder = KeptFolder::at(QFileInfo(file).absolutePath(), false);
    if (!folder) return mark.items;  // the Projects folder cannot be reached: later
    const std::optional<bool> ownStands = own ? markedItemStands(*own) : std::optional<bool>(false);
    if (!ownStands) return mark.items;

    if (mark.kind == kCreation) {
        if (*ownStands) {
            if (const TAVO_Project* h = listedProjectAt(listed, databaseFolder, file)) {
                // Killed after its row: finished.
                const MapResult shapes = addProjectShapesFromFile(databaseFolder, *h, file);
                if (!shapes.Ok && shapes.WriteRefused) {
                    told << QString("The project %1 was created or imported when the program ended; its map points "
                                    "could not be written yet (%2). This is tried again at the next start.")
                                .arg(h->ProjectID, shapes.Text);
                    return mark.items;
                }
                removeAll(others, left);
                told << QString("The creation or import of the project %1 was interrupted at its end; it has been "
                                "finished.")
                            .arg(h->ProjectID);
                return left;
            }
            // Killed before its row: nothing of it was a project.
            std::vector<const MarkedItem*> all = others;
            all.push_back(own);
            removeAll(all, left);
            if (left.empty())
                told << QString("The creation or import of the project file %1 was interrupted; the unfinished "
                                "database has been removed, and the project can be created or imported again.")
                            .arg(fileName);
            return left;
        }
        // Killed before the file had its name.
        if (removeAll(others, left) > 0)
            partial << QString("The creation or import of the project %1 was interrupted before its database had "
                               "its name %2; the unfinished database has been removed, and the project can be "
                               "created or imported again.")
                           .arg(mark.note(kProjectNote), QDir::toNativeSeparators(file));
        return left;
    }

    if (mark.kind == kDeletion) {
        const TAVO_Project* h = nullptr;
        for (const TAVO_Project& p : listed)
            if (const auto own = ProjectDatabasePath(databaseFolder, p.ProjectID, p.ProjectName);
                own && QDir::cleanPath(*own) == QDir::cleanPath(file))
                h = &p;
        if (h) {
            // Killed before its rows went: the project stays.
            if (*ownStands) {
                removeAll(others, left);  // it never left its name
                told << QString("The deletion of the project %1 was interrupted before it changed anything; the "
                                "project is kept as it was, in %2.")
                            .arg(h->ProjectID, QDir::toNativeSeparators(file));
                return left;
            }
            // A file set aside under a second name (by a run that gave it
            // one) goes back.
            for (const MarkedItem* aside : others) {
                if (markedItemStands(*aside) != true) continue;
                QString why;
                if (!folder.link(QFileInfo(aside->path).fileName(), fileName, &why)) {
                    told << QString("The deletion of the project %1 was interrupted, and its database could not be "
                                    "put back at %2: %3. It is kept as %4. Move aside what stands at %2 (or make "
                                    "the folder writable) and start the program again: it is put back then.")
                                .arg(h->ProjectID, QDir::toNativeSeparators(file), why,
                                     QDir::toNativeSeparators(aside->path));
                    return mark.items;
                }
                removeAll({aside}, left);
                // Its map points never left: they go only with its rows.
                told << QString("The deletion of the project %1 was interrupted; the project is kept as it was, in "
                                "%2.")
                            .arg(h->ProjectID, QDir::toNativeSeparators(file));
                return left;
            }
            return left;
        }
        // Killed after its rows went: the file goes too.
        std::vector<const MarkedItem*> all = others;
        if (*ownStands) all.push_back(own);
        if (removeAll(all, left) > 0 && left.empty()) {
            removeCompanions(folder, fileName);
            told << QString("The deletion of the project file %1 was interrupted after the project was removed; "
                            "the file is now removed too.")
                        .arg(fileName);
        }
        return left;
    }
    return mark.items;  // a kind of a later release: left as it is
}

// Settles the marks of interrupted runs that name file (all of them when
// file is empty); the lines to tell.
QStringList settleProjectWork(db::Connection& mainDatabase, const QString& databaseFolder, const QString& file = {},
                              QStringList* problems = nullptr)
{
    QStringList told;
    const KeptFolder work = projectWork(databaseFolder, false);
    if (!work) {
        // Something else in the register's place: nothing was interrupted
        // that can be told, and nothing is settled through it.
        if (KeptFolder::at(databaseFolder, false).exists(kProjectWork))
            (problems ? *problems : told)
                << QString("Work on projects that a stopped run left unfinished cannot be looked for: %1 Remove what "
                           "stands there; the program makes its own folder there.")
                       .arg(work.problem());
        return told;
    }
    std::vector<TAVO_Project> listed;
    try {
        listed = readProjectHeaders(mainDatabase);
    } catch (const db::DbError&) {
        return told;  // nothing can be judged without the Projects table
    }
    QStringList partial;
    settleLeftMarks(work, [&](const LeftMark& mark) {
        if (!file.isEmpty() && mark.note(kFileNote) != file) return mark.items;
        return settleProjectMark(mark, listed, databaseFolder, told, partial);
    });
    for (const QString& line : partial) told << line;
    return told;
}

}  // namespace

ProjectFileResult CreateProjectDatabase(db::Connection& mainDatabase, const QString& databaseFolder,
                                        const TAVO_Project& header, const FillProjectDatabase& fill,
                                        const FinishProjectCreation& finish,
                                        const std::function<void(db::Connection&)>& alsoRegister,
                                        const std::function<void(db::Connection&)>& alsoUndo)
{
    ProjectFileResult r;
    if (const QString problem = ProjectNameProblem(header.ProjectID, header.ProjectName); !problem.isEmpty()) {
        r.Error = problem;
        return r;
    }
    if (!mainDatabase.isOpen()) {
        r.Error = "The main database is not open.";
        return r;
    }
    if (mainDatabase.transactionDepth() > 0) {
        r.Error = "A project cannot be created while the main database is in the middle of other work.";
        return r;
    }
    const QString folderPath = ProjectsFolder(databaseFolder);
    const auto path = ProjectDatabasePath(databaseFolder, header.ProjectID, header.ProjectName);
    const QString templatePath = joinPath(databaseFolder, kBlankProjectFile);
    try {
        if (projectHeaderExists(mainDatabase, header.ProjectID)) {
            r.Error = "The Project Number has been previously used.";
            return r;
        }
    } catch (const db::DbError& e) {
        r.Error = "The Projects table cannot be read.\n\n" + QString::fromUtf8(e.what());
        return r;
    }
    if (!path) {
        r.Error = "The project database cannot be named.";
        return r;
    }
    const QString fileName = QFileInfo(*path).fileName();
    if (!ensurePrivateFolder(folderPath)) {
        r.Error = QString("The Projects folder cannot be made:\n%1").arg(folderPath);
        return r;
    }
    const KeptFolder folder = KeptFolder::at(folderPath, false);
    if (!folder) {
        r.Error = folder.problem();
        return r;
    }
    if (folder.exists(fileName)) {
        // Only a file that an interrupted creation of this program marked as
        // its own, and that no listed project names, gives way.
        const QStringList done = settleProjectWork(mainDatabase, databaseFolder, folder.filePath(fileName));
        if (folder.exists(fileName)) {
            r.Error = QString("A project database already exists at\n%1\n\nIt is not replaced.").arg(*path);
            return r;
        }
        r.Notice = QString("An earlier creation or import of this project was interrupted; its unfinished "
                           "database %1 has been removed.")
                       .arg(*path);
        Q_UNUSED(done);
    }
    if (!QFileInfo(templatePath).isFile()) {
        r.Error = QString("The blank project template is missing:\n%1").arg(templatePath);
        return r;
    }
    QString why;
    const QString own = folder.filePath(fileName);  // as the mark names it
    const KeptFolder work = projectWork(databaseFolder, true);
    const auto mark = work ? OwnMark::make(work, &why, kCreation) : nullptr;
    if (!mark || !mark->note(kProjectNote, header.ProjectID) || !mark->note(kFileNote, own)) {
        r.Error = QString("The project could not be created: its work cannot be marked as the program's own: %1")
                      .arg(!work ? work.problem() : mark ? mark->problem() : why);
        return r;
    }

    // The order makes every moment of the run safe to be killed in: the
    // database is whole under its temporary name before it gets its own
    // name; the Projects row is the point after which the project exists;
    // the temporary name goes last. Each name is in the mark before it is
    // given, so the start that finds the mark finishes the project when its
    // row exists and removes its names otherwise.
    std::optional<KeptEntry> temp;
    bool placed = false, registered = false;
    db::Connection project;
    try {
        temp = folder.create(kNewPrefix, ".db", &why, mark.get());
        if (!temp) throw std::runtime_error(QString("No file can be made in %1: %2").arg(folderPath, why).toStdString());
        if (!folder.fillFrom(*temp, templatePath, &why, *path)) {
            // Told with its cause: a full disk is named as such.
            if (errno == ENOSPC || errno == EDQUOT)
                throw std::system_error(errno, std::generic_category(), why.toStdString());
            throw std::runtime_error(why.toStdString());
        }
        project.open(folder.filePath(temp->name));
        // Its own journal in memory: an unfinished file is removed whole, and
        // leaves nothing of SQLite's beside it.
        project.scalar("PRAGMA journal_mode = MEMORY");
        db::migrate(project, db::SchemaKind::Project);
        {
            db::Transaction projectTx(project);
            Project::WriteProjectAttributes(project, header);
            if (fill) fill(project);
            projectTx.commit();
        }
        project.close();
        // Its own name, in the mark first; a link refuses an existing name,
        // so a file that appeared meanwhile is never replaced.
        if (!mark->add({own, temp->identity, MarkedItem::Kind::File}))
            throw std::runtime_error(QString("The project database cannot be marked as the program's own: %1")
                                         .arg(mark->problem())
                                         .toStdString());
        if (!folder.link(temp->name, fileName, &why))
            throw std::runtime_error(
                QString("The project database cannot be put in place at %1: %2").arg(*path, why).toStdString());
        placed = true;
        {
            db::Transaction mainTx(mainDatabase);
            saveProjectHeader(mainDatabase, header);
            if (alsoRegister) alsoRegister(mainDatabase);
            mainTx.commit();
        }
        registered = true;
        if (finish)
            if (const QString refused = finish(*path); !refused.isEmpty()) throw std::runtime_error(refused.toStdString());
    } catch (const std::exception& e) {
        project.close();
        r.Error = "The project could not be created.\n\n" + creationFailureText(e, folderPath);
        if (registered) {
            try {
                db::Transaction undo(mainDatabase);
                deleteProjectHeaders(mainDatabase, header.ProjectID);
                if (alsoUndo) alsoUndo(mainDatabase);
                undo.commit();
            } catch (const db::DbError& u) {
                // The row stays, and with it the mark: the next start
                // finishes the project.
                r.Error += "\n\nThe project stays registered and is finished at the next start: " +
                           QString::fromUtf8(u.what());
                return r;
            }
        }
        // The names this run gave, while still its file; what cannot be
        // removed stays in the mark for the next start.
        if (placed && temp) folder.remove({fileName, temp->identity, 0}, mark.get());
        if (temp) folder.remove(*temp, mark.get());
        return r;
    }
    folder.remove(*temp, mark.get());
    mark->drop(QStringList{folder.filePath(temp->name), own});
    r.Ok = true;
    r.Path = *path;
    return r;
}

QStringList RecoverInterruptedProjectWork(db::Connection& mainDatabase, const QString& databaseFolder,
                                          QStringList* problems)
{
    if (!mainDatabase.isOpen()) return {};
    return settleProjectWork(mainDatabase, databaseFolder, {}, problems);
}

QString ProjectBackupFolder(const QString& datastoreFolder)
{
    return joinPath(datastoreFolder, "Backups/Databases/Projects");
}

QStringList ProjectBackupsOf(const QStringList& fileNames, const QString& projectID, const QStringList& allProjectIDs)
{
    const QString prefix = projectID + "_";
    QStringList longer;
    for (const QString& id : allProjectIDs)
        if (id != projectID && id.startsWith(prefix)) longer << id + "_";
    QStringList out;
    for (const QString& name : fileNames) {
        if (!name.startsWith(prefix) || !name.endsWith(".bak", Qt::CaseInsensitive)) continue;
        bool other = false;
        for (const QString& p : longer)
            if (name.startsWith(p)) other = true;
        if (!other) out << name;
    }
    return out;
}

ProjectDeletionResult DeleteProjectFiles(db::Connection& mainDatabase, const QString& databaseFolder,
                                         const QString& datastoreFolder, const TAVO_Project& header,
                                         const QStringList& allProjectIDs, const Writer& deleter,
                                         const DeletionStep& alsoStep)
{
    ProjectDeletionResult r;
    const KeptFolder folder = KeptFolder::at(ProjectsFolder(databaseFolder), false);
    const auto path = ProjectDatabasePath(databaseFolder, header.ProjectID, header.ProjectName);
    const QString fileName = path ? QFileInfo(*path).fileName() : QString();
    // 0. No other program reads or writes the project's database while it
    // goes: it is held for this program alone until it is gone or back in
    // place (a refusal changes nothing).
    std::optional<db::ExclusiveHold> held;
    if (path && folder.exists(fileName)) {
        if (const QString refused = holdProjectDatabase(*path, held); !refused.isEmpty()) {
            r.Failures << refused;
            r.NothingChanged = true;
            return r;
        }
    }
    // Its shapes leave the map layers in the transaction of its rows: the
    // layer stores join it.
    LayerStores layers;
    layers.open(databaseFolder);
    // 1. The work is marked before anything changes, naming the project's
    // file as it stands, so that a start settles a run killed at any moment:
    // while the rows stand the file is the project's, once they are gone it
    // is removed. The file keeps its name until the rows are gone for good:
    // a refusal (another program holds one of the databases, a check fails)
    // moves, renames and rewrites nothing. A header whose ID or name cannot
    // name a file never had one.
    // 3. The backups go after the rows: the folder they are removed from
    // must let them go, which is asked now, before anything changes.
    const QString backups = ProjectBackupFolder(datastoreFolder);
    const QStringList backupNames = ProjectBackupsOf(
        QDir(backups).entryList({"*.bak"}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        header.ProjectID, allProjectIDs);
    if (!backupNames.isEmpty() && ::access(QFile::encodeName(backups).constData(), W_OK | X_OK) != 0) {
        r.Failures << QString("The folder %1 cannot be written, so the backups of the project %2 cannot be removed "
                              "from it. Nothing was deleted. Make the folder writable and delete the project again.")
                          .arg(QDir::toNativeSeparators(backups), header.ProjectID);
        r.NothingChanged = true;
        return r;
    }
    std::optional<KeptEntry> file;
    std::unique_ptr<OwnMark> mark;
    if (path && folder.exists(fileName)) {
        // The file must be removable once the rows are gone: a folder that
        // cannot be written refuses now, before anything changes.
        if (::access(QFile::encodeName(folder.path()).constData(), W_OK | X_OK) != 0) {
            r.Failures << notRemovedText(*path);
            r.NothingChanged = true;
            return r;
        }
        QString why = folder.refusal(fileName);
        file = folder.entry(fileName);
        const KeptFolder work = file ? projectWork(databaseFolder, true) : KeptFolder();
        if (file) mark = work ? OwnMark::make(work, &why, kDeletion) : nullptr;
        if (file && !work) why = work.problem();
        const QString own = folder.filePath(fileName);  // as the mark names it
        if (mark && (!mark->note(kProjectNote, header.ProjectID) || !mark->note(kFileNote, own) ||
                     !mark->add({own, file->identity, MarkedItem::Kind::File})))
            why = mark->problem(), mark.reset();
        if (!mark) {
            r.Failures << notRemovedText(*path, why, file && !work ? databaseFolder : QString());
            r.NothingChanged = true;
            return r;
        }
    }
    // 2. The Projects rows, the tasks and the shapes, in one transaction over
    // the main database and the layer stores.
    try {
        db::JointTransaction tx(mainDatabase, layers.connections());
        WriteRefusal refused;
        const std::optional<WriteAdmission> admitted =
            WriteGate::admitProjectDeletion(tx, deleter, mainDatabase, header.ProjectID, &refused);
        if (!admitted) throw db::DbError(refused.Text.toStdString());
        deleteProjectHeaders(mainDatabase, header.ProjectID);
        // Its tasks go with it: a later project of the same number starts
        // without them.
        r.TasksDeleted = deleteProjectTasks(*admitted, mainDatabase, header.ProjectID);
        layers.removeProject(header.ProjectID);
        if (alsoStep) alsoStep(header);
        tx.commit();
        r.RowsDeleted = true;
    } catch (const std::exception& e) {
        r.TasksDeleted.clear();
        // A cause the user can mend (a busy or read-only file) is told in its
        // words, naming the file.
        const auto* failure = dynamic_cast<const db::DbError*>(&e);
        QString plain;
        if (failure) {
            FailureWords words(QString(), QString("delete the project again"));
            plain = writeFailureText(QStringLiteral("DeleteProject()"), *failure).trimmed();
        }
        r.Failures << (plain.isEmpty() ? QString("Error deleting Projects WHERE ProjectID  = %1;\n%2")
                                             .arg(header.ProjectID, QString::fromUtf8(e.what()))
                                       : plain);
        r.NothingChanged = true;
        // The project stays, its file never left its name: the mark names
        // nothing more.
        if (mark) mark->drop(folder.filePath(fileName));
        return r;
    }
    // The rows are gone for good: the file goes with what SQLite kept beside
    // it, set aside under a name the deletion's mark names first. Should
    // that fail, the mark stays and the next start removes it; the deletion
    // says so, and never that the project was deleted.
    if (file) {
        if (folder.remove(*file, mark.get())) {
            // Held until now, so no other program's journal can be among these.
            removeCompanions(folder, fileName);
            mark->drop(folder.filePath(fileName));
        } else {
            r.Failures << QString("The project %1 was removed from the project list, but its database %2 could not "
                                  "be removed: %3. It is removed when the program next starts.")
                              .arg(header.ProjectID, QDir::toNativeSeparators(*path), errnoText());
        }
    }
    if (held) held->release();
    // 3. The backups.
    const KeptFolder backupFolder = KeptFolder::at(backups, false);
    for (const QString& name : backupNames) {
        const auto file = pathInside(backups, name);
        if (!file) continue;
        // A plain file only: a link is never followed nor taken for a backup.
        const auto entry = backupFolder.entry(name);
        if (entry && backupFolder.remove(*entry)) ++r.BackupsDeleted;
        else
            r.Failures << QString("The backup %1 could not be deleted: %2")
                              .arg(*file, entry ? errnoText() : backupFolder.refusal(name));
    }
    return r;
}

}  // namespace tavo
