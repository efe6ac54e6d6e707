#include "app/Installation.h"

#include "app/Login.h"
#include "documents/ShippedTemplates.h"
#include "lists/StarterLists.h"
#include "platform/db/Schema.h"
#include "platform/fs/Paths.h"
#include "workspace/MapLayers.h"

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

    // The chain-of-custody and label templates that ship with the program.
    if (QString err; !documents::installShippedTemplates(prefs.Datastore, &r.created, &err)) {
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
        r.created << prepareMapLayers(prefs.Database);
        // Somebody must be able to log in: one Administrator when the
        // personnel list has no login account. Its password is shown here once.
        db::Connection database;
        db::openAndMigrate(database, mainDb, db::SchemaKind::Main);
        if (const auto admin = createFirstAdministrator(database)) {
            r.created << "administrator " + admin->UserName;
            r.messages << "First administrator: user name \"" + admin->UserName + "\", password \"" +
                              admin->Password + "\"";
            r.messages << "The password is shown only this once. After logging in, change it in the personnel "
                          "editor (Edit > Personnel).";
        }
    } catch (const std::exception& e) {
        r.ok = false;
        r.messages << QString::fromUtf8(e.what());
    }
    return r;
}

}  // namespace tavo
