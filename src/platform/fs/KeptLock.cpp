#include "platform/fs/KeptLock.h"

#include "platform/fs/FsDetail.h"
#include "platform/fs/KeptFolder.h"
#include "platform/fs/LockQuestion.h"

#include <QStringList>
#include <QSysInfo>

#include <algorithm>
#include <optional>
#include <vector>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

using namespace fs_detail;

namespace {

// The folders whose own lock this program holds, by identity: a second
// lock of the same folder (the Database folder and the Datastore may be one
// folder) must not lock it against itself. Never destroyed: locks held for
// the whole run let go of their folders when the program ends.
std::vector<int>& lockedFolders()
{
    static auto* locked = new std::vector<int>;
    return *locked;
}

bool heldHere(const std::optional<FileIdentity>& folder)
{
    for (int held : lockedFolders())
        if (KeptFolder::identityOfOpen(held) == folder) return true;
    return false;
}

void unlockFolder(int fd)
{
    if (fd < 0) return;
    std::erase(lockedFolders(), fd);
    ::close(fd);
}

// The holder written into a lock file: its first two lines, process and host.
void readHolder(int fd, KeptLock::Refusal* refusal)
{
    char buffer[512];
    const ssize_t n = fd >= 0 ? ::pread(fd, buffer, sizeof buffer, 0) : -1;
    if (n <= 0 || !refusal) return;
    const QStringList lines = QString::fromUtf8(buffer, int(n)).split('\n');
    if (lines.size() >= 2) {
        refusal->pid = lines[0].trimmed().left(20);
        refusal->host = lines[1].trimmed().left(128);
    }
}

// Whether the process this one sees as pid has the file of identity open:
// a number a holder gave of itself (the offset of its naming lock, or what
// it wrote) is its own process's only when it is. A holder in another
// process namespace (a container) numbers itself as this one does not see
// it, and another process of this one's may have that number here.
bool holdsOpen(long pid, const std::optional<FileIdentity>& identity)
{
    if (pid <= 0 || !identity) return false;
    const QByteArray fds = "/proc/" + QByteArray::number(qint64(pid)) + "/fd";
    DIR* dir = ::opendir(fds.constData());
    if (!dir) return false;
    bool open = false;
    while (const dirent* d = ::readdir(dir)) {
        if (d->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat((fds + '/' + d->d_name).constData(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == *identity) {
            open = true;
            break;
        }
    }
    ::closedir(dir);
    return open;
}

// Who holds a lock: the kernel's word, asked through the lock file, or the
// folder when the file is gone, as every lock of the program is asked
// (LockQuestion.h); else what the holder wrote into the lock file (a holder
// on another machine, or one the kernel does not name). A process number is
// told only as this system shows it: one that names no process of this
// system holding the lock (a holder in another process namespace) is left
// untold, and the holder said to be unknown.
void tellHolder(int lockFd, const KeptFolder& folder, KeptLock::Refusal* refusal)
{
    if (!refusal) return;
    refusal->heldByOther = true;
    const QString here = QSysInfo::machineHostName();
    for (const int fd : {lockFd, folder.fd()}) {
        if (fd < 0) continue;
        const LockAnswer asked = askLockHolder(fd, 0, 0);
        if (asked.held != LockAnswer::Held::Yes) continue;
        // The kernel's own number is as this system shows it; the offset of
        // a naming lock is the holder's own.
        const long pid = asked.pid > 0 ? asked.pid : long(asked.start);
        if (pid <= 0 || (asked.pid <= 0 && !holdsOpen(pid, KeptFolder::identityOfOpen(fd)))) continue;
        refusal->pid = QString::number(pid);
        refusal->host = here;
        return;
    }
    readHolder(lockFd, refusal);
    // What the holder wrote of itself: on this machine, only a process that
    // is seen holding the file.
    if (refusal->host == here && !holdsOpen(refusal->pid.toLong(), KeptFolder::identityOfOpen(lockFd)))
        refusal->pid.clear();
}

// Names this process to the kernel as the holder of the lock taken through
// fd (its lock file or its folder): a read lock of the open file (not of the
// process, so closing another descriptor of the file does not drop it) one
// byte long at the offset of the process's id, which the kernel reports to
// anyone who asks (askLockHolder) and lets go with the lock. It keeps no one
// out (the flock does); where it cannot be taken, the holder is named by
// what it wrote into the file.
void nameHolder(int fd)
{
    if (fd < 0) return;
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(::getpid());
    fl.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace

std::unique_ptr<KeptLock> KeptLock::take(const QString& folderPath, const QString& name, const QByteArray& holder,
                                         Refusal* refusal)
{
    int err = 0;
    const auto refuse = [&](const QString& cause) -> std::unique_ptr<KeptLock> {
        if (refusal) {
            refusal->cause = cause;
            refusal->error = err;
        }
        return nullptr;
    };
    const KeptFolder folder = KeptFolder::at(folderPath, false);
    if (!folder) return refuse(folder.problem());
    // The folder itself, unless this program holds it already.
    int folderFd = -1;
    if (!heldHere(folder.identity())) {
        const int dir = folder.duplicate();
        if (dir >= 0 && ::flock(dir, LOCK_EX | LOCK_NB) == 0) {
            folderFd = dir;
            lockedFolders().push_back(dir);
        } else {
            err = errno;
            if (dir >= 0) ::close(dir);
            if (dir >= 0 && err == EWOULDBLOCK) {
                const int fd = folder.openOwn(name, O_RDONLY | O_NONBLOCK, 0);
                struct stat st {};
                tellHolder(fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fd : -1, folder, refusal);
                if (fd >= 0) ::close(fd);
                return nullptr;
            }
            // A folder the system cannot lock (a network share): the lock
            // file stands alone.
        }
    }
    const auto refuseUnlocking = [&](const QString& cause) {
        unlockFolder(folderFd);
        return refuse(cause);
    };
    // Not inherited by programs this one starts, never through a link, and
    // never anything but a plain file.
    int fd = folder.openOwn(name, O_RDWR | O_CREAT | O_NONBLOCK, 0644);
    err = errno;
    if (fd < 0 && (err == EACCES || err == EPERM || err == EROFS)) {
        // A lock file that cannot be written is locked as it is.
        fd = folder.openOwn(name, O_RDONLY | O_NONBLOCK, 0);
        if (fd < 0 && errno != ENOENT) err = errno;
    }
    if (fd < 0) {
        if (err == ELOOP) return refuseUnlocking("a link is in its place, and a lock is never made through a link");
        return refuseUnlocking(systemError(err));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        err = EINVAL;
        return refuseUnlocking("something that is no plain file is in its place");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        if (err == EWOULDBLOCK) {
            tellHolder(fd, folder, refusal);
            ::close(fd);
            unlockFolder(folderFd);
            return nullptr;
        }
        ::close(fd);
        return refuseUnlocking(systemError(err));
    }
    // Who holds it, for the message of a program that is refused; the lock
    // holds without it.
    nameHolder(fd);
    nameHolder(folderFd);
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::pwrite(fd, holder.constData(), size_t(holder.size()), 0);
        (void)written;
    }
    return std::unique_ptr<KeptLock>(new KeptLock(folder.path(), name, fd, folderFd));
}

KeptLock::~KeptLock()
{
    if (m_fd >= 0) ::close(m_fd);  // closing lets go of the lock
    unlockFolder(m_folderFd);
}

bool KeptLock::holds() const
{
    const KeptFolder opened = KeptFolder::at(m_folder, false);
    struct stat held {};
    if (!opened || ::fstat(m_fd, &held) != 0) return false;
    const auto now = opened.identityOf(m_name);
    if (!now || *now != FileIdentity{held.st_dev, held.st_ino}) return false;
    return m_folderFd < 0 || KeptFolder::identityOfOpen(m_folderFd) == opened.identity();
}

}  // namespace tavo
