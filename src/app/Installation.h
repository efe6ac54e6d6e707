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
};

inline constexpr const char* kBlankProjectFile = "BlankVESKProject.db";

// Makes whatever is missing and leaves everything that exists as it is.
PrepareReport prepareInstallation(const QString& settingsPath);

}  // namespace tavo
