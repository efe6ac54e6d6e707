#pragma once
// The chain-of-custody workbook and label documents that ship with the
// program, copied into the data store where they are missing.

#include <QString>
#include <QStringList>

namespace tavo::documents {

// Copies every shipped template whose file is missing under datastore (the
// "COCs" and "Sample Labels" folders); files that exist are left alone.
// Returns false with *error set when a folder or file cannot be written.
bool installShippedTemplates(const QString& datastore, QStringList* created, QString* error);

}  // namespace tavo::documents
