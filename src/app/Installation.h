#pragma once
// Preparing the data folders of a new installation: settings file, data and
// data-store folders, the main database and the blank project template.

#include "app/Settings.h"

#include <QString>
#include <QStringList>

namespace tavo {

struct PrepareReport {
    bool ok = true;
    QStringList created;   // what was made, one line each
    QStringList messages;  // what the user must be told (errors, first login)
    QStringList leftAlone; // what exists and differs from what would be made, one line each, with why
    // The first administrator made now, when one was: told last, on lines
    // of their own, as the password is shown only this once.
    QString adminUserName, adminPassword;
};

// The lines that tell the first administrator made (none when none was).
QStringList firstAdministratorLines(const PrepareReport& r);

inline constexpr const char* kBlankProjectFile = "BlankVESKProject.db";

// Makes whatever is missing and leaves everything that exists as it is. The
// Database and Datastore folders are made only for a new installation (no
// settings file yet); a folder that an existing settings file names and
// that does not exist is reported, with where it looked and how to mend it.
PrepareReport prepareInstallation(const QString& settingsPath);

// The report of a Database or Datastore folder (key) that settingsPath
// names and that does not exist.
QString missingDataFolderText(const QString& key, const QString& folder, const QString& settingsPath);

// Why the Preferences may not take over these folders, or empty when they
// may: a changed Database folder must exist and hold the main database, a
// changed Datastore folder must exist. Folders left as stored are not checked.
QString dataFolderProblem(const SPrefs& stored, const QString& database, const QString& datastore);

}  // namespace tavo
