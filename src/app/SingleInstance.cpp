#include "app/SingleInstance.h"

#include "app/MainDatabase.h"
#include "platform/fs/KeptFiles.h"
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
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavo {

InstanceLock::InstanceLock(std::unique_ptr<QLockFile> file) : m_file(std::move(file)) {}

InstanceLock::~InstanceLock() = default;

std::unique_ptr<InstanceLock> InstanceLock::claim(const QString& settingsFolder, QString* message)
{
    ensurePrivateFolder(settingsFolder);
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

QString dataFolderLockPath(DataFolder kind, const QString& folder)
{
    return joinPath(folder, kind == DataFolder::Database ? QString(kMainDatabaseFile) + ".lock"
                                                         : QString("Datastore.lock"));
}

namespace {

const char* folderWord(DataFolder kind) { return kind == DataFolder::Database ? "Database folder" : "Datastore"; }

// What the holder wrote into the lock file: its process and host.
struct LockOwner {
    QString pid;
    QString host;
};

LockOwner readOwner(const QByteArray& path)
{
    LockOwner owner;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return owner;
    struct stat st {};
    char buffer[512];
    const ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, buffer, sizeof buffer) : -1;
    ::close(fd);
    if (n <= 0) return owner;
    const QStringList lines = QString::fromUtf8(buffer, int(n)).split('\n');
    if (lines.size() >= 2) {
        owner.pid = lines[0].trimmed().left(20);
        owner.host = lines[1].trimmed().left(128);
    }
    return owner;
}

// The process of this machine that holds the system's lock on the folder
// itself, as the system lists its locks: the holder's name once its lock
// file is gone (or was never written).
LockOwner folderLockHolder(const QString& folder)
{
    LockOwner owner;
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return owner;
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return owner;
    const QString key = QString("%1:%2:%3")
                            .arg(major(st.st_dev), 2, 16, QChar('0'))
                            .arg(minor(st.st_dev), 2, 16, QChar('0'))
                            .arg(quint64(st.st_ino));
    for (const QByteArray& raw : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(raw).split(' ', Qt::SkipEmptyParts);
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"
        if (f.size() < 6 || f[1] != "FLOCK" || f[5] != key || f[4].toLongLong() == qint64(::getpid())) continue;
        owner.pid = f[4];
        owner.host = QSysInfo::machineHostName();
        break;
    }
    return owner;
}

LockOwner ownerOf(const QString& folder, const QByteArray& lockPath)
{
    LockOwner owner = readOwner(lockPath);
    if (owner.pid.isEmpty()) owner = folderLockHolder(folder);
    return owner;
}

QString inUseText(DataFolder kind, const QString& folder, const LockOwner& owner)
{
    const QString who = owner.pid.isEmpty()
                            ? QString("another TAVO Rurir program")
                            : QString("another TAVO Rurir program (host %1, process %2)").arg(owner.host, owner.pid);
    const QString what = kind == DataFolder::Database ? "overwrite each other's records"
                                                      : "take each other's incoming files and overwrite each "
                                                        "other's record of them";
    return QString("The %1\n  %2\nis in use by %3.\n\nTwo programs on one %1 would %4. End the other program "
                   "first, or use a %1 of your own.")
        .arg(folderWord(kind), QDir::toNativeSeparators(folder), who, what);
}

QString cannotClaimText(DataFolder kind, const QString& folder, const QString& lockPath, const char* verb,
                        const QString& why)
{
    return QString("TAVO Rurir cannot claim the %1\n  %2\nThe lock file %3 cannot be %4: %5.\n\nCheck that the "
                   "folder is yours and writable, and that nothing but the program's lock file is in its place.")
        .arg(folderWord(kind), QDir::toNativeSeparators(folder), QDir::toNativeSeparators(lockPath), verb, why);
}

// The folders whose own lock this program holds, by their real path: a
// second claim of the same folder (the Database folder and the Datastore may
// be one folder) must not lock it against itself.
std::vector<std::pair<QString, int>>& lockedFolders()
{
    // Never destroyed: the claims held for the whole run let go of their
    // folders when the statics that keep them are destroyed at exit.
    static auto* locked = new std::vector<std::pair<QString, int>>;
    return *locked;
}

// Locks the folder itself. -1 when this program holds it already or the
// system cannot lock a folder there (a network share): the lock file then
// stands alone. False when another program holds it.
bool lockFolder(const QString& folder, int& fd)
{
    fd = -1;
    const QString real = QFileInfo(folder).canonicalFilePath();
    const KeptFolder opened = KeptFolder::at(folder, false);
    if (!opened) return true;
    const auto now = opened.identity();
    // A folder of that name held before and removed since is another one.
    for (const auto& [path, held] : lockedFolders())
        if (path == real && KeptFolder::identityOfOpen(held) == now) return true;
    const int dir = opened.duplicate();
    if (dir < 0) return true;
    if (::flock(dir, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(dir);
        return err != EWOULDBLOCK;
    }
    fd = dir;
    lockedFolders().emplace_back(real, dir);
    return true;
}

void unlockFolder(int fd)
{
    if (fd < 0) return;
    auto& locked = lockedFolders();
    for (auto it = locked.begin(); it != locked.end(); ++it)
        if (it->second == fd) {
            locked.erase(it);
            break;
        }
    ::close(fd);
}

}  // namespace

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0) ::close(m_fd);  // closing lets go of the lock
    unlockFolder(m_folderFd);
}

