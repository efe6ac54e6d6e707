#include "platform/fs/FsDetail.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::fs_detail {

QByteArray native(const QString& s) { return QFile::encodeName(s); }
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString randomPart()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) s += QChar(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return s;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Makes the names in a folder durable: after a rename, a new name or a
// removal, so that a power loss brings back neither the old file nor a lost
// new one.
bool syncFolder(int folderFd) { return ::fsync(folderFd) == 0 || errno == EINVAL || errno == EROFS; }

// A single name inside a folder: no separator, not "." or "..".
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar(0));
}

QString newAsideName() { return QLatin1String(kAsidePrefix) + randomPart() + randomPart() + randomPart().left(4); }

bool giveBack(int folderFd, const QString& aside, const QString& name)
{
    bool back = ::renameat2(folderFd, native(aside).constData(), folderFd, native(name).constData(),
                            RENAME_NOREPLACE) == 0;
    for (int attempt = 0; !back && attempt < 100 && errno == EEXIST; ++attempt)
        back = ::renameat2(folderFd, native(aside).constData(), folderFd,
                           native(name + ".kept-" + randomPart()).constData(), RENAME_NOREPLACE) == 0;
    if (back) syncFolder(folderFd);
    return back;
}

bool unlinkIfSame(int folderFd, const QString& name, const FileIdentity& identity)
{
    struct stat st {};
    if (::fstatat(folderFd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        FileIdentity{st.st_dev, st.st_ino} != identity)
        return false;
    return ::unlinkat(folderFd, native(name).constData(), 0) == 0;
}

namespace {

QString procPath(int fd) { return QString("/proc/self/fd/%1").arg(fd); }

}  // namespace

// Gives the file open at fd (made without a name) the name in the folder;
// false with errno set.
bool nameUnnamed(int fd, int folderFd, const QString& name)
{
    return ::linkat(AT_FDCWD, native(procPath(fd)).constData(), folderFd, native(name).constData(),
                    AT_SYMLINK_FOLLOW) == 0;
}

// A file made without a name in the folder (where the file system can), or
// -1.
int makeUnnamed(int folderFd, int flags)
{
    return ::openat(folderFd, ".", O_TMPFILE | flags | O_CLOEXEC, 0600);
}

}  // namespace tavo::fs_detail
