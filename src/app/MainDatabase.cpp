/*
 * Opens the main database and turns each way that can fail into one message saying where the
 * program looked and what to do. openMainDatabase checks the folder and the file, opens read-write
 * and asks for a rollback journal. It then builds the schema and starter lists in an empty file,
 * or migrates an existing one, and finally requires every table of the program. Each refusal
 * closes the connection first. mainDatabaseRebuiltText is the notice for a result marked rebuilt.
 */
#include "app/MainDatabase.h"

#include "app/VeskMessage.h"
#include "lists/StarterLists.h"
#include "platform/db/Schema.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace tavo {

namespace {

bool isEmptyDatabase(db::Connection& c)
{
    const auto n = c.scalar("SELECT count(*) FROM sqlite_master");
    // Empty means user_version 0 and no schema objects at all; a file with any table or a set
    // version is migrated instead.
    return c.userVersion() == 0 && n && std::get<std::int64_t>(*n) == 0;
}

// The cause and the remedy for a database error while opening.
QString explain(const db::DbError& e, const QString& path)
{
    const QString why = QString::fromUtf8(e.what());
    // The low byte is the primary SQLite result code, so extended codes fall into their base case.
    switch (e.code() & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "The file is not a database the program can read; it may be damaged (" + why +
               ").\n\nRestore " + QFileInfo(path).fileName() +
               " from a backup. To start with a new, empty main database instead, move the file aside and run "
               "\"tavo-rurir --prepare\".";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "Another program is using the database and holds it locked (" + why +
               ").\n\nClose that program (or wait until it is done), then start TAVO Rurir again.";
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
        return why + "\n\nCheck that the file exists and that you may read and write it and its folder.";
    default: return why;
    }
}

}  // namespace

MainDatabaseOpen openMainDatabase(db::Connection& c, const QString& path, const QString& settingsPath)
{
    MainDatabaseOpen r;
    const QString settings = settingsPath.isEmpty() ? QString("Settings.ini") : QDir::toNativeSeparators(settingsPath);
    const QString where = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Closes the connection so a refused open leaves none half-open, and yields r so each check
    // can return it directly.
    const auto refuse = [&](const QString& what) {
        c.close();
        r.ok = false;
        r.message = "The main database could not be opened.\n\nThe program looked for it at:\n" + where + "\n\n" +
                    what;
        return r;
    };
    const QFileInfo file(path);
    // Checked before opening so a missing folder and a missing file each get their own remedy.
    if (!file.dir().exists())
        return refuse("The folder " + QDir::toNativeSeparators(file.absolutePath()) +
                      " does not exist.\n\nIf the data are on a drive that is not mounted, mount it. If the "
                      "folder is named wrong, correct the Database line in the [Directories] section of " +
                      settings + ". For a new installation run \"tavo-rurir --prepare\".");
    if (!file.exists())
        return refuse("There is no main database in that folder.\n\nIf the folder is named wrong, correct the "
                      "Database line in the [Directories] section of " + settings +
                      ". To make a new, empty main database there, run \"tavo-rurir --prepare\".");
    try {
        c.open(path, db::Connection::Mode::ReadWrite);
        try {
            c.keepRollbackJournal();
        } catch (const db::DbError& e) {
            // Only a journal mode that cannot be kept is turned into a warning; opening goes on
            // and may still succeed.
            if (!e.keepsNoRollbackJournal()) throw;
            r.warning = walKeptText(e, "start TAVO Rurir again") + "\n\n(" + QString::fromUtf8(e.what()) + ")";
        }
        if (isEmptyDatabase(c)) {
            // The schema and the starter lists are committed together, only after both have been
            // made.
            db::Transaction tx(c);
            db::migrate(c, db::SchemaKind::Main);
            loadStarterLists(c);
            tx.commit();
            r.rebuilt = true;
        } else {
            db::migrate(c, db::SchemaKind::Main);
        }
        // Checked after migrating, so tables that migrate did not supply refuse the file.
        if (const QStringList missing = db::missingTables(c, db::SchemaKind::Main); !missing.isEmpty())
            return refuse("The database lacks these tables of the program: " + missing.join(", ") +
                          ".\n\nIt is not a main database of this program, or it is damaged. Restore " +
                          file.fileName() + " from a backup.");
    } catch (const db::DbError& e) {
        return refuse(explain(e, path));
    }
    r.ok = true;
    return r;
}

QString mainDatabaseRebuiltText(const QString& path)
{
    const QFileInfo file(path);
    return "The main database " + QDir::toNativeSeparators(file.absoluteFilePath()) +
           " was an empty file. It has been made a new main database holding only the starter lists: the "
           "personnel, the list of projects and the tasks it held are not in it.\n\nIf you have a backup of " +
           file.fileName() + ", close the program and restore it.";
}

}  // namespace tavo
