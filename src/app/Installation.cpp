#include "app/Installation.h"

#include "app/AppContext.h"
#include "app/Login.h"
#include "app/SingleInstance.h"
#include "app/MainDatabase.h"
#include "documents/ShippedTemplates.h"
#include "lists/StarterLists.h"
#include "platform/db/Schema.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "workspace/MapLayers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace tavo {

QString missingDataFolderText(const QString& key, const QString& folder, const QString& settingsPath)
{
    const QString shown = QDir::toNativeSeparators(folder);
    return QString("The %1 folder named in %2 does not exist:\n  %3\n\nNothing was created. If the folder is on "
                   "a drive that is not mounted, mount it. If the path is wrong (a settings file cut short or "
                   "mistyped), correct the %1 line in the [Directories] section of %2. To start a new "
                   "installation in that folder, create the folder yourself and run \"tavo-rurir --prepare\" "
                   "again.")
        .arg(key, QDir::toNativeSeparators(settingsPath), shown.isEmpty() ? QString("(empty)") : shown);
}

QString dataFolderProblem(const SPrefs& stored, const QString& database, const QString& datastore)
{
    if (database != stored.Database) {
        if (database.trimmed().isEmpty() || !QFileInfo(database).isDir())
            return "The Database folder does not exist:\n  " + QDir::toNativeSeparators(database) +
                   "\n\nChoose the folder that holds the main database " + kMainDatabaseFile + ".";
        if (!QFileInfo(joinPath(database, kMainDatabaseFile)).isFile())
            return "The Database folder holds no main database " + QString(kMainDatabaseFile) + ":\n  " +
                   QDir::toNativeSeparators(database) +
                   "\n\nChoose the folder that holds it. To make a new installation there, prepare it with "
                   "\"tavo-rurir --prepare\" first.";
    }
    if (datastore != stored.Datastore && (datastore.trimmed().isEmpty() || !QFileInfo(datastore).isDir()))
        return "The Datastore folder does not exist:\n  " + QDir::toNativeSeparators(datastore) +
               "\n\nChoose a folder that exists.";
    return {};
}

QStringList firstAdministratorLines(const PrepareReport& r)
{
    if (r.adminUserName.isEmpty()) return {};
    return {QString(),
            "The first administrator, to log in with (the password is shown only this once; after logging in, "
            "change it in Edit > Personnel):",
            QString(),
            "    user name: " + r.adminUserName,
            "    password:  " + r.adminPassword,
            QString()};
}

