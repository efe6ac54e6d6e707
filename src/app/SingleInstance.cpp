#include "app/SingleInstance.h"

#include "app/MainDatabase.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

QString databaseLockPath(const QString& databaseFolder)
{
    return joinPath(databaseFolder, QString(kMainDatabaseFile) + ".lock");
}

namespace {

// What the holder wrote into the lock file: its process and host.
struct LockOwner {
    QString pid;
    QString host;
};

LockOwner readOwner(const QByteArray& path)
{
    LockOwner owner;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return owner;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return owner;
    const QStringList lines = QString::fromUtf8(buffer, int(n)).split('\n');
    if (lines.size() >= 2) {
        owner.pid = lines[0].trimmed();
        owner.host = lines[1].trimmed().left(128);
    }
    return owner;
}

QString inUseText(const QString& folder, const LockOwner& owner)
{
    const QString who = owner.pid.isEmpty()
                            ? QString("another TAVO Rurir program")
                            : QString("another TAVO Rurir program (host %1, process %2)").arg(owner.host, owner.pid);
    return QString("The Database folder\n  %1\nis in use by %2.\n\nTwo programs on one Database folder would "
                   "overwrite each other's records. End the other program first, or use a Database folder of "
                   "your own.")
        .arg(QDir::toNativeSeparators(folder), who);
}

}  // namespace

DatabaseFolderLock::~DatabaseFolderLock()
{
    if (m_fd >= 0) ::close(m_fd);  // closing lets go of the lock
}

std::unique_ptr<DatabaseFolderLock> DatabaseFolderLock::claim(const QString& databaseFolder, QString* message)
{
    const QString path = databaseLockPath(databaseFolder);
    const QByteArray native = QFile::encodeName(path);
    // Not inherited by programs this one starts: a lock held by a child that
    // outlives the program would keep the folder claimed.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (message)
            *message = QString("TAVO Rurir cannot claim the Database folder\n  %1\nThe lock file %2 cannot be "
                               "made: %3.\n\nCheck that the folder is yours and writable.")
                           .arg(QDir::toNativeSeparators(databaseFolder), QDir::toNativeSeparators(path),
                                QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (message)
            *message = err == EWOULDBLOCK
                           ? inUseText(databaseFolder, readOwner(native))
                           : QString("TAVO Rurir cannot claim the Database folder\n  %1\nThe lock file %2 cannot be "
                                     "locked: %3.")
                                 .arg(QDir::toNativeSeparators(databaseFolder), QDir::toNativeSeparators(path),
                                      QString::fromLocal8Bit(std::strerror(err)));
        return nullptr;
    }
    // Who holds it, for the message of a program that is refused.
    const QByteArray owner =
        QByteArray::number(qint64(::getpid())) + '\n' + QSysInfo::machineHostName().toUtf8() + "\ntavo-rurir\n";
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, owner.constData(), size_t(owner.size()), 0);
        (void)written;  // the lock holds without it; only the message would lack the owner
    }
    return std::unique_ptr<DatabaseFolderLock>(new DatabaseFolderLock(fd, databaseFolder));
}

bool holdDatabaseFolder(const QString& databaseFolder, QString* message)
{
    static std::vector<std::unique_ptr<DatabaseFolderLock>> held;
    const QFileInfo info(databaseFolder);
    if (databaseFolder.trimmed().isEmpty() || !info.isDir()) return true;
    const QString canonical = info.canonicalFilePath();
    for (const auto& lock : held)
        if (QFileInfo(lock->folder()).canonicalFilePath() == canonical) return true;
    auto lock = DatabaseFolderLock::claim(databaseFolder, message);
    if (!lock) return false;
    held.push_back(std::move(lock));
    return true;
}

}  // namespace tavo
