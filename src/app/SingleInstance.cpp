#include "app/SingleInstance.h"

#include "platform/fs/Paths.h"

#include <QDir>
#include <QLockFile>

namespace tavo {

InstanceLock::InstanceLock(std::unique_ptr<QLockFile> file) : m_file(std::move(file)) {}

InstanceLock::~InstanceLock() = default;

std::unique_ptr<InstanceLock> InstanceLock::claim(const QString& settingsFolder, QString* message)
{
    QDir().mkpath(settingsFolder);
    auto file = std::make_unique<QLockFile>(QDir(settingsFolder).filePath("TAVO-Rurir.lock"));
    file->setStaleLockTime(0);  // only a living process holds it
    if (file->tryLock(0)) return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(file)));
    if (message) {
        qint64 pid = 0;
        QString host, app;
        file->getLockInfo(&pid, &host, &app);
        *message = file->error() == QLockFile::LockFailedError
                       ? QString("TAVO Rurir is already running with the settings in %1 (process %2). Use the window "
                                 "that is open; a second one would overwrite its changes.")
                             .arg(settingsFolder)
                             .arg(pid)
                       : QString("TAVO Rurir cannot start: the lock file in %1 cannot be made. Check that the folder "
                                 "is yours and writable.")
                             .arg(settingsFolder);
    }
    return nullptr;
}

}  // namespace tavo
