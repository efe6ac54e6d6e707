#include "platform/fs/ToolkitState.h"

#include "platform/fs/KeptFolder.h"
#include "platform/fs/Paths.h"

#include <QSettings>

namespace tavo {

namespace {
const char* const kToolkitFolder = "Qt";
}  // namespace

QString toolkitStateFolder() { return joinPath(settingsFolder(), kToolkitFolder); }

bool keepToolkitStateInOwnFolder(QString* problem)
{
    const KeptFolder own = KeptFolder::at(settingsFolder(), true).sub(kToolkitFolder, true);
    // A folder below a file: no one, the superuser included, can make it.
    const QString path = own ? own.path() : QStringLiteral("/dev/null/Qt");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, path);
    if (!own && problem) *problem = own.problem();
    return bool(own);
}

}  // namespace tavo
