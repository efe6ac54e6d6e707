#include "documents/ShippedTemplates.h"

#include "platform/fs/Paths.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tavo::documents {

bool installShippedTemplates(const QString& datastore, QStringList* created, QString* error)
{
    const QString root = ":/share/data/";
    for (const char* top : {"COCs", "Sample Labels"}) {
        QDirIterator it(root + top, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = joinPath(datastore, from.mid(root.size()));
            if (QFileInfo::exists(to)) continue;
            const QString folder = QFileInfo(to).absolutePath();
            if (!QFileInfo(folder).isDir() && !ensurePrivateFolder(folder)) {
                if (error) *error = "Cannot create the folder " + folder;
                return false;
            }
            if (!QFile::copy(from, to)) {
                if (error) *error = "Cannot write " + to;
                return false;
            }
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
            if (created) *created << "template " + to;
        }
    }
    return true;
}

}  // namespace tavo::documents
