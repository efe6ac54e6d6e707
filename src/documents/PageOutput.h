#pragma once
// What becomes of each filled page of a document run: saved under the
// chosen name (and numbered names for further pages), or printed.

#include <QString>
#include <QStringList>

#include <functional>

namespace tavo::documents {

struct PageOutput {
    bool saveToFile = false;
    QString saveFile;  // chosen name, with its extension
    int copies = 1;
    // Prints a filled page; false with *error set when it could not.
    std::function<bool(const QString& file, int copies, QString* error)> print;
};

struct RunResult {
    bool ok = true;          // false: the run stopped at error
    QString error;           // what stopped it
    QStringList warnings;    // told after the run
    QStringList savedFiles;  // in page order
    int pages = 0;           // pages filled
    int printed = 0;         // pages printed
};

// The existing files among names, as one message naming them; empty when none exists.
QString existingFilesMessage(const QStringList& names);

}  // namespace tavo::documents
