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
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace tavo {

namespace {

bool existsOrLink(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// A new project database is made under a hidden name of this form in the
// Projects folder ("XXXXXX" made unique) and keeps that name, as a second
// link, until the creation is finished: a file of the folder that shares its
// inode with such a name is an unfinished creation of this program.
const QString kNewPrefix = QStringLiteral(".new-project-");
// A deletion sets the project's file aside under this prefix followed by the
// file's own name until its Projects rows are gone.
const QString kAsidePrefix = QStringLiteral(".deleting-");

struct FileId {
    dev_t Device = 0;
    ino_t Inode = 0;
    nlink_t Links = 0;
    bool operator==(const FileId& o) const { return Device == o.Device && Inode == o.Inode; }
};

// The identity of a regular file (not followed through a link).
std::optional<FileId> fileId(const QString& path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino, st.st_nlink};
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Gives the file at from the name to as well; never replaces a file at to.
bool addLink(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool dropName(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT; }

// A database file with the companions SQLite may have left beside it.
void removeDatabaseFile(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) dropName(path + suffix);
}

QStringList hiddenFiles(const QString& folder, const QString& prefix)
{
    return QDir(folder).entryList({prefix + "*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// The temporary names of unfinished creations in the folder.
QStringList unfinishedCreations(const QString& folder)
{
    QStringList out;
    for (const QString& name : hiddenFiles(folder, kNewPrefix))
        if (name.endsWith(".db")) out << joinPath(folder, name);
    return out;
}

// The unfinished creation's temporary name that shares its file with path.
std::optional<QString> creationMarkOf(const QString& folder, const QString& path)
{
    const auto id = fileId(path);
    if (!id || id->Links < 2) return std::nullopt;
    for (const QString& temp : unfinishedCreations(folder))
        if (fileId(temp) == id) return temp;
    return std::nullopt;
}

// The name an unfinished creation gave its file: the other entry of the
// folder that shares the temporary file.
std::optional<QString> namedFileOf(const QString& folder, const QString& temp)
{
    const auto id = fileId(temp);
    if (!id || id->Links < 2) return std::nullopt;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (const QString path = joinPath(folder, name); path != temp && fileId(path) == id) return path;
    return std::nullopt;
}

// The listed project whose database file is path (by name or by file).
const TAVO_Project* listedProjectAt(const std::vector<TAVO_Project>& headers, const QString& databaseFolder,
                                    const QString& path)
{
    const auto id = fileId(path);
    for (const TAVO_Project& h : headers) {
        const auto own = ProjectDatabasePath(databaseFolder, h.ProjectID, h.ProjectName);
        if (!own) continue;
        if (*own == path) return &h;
        if (id && fileId(*own) == id) return &h;
    }
    return nullptr;
}

// Writes a project's map points again from its database file.
MapResult rewriteProjectShapes(const QString& databaseFolder, const TAVO_Project& header, const QString& path)
{
    db::Connection c;
    try {
        c.open(path);
    } catch (const db::DbError& e) {
        MapResult r = MapResult::failure(path + " cannot be opened: " + QString::fromUtf8(e.what()));
        r.WriteRefused = true;
        return r;
    }
    return addImportedProjectShapes(databaseFolder, header, c);
}

// Copies the template into a new private file in folder; its path, or an
// exception.
QString copyTemplate(const QString& templatePath, const QString& folder)
{
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString("The blank project template %1 cannot be read: %2")
                                     .arg(templatePath, source.errorString())
                                     .toStdString());
    QTemporaryFile target(joinPath(folder, kNewPrefix + "XXXXXX.db"));
    target.setAutoRemove(false);
    if (!target.open())
        throw std::runtime_error(
            QString("No file can be made in %1: %2").arg(folder, target.errorString()).toStdString());
    const QString path = target.fileName();
    // Written past Qt's file class: a write that stops part-way (a disk that
    // fills up) then tells its cause instead of "Unknown error".
    const auto writeFailed = [&](int error) {
        target.close();
        QFile::remove(path);
        return std::system_error(error, std::generic_category(),
                                 QString("The new project database cannot be written in %1").arg(folder).toStdString());
    };
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) break;
        for (qint64 done = 0; done < block.size();) {
            const ssize_t n = ::write(target.handle(), block.constData() + done, size_t(block.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw writeFailed(n < 0 ? errno : ENOSPC);
            done += n;
        }
    }
    if (::fsync(target.handle()) != 0) throw writeFailed(errno);
    if (source.error() != QFileDevice::NoError) {
        target.close();
        QFile::remove(path);
        throw std::runtime_error("The blank project template cannot be copied.");
    }
    target.close();
    return path;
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
QString notRemovedText(const QString& path)
{
    const int error = errno;
    const QString folder = QFileInfo(path).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QString("The folder %1 cannot be written, so the project database %2 cannot be removed from it. "
                       "Make the folder writable and delete the project again.")
            .arg(QDir::toNativeSeparators(folder), QFileInfo(path).fileName());
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QString("%1 is read-only: make it writable and delete the project again.")
            .arg(QDir::toNativeSeparators(path));
    return QString("The project database %1 could not be deleted: %2")
        .arg(path, QString::fromLocal8Bit(std::strerror(error)));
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
    const QString folder = ProjectsFolder(databaseFolder);
    const auto path = ProjectDatabasePath(databaseFolder, header.ProjectID, header.ProjectName);
    const QString templatePath = joinPath(databaseFolder, kBlankProjectFile);
    std::vector<TAVO_Project> listed;
    try {
        if (projectHeaderExists(mainDatabase, header.ProjectID)) {
            r.Error = "The Project Number has been previously used.";
            return r;
        }
        listed = readProjectHeaders(mainDatabase);
    } catch (const db::DbError& e) {
        r.Error = "The Projects table cannot be read.\n\n" + QString::fromUtf8(e.what());
        return r;
    }
    if (!path) {
        r.Error = "The project database cannot be named.";
        return r;
    }
    if (existsOrLink(*path)) {
        // Only a file that an interrupted creation of this program left
        // unfinished, and that no listed project names, gives way.
        const auto mark = creationMarkOf(folder, *path);
        if (!mark || listedProjectAt(listed, databaseFolder, *path)) {
            r.Error = QString("A project database already exists at\n%1\n\nIt is not replaced.").arg(*path);
            return r;
        }
        removeDatabaseFile(*path);
        removeDatabaseFile(*mark);
        if (existsOrLink(*path)) {
            r.Error = QString("An unfinished project database of an interrupted run is at\n%1\n\nIt cannot be "
                              "removed: %2")
                          .arg(*path, errnoText());
            return r;
        }
        r.Notice = QString("An earlier creation or import of this project was interrupted; its unfinished "
                           "database %1 has been removed.")
                       .arg(*path);
    }
    if (!QFileInfo(templatePath).isFile()) {
        r.Error = QString("The blank project template is missing:\n%1").arg(templatePath);
        return r;
    }
    if (!ensurePrivateFolder(folder)) {
        r.Error = QString("The Projects folder cannot be made:\n%1").arg(folder);
        return r;
    }

    // The order makes every moment of the run safe to be killed in: the
    // database is whole under its temporary name before it gets its own
    // name; the Projects row is the point after which the project exists;
    // the temporary name goes last. A start that finds the temporary name
    // still there finishes the project when its row exists and removes the
    // file otherwise.
    QString temp;
    bool placed = false, registered = false;
    db::Connection project;
    try {
        temp = copyTemplate(templatePath, folder);
        project.open(temp);
        db::migrate(project, db::SchemaKind::Project);
        {
            db::Transaction projectTx(project);
            Project::WriteProjectAttributes(project, header);
            if (fill) fill(project);
            projectTx.commit();
        }
        project.close();
        // link() refuses an existing name, so a file that appeared meanwhile
        // is never replaced.
        if (!addLink(temp, *path))
            throw std::runtime_error(QString("The project database cannot be put in place at %1: %2")
                                         .arg(*path, errnoText())
                                         .toStdString());
        placed = true;
        {
            db::Transaction mainTx(mainDatabase);
            saveProjectHeader(mainDatabase, header);
            if (alsoRegister) alsoRegister(mainDatabase);
            mainTx.commit();
        }
        registered = true;
        if (finish)
            if (const QString why = finish(*path); !why.isEmpty()) throw std::runtime_error(why.toStdString());
    } catch (const std::exception& e) {
        project.close();
        r.Error = "The project could not be created.\n\n" + creationFailureText(e, folder);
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
        if (placed) removeDatabaseFile(*path);
        if (!temp.isEmpty()) removeDatabaseFile(temp);
        return r;
    }
    removeDatabaseFile(temp);
    r.Ok = true;
    r.Path = *path;
    return r;
}

QStringList RecoverInterruptedProjectWork(db::Connection& mainDatabase, const QString& databaseFolder)
{
    QStringList told;
    if (!mainDatabase.isOpen()) return told;
    const QString folder = ProjectsFolder(databaseFolder);
    if (!QFileInfo(folder).isDir()) return told;
    std::vector<TAVO_Project> listed;
    try {
        listed = readProjectHeaders(mainDatabase);
    } catch (const db::DbError&) {
        return told;  // nothing can be judged without the Projects table
    }

    // Creations and imports.
    int partial = 0;
    for (const QString& temp : unfinishedCreations(folder)) {
        const auto named = namedFileOf(folder, temp);
        if (!named) {
            // Killed before the file had its name: nothing of it was ever a
            // project.
            removeDatabaseFile(temp);
            ++partial;
            continue;
        }
        const QString file = QFileInfo(*named).fileName();
        if (const TAVO_Project* h = listedProjectAt(listed, databaseFolder, *named)) {
            const MapResult shapes = rewriteProjectShapes(databaseFolder, *h, *named);
            if (!shapes.Ok && shapes.WriteRefused) {
                told << QString("The project %1 was created or imported when the program ended; its map points "
                                "could not be written yet (%2). This is tried again at the next start.")
                            .arg(h->ProjectID, shapes.Text);
                continue;
            }
            removeDatabaseFile(temp);
            told << QString("The creation or import of the project %1 was interrupted at its end; it has been "
                            "finished.")
                        .arg(h->ProjectID);
        } else {
            removeDatabaseFile(*named);
            removeDatabaseFile(temp);
            told << QString("The creation or import of the project file %1 was interrupted; the unfinished "
                            "database has been removed, and the project can be created or imported again.")
                        .arg(file);
        }
    }
    if (partial > 0)
        told << QString("%1 unfinished project %2 of an interrupted creation or import %3 removed.")
                    .arg(partial)
                    .arg(partial == 1 ? "database" : "databases", partial == 1 ? "was" : "were");

    // Deletions.
    for (const QString& name : hiddenFiles(folder, kAsidePrefix)) {
        const QString fileName = name.mid(kAsidePrefix.size());
        if (fileName.endsWith("-journal") || fileName.endsWith("-wal") || fileName.endsWith("-shm")) continue;
        const QString aside = joinPath(folder, name);
        const auto original = pathInside(folder, fileName);
        if (!original || fileName.isEmpty()) continue;
        const TAVO_Project* h = nullptr;
        for (const TAVO_Project& p : listed)
            if (ProjectDatabasePath(databaseFolder, p.ProjectID, p.ProjectName) == *original) h = &p;
        if (h) {
            if (existsOrLink(*original)) {
                // Killed while the file had both names: it never left.
                if (fileId(*original) == fileId(aside)) dropName(aside);
                continue;
            }
            if (!addLink(aside, *original)) continue;
            dropName(aside);
            // Its map points never left: they go only with its rows.
            told << QString("The deletion of the project %1 was interrupted; the project is kept as it was.")
                        .arg(h->ProjectID);
        } else {
            removeDatabaseFile(aside);
            told << QString("The deletion of the project file %1 was interrupted after the project was removed; "
                            "the file is now removed too.")
                        .arg(fileName);
        }
    }
    return told;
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
    const QString folder = ProjectsFolder(databaseFolder);
    const auto path = ProjectDatabasePath(databaseFolder, header.ProjectID, header.ProjectName);
    // 0. No other program reads or writes the project's database while it
    // goes: it is held for this program alone until it is gone or back in
    // place (a refusal changes nothing).
    std::optional<db::ExclusiveHold> held;
    if (path && existsOrLink(*path)) {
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
    // 1. The database file is set aside, so that it can go back when the
    // rows stay. A header whose ID or name cannot name a file never had one.
    QString aside;
    if (path && existsOrLink(*path)) {
        aside = joinPath(folder, kAsidePrefix + QFileInfo(*path).fileName());
        // What an earlier deletion killed while the file had both names left.
        if (existsOrLink(aside) && fileId(aside) && fileId(aside) == fileId(*path)) dropName(aside);
        if (!addLink(*path, aside)) {
            r.Failures << notRemovedText(*path);
            r.NothingChanged = true;
            return r;
        }
        if (!dropName(*path)) {
            r.Failures << notRemovedText(*path);
            r.NothingChanged = dropName(aside);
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
        // The project stays: its file goes back in place.
        if (!aside.isEmpty()) {
            if (addLink(aside, *path)) {
                dropName(aside);
            } else {
                r.NothingChanged = false;
                r.Failures << QString("The project database could not be put back at %1: %2; it is put back at "
                                      "the next start.")
                                  .arg(*path, errnoText());
            }
        }
        return r;
    }
    // The file set aside goes for good. Should that fail, the next start
    // removes it.
    if (!aside.isEmpty()) {
        removeDatabaseFile(aside);
        // Held until now, so no other program's journal can be among these.
        for (const char* suffix : {"-journal", "-wal", "-shm"}) dropName(*path + suffix);
    }
    if (held) held->release();
    // 3. The backups.
    const QString backups = ProjectBackupFolder(datastoreFolder);
    const QStringList names =
        QDir(backups).entryList({"*.bak"}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const KeptFolder backupFolder = KeptFolder::at(backups, false);
    for (const QString& name : ProjectBackupsOf(names, header.ProjectID, allProjectIDs)) {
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
