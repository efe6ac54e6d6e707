#pragma once
// Where the program keeps its files, and the checks on names that come from
// outside before they become paths.

#include <QString>

#include <optional>

namespace tavo {

// $XDG_CONFIG_HOME, or ~/.config.
QString configHome();
// $XDG_DATA_HOME, or ~/.local/share.
QString dataHome();
// <config>/VESK/TAVO-Rurir
QString settingsFolder();
// <config>/VESK/TAVO-Rurir/Settings.ini
QString settingsFilePath();
// <data>/VESK/TAVO_Lab/Database and .../Datastore: the default data folders.
QString defaultDatabaseFolder();
QString defaultDatastoreFolder();

// Joins a folder and a relative path; backslashes count as folder separators.
QString joinPath(const QString& folder, const QString& relative);

// Creates a folder and its parents, new ones private to the user (0700).
// Returns false when the folder cannot be made.
bool ensurePrivateFolder(const QString& folder);

// The base name of an outside name (mail attachment, FTP listing entry, ID
// used as a file name): the part after the last separator, refused (nullopt)
// when empty, ".", "..", or holding a control character.
std::optional<QString> safeBaseName(const QString& outsideName);

// folder + "/" + name when the result stays inside folder, else nullopt.
std::optional<QString> pathInside(const QString& folder, const QString& name);

// The system user's login name.
QString systemUserName();

}  // namespace tavo
