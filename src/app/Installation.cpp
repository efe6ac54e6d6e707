#include "app/Installation.h"

#include "lists/StarterLists.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"

#include <QFile>
#include <QFileInfo>

namespace tavo {

PrepareReport prepareInstallation(const QString& settingsPath)
{
    PrepareReport r;
    const bool newSettings = !QFileInfo::exists(settingsPath);
    SPrefs prefs = LoadSettingsFile(settingsPath);

    for (const QString& folder : {QFileInfo(settingsPath).absolutePath(), prefs.Database,
                                  joinPath(prefs.Database, "Projects"), prefs.Datastore,
                                  joinPath(prefs.Datastore, "Other")}) {
        if (QFileInfo(folder).isDir()) continue;
        if (ensurePrivateFolder(folder)) {
            r.created << "folder " + folder;
        } else {
            r.ok = false;
            r.messages << "Cannot create the folder " + folder;
        }
    }
    if (!r.ok) return r;

    if (newSettings) {
        try {
            SaveSettingsFile(settingsPath, prefs);
            r.created << "settings " + settingsPath;
        } catch (const std::exception& e) {
            r.ok = false;
            r.messages << QString::fromUtf8(e.what());
            return r;
        }
    }

    const QString mainDb = joinPath(prefs.Database, "tavo_field.db");
    const QString blank = joinPath(prefs.Database, kBlankProjectFile);
    try {
        if (!QFileInfo::exists(mainDb)) {
            db::createDatabase(mainDb, db::SchemaKind::Main);
            try {
                db::Connection c;
                c.open(mainDb);
                loadStarterLists(c);
            } catch (...) {
                QFile::remove(mainDb);  // made just now: a retry makes it again
                throw;
            }
            r.created << "main database " + mainDb;
        }
        if (!QFileInfo::exists(blank)) {
            db::createDatabase(blank, db::SchemaKind::Project);
            r.created << "blank project database " + blank;
        }
    } catch (const db::DbError& e) {
        r.ok = false;
        r.messages << QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace tavo