PrepareReport prepareInstallation(const QString& settingsPath)
{
    PrepareReport r;
    const bool newSettings = !QFileInfo::exists(settingsPath);
    SPrefs prefs = LoadSettingsFile(settingsPath);

    // Only a new installation gets its folders made. The folders that an
    // existing settings file names must be there: a path cut short or
    // mistyped would otherwise get a new, empty installation of its own
    // while the real data stay behind unused.
    if (!newSettings) {
        for (const auto& [key, folder] : {std::pair{QString("Database"), prefs.Database},
                                          std::pair{QString("Datastore"), prefs.Datastore}}) {
            if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir()) {
                r.ok = false;
                r.messages << missingDataFolderText(key, folder, settingsPath);
            }
        }
        if (!r.ok) return r;
    }
    // A program of any release that runs on these folders holds them: what
    // it holds is neither migrated nor written here while it runs. Each
    // folder that exists is claimed before anything is made, so a refusal
    // leaves everything as it was; one made now (a new installation) is
    // claimed once it is made. Held until the preparation is done.
    struct Claims {
        std::vector<std::pair<DataFolder, QString>> made;
        ~Claims()
        {
            for (const auto& [kind, folder] : made) releaseDataFolder(kind, folder);
        }
    } claims;
    const std::pair<DataFolder, QString> dataFolders[] = {{DataFolder::Database, prefs.Database},
                                                          {DataFolder::Datastore, prefs.Datastore}};
    const auto claim = [&](DataFolder kind, const QString& folder) {
        QString why;
        bool claimedNow = false;
        const bool held = holdDataFolder(kind, folder, &why, &claimedNow);
        if (claimedNow) claims.made.emplace_back(kind, folder);
        if (held) return true;
        r.ok = false;
        r.messages << why + (r.created.isEmpty()
                                 ? QString("\n\nNothing in it was changed: no database was migrated and nothing "
                                           "was made. End the other program, then run \"tavo-rurir --prepare\" "
                                           "again.")
                                 : QString("\n\nNothing in it was changed: no database was migrated. Only what "
                                           "is listed above as created was made. End the other program, then run "
                                           "\"tavo-rurir --prepare\" again."));
        return false;
    };
    const auto made = [&](const QStringList& folders) {
        for (const QString& folder : folders) {
            if (QFileInfo(folder).isDir()) continue;
            if (!ensurePrivateFolder(folder)) {
                r.ok = false;
                r.messages << "Cannot create the folder " + folder;
                return false;
            }
            r.created << "folder " + folder;
        }
        return true;
    };
    for (const auto& [kind, folder] : dataFolders)
        if (QFileInfo(folder).isDir() && !claim(kind, folder)) return r;
    if (!made({QFileInfo(settingsPath).absolutePath(), prefs.Database, prefs.Datastore})) return r;
    for (const auto& [kind, folder] : dataFolders)
        if (!claim(kind, folder)) return r;
    if (!made({joinPath(prefs.Database, "Projects"), joinPath(prefs.Datastore, "Other")})) return r;

    // The chain-of-custody and label templates that ship with the program.
    if (QString err; !documents::installShippedTemplates(prefs.Datastore, &r.created, &err, &r.leftAlone,
                                                         prefs.KeptTemplates.split(',', Qt::SkipEmptyParts))) {
        r.ok = false;
        r.messages << err;
        return r;
    }

    // The key words of the remembered-login file, made once per installation.
    const bool newKey = ensureAutoLoginKey(prefs);
    if (newSettings || newKey) {
        try {
            SaveSettingsFile(settingsPath, prefs);
            r.created << "settings " + settingsPath;
        } catch (const std::exception& e) {
            r.ok = false;
            r.messages << QString::fromUtf8(e.what());
            return r;
        }
    }

    const QString mainDb = joinPath(prefs.Database, kMainDatabaseFile);
    const QString blank = joinPath(prefs.Database, kBlankProjectFile);
    try {
        if (!QFileInfo::exists(mainDb)) {
            db::createDatabase(mainDb, db::SchemaKind::Main);
            const auto made = plainFileIdentity(mainDb);
            try {
                db::Connection c;
                c.open(mainDb);
                loadStarterLists(c);
            } catch (...) {
                // Made just now, and still that file: a retry makes it again.
                if (made) KeptFolder::at(prefs.Database, false).remove({kMainDatabaseFile, *made, 0});
                throw;
            }
            r.created << "main database " + mainDb;
        }
        if (!QFileInfo::exists(blank)) {
            db::createDatabase(blank, db::SchemaKind::Project);
            r.created << "blank project database " + blank;
        }
        r.created << prepareMapLayers(prefs.Database);
        // Somebody must be able to log in: one Administrator when the
        // personnel list has no login account. Its password is shown here once.
        db::Connection database;
        const MainDatabaseOpen opened = openMainDatabase(database, mainDb, settingsPath);
        if (opened.rebuilt) r.created << "main database " + mainDb + " (the file was empty)";
        if (!opened.ok) {
            r.ok = false;
            r.messages << opened.message;
            return r;
        }
        // What a start settles: the earlier release's leftovers, once, as it
        // would have; the work of a run of this release that was killed.
        if (const LeftWorkSettled settled = SettleLeftWork(database, prefs.Database); !settled.Text.isEmpty())
            r.messages << settled.Text;
        if (const auto admin = createFirstAdministrator(database, prefs.Database)) {
            r.created << "administrator " + admin->UserName;
            r.adminUserName = admin->UserName;
            r.adminPassword = admin->Password;
        }
    } catch (const std::exception& e) {
        r.ok = false;
        r.messages << QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace tavo
