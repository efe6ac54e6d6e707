#include "workspace/ProjectFiles.h"

#include "app/Installation.h"
#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace tavo {

namespace {

bool existsOrLink(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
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
    QTemporaryFile target(folder + "/.new-project-XXXXXX.db");
    target.setAutoRemove(false);
    if (!target.open())
        throw std::runtime_error(
            QString("No file can be made in %1: %2").arg(folder, target.errorString()).toStdString());
    const QString path = target.fileName();
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) break;
        if (target.write(block) != block.size()) {
            target.close();
            QFile::remove(path);
            throw std::runtime_error(QString("The new project database cannot be written: %1")
                                         .arg(target.errorString())
                                         .toStdString());
        }
    }
    if (source.error() != QFileDevice::NoError || !target.flush()) {
        target.close();
        QFile::remove(path);
        throw std::runtime_error("The blank project template cannot be copied.");
    }
    target.close();
    return path;
}

}  // namespace

ProjectFileResult CreateProjectDatabase(db::Connection& mainDatabase, const QString& databaseFolder,
                                        const TAVO_Project& header, const FillProjectDatabase& fill)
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
    const QString folder = ProjectsFolder(databaseFolder);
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
    if (existsOrLink(*path)) {
        r.Error = QString("A project database already exists at\n%1\n\nIt is not replaced.").arg(*path);
        return r;
    }
    if (!QFileInfo(templatePath).isFile()) {
        r.Error = QString("The blank project template is missing:\n%1").arg(templatePath);
        return r;
    }
    if (!ensurePrivateFolder(folder)) {
        r.Error = QString("The Projects folder cannot be made:\n%1").arg(folder);
        return r;
    }

    QString temp;
    bool placed = false;
    db::Connection project;
    try {
        temp = copyTemplate(templatePath, folder);
        project.open(temp);
        db::migrate(project, db::SchemaKind::Project);
        db::Transaction projectTx(project);
        Project::WriteProjectAttributes(project, header);
        if (fill) fill(project);
        db::Transaction mainTx(mainDatabase);
        saveProjectHeader(mainDatabase, header);
        projectTx.commit();
        project.close();
        // link() refuses an existing name, so a file that appeared meanwhile
        // is never replaced.
        if (::link(QFile::encodeName(temp).constData(), QFile::encodeName(*path).constData()) != 0)
            throw std::runtime_error(QString("The project database cannot be put in place at %1: %2")
                                         .arg(*path, QString::fromLocal8Bit(std::strerror(errno)))
                                         .toStdString());
        placed = true;
        mainTx.commit();
    } catch (const std::exception& e) {
        project.close();
        if (!temp.isEmpty()) QFile::remove(temp);
        if (placed) QFile::remove(*path);
        r.Error = "The project could not be created.\n\n" + QString::fromUtf8(e.what());
        return r;
    }
    QFile::remove(temp);
    r.Ok = true;
    r.Path = *path;
    return r;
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
                                         const QStringList& allProjectIDs, const DeleteShapes& deleteShapes)
{
    ProjectDeletionResult r;
    // 1. The database file. A header whose ID or name cannot name a file
    // never had one.
    if (const auto path = ProjectDatabasePath(databaseFolder, header.ProjectID, header.ProjectName)) {
        if (existsOrLink(*path)) {
            QFile f(*path);
            if (!f.remove()) {
                r.Failures << QString("The project database %1 could not be deleted: %2").arg(*path, f.errorString());
                return r;
            }
        }
    }
    // 2. The Projects rows and the shapes.
    try {
        db::Transaction tx(mainDatabase);
        deleteProjectHeaders(mainDatabase, header.ProjectID);
        if (deleteShapes) deleteShapes(header);
        tx.commit();
        r.RowsDeleted = true;
    } catch (const std::exception& e) {
        r.Failures << QString("Error deleting Projects WHERE ProjectID  = %1;\n%2")
                          .arg(header.ProjectID, QString::fromUtf8(e.what()));
        return r;
    }
    // 3. The backups.
    const QString backups = ProjectBackupFolder(datastoreFolder);
    const QStringList names =
        QDir(backups).entryList({"*.bak"}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : ProjectBackupsOf(names, header.ProjectID, allProjectIDs)) {
        const auto file = pathInside(backups, name);
        if (!file) continue;
        QFile f(*file);
        if (f.remove()) ++r.BackupsDeleted;
        else r.Failures << QString("The backup %1 could not be deleted: %2").arg(*file, f.errorString());
    }
    return r;
}

}  // namespace tavo
