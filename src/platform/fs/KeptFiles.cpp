#include "platform/fs/KeptFiles.h"

#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

constexpr qint64 kMaxMarkBytes = 64 * 1024;

QByteArray native(const QString& s) { return QFile::encodeName(s); }
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString randomPart()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) s += QChar(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return s;
}

QString whatStands(const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "a file";
    return "neither a file nor a folder";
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

}  // namespace

QString keptRefusalText(const QString& path, const QString& what)
{
    return QString("%1 is %2, not what the program keeps there; the program neither follows, writes nor removes "
                   "it. Remove it, and the program makes its own again.")
        .arg(QDir::toNativeSeparators(path), what);
}

std::optional<FileIdentity> plainFileIdentity(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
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
    // Marked before it holds anything, so that a start removes one that a
    // kill left, and no other file.
    const auto temp = KeptTemporary::make(*this, name, ".new", &why);
    if (!temp) return fail(QString("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why));
    if (!fill(temp->entry(), bytes, &why)) return fail(why);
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

std::optional<KeptEntry> KeptFolder::create(const QString& prefix, const QString& suffix, QString* problem) const
{
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    int err = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + randomPart() + suffix;
        const int fd = ::openat(m_fd, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd < 0) {
            err = errno;
            if (err == EEXIST) continue;
            break;
        }
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        return KeptEntry{name, {st.st_dev, st.st_ino}, 0};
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

bool KeptFolder::fill(const KeptEntry& file, const QByteArray& bytes, QString* problem, bool sync) const
{
    const int fd = openToWrite(file, problem);
    if (fd < 0) return false;
    bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    const int err = errno;
    if (::close(fd) != 0) written = false;
    if (!written && problem)
        *problem = QString("%1 cannot be written: %2.")
                       .arg(QDir::toNativeSeparators(filePath(file.name)), systemError(err ? err : EIO));
    return written;
}

std::optional<QString> KeptFolder::createFolder(const QString& prefix, const QString& suffix, QString* problem) const
{
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    int err = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + randomPart() + suffix;
        if (::mkdirat(m_fd, native(name).constData(), 0700) == 0) return name;
        err = errno;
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

bool KeptFolder::move(const KeptEntry& file, const KeptFolder& to, const QString& toName, QString* problem) const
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

bool KeptFolder::replace(const QString& name, const QString& toName, QString* problem) const
{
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

bool KeptFolder::remove(const KeptEntry& file) const
{
    const auto now = entry(file.name);
    if (!now || now->identity != file.identity) return false;
    return ::unlinkat(m_fd, native(file.name).constData(), 0) == 0;
}

bool KeptFolder::removeFolder(const QString& name) const
{
    const KeptFolder inner = sub(name, false);
    if (!inner) return false;
    eachEntry(inner.fd(), [&](const QString& n, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) inner.removeFolder(n);
        else ::unlinkat(inner.fd(), native(n).constData(), 0);  // a link goes as a name
    });
    return ::unlinkat(m_fd, native(name).constData(), AT_REMOVEDIR) == 0;
}

// ---------------------------------------------------------- KeptTemporary

KeptTemporary::KeptTemporary(const KeptFolder& folder, KeptEntry entry, std::unique_ptr<OwnMark> mark)
    : m_folder(folder), m_entry(std::move(entry)), m_mark(std::move(mark))
{
}

std::unique_ptr<KeptTemporary> KeptTemporary::make(const KeptFolder& folder, const QString& name,
                                                   const QString& suffix, QString* problem)
{
    if (!folder) {
        if (problem) *problem = folder.problem();
        return nullptr;
    }
    QString why;
    auto mark = OwnMark::make(temporaryMarks(true), &why);
    if (!mark) {
        if (problem) *problem = "its temporary cannot be marked: " + why;
        return nullptr;
    }
    const auto made = folder.create("." + name + ".", suffix, &why);
    if (!made) {
        if (problem) *problem = why;
        return nullptr;
    }
    if (!mark->add(folder.filePath(made->name), made->identity)) {
        folder.remove(*made);
        if (problem)
            *problem = QString("its temporary cannot be marked in %1: %2")
                           .arg(QDir::toNativeSeparators(temporaryMarksFolder()), mark->problem());
        return nullptr;
    }
    return std::unique_ptr<KeptTemporary>(new KeptTemporary(folder, *made, std::move(mark)));
}

KeptTemporary::~KeptTemporary()
{
    if (!m_placed && m_folder.remove(m_entry)) m_mark->drop(path());
}

bool KeptTemporary::place(const QString& name, QString* problem)
{
    if (!m_folder.replace(m_entry.name, name, problem)) return false;
    m_placed = true;
    m_mark->drop(path());
    return true;
}

// ---------------------------------------------------------------- OwnMark

std::unique_ptr<OwnMark> OwnMark::make(const KeptFolder& registerFolder, QString* problem)
{
    QString why;
    const auto entry = registerFolder.create(QString(), ".mark", &why);
    if (!entry) {
        if (problem) *problem = why.isEmpty() ? registerFolder.problem() : why;
        return nullptr;
    }
    const int fd = ::openat(registerFolder.fd(), native(entry->name).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int dirFd = ::fcntl(registerFolder.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || dirFd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !syncFolder(dirFd)) {
        if (fd >= 0) ::close(fd);
        if (dirFd >= 0) ::close(dirFd);
        registerFolder.remove(*entry);
        if (problem) *problem = QString("no mark can be held in %1.").arg(registerFolder.path());
        return nullptr;
    }
    return std::unique_ptr<OwnMark>(new OwnMark(dirFd, *entry, fd));
}

OwnMark::~OwnMark()
{
    // A file that the work made and could not remove (its folder became
    // unwritable) stays named: the mark, no longer held, lets a later start
    // remove it. Otherwise the mark goes while it is still the one made; its
    // lock goes with it.
    const bool namesNothing = std::none_of(m_made.begin(), m_made.end(), [](const Made& m) {
        struct stat st {};
        return ::lstat(native(m.path).constData(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == m.identity;
    });
    struct stat st {};
    if (namesNothing && ::fstatat(m_registerFd, native(m_entry.name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        FileIdentity{st.st_dev, st.st_ino} == m_entry.identity)
        ::unlinkat(m_registerFd, native(m_entry.name).constData(), 0);
    ::close(m_fd);
    ::close(m_registerFd);
}

bool OwnMark::add(const QString& path, const FileIdentity& identity, bool folder)
{
    m_made.push_back({path, identity, folder});
    return save();
}

bool OwnMark::drop(const QString& path)
{
    std::erase_if(m_made, [&](const Made& m) { return m.path == path; });
    return save();
}

bool OwnMark::save()
{
    errno = 0;
    QJsonArray made;
    for (const Made& m : m_made)
        made.append(QJsonObject{{"path", m.path},
                                {"device", QString::number(quint64(m.identity.device))},
                                {"inode", QString::number(quint64(m.identity.inode))},
                                {"folder", m.folder}});
    const QByteArray data = QJsonDocument(QJsonObject{{"made", made}}).toJson(QJsonDocument::Compact);
    // Written in place: a mark cut short names less, never another file.
    if (::ftruncate(m_fd, 0) == 0 && ::lseek(m_fd, 0, SEEK_SET) == 0 && writeAll(m_fd, data) &&
        ::fdatasync(m_fd) == 0)
        return true;
    m_problem = systemError(errno ? errno : EIO);
    return false;
}

int removeMarkedLeftovers(const KeptFolder& registerFolder)
{
    return handleMarkedLeftovers(registerFolder, {});
}

int handleMarkedLeftovers(const KeptFolder& registerFolder, const LeftoverHandler& handle)
{
    int removed = 0;
    if (!registerFolder) return 0;
    for (const KeptEntry& mark : registerFolder.files()) {
        if (!mark.name.endsWith(".mark")) continue;
        const int fd = ::openat(registerFolder.fd(), native(mark.name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A mark held by a living program is work under way.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QString problem;
        const auto text = registerFolder.read(mark.name, kMaxMarkBytes, &problem);
        const QJsonArray made = text ? QJsonDocument::fromJson(*text).object().value("made").toArray() : QJsonArray();
        for (const QJsonValue& v : made) {
            const QJsonObject o = v.toObject();
            const QString path = o.value("path").toString();
            const FileIdentity id{dev_t(o.value("device").toString().toULongLong()),
                                  ino_t(o.value("inode").toString().toULongLong())};
            if (!QDir::isAbsolutePath(path) || id.inode == 0) continue;
            const QFileInfo info(path);
            const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
            if (!folder) continue;
            struct stat st {};
            if (::fstatat(folder.fd(), native(info.fileName()).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                FileIdentity{st.st_dev, st.st_ino} != id)
                continue;  // gone, or another file under that name now
            if (o.value("folder").toBool()) {
                if (S_ISDIR(st.st_mode) && folder.removeFolder(info.fileName())) ++removed;
            } else if (S_ISREG(st.st_mode)) {
                const KeptEntry file{info.fileName(), id, qint64(st.st_size)};
                if (handle ? handle(folder, file) : folder.remove(file)) ++removed;
            }
        }
        registerFolder.remove(mark);
        ::close(fd);
    }
    return removed;
}

namespace {
// The register's name keeps the one of the first of its users, the exports,
// so that marks an earlier release left are still found.
const char* const kTemporaryMarks = "Exports";
}  // namespace

QString temporaryMarksFolder() { return joinPath(settingsFolder(), kTemporaryMarks); }

KeptFolder temporaryMarks(bool make)
{
    // The settings folder is the user's (followed as named); the register in
    // it is the program's own, never a link.
    return KeptFolder::at(settingsFolder(), make).sub(kTemporaryMarks, make);
}

}  // namespace tavo
