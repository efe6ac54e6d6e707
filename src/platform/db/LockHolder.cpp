#include "platform/db/LockHolder.h"

#include "platform/fs/KeptFiles.h"
#include "platform/fs/LockQuestion.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo::db {

namespace {

// SQLite's lock bytes in every database file: the pending byte, the reserved
// byte after it and the 510 shared bytes after that. Readers hold the shared
// bytes, a writer the reserved and pending ones.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A descriptor of this process on the file (device and inode), or -1 when it
// has none; nullopt when this process's descriptors cannot be listed.
std::optional<int> ownDescriptorOn(dev_t device, ino_t inode, int except = -1)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds) return std::nullopt;
    const int listing = ::dirfd(fds);
    int found = -1;
    while (const dirent* e = ::readdir(fds)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd < 0 || fd == listing || fd == except) continue;
        struct stat st {};
        if (::fstat(int(fd), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == device && st.st_ino == inode) {
            found = int(fd);
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// The lock of another process on the lock bytes that fd's file holds, asked
// as every lock of the program is (LockQuestion.h).
LockHolder askThrough(int fd)
{
    const LockAnswer asked = askLockHolder(fd, kPendingByte, kLockBytes);
    LockHolder out;
    out.answer = asked.held == LockAnswer::Held::No    ? LockHolder::Answer::None
                 : asked.held == LockAnswer::Held::Yes ? LockHolder::Answer::Held
                                                       : LockHolder::Answer::Unsure;
    out.pid = asked.pid;
    out.why = asked.why;
    return out;
}

}  // namespace

LockHolder lockHolder(const QString& path)
{
    LockHolder out;
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    if (file.isEmpty() || ::stat(file.constData(), &st) != 0) {
        // No file, no lock on it.
        if (!file.isEmpty() && errno == ENOENT) out.answer = LockHolder::Answer::None;
        else out.why = path + " cannot be examined: " + errorText(errno);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.why = path + " is not a file.";
        return out;
    }
    const std::optional<int> own = ownDescriptorOn(st.st_dev, st.st_ino);
    if (!own) {
        out.why = "this program's open files cannot be listed (/proc/self/fd)";
        return out;
    }
    if (*own >= 0) return askThrough(*own);
    // This process has no descriptor on the file, so it holds no lock there
    // that closing one of its own could drop.
    const int fd = openToRead(path, O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) out.answer = LockHolder::Answer::None;
        else out.why = path + " cannot be opened to ask for its locks: " + errorText(errno);
        return out;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        // Replaced meanwhile: asked again on what is there now would be
        // another question; the answer stays unsure.
        ::close(fd);
        out.why = path + " was replaced while its locks were asked for.";
        return out;
    }
    out = askThrough(fd);
    // Should a connection of this process have opened the file meanwhile,
    // closing this descriptor would drop its locks: it stays open then.
    if (ownDescriptorOn(st.st_dev, st.st_ino, fd) == -1) ::close(fd);
    return out;
}

ExclusiveHold::ExclusiveHold(const QString& path)
{
    m_file.open(path);
    try {
        m_file.keepRollbackJournal();
        m_file.execScript("BEGIN EXCLUSIVE");
    } catch (...) {
        m_file.close();
        throw;
    }
}

ExclusiveHold::~ExclusiveHold() { release(); }

void ExclusiveHold::release() noexcept
{
    if (!m_file.isOpen()) return;
    try {
        // Nothing was written: the lock goes with the empty transaction.
        m_file.execScript("ROLLBACK");
    } catch (...) {
    }
    m_file.close();
}

}  // namespace tavo::db
