#include "platform/fs/KeptFolder.h"

#include "platform/fs/FileReading.h"
#include "platform/fs/FsDetail.h"
#include "platform/fs/KeptTemporary.h"
#include "platform/fs/OwnMark.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>

#include <algorithm>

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

QString whatStands(const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "a file";
    return "neither a file nor a folder";
}

}  // namespace

QString keptRefusalText(const QString& path, const QString& what)
{
    return QString("%1 is %2, not what the program keeps there; the program neither follows, writes nor removes "
                   "it. Remove it, and the program makes its own again.")
        .arg(QDir::toNativeSeparators(path), what);
}

// ------------------------------------------------------------- KeptFolder

KeptFolder::~KeptFolder()
{
    if (m_fd >= 0) ::close(m_fd);
}

KeptFolder::KeptFolder(KeptFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_problem(std::move(other.m_problem))
{
}

KeptFolder& KeptFolder::operator=(KeptFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_problem = std::move(other.m_problem);
    }
    return *this;
}

KeptFolder KeptFolder::refused(QString path, QString problem)
{
    KeptFolder f;
    f.m_path = std::move(path);
    f.m_problem = std::move(problem);
    return f;
}

KeptFolder KeptFolder::at(const QString& path, bool make)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (path.trimmed().isEmpty()) return refused(path, "No folder is set.");
    if (make && !ensurePrivateFolder(clean))
        return refused(clean, QString("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(clean)));
    const int fd = ::open(native(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return refused(clean, err == ENOENT ? QString("The folder %1 does not exist.").arg(QDir::toNativeSeparators(clean))
                                            : QString("The folder %1 cannot be opened: %2.")
                                                  .arg(QDir::toNativeSeparators(clean), systemError(err)));
    }
    return KeptFolder(fd, clean);
}

KeptFolder KeptFolder::sub(const QString& name, bool make) const
{
    const QString path = filePath(name);
    if (!ok()) return refused(path, m_problem);
    if (!plainName(name)) return refused(path, QString("%1 is no name of a folder.").arg(name));
    const QByteArray n = native(name);
    if (make && ::mkdirat(m_fd, n.constData(), 0700) != 0 && errno != EEXIST)
        return refused(path, QString("The folder %1 cannot be made: %2.")
                                 .arg(QDir::toNativeSeparators(path), systemError(errno)));
    const int fd = ::openat(m_fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::fstatat(m_fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            return refused(path, keptRefusalText(path, whatStands(st)));
        if (err == ENOENT)
            return refused(path, QString("The folder %1 does not exist.").arg(QDir::toNativeSeparators(path)));
        return refused(path, QString("The folder %1 cannot be opened: %2.")
                                 .arg(QDir::toNativeSeparators(path), systemError(err)));
    }
    return KeptFolder(fd, path);
}

QString KeptFolder::filePath(const QString& name) const { return joinPath(m_path, name); }

std::optional<FileIdentity> KeptFolder::identityOfOpen(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

int KeptFolder::duplicate() const { return ok() ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1; }

int KeptFolder::openOwn(const QString& name, int flags, int mode) const
{
    if (!ok() || !plainName(name)) {
        errno = ok() ? EINVAL : EBADF;
        return -1;
    }
    return ::openat(m_fd, native(name).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
}

bool KeptFolder::exists(const QString& name) const
{
    struct stat st {};
    return ok() && ::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString KeptFolder::refusal(const QString& name) const
{
    if (!ok()) return m_problem;
    struct stat st {};
    if (::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return QString("%1 cannot be looked at: %2.").arg(QDir::toNativeSeparators(filePath(name)), systemError(errno));
    }
    return S_ISREG(st.st_mode) ? QString() : keptRefusalText(filePath(name), whatStands(st));
}

std::optional<KeptEntry> KeptFolder::entry(const QString& name) const
{
    struct stat st {};
    if (!ok() || ::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return KeptEntry{name, {st.st_dev, st.st_ino}, qint64(st.st_size)};
}

std::optional<FileIdentity> KeptFolder::identityOf(const QString& name) const
{
    struct stat st {};
    if (!ok() || ::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool KeptFolder::append(const QString& name, const QByteArray& bytes, QString* problem) const
{
    const auto fail = [&](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    if (!ok()) return fail(m_problem);
    const QString path = filePath(name);
    const int fd =
        ::openat(m_fd, native(name).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                 0600);
    if (fd < 0) {
        const int err = errno;
        if (const QString r = refusal(name); !r.isEmpty()) return fail(r);
        return fail(QString("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), systemError(err)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(keptRefusalText(path, whatStands(st)));
    }
    const bool written = writeAll(fd, bytes);
    const int err = errno;
    ::close(fd);
    if (!written) return fail(QString("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), systemError(err)));
    return true;
}

bool KeptFolder::write(const QString& name, const QByteArray& bytes, QString* problem) const
{
    const auto fail = [&](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    if (!ok()) return fail(m_problem);
    const QString path = filePath(name);
    if (const QString r = refusal(name); !r.isEmpty()) return fail(r);
    QString why;
    // Marked before it exists, so that a start removes one that a kill
    // left, and no other file. Every message names the file itself.
    const auto temp = KeptTemporary::make(*this, name, ".new", &why);
    if (!temp) return fail(QString("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why));
    if (!temp->fill(bytes, &why)) return fail(why);
    if (!temp->place(name, &why))
        return fail(QString("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), why));
    return true;
}

std::optional<QByteArray> KeptFolder::read(const QString& name, qint64 maxBytes, QString* problem) const
{
    if (problem) problem->clear();
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    const QString path = filePath(name);
    const int fd = ::openat(m_fd, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return std::nullopt;
        if (problem) {
            *problem = refusal(name);
            if (problem->isEmpty())
                *problem = QString("%1 cannot be read: %2.").arg(QDir::toNativeSeparators(path), systemError(err));
        }
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (problem) *problem = keptRefusalText(path, whatStands(st));
        return std::nullopt;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        if (problem)
            *problem = QString("%1 is %2 bytes, far larger than the program's own file.")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(qint64(st.st_size));
        return std::nullopt;
    }
    QByteArray out(qsizetype(st.st_size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < out.size()) {
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    out.truncate(qsizetype(got));
    return out;
}

std::optional<KeptEntry> KeptFolder::create(const QString& prefix, const QString& suffix, QString* problem,
                                            OwnMark* mark) const
{
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    const auto markFailed = [&]() -> std::optional<KeptEntry> {
        if (problem)
            *problem = QString("what is made in %1 cannot be marked as the program's own: %2")
                           .arg(QDir::toNativeSeparators(m_path), mark->problem());
        return std::nullopt;
    };
    int err = 0;
    if (mark) {
        // Made without a name, named in the mark, then given its name: no
        // moment leaves it named and unmarked.
        const int anon = makeUnnamed(m_fd, O_WRONLY);
        if (anon >= 0) {
            struct stat st {};
            ::fstat(anon, &st);
            const FileIdentity id{st.st_dev, st.st_ino};
            for (int attempt = 0; attempt < 100; ++attempt) {
                const QString name = prefix + randomPart() + suffix;
                if (!mark->add({filePath(name), id, MarkedItem::Kind::File})) {
                    ::close(anon);
                    return markFailed();
                }
                if (nameUnnamed(anon, m_fd, name)) {
                    ::close(anon);
                    return KeptEntry{name, id, 0};
                }
                err = errno;
                mark->drop(filePath(name));
                if (err != EEXIST) break;
            }
            ::close(anon);
            if (err == EEXIST) {
                if (problem)
                    *problem = QString("nothing can be made in %1: %2.")
                                   .arg(QDir::toNativeSeparators(m_path), systemError(err));
                return std::nullopt;
            }
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + randomPart() + suffix;
        // Named before it exists (by its path alone until it has an identity).
        if (mark && !mark->add({filePath(name), {}, MarkedItem::Kind::File})) return markFailed();
        const int fd = ::openat(m_fd, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd < 0) {
            err = errno;
            if (mark) mark->drop(filePath(name));
            if (err == EEXIST) continue;
            break;
        }
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        const KeptEntry made{name, {st.st_dev, st.st_ino}, 0};
        if (mark && !mark->add({filePath(name), made.identity, MarkedItem::Kind::File})) {
            remove(made);
            return markFailed();
        }
        return made;
    }
    if (problem)
        *problem = QString("nothing can be made in %1: %2.")
                       .arg(QDir::toNativeSeparators(m_path), systemError(err ? err : EEXIST));
    return std::nullopt;
}

std::optional<KeptEntry> KeptFolder::createNamed(const QString& name, bool* taken, QString* problem) const
{
    if (taken) *taken = false;
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    if (!plainName(name)) {
        if (problem) *problem = QString("%1 is no name of a file.").arg(name);
        return std::nullopt;
    }
    const int fd =
        ::openat(m_fd, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        if (err == EEXIST && taken) *taken = true;
        if (problem)
            *problem = QString("%1 cannot be made: %2.").arg(QDir::toNativeSeparators(filePath(name)), systemError(err));
        return std::nullopt;
    }
    struct stat st {};
    ::fstat(fd, &st);
    ::close(fd);
    return KeptEntry{name, {st.st_dev, st.st_ino}, 0};
}

std::optional<KeptEntry> KeptFolder::createNamed(const QString& name, bool* taken, QString* problem,
                                                 const BeforeNamed& beforeNamed) const
{
    if (!beforeNamed) return createNamed(name, taken, problem);
    if (taken) *taken = false;
    if (!ok() || !plainName(name)) return createNamed(name, taken, problem);
    const auto refused = [&](const QString& why) -> std::optional<KeptEntry> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    const int anon = makeUnnamed(m_fd, O_WRONLY);
    if (anon < 0) {
        // No nameless file here: named, then told at once.
        const auto made = createNamed(name, taken, problem);
        if (made && !beforeNamed(filePath(name), made->identity)) {
            remove(*made);
            return refused(QString("%1 cannot be marked as the program's own.").arg(QDir::toNativeSeparators(filePath(name))));
        }
        return made;
    }
    struct stat st {};
    ::fstat(anon, &st);
    const KeptEntry made{name, {st.st_dev, st.st_ino}, 0};
    if (!beforeNamed(filePath(name), made.identity)) {
        ::close(anon);
        return refused(QString("%1 cannot be marked as the program's own.").arg(QDir::toNativeSeparators(filePath(name))));
    }
    if (!nameUnnamed(anon, m_fd, name)) {
        const int err = errno;
        ::close(anon);
        if (err == EEXIST && taken) *taken = true;
        return refused(QString("%1 cannot be made: %2.").arg(QDir::toNativeSeparators(filePath(name)), systemError(err)));
    }
    ::close(anon);
    return made;
}

int KeptFolder::openToWrite(const KeptEntry& file, QString* problem) const
{
    const QString path = filePath(file.name);
    if (!ok()) {
        if (problem) *problem = m_problem;
        return -1;
    }
    const int fd = ::openat(m_fd, native(file.name).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (problem) {
            *problem = refusal(file.name);
            if (problem->isEmpty())
                *problem = QString("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), systemError(err));
        }
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != file.identity ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        if (problem) *problem = QString("%1 is no longer the file made there.").arg(QDir::toNativeSeparators(path));
        return -1;
    }
    return fd;
}

bool KeptFolder::fill(const KeptEntry& file, const QByteArray& bytes, QString* problem, bool sync,
                      const QString& shownAs) const
{
    const QString shown = QDir::toNativeSeparators(shownAs.isEmpty() ? filePath(file.name) : shownAs);
    QString why;
    const int fd = openToWrite(file, &why);
    if (fd < 0) {
        if (problem) *problem = shownAs.isEmpty() ? why : QString("%1 cannot be written.").arg(shown);
        return false;
    }
    errno = 0;
    bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    const int err = errno;
    if (::close(fd) != 0) written = false;
    if (!written && problem)
        *problem = QString("%1 cannot be written: %2.").arg(shown, systemError(err ? err : EIO));
    return written;
}

bool KeptFolder::fillFrom(const KeptEntry& file, const QString& sourcePath, QString* problem,
                          const QString& shownAs) const
{
    const QString shown = QDir::toNativeSeparators(shownAs.isEmpty() ? filePath(file.name) : shownAs);
    const int in = openToRead(sourcePath, O_NONBLOCK);
    if (in < 0) {
        if (problem)
            *problem = QString("%1 cannot be read: %2.").arg(QDir::toNativeSeparators(sourcePath), systemError(errno));
        return false;
    }
    const int out = openToWrite(file, problem);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> block(1 << 20);
    int err = 0;
    bool ok = true, readFailed = false;
    for (;;) {
        const ssize_t n = ::read(in, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ok = false;
            readFailed = true;
            break;
        }
        if (n == 0) break;
        if (!writeAll(out, QByteArray::fromRawData(block.data(), qsizetype(n)))) {
            err = errno ? errno : ENOSPC;
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok && ::fsync(out) != 0) ok = false, err = errno;
    if (::close(out) != 0 && ok) ok = false, err = errno;
    if (!ok && problem)
        *problem = readFailed ? QString("%1 cannot be read: %2.")
                                    .arg(QDir::toNativeSeparators(sourcePath), systemError(err ? err : EIO))
                              : QString("%1 cannot be written: %2.").arg(shown, systemError(err ? err : EIO));
    if (!ok) errno = err ? err : EIO;
    return ok;
}

std::optional<QString> KeptFolder::createFolder(const QString& prefix, const QString& suffix, QString* problem,
                                                OwnMark* mark) const
{
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    int err = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + randomPart() + suffix;
        // Named before it is made; a folder has no way to be made nameless,
        // so its path goes first and its identity once it exists.
        if (mark && !mark->add({filePath(name), {}, MarkedItem::Kind::Folder})) {
            if (problem)
                *problem = QString("a folder in %1 cannot be marked as the program's own: %2")
                               .arg(QDir::toNativeSeparators(m_path), mark->problem());
            return std::nullopt;
        }
        if (::mkdirat(m_fd, native(name).constData(), 0700) == 0) {
            if (mark) {
                const auto id = identityOf(name);
                if (!id || !mark->add({filePath(name), *id, MarkedItem::Kind::Folder})) {
                    ::unlinkat(m_fd, native(name).constData(), AT_REMOVEDIR);
                    if (problem)
                        *problem = QString("a folder in %1 cannot be marked as the program's own: %2")
                                       .arg(QDir::toNativeSeparators(m_path), mark->problem());
                    return std::nullopt;
                }
            }
            return name;
        }
        err = errno;
        if (mark) mark->drop(filePath(name));
        if (err != EEXIST) break;
    }
    if (problem)
        *problem = QString("no folder can be made in %1: %2.")
                       .arg(QDir::toNativeSeparators(m_path), systemError(err ? err : EEXIST));
    return std::nullopt;
}

namespace {
template <typename Each>
void eachEntry(int folderFd, Each each)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<QString> names;
    while (const dirent* d = ::readdir(dir)) {
        const QString name = QFile::decodeName(d->d_name);
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        struct stat st {};
        if (::fstatat(folderFd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) each(name, st);
    }
}

// The permission bits a newly created file gets from this process.
mode_t usualFileMode()
{
    mode_t mask = 077;  // private when the mask cannot be read
    if (const auto status = readFile("/proc/self/status", 1 << 20)) {
        for (const QByteArray& line : status->split('\n'))
            if (line.startsWith("Umask:")) {
                mask = mode_t(line.mid(6).trimmed().toUInt(nullptr, 8)) & 0777;
                break;
            }
    }
    return 0666 & ~mask;
}

// Gives the plain file at name in the folder the permissions of the plain
// file at like (when one stands there), or the usual ones of a new file
// when usual is set; never through a link.
void takeModeOf(int folderFd, const QString& name, int likeFolderFd, const QString& like, bool usual = false)
{
    struct stat was {};
    mode_t mode = 0;
    if (::fstatat(likeFolderFd, native(like).constData(), &was, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(was.st_mode))
        mode = was.st_mode & 07777;
    else if (usual)
        mode = usualFileMode();
    else
        return;
    const int fd = ::openat(folderFd, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, mode);
    ::close(fd);
}
}  // namespace

std::vector<KeptEntry> KeptFolder::files() const
{
    std::vector<KeptEntry> out;
    if (!ok()) return out;
    eachEntry(m_fd, [&](const QString& name, const struct stat& st) {
        if (S_ISREG(st.st_mode)) out.push_back({name, {st.st_dev, st.st_ino}, qint64(st.st_size)});
    });
    return out;
}

std::vector<QString> KeptFolder::folders() const
{
    std::vector<QString> out;
    if (!ok()) return out;
    eachEntry(m_fd, [&](const QString& name, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) out.push_back(name);
    });
    return out;
}

bool KeptFolder::move(const KeptEntry& file, const KeptFolder& to, const QString& toName, QString* problem,
                      bool replacing) const
{
    const auto now = entry(file.name);
    if (!now || now->identity != file.identity) {
        if (problem) *problem = QString("%1 is no longer there.").arg(QDir::toNativeSeparators(filePath(file.name)));
        return false;
    }
    const auto synced = [&] {
        // The new name first: a power loss leaves the file under one name
        // or both, never under none.
        if (syncFolder(to.fd()) && syncFolder(m_fd)) return true;
        if (problem) *problem = systemError(errno);
        return false;
    };
    if (replacing) {
        // Over a file of that name (its mode kept), never into a folder.
        if (const QString r = to.refusal(toName); !r.isEmpty() && to.exists(toName)) {
            struct stat st {};
            if (::fstatat(to.fd(), native(toName).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
                if (problem) *problem = r;
                return false;
            }
        }
        takeModeOf(m_fd, file.name, to.fd(), toName);
        if (::renameat(m_fd, native(file.name).constData(), to.fd(), native(toName).constData()) == 0)
            return synced();
        if (problem) *problem = systemError(errno);
        return false;
    }
    // Never over a name that is taken: a link or a file of the user's there stays.
    if (::renameat2(m_fd, native(file.name).constData(), to.fd(), native(toName).constData(), RENAME_NOREPLACE) == 0)
        return synced();
    if (errno != EINVAL && errno != ENOSYS) {
        if (problem) *problem = systemError(errno);
        return false;
    }
    // A file system without that rename: a second name, then the old one goes.
    if (::linkat(m_fd, native(file.name).constData(), to.fd(), native(toName).constData(), 0) != 0) {
        if (problem) *problem = systemError(errno);
        return false;
    }
    ::unlinkat(m_fd, native(file.name).constData(), 0);
    return synced();
}

bool KeptFolder::replace(const QString& name, const QString& toName, QString* problem, Mode mode) const
{
    if (!ok()) {
        if (problem) *problem = m_problem;
        return false;
    }
    if (mode != Mode::Private) takeModeOf(m_fd, name, m_fd, toName, mode == Mode::OfReplacedOrUsual);
    if (::renameat(m_fd, native(name).constData(), m_fd, native(toName).constData()) == 0 && syncFolder(m_fd))
        return true;
    if (problem) *problem = systemError(errno);
    return false;
}

bool KeptFolder::link(const QString& name, const QString& newName, QString* problem) const
{
    if (!entry(name)) {
        if (problem) *problem = refusal(name);
        return false;
    }
    if (::linkat(m_fd, native(name).constData(), m_fd, native(newName).constData(), 0) == 0 && syncFolder(m_fd))
        return true;
    if (problem) *problem = systemError(errno);
    return false;
}

std::optional<QString> KeptFolder::linkNew(const KeptEntry& file, const QString& prefix, const QString& suffix,
                                           OwnMark& mark, QString* problem) const
{
    const auto now = entry(file.name);
    if (!now || now->identity != file.identity) {
        if (problem) *problem = QString("%1 is no longer there.").arg(QDir::toNativeSeparators(filePath(file.name)));
        return std::nullopt;
    }
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        const QString name = prefix + randomPart() + suffix;
        if (!mark.add({filePath(name), file.identity, MarkedItem::Kind::File})) {
            if (problem) *problem = "it cannot be marked as the program's own: " + mark.problem();
            return std::nullopt;
        }
        if (::linkat(m_fd, native(file.name).constData(), m_fd, native(name).constData(), 0) == 0 && syncFolder(m_fd))
            return name;
        err = errno;
        mark.drop(filePath(name));
    }
    if (problem) *problem = systemError(err);
    return std::nullopt;
}

namespace {

enum class Removal { Done, Other, Failed };

// Removes what stands at name in the folder only while it is the entry of
// identity (a folder with everything in it when folder is set, else anything
// but a folder or link): it is first renamed aside under a new name of the
// program's own, drawn at random (newAsideName), which no file renamed over
// the name can take and no other program can guess, compared there and
// removed; what proves to be another file goes back under its name. The
// aside name is written in a mark before the rename: the caller's mark when
// given (a start settling that mark finishes the removal), else a mark of
// its own in the register of temporaries, so that a kill at any step leaves
// nothing of it hidden for good (removeMarkedItem). Where the file system
// cannot rename without replacing, or no mark can be written (a full disk),
// it is compared and removed by name.
Removal removeIfSame(const KeptFolder& in, const QString& name, const FileIdentity& identity, bool folder,
                     OwnMark* mark)
{
    const auto same = [&](const QString& n) {
        struct stat st {};
        if (::fstatat(in.fd(), native(n).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (FileIdentity{st.st_dev, st.st_ino} != identity || S_ISLNK(st.st_mode)) return false;
        return folder == S_ISDIR(st.st_mode);
    };
    const auto removeNamed = [&](const QString& n) {
        if (!folder) return ::unlinkat(in.fd(), native(n).constData(), 0) == 0;
        const KeptFolder inner = in.sub(n, false);
        if (!inner || inner.identity() != identity) return false;
        bool all = true;
        eachEntry(inner.fd(), [&](const QString& e, const struct stat& st) {
            if (S_ISDIR(st.st_mode)) all = inner.removeFolder(e) && all;
            else if (::unlinkat(inner.fd(), native(e).constData(), 0) != 0) all = false;  // a link goes as a name
        });
        return ::unlinkat(in.fd(), native(n).constData(), AT_REMOVEDIR) == 0 && all;
    };
    if (!same(name)) {
        if (errno != ENOENT) errno = EEXIST;
        return Removal::Other;
    }
    const MarkedItem::Kind kind = folder ? MarkedItem::Kind::Folder : MarkedItem::Kind::File;
    // The mark that names the aside name before it is given.
    std::unique_ptr<OwnMark> own;
    QString aside, asidePath;
    const auto named = [&](const QString& candidate) {
        const MarkedItem item{in.filePath(candidate), identity, kind, in.filePath(name)};
        if (mark) return mark->add(item);
        own = OwnMark::make(temporaryMarks(true), nullptr, QStringLiteral("removal"), {item});
        return own != nullptr;
    };
    // Done with the aside name: out of the caller's mark, or the removal's
    // own mark goes (it names nothing that stands any more).
    const auto unnamed = [&] {
        if (mark) mark->drop(asidePath);
        own.reset();
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        aside = newAsideName();
        asidePath = in.filePath(aside);
        if (!named(aside)) {
            // No mark can be written (a full disk, a register that cannot
            // be written): compared and removed by name, as nothing set
            // aside unmarked may be left.
            if (mark) mark->drop(asidePath);
            return removeNamed(name) ? Removal::Done : Removal::Failed;
        }
        if (::renameat2(in.fd(), native(name).constData(), in.fd(), native(aside).constData(), RENAME_NOREPLACE) == 0)
            break;
        const int err = errno;
        // What stands at a taken aside name is not the removal's.
        if (own) own->drop(asidePath);
        unnamed();
        errno = err;
        if (err == EEXIST) continue;  // an aside name taken: another is drawn
        if (err != EINVAL) return err == ENOENT ? Removal::Other : Removal::Failed;
        // No such rename here: compared and removed by name.
        return removeNamed(name) ? Removal::Done : Removal::Failed;
    }
    if (same(aside)) {
        if (removeNamed(aside)) {
            unnamed();
            return Removal::Done;
        }
        // What could not be removed goes back under its name, for a later
        // try; what cannot even go back stays named in the mark, for a start
        // to finish.
        const int err = errno;
        if (::renameat2(in.fd(), native(aside).constData(), in.fd(), native(name).constData(), RENAME_NOREPLACE) == 0)
            unnamed();
        errno = err;
        return Removal::Failed;
    }
    // Another file was renamed over the name meanwhile: it goes back (a mark
    // of its own stays while anything stands at the aside name).
    if (giveBack(in.fd(), aside, name)) unnamed();
    errno = EEXIST;
    return Removal::Other;
}

}  // namespace

bool KeptFolder::remove(const KeptEntry& file, OwnMark* mark) const
{
    if (!ok() || !plainName(file.name)) return false;
    struct stat st {};
    if (::fstatat(m_fd, native(file.name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    return removeIfSame(*this, file.name, file.identity, false, mark) == Removal::Done;
}

bool KeptFolder::removeIdentified(const QString& name, const FileIdentity& identity, OwnMark* mark) const
{
    if (!ok() || !plainName(name)) {
        errno = EINVAL;
        return false;
    }
    return removeIfSame(*this, name, identity, false, mark) == Removal::Done;
}

bool KeptFolder::removeFolder(const QString& name, std::optional<FileIdentity> identity, OwnMark* mark) const
{
    if (!ok() || !plainName(name)) return false;
    if (identity) return removeIfSame(*this, name, *identity, true, mark) == Removal::Done;
    const KeptFolder inner = sub(name, false);
    if (!inner) return false;
    bool all = true;
    eachEntry(inner.fd(), [&](const QString& n, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) all = inner.removeFolder(n) && all;
        else if (::unlinkat(inner.fd(), native(n).constData(), 0) != 0) all = false;  // a link goes as a name
    });
    return ::unlinkat(m_fd, native(name).constData(), AT_REMOVEDIR) == 0 && all;
}

}  // namespace tavo
