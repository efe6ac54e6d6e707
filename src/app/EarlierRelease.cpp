#include "app/EarlierRelease.h"

#include "data/Project.h"
#include "data/ProjectHeaders.h"
#include "platform/fs/KeptFiles.h"
#include "workspace/MapLayers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>


namespace tavo {

// The earlier release's rules for its leftovers, as that release applied
// them at its own start, and the only place that knows them. That release
// kept no marks: it knew its unfinished work by names and by files sharing
// one inode, in these places.
//
// In the Projects folder of the Database folder:
//  - A creation or import made its new database as ".new-project-XXXXXX.db"
//    (six letters or digits), gave it the project's name "<ProjectID>_PN_
//    <ProjectName>.db" as a second link, committed the Projects row and then
//    dropped the temporary name. At its start it took each such name:
//      - sharing its file with another name of the folder that a listed
//        project names: the creation is finished (the project's map points
//        written again from its database), the temporary name removed;
//      - sharing it with another name no listed project names: both names are
//        removed, with the companions SQLite keeps beside a database
//        ("-journal", "-wal", "-shm");
//      - alone (killed before the file had its name): removed with its
//        companions.
//  - A deletion set the project's file aside as ".deleting-<file name>"
//    (a second link, then the name dropped) before the Projects rows went,
//    and removed it after. At its start it took each such name (companions
//    aside):
//      - its project listed and the project's name free: the file goes back
//        to its name (and the project's map points are written again);
//      - its project listed and the same file still at its name: the second
//        name is dropped;
//      - its project listed and another file at its name: left as it is;
//      - its project no longer listed: removed with its companions.
//
// In the system's temporary folder the earlier release left, when it was
// stopped, its office profiles "tavo-office-<pid>-XXXXXX", its office pipes
// "OSL_PIPE_<uid>_tavo_<pid>_<eight hex digits>" and the folders of its
// prints and conversions "tavo-print-XXXXXX" and "tavo-pdf-XXXXXX". It
// marked none of them, and that folder is shared with every other program
// of the user: a name alone does not tell that release's folder from
// another program's, so none of them is touched (the README says so). This
// release names its own working folders and pipes as no earlier release did
// (see OfficeRender) and knows them by its marks alone.
//
// This release settles the Projects folder once per Database folder, at its
// first start there (or at --prepare), with these differences: only plain
// files of this user are touched, never a link or a folder in a file's
// place; the deletion's name must name a project file; what cannot be put
// back is named with where it is and what to do; and every step is told.
// It is noted as done only once nothing is left for a later start.

namespace {

const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

const QRegularExpression& creationName()
{
    static const QRegularExpression re(QStringLiteral("^\\.new-project-[A-Za-z0-9]{6}\\.db$"));
    return re;
}

const QRegularExpression& deletionName()
{
    static const QRegularExpression re(QStringLiteral("^\\.deleting-(.+_PN_.+\\.db)$"));
    return re;
}

// Removes a plain file with the companions SQLite kept beside it; false
// when the file itself stays.
bool removeDatabaseFile(const KeptFolder& folder, const KeptEntry& file)
{
    const bool gone = folder.remove(file);
    if (gone)
        for (const char* suffix : kCompanions)
            if (const auto companion = folder.entry(file.name + suffix)) folder.remove(*companion);
    return gone;
}

const TAVO_Project* listedAt(const std::vector<TAVO_Project>& listed, const QString& databaseFolder,
                             const QString& fileName)
{
    for (const TAVO_Project& p : listed)
        if (const auto own = ProjectDatabasePath(databaseFolder, p.ProjectID, p.ProjectName);
            own && QFileInfo(*own).fileName() == fileName)
            return &p;
    return nullptr;
}

// The project's map points written again from its database; empty when
// done (or when there is no layer to write them to), else why a layer store
// refused them.
QString rewriteShapes(const QString& databaseFolder, const TAVO_Project& header, const QString& path)
{
    const MapResult r = addProjectShapesFromFile(databaseFolder, header, path);
    return r.Ok || !r.WriteRefused ? QString() : r.Text;
}

QString shown(const KeptFolder& folder, const QString& name) { return QDir::toNativeSeparators(folder.filePath(name)); }

// Settles the Projects folder; false when something is left for a later
// start.
bool settleProjects(const std::vector<TAVO_Project>& listed, const QString& databaseFolder, QStringList& told)
{
    const QString folderPath = ProjectsFolder(databaseFolder);
    if (!QFileInfo(folderPath).isDir()) return true;
    const KeptFolder folder = KeptFolder::at(folderPath, false);
    if (!folder) {
        told << folder.problem();
        return false;
    }
    bool done = true;
    const std::vector<KeptEntry> files = folder.files();
    const auto sharing = [&](const KeptEntry& file) -> std::optional<KeptEntry> {
        for (const KeptEntry& other : files)
            if (other.name != file.name && other.identity == file.identity) return other;
        return std::nullopt;
    };

    // Creations and imports.
    for (const KeptEntry& temp : files) {
        if (!creationName().match(temp.name).hasMatch()) continue;
        const auto named = sharing(temp);
        if (!named) {
            if (removeDatabaseFile(folder, temp))
                told << QString("An unfinished project database of the earlier release, %1, was removed: it was "
                                "stopped while it created or imported a project, before the file had the "
                                "project's name, so nothing of it was a project.")
                            .arg(shown(folder, temp.name));
            else
                done = false;
            continue;
        }
        if (const TAVO_Project* h = listedAt(listed, databaseFolder, named->name)) {
            if (const QString why = rewriteShapes(databaseFolder, *h, folder.filePath(named->name)); !why.isEmpty()) {
                told << QString("The project %1 (%2) was created or imported by the earlier release when it was "
                                "stopped; its map points could not be written yet (%3). This is tried again at "
                                "the next start.")
                            .arg(h->ProjectID, shown(folder, named->name), why);
                done = false;
                continue;
            }
            if (!folder.remove(temp)) done = false;
            told << QString("The creation or import of the project %1 by the earlier release was stopped at its "
                            "end; it has been finished, and the project opens from %2.")
                        .arg(h->ProjectID, shown(folder, named->name));
            continue;
        }
        const bool gone = removeDatabaseFile(folder, *named) && removeDatabaseFile(folder, temp);
        if (!gone) done = false;
        told << QString(gone ? "The creation or import of the project file %1 by the earlier release was stopped "
                               "before the project was registered; the unfinished file has been removed, and the "
                               "project can be created or imported again."
                             : "The creation or import of the project file %1 by the earlier release was stopped "
                               "before the project was registered; the unfinished file could not be removed. "
                               "Make the folder writable; it is removed at the next start.")
                    .arg(shown(folder, named->name));
    }

    // Deletions.
    for (const KeptEntry& aside : files) {
        const QRegularExpressionMatch m = deletionName().match(aside.name);
        if (!m.hasMatch()) continue;
        const QString fileName = m.captured(1);
        const TAVO_Project* h = listedAt(listed, databaseFolder, fileName);
        if (!h) {
            const bool gone = removeDatabaseFile(folder, aside);
            if (!gone) done = false;
            told << QString(gone ? "The deletion of the project file %1 by the earlier release was stopped after "
                                   "the project was removed; the copy it had set aside, %2, is now removed too."
                                 : "The deletion of the project file %1 by the earlier release was stopped after "
                                   "the project was removed; the copy it had set aside, %2, could not be removed. "
                                   "Make the folder writable; it is removed at the next start.")
                        .arg(fileName, shown(folder, aside.name));
            continue;
        }
        if (const auto standing = folder.identityOf(fileName)) {
            if (*standing == aside.identity) {
                // Stopped while the file had both names: it never left.
                if (!folder.remove(aside)) done = false;
                continue;
            }
            told << QString("The deletion of the project %1 by the earlier release was stopped. A copy of its "
                            "database that it had set aside is at %2, and another file now stands at %3; neither "
                            "was changed. Open the project to see which one holds its data: to use the copy, "
                            "close the program, move %3 away and rename the copy to %4.")
                        .arg(h->ProjectID, shown(folder, aside.name), shown(folder, fileName), fileName);
            continue;
        }
        QString why;
        if (!folder.link(aside.name, fileName, &why)) {
            told << QString("The deletion of the project %1 by the earlier release was stopped, and its database, "
                            "set aside at %2, could not be put back at %3: %4. Make the folder writable and start "
                            "the program again: it is put back then.")
                        .arg(h->ProjectID, shown(folder, aside.name), shown(folder, fileName), why);
            done = false;
            continue;
        }
        folder.remove(aside);
        const QString shapes = rewriteShapes(databaseFolder, *h, folder.filePath(fileName));
        told << QString("The deletion of the project %1 by the earlier release was stopped before the project was "
                        "removed; its database has been put back at %2, and the project is kept as it was.%3")
                    .arg(h->ProjectID, shown(folder, fileName),
                         shapes.isEmpty() ? QString()
                                          : QString(" Its map points could not be written again (%1); open the "
                                                    "project's map to see them.")
                                                .arg(shapes));
    }
    return done;
}

}  // namespace

EarlierReleaseSettlement SettleEarlierReleaseLeftovers(db::Connection& mainDatabase, const QString& databaseFolder)
{
    EarlierReleaseSettlement r;
    const KeptFolder database = KeptFolder::at(databaseFolder, false);
    if (!database || !mainDatabase.isOpen()) return r;
    if (database.entry(kEarlierReleaseSettledFile)) {
        r.Done = true;
        return r;
    }
    r.FirstStart = !database.exists(kEarlierReleaseSettledFile);
    std::vector<TAVO_Project> listed;
    try {
        listed = readProjectHeaders(mainDatabase);
    } catch (const db::DbError&) {
        return r;  // nothing can be judged without the Projects table
    }
    if (!settleProjects(listed, databaseFolder, r.Told)) return r;
    QString why;
    if (database.write(kEarlierReleaseSettledFile,
                       "The leftovers of the earlier release of TAVO Rurir in this folder were settled.\n", &why))
        r.Done = true;
    else if (!r.Told.isEmpty())
        r.Told << QString("That this was done cannot be noted in %1 (%2); the next start looks again.")
                      .arg(QDir::toNativeSeparators(databaseFolder), why);
    return r;
}

}  // namespace tavo