std::unique_ptr<DataFolderLock> DataFolderLock::claim(DataFolder kind, const QString& folder, QString* message)
{
    const QString path = dataFolderLockPath(kind, folder);
    const QByteArray native = QFile::encodeName(path);
    int folderFd = -1;
    if (!lockFolder(folder, folderFd)) {
        if (message) *message = inUseText(kind, folder, ownerOf(folder, native));
        return nullptr;
    }
    const auto refuse = [&](const QString& text) {
        unlockFolder(folderFd);
        if (message) *message = text;
        return nullptr;
    };
    // Not inherited by programs this one starts: a lock held by a child that
    // outlives the program would keep the folder claimed. Never through a
    // link, and never anything but a plain file: the lock is the program's
    // own file and is written.
    const KeptFolder opened = KeptFolder::at(folder, false);
    int fd = opened.openOwn(QFileInfo(path).fileName(), O_RDWR | O_CREAT | O_NONBLOCK, 0644);
    int err = opened ? errno : ENOENT;
    if (fd < 0 && (err == EACCES || err == EPERM))
        fd = opened.openOwn(QFileInfo(path).fileName(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0)
        return refuse(cannotClaimText(kind, folder, path, "made",
                                      err == ELOOP ? QString("a link is in its place, and a lock is never made "
                                                             "through a link")
                                                   : QString::fromLocal8Bit(std::strerror(err))));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(cannotClaimText(kind, folder, path, "made", "something that is no plain file is in its place"));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        ::close(fd);
        return refuse(err == EWOULDBLOCK ? inUseText(kind, folder, ownerOf(folder, native))
                                         : cannotClaimText(kind, folder, path, "locked",
                                                           QString::fromLocal8Bit(std::strerror(err))));
    }
    // Who holds it, for the message of a program that is refused.
    const QByteArray owner =
        QByteArray::number(qint64(::getpid())) + '\n' + QSysInfo::machineHostName().toUtf8() + "\ntavo-rurir\n";
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, owner.constData(), size_t(owner.size()), 0);
        (void)written;  // the lock holds without it; only the message would lack the owner
    }
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(kind, fd, folderFd, folder));
}

bool DataFolderLock::holds() const
{
    const KeptFolder opened = KeptFolder::at(m_folder, false);
    struct stat held {};
    if (!opened || ::fstat(m_fd, &held) != 0) return false;
    const auto now = opened.identityOf(QFileInfo(dataFolderLockPath(m_kind, m_folder)).fileName());
    if (!now || *now != FileIdentity{held.st_dev, held.st_ino}) return false;
    return m_folderFd < 0 || KeptFolder::identityOfOpen(m_folderFd) == opened.identity();
}

namespace {
std::vector<std::unique_ptr<DataFolderLock>>& heldFolders()
{
    static std::vector<std::unique_ptr<DataFolderLock>> held;
    return held;
}
}  // namespace

bool holdDataFolder(DataFolder kind, const QString& folder, QString* message, bool* claimedNow)
{
    if (claimedNow) *claimedNow = false;
    auto& held = heldFolders();
    const QFileInfo info(folder);
    if (folder.trimmed().isEmpty() || !info.isDir()) return true;
    const QString canonical = info.canonicalFilePath();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if ((*it)->kind() != kind || QFileInfo((*it)->folder()).canonicalFilePath() != canonical) continue;
        if ((*it)->holds()) return true;
        // The folder or its lock file was removed (and perhaps made again)
        // while the program used it: the lock held is on a file no other
        // program finds. It is claimed again, as at the start.
        held.erase(it);
        break;
    }
    auto lock = DataFolderLock::claim(kind, folder, message);
    if (!lock) return false;
    held.push_back(std::move(lock));
    if (claimedNow) *claimedNow = true;
    return true;
}

bool claimDataFolder(DataFolder kind, const QString& folder, QString* message)
{
    if (folder.trimmed().isEmpty()) return true;
    if (!ensurePrivateFolder(folder)) {
        if (message)
            *message = QString("The %1\n  %2\ncannot be made.").arg(folderWord(kind), QDir::toNativeSeparators(folder));
        return false;
    }
    return holdDataFolder(kind, folder, message);
}

void releaseDataFolder(DataFolder kind, const QString& folder)
{
    auto& held = heldFolders();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    std::erase_if(held, [&](const std::unique_ptr<DataFolderLock>& lock) {
        return lock->kind() == kind && QFileInfo(lock->folder()).canonicalFilePath() == canonical;
    });
}

}  // namespace tavo
