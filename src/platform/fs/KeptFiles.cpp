/*
 * Keeps the program's own files and folders through descriptors held open on their folders: every
 * open, creation, rename and removal is made relative to an already opened folder and never
 * through a link, and a name is acted on only while it still has the device and inode recorded for
 * it. KeptFolder is the base that the other types build on. OwnMark keeps a mark, a JSON file in a
 * register folder that lists the paths and identities of what a piece of work makes; the mark is
 * rewritten whole on each change and flock-held while the work runs, and settleLeftMarks and its
 * callers read marks whose holder has died and remove what still stands as recorded. KeptTemporary
 * and KeptWorkFolder pair a created file or folder with such a mark, so that a kill leaves it for
 * the next start to remove. KeptLock takes flock locks on a folder and on a lock file in it and
 * reports who holds them, and the last functions open files for reading only.
 */
#include "platform/fs/KeptFiles.h"

#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QSysInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavo {

namespace {

// A mark names at most a few thousand files (the pages of a large set).
constexpr qint64 kMaxMarkBytes = 16 * 1024 * 1024;

// Paths reach the system calls in the encoding Qt uses for file names, so a name read back with
// QFile::decodeName in eachEntry compares equal to the one given here.
QByteArray native(const QString& s) { return QFile::encodeName(s); }
// Text of an errno value in the local encoding; callers copy errno into a local before building
// messages, since later calls may change it.
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Each of the six characters is drawn from 62 with the system generator: sizeof letters counts the
// closing null, hence the minus one, so bounded(62) yields an index from 0 to 61. Six characters
// give 62^6, about 5.7e10 names, and callers try up to a hundred of them on EEXIST.
QString randomPart()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < 6; ++i) s += QChar(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return s;
}

// Words for the refusal messages, from stat data taken without following a link; a FIFO, socket or
// device falls to the last case.
QString whatStands(const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISREG(st.st_mode)) return "a file";
    return "neither a file nor a folder";
}

// Loops because write may take only part of the buffer; EINTR retries, while any other negative
// return, or zero, stops with false. Example: 10 bytes taken as 6 and then 4 end with done at 10
// and true.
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
    // The NUL check matters because native() hands the bytes to the system as a C string, which
    // ends at the first NUL and would name a shorter file.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar(0));
}

}  // namespace

// Shared wording for a name that holds something other than the plain file or folder expected; the
// path is shown with native separators and what comes from whatStands.
QString keptRefusalText(const QString& path, const QString& what)
{
    return QString("%1 is %2, not what the program keeps there; the program neither follows, writes nor removes "
                   "it. Remove it, and the program makes its own again.")
        .arg(QDir::toNativeSeparators(path), what);
}

// lstat, so a link at path yields nullopt rather than the identity of its target; only a plain
// file gets an identity.
std::optional<FileIdentity> plainFileIdentity(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// ------------------------------------------------------------- KeptFolder

KeptFolder::~KeptFolder()
{
    // Only a held descriptor is closed; a moved-from or refused folder holds -1.
    if (m_fd >= 0) ::close(m_fd);
}

// The other's descriptor is set to -1, so its destructor does not close the descriptor now owned
// here.
KeptFolder::KeptFolder(KeptFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)), m_problem(std::move(other.m_problem))
{
}

KeptFolder& KeptFolder::operator=(KeptFolder&& other) noexcept
{
    // A self-move is skipped: closing m_fd first would otherwise close the very descriptor about
    // to be taken.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_problem = std::move(other.m_problem);
    }
    return *this;
}

// A folder with no descriptor, only a path and the message to report; the methods that find such a
// folder unusable hand m_problem on as their problem.
KeptFolder KeptFolder::refused(QString path, QString problem)
{
    KeptFolder f;
    f.m_path = std::move(path);
    f.m_problem = std::move(problem);
    return f;
}

KeptFolder KeptFolder::at(const QString& path, bool make)
{
    // absolutePath resolves a relative path against the current folder and cleanPath drops "." and
    // "..", so the path stored and shown is the one opened.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Checked on the raw argument: through absolutePath a blank path would otherwise become the
    // current folder.
    if (path.trimmed().isEmpty()) return refused(path, "No folder is set.");
    // With make set the folder is made first; a failure ends here with the cleaned path in the
    // message.
    if (make && !ensurePrivateFolder(clean))
        return refused(clean, QString("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(clean)));
    // The folder itself is opened following any links on its path (no O_NOFOLLOW); names inside it
    // are then opened by sub and openOwn with O_NOFOLLOW.
    const int fd = ::open(native(clean).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved before any message is built, as the QString calls may change it.
        const int err = errno;
        return refused(clean, err == ENOENT ? QString("The folder %1 does not exist.").arg(QDir::toNativeSeparators(clean))
                                            : QString("The folder %1 cannot be opened: %2.")
                                                  .arg(QDir::toNativeSeparators(clean), systemError(err)));
    }
    return KeptFolder(fd, clean);
}

// Opens one child folder relative to this one's descriptor, so a rename of a folder higher up the
// path cannot redirect it.
KeptFolder KeptFolder::sub(const QString& name, bool make) const
{
    const QString path = filePath(name);
    // filePath is computed first, so a refused child still carries the path it would have had.
    if (!ok()) return refused(path, m_problem);
    if (!plainName(name)) return refused(path, QString("%1 is no name of a folder.").arg(name));
    const QByteArray n = native(name);
    // mkdirat with 0700, less the umask; EEXIST is accepted so an existing folder is reused, and
    // whatever stands there is judged by the open below.
    if (make && ::mkdirat(m_fd, n.constData(), 0700) != 0 && errno != EEXIST)
        return refused(path, QString("The folder %1 cannot be made: %2.")
                                 .arg(QDir::toNativeSeparators(path), systemError(errno)));
    // O_NOFOLLOW makes a link in the child's place fail rather than open its target, and
    // O_DIRECTORY makes a file there fail.
    const int fd = ::openat(m_fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // On failure the entry is looked at without following: anything that is not a folder (a
        // link, a file, a FIFO) gets the refusal text naming what it is, ahead of the plain
        // missing or error messages.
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

// Identity of whatever is open at fd, so a check made after opening concerns the object read or
// written, not whatever the name points to by then.
std::optional<FileIdentity> KeptFolder::identityOfOpen(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// A second close-on-exec descriptor on the same open folder, for owners such as OwnMark and
// KeptLock that keep it after this object is gone; -1 when the folder is unusable.
int KeptFolder::duplicate() const { return ok() ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1; }

// errno tells the two refusals apart: EBADF for an unusable folder, EINVAL for a name that is not
// plain; otherwise O_NOFOLLOW and O_CLOEXEC are added to the caller's flags.
int KeptFolder::openOwn(const QString& name, int flags, int mode) const
{
    if (!ok() || !plainName(name)) {
        errno = ok() ? EINVAL : EBADF;
        return -1;
    }
    return ::openat(m_fd, native(name).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
}

// Anything counts, a link or a folder too, since the name is looked at without following.
bool KeptFolder::exists(const QString& name) const
{
    struct stat st {};
    return ok() && ::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Empty when the name is free (ENOENT) or holds a plain file, a message otherwise; callers take
// empty as leave to go on and show anything else.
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

// nullopt for anything but a plain file, so a link or a folder never yields an entry that remove
// or move would act on.
std::optional<KeptEntry> KeptFolder::entry(const QString& name) const
{
    struct stat st {};
    if (!ok() || ::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return KeptEntry{name, {st.st_dev, st.st_ino}, qint64(st.st_size)};
}

// Unlike entry, any kind of entry gets an identity here, which createFolder needs for the folder
// it has just made.
std::optional<FileIdentity> KeptFolder::identityOf(const QString& name) const
{
    struct stat st {};
    if (!ok() || ::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

// Appends to the file at name, making it 0600 when missing; O_APPEND makes each write land at the
// current end of the file.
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
    // On failure refusal is asked first, so a link in place is reported as what stands there
    // rather than as a bare system error; err keeps the open's errno for the fallback message.
    if (fd < 0) {
        const int err = errno;
        if (const QString r = refusal(name); !r.isEmpty()) return fail(r);
        return fail(QString("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), systemError(err)));
    }
    struct stat st {};
    // The open succeeds on a device as well, and O_NONBLOCK keeps a FIFO from waiting for a
    // reader, so the opened object is checked to be a plain file before any byte is written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(keptRefusalText(path, whatStands(st)));
    }
    const bool written = writeAll(fd, bytes);
    // errno is taken before close, which may change it.
    const int err = errno;
    ::close(fd);
    if (!written) return fail(QString("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), systemError(err)));
    return true;
}

// Replaces the file whole: the bytes go into a hidden, marked temporary in the same folder, which
// is then renamed over the name, so a reader sees either the old content or the new.
bool KeptFolder::write(const QString& name, const QByteArray& bytes, QString* problem) const
{
    const auto fail = [&](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    if (!ok()) return fail(m_problem);
    const QString path = filePath(name);
    // Refused at once when something other than a plain file stands at the name, so a link the
    // user put there is not replaced by the rename.
    if (const QString r = refusal(name); !r.isEmpty()) return fail(r);
    QString why;
    // Marked before it exists, so that a start removes one that a kill
    // left, and no other file. Every message names the file itself.
    const auto temp = KeptTemporary::make(*this, name, ".new", &why);
    if (!temp) return fail(QString("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path), why));
    if (!temp->fill(bytes, &why)) return fail(why);
    // place renames the temporary over name; once it succeeds the temporary's destructor no longer
    // removes it.
    if (!temp->place(name, &why))
        return fail(QString("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), why));
    return true;
}

// A missing file gives nullopt with problem left empty, so callers tell a file that is not there
// from a failure by whether problem is set.
std::optional<QByteArray> KeptFolder::read(const QString& name, qint64 maxBytes, QString* problem) const
{
    if (problem) problem->clear();
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    const QString path = filePath(name);
    // O_NONBLOCK keeps a FIFO at the name from blocking the open; the fstat below then rejects it.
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
    // The size comes from fstat on the opened file; a file larger than maxBytes is refused unread,
    // and the buffer below is sized once.
    if (st.st_size > maxBytes) {
        ::close(fd);
        if (problem)
            *problem = QString("%1 is %2 bytes, far larger than the program's own file.")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(qint64(st.st_size));
        return std::nullopt;
    }
    // Uninitialized skips zeroing, since the bytes kept are all read over; an end of file or read
    // error before the size stops the loop and out is cut to what was got. Example: size 100,
    // reads of 60 and then 0 leave 60 bytes.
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

namespace {

// The descriptor's entry under /proc/self/fd, which linkat follows to the open file itself.
QString procPath(int fd) { return QString("/proc/self/fd/%1").arg(fd); }

// Gives the file open at fd (made without a name) the name in the folder;
// false with errno set.
bool nameUnnamed(int fd, int folderFd, const QString& name)
{
    // linkat with AT_SYMLINK_FOLLOW on the /proc entry gives a name to an open file that has none;
    // it needs /proc, and fails with EEXIST when the name is taken.
    return ::linkat(AT_FDCWD, native(procPath(fd)).constData(), folderFd, native(name).constData(),
                    AT_SYMLINK_FOLLOW) == 0;
}

// A file made without a name in the folder (where the file system can), or
// -1.
int makeUnnamed(int folderFd, int flags)
{
    // O_TMPFILE makes a 0600 file in the folder with no name; where the file system refuses,
    // callers fall back to making a named file.
    return ::openat(folderFd, ".", O_TMPFILE | flags | O_CLOEXEC, 0600);
}

}  // namespace

// Makes an empty file named prefix, six random characters and suffix. With a mark, the mark names
// the file before the file can be found under that name, so a kill at any point leaves either
// nothing or a marked file.
std::optional<KeptEntry> KeptFolder::create(const QString& prefix, const QString& suffix, QString* problem,
                                            OwnMark* mark) const
{
    if (!ok()) {
        if (problem) *problem = m_problem;
        return std::nullopt;
    }
    // Reads mark->problem(), so it is called only where mark is set.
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
        // With a nameless file the identity is known before any name exists, so the mark's line is
        // complete from its first write.
        if (anon >= 0) {
            struct stat st {};
            ::fstat(anon, &st);
            const FileIdentity id{st.st_dev, st.st_ino};
            // Each attempt marks a fresh name, links the file to it and, on failure, drops that
            // name from the mark again; only EEXIST draws another name.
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
                // Any other error (no /proc, a file system that refuses the link) leaves this loop
                // with err set; the nameless file is closed and the named way below is tried.
                if (err != EEXIST) break;
            }
            ::close(anon);
            // Only a hundred collisions end here; other failures go on to the named way.
            if (err == EEXIST) {
                if (problem)
                    *problem = QString("nothing can be made in %1: %2.")
                                   .arg(QDir::toNativeSeparators(m_path), systemError(err));
                return std::nullopt;
            }
        }
    }
    // The named way: made with O_EXCL so an existing name is never opened, marked first by path
    // alone and then with its identity.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = prefix + randomPart() + suffix;
        // Named before it exists (by its path alone until it has an identity).
        if (mark && !mark->add({filePath(name), {}, MarkedItem::Kind::File})) return markFailed();
        // O_EXCL fails even on a dangling link, so nothing is made through one.
        const int fd = ::openat(m_fd, native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd < 0) {
            err = errno;
            if (mark) mark->drop(filePath(name));
            if (err == EEXIST) continue;
            break;
        }
        // The descriptor is closed once its identity is taken; writes later reopen the file by
        // name through openToWrite, which compares this identity.
        struct stat st {};
        ::fstat(fd, &st);
        ::close(fd);
        const KeptEntry made{name, {st.st_dev, st.st_ino}, 0};
        // When the mark cannot take the identity, the file is removed (remove checks the
        // identity), so no unmarked file stays named.
        if (mark && !mark->add({filePath(name), made.identity, MarkedItem::Kind::File})) {
            remove(made);
            return markFailed();
        }
        return made;
    }
    // err holds the last failure: EEXIST after a hundred collisions, another errno after a hard
    // failure.
    if (problem)
        *problem = QString("nothing can be made in %1: %2.")
                       .arg(QDir::toNativeSeparators(m_path), systemError(err ? err : EEXIST));
    return std::nullopt;
}

// Makes the given name as a new empty 0600 file; taken tells the caller the name already existed,
// so it can draw another rather than give up.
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

// Lets the caller record the path and identity, in a mark of its own for example, before the file
// can be found under its name; a false answer leaves no file behind.
std::optional<KeptEntry> KeptFolder::createNamed(const QString& name, bool* taken, QString* problem,
                                                 const BeforeNamed& beforeNamed) const
{
    if (!beforeNamed) return createNamed(name, taken, problem);
    if (taken) *taken = false;
    // A bad name or an unusable folder goes to the plain overload, which reports it.
    if (!ok() || !plainName(name)) return createNamed(name, taken, problem);
    const auto refused = [&](const QString& why) -> std::optional<KeptEntry> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    const int anon = makeUnnamed(m_fd, O_WRONLY);
    // Without O_TMPFILE the file is named for a moment before it is told; a refusal then removes
    // it, by identity.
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
    // The link fails with EEXIST when the name is taken, as O_EXCL would; the nameless file then
    // goes when it is closed.
    if (!nameUnnamed(anon, m_fd, name)) {
        const int err = errno;
        ::close(anon);
        if (err == EEXIST && taken) *taken = true;
        return refused(QString("%1 cannot be made: %2.").arg(QDir::toNativeSeparators(filePath(name)), systemError(err)));
    }
    ::close(anon);
    return made;
}

// Reopens a made file by name and checks it is still the same plain file before truncating it to
// zero, so bytes never go into a file that took its place.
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
    // ftruncate comes after the identity check: truncating first could empty a file that replaced
    // the one made.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || FileIdentity{st.st_dev, st.st_ino} != file.identity ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        if (problem) *problem = QString("%1 is no longer the file made there.").arg(QDir::toNativeSeparators(path));
        return -1;
    }
    return fd;
}

// Writes bytes as the whole content of a made file; sync adds fsync before close. shownAs, when
// set, stands in messages for the working file's name.
bool KeptFolder::fill(const KeptEntry& file, const QByteArray& bytes, QString* problem, bool sync,
                      const QString& shownAs) const
{
    const QString shown = QDir::toNativeSeparators(shownAs.isEmpty() ? filePath(file.name) : shownAs);
    QString why;
    const int fd = openToWrite(file, &why);
    if (fd < 0) {
        // With shownAs set, openToWrite's message, which names the working file, gives way to a
        // short one about the shown name.
        if (problem) *problem = shownAs.isEmpty() ? why : QString("%1 cannot be written.").arg(shown);
        return false;
    }
    // errno is cleared so that a writeAll stopped by a zero return, which sets no errno, is
    // reported as EIO.
    errno = 0;
    bool written = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    const int err = errno;
    // close can report a delayed write error, so its failure fails the fill too.
    if (::close(fd) != 0) written = false;
    if (!written && problem)
        *problem = QString("%1 cannot be written: %2.").arg(shown, systemError(err ? err : EIO));
    return written;
}

// Copies sourcePath, followed as named, into a made file in 1 MiB blocks and fsyncs it; problem
// says whether reading or writing failed, and errno is set on failure.
bool KeptFolder::fillFrom(const KeptEntry& file, const QString& sourcePath, QString* problem,
                          const QString& shownAs) const
{
    const QString shown = QDir::toNativeSeparators(shownAs.isEmpty() ? filePath(file.name) : shownAs);
    // O_NONBLOCK keeps a FIFO given as source from blocking the open.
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
            // When writeAll leaves errno at zero, ENOSPC is reported.
            err = errno ? errno : ENOSPC;
            ok = false;
            break;
        }
    }
    ::close(in);
    // The copy counts as written only after its fsync succeeds.
    if (ok && ::fsync(out) != 0) ok = false, err = errno;
    if (::close(out) != 0 && ok) ok = false, err = errno;
    if (!ok && problem)
        *problem = readFailed ? QString("%1 cannot be read: %2.")
                                    .arg(QDir::toNativeSeparators(sourcePath), systemError(err ? err : EIO))
                              : QString("%1 cannot be written: %2.").arg(shown, systemError(err ? err : EIO));
    if (!ok) errno = err ? err : EIO;
    return ok;
}

// A folder cannot be made nameless, so the mark takes the path first, the folder is made, and its
// identity then replaces the path-only line through add's same-path rule.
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
// Visits each entry but "." and ".." in sorted order, with stat data taken without following. The
// folder is opened anew through "." so that fdopendir owns and closes its own descriptor and
// folderFd stays open; names are collected first, so the stream is closed before each runs.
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
    // Sorted in QString order, so listings come in the same order from run to run whatever order
    // readdir gives.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        struct stat st {};
        // An entry removed between listing and stat is skipped.
        if (::fstatat(folderFd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) each(name, st);
    }
}

// The permission bits a newly created file gets from this process.
mode_t usualFileMode()
{
    // The umask is read from the octal Umask line of /proc/self/status, since umask() can be read
    // only by changing it. Example: Umask 0022 gives 0666 & ~0022 = 0644.
    mode_t mask = 077;  // private when the mask cannot be read
    if (const auto status = readFile("/proc/self/status", 1 << 20)) {
        for (const QByteArray& line : status->split('\n'))
            if (line.startsWith("Umask:")) {
                // mid(6) drops "Umask:" and the rest is read in base 8; a line that does not parse
                // gives 0, and so mode 0666.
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
    // Only the 07777 bits of a plain file are copied; the target is opened and checked to be a
    // plain file, and fchmod acts on that open file, so a link put at name cannot redirect it.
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

// Plain files only, sorted, each with the identity and size it had when listed.
std::vector<KeptEntry> KeptFolder::files() const
{
    std::vector<KeptEntry> out;
    if (!ok()) return out;
    eachEntry(m_fd, [&](const QString& name, const struct stat& st) {
        if (S_ISREG(st.st_mode)) out.push_back({name, {st.st_dev, st.st_ino}, qint64(st.st_size)});
    });
    return out;
}

// Folders only; a link to a folder is not listed.
std::vector<QString> KeptFolder::folders() const
{
    std::vector<QString> out;
    if (!ok()) return out;
    eachEntry(m_fd, [&](const QString& name, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) out.push_back(name);
    });
    return out;
}

// Renames a made file to toName in folder to, after checking the name still has the identity
// given.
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
        // The incoming file takes the mode of the plain file it replaces, so replacing a user's
        // file keeps its permissions.
        takeModeOf(m_fd, file.name, to.fd(), toName);
        if (::renameat(m_fd, native(file.name).constData(), to.fd(), native(toName).constData()) == 0)
            return synced();
        if (problem) *problem = systemError(errno);
        return false;
    }
    // Never over a name that is taken: a link or a file of the user's there stays.
    if (::renameat2(m_fd, native(file.name).constData(), to.fd(), native(toName).constData(), RENAME_NOREPLACE) == 0)
        return synced();
    // EINVAL or ENOSYS stands for a file system or kernel without RENAME_NOREPLACE; any other
    // error, EEXIST included, ends the move.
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
    // linkat also refuses a taken name, so the fallback still never replaces; the old name's
    // unlink is not checked, so the file may keep both names.
    return synced();
}

// Renames name over toName in this folder. Private keeps the new file's own mode (0600 when made
// here); any other mode copies that of a plain file being replaced, and OfReplacedOrUsual falls
// back to the umask mode when none stands there.
bool KeptFolder::replace(const QString& name, const QString& toName, QString* problem, Mode mode) const
{
    if (!ok()) {
        if (problem) *problem = m_problem;
        return false;
    }
    if (mode != Mode::Private) takeModeOf(m_fd, name, m_fd, toName, mode == Mode::OfReplacedOrUsual);
    // syncFolder after the rename makes the new name durable; when the sync fails, false comes
    // back with the rename already made.
    if (::renameat(m_fd, native(name).constData(), m_fd, native(toName).constData()) == 0 && syncFolder(m_fd))
        return true;
    if (problem) *problem = systemError(errno);
    return false;
}

// A second name for a plain file in the same folder; entry has already refused a link at name, and
// linkat with flags 0 does not follow one either.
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

// Gives a made file a further random name, marked with the file's identity before the link exists;
// the loop goes on only while the last error was EEXIST.
std::optional<QString> KeptFolder::linkNew(const KeptEntry& file, const QString& prefix, const QString& suffix,
                                           OwnMark& mark, QString* problem) const
{
    const auto now = entry(file.name);
    if (!now || now->identity != file.identity) {
        if (problem) *problem = QString("%1 is no longer there.").arg(QDir::toNativeSeparators(filePath(file.name)));
        return std::nullopt;
    }
    // err starts at EEXIST so the loop makes its first attempt.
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

// Unlinks only while the name is a plain file with the identity given.
bool KeptFolder::remove(const KeptEntry& file) const
{
    const auto now = entry(file.name);
    if (!now || now->identity != file.identity) return false;
    return ::unlinkat(m_fd, native(file.name).constData(), 0) == 0;
}

// errno tells the outcome: EINVAL for bad input, EEXIST when another object, a folder or a link
// has the name, and fstatat's own errno (ENOENT) when the name is free.
bool KeptFolder::removeIdentified(const QString& name, const FileIdentity& identity) const
{
    struct stat st {};
    if (!ok() || !plainName(name)) {
        errno = EINVAL;
        return false;
    }
    if (::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // A FIFO, socket or device of that identity is removed, as alsoMark records such things as
    // Kind::Other.
    if (FileIdentity{st.st_dev, st.st_ino} != identity || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
        errno = EEXIST;
        return false;
    }
    return ::unlinkat(m_fd, native(name).constData(), 0) == 0;
}

// Recursive: opens the child with sub (never through a link), checks its identity when given,
// empties it depth first and then removes it; all turns false once anything stays, but the rest is
// still tried.
bool KeptFolder::removeFolder(const QString& name, std::optional<FileIdentity> identity) const
{
    const KeptFolder inner = sub(name, false);
    if (!inner) return false;
    if (identity && inner.identity() != identity) return false;
    bool all = true;
    eachEntry(inner.fd(), [&](const QString& n, const struct stat& st) {
        // Nested folders are removed without an identity of their own, being inside a folder
        // already checked.
        if (S_ISDIR(st.st_mode)) all = inner.removeFolder(n) && all;
        else if (::unlinkat(inner.fd(), native(n).constData(), 0) != 0) all = false;  // a link goes as a name
    });
    // unlinkat comes before && all, so the folder's removal is tried even when some entry stayed,
    // and then fails on the entries left.
    return ::unlinkat(m_fd, native(name).constData(), AT_REMOVEDIR) == 0 && all;
}

// ----------------------------------------------------------------- marks

namespace {

// Names of finished marks end in this; settleLeftMarks looks only at names that end in it or in
// kMakingSuffix.
constexpr const char* kMarkSuffix = ".mark";
// A mark being written, before it takes its name.
constexpr const char* kMakingSuffix = ".making";

// Compact JSON: an object with made, an array of path, device, inode, folder and, for Other,
// other, plus kind and notes when set. Device and inode go in as decimal strings, since a JSON
// number read back as a double cannot hold every 64-bit value.
QByteArray markText(const QString& kind, const QJsonObject& notes, const std::vector<MarkedItem>& items)
{
    QJsonArray made;
    for (const MarkedItem& m : items) {
        QJsonObject o{{"path", m.path},
                      {"device", QString::number(quint64(m.identity.device))},
                      {"inode", QString::number(quint64(m.identity.inode))},
                      {"folder", m.kind == MarkedItem::Kind::Folder}};
        if (m.kind == MarkedItem::Kind::Other) o.insert("other", true);
        made.append(o);
    }
    QJsonObject top{{"made", made}};
    if (!kind.isEmpty()) top.insert("kind", kind);
    if (!notes.isEmpty()) top.insert("notes", notes);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

// Any JSON object is accepted; missing fields read as empty or zero, and only items with an
// absolute path are kept, so an empty or relative path never leads a removal into the current
// folder.
std::optional<LeftMark> parseMark(const QByteArray& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject top = doc.object();
    LeftMark mark;
    mark.kind = top.value("kind").toString();
    mark.notes = top.value("notes").toObject();
    for (const QJsonValue& v : top.value("made").toArray()) {
        const QJsonObject o = v.toObject();
        MarkedItem item;
        item.path = o.value("path").toString();
        item.identity = {dev_t(o.value("device").toString().toULongLong()),
                         ino_t(o.value("inode").toString().toULongLong())};
        // folder wins over other; an item with neither is a plain file.
        item.kind = o.value("folder").toBool()  ? MarkedItem::Kind::Folder
                    : o.value("other").toBool() ? MarkedItem::Kind::Other
                                                : MarkedItem::Kind::File;
        if (QDir::isAbsolutePath(item.path)) mark.items.push_back(item);
    }
    return mark;
}

// A mark written whole: a new file, locked before it has a name (where the
// file system allows), written and synced under a working name, then
// renamed to its name (over the old mark, or to a new name), the register
// synced: a kill leaves the old mark or the new one, never a part. The new
// mark's descriptor (locked) and entry; nullopt with problem set.
struct WrittenMark {
    // Stays open and holds the mark's flock; closing it lets the lock go.
    int fd = -1;
    // The mark's final name, with the identity and size of the file written.
    KeptEntry entry;
};
// An empty name makes a new mark under a random name ending in kMarkSuffix; otherwise the written
// mark replaces the one at name.
std::optional<WrittenMark> writeMark(int registerFd, const QString& name, const QByteArray& data, QString* problem)
{
    const auto fail = [&](int err) -> std::optional<WrittenMark> {
        if (problem) *problem = systemError(err ? err : EIO);
        return std::nullopt;
    };
    // LOCK_NB on a file that no one else can yet reach: a failure here is an error, not a wait.
    int fd = makeUnnamed(registerFd, O_RDWR);
    QString working;
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
    }
    // fdatasync before any naming, so the content is on disk before a name points at it.
    if (fd >= 0 && (!writeAll(fd, data) || ::fdatasync(fd) != 0)) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    int err = 0;
    for (int attempt = 0; attempt < 100 && working.isEmpty(); ++attempt) {
        const QString candidate = randomPart() + kMakingSuffix;
        if (fd >= 0) {
            // The nameless file is named under the working name; EEXIST draws another name, while
            // another error drops the nameless file and later attempts make a named one.
            if (nameUnnamed(fd, registerFd, candidate)) working = candidate;
            else if ((err = errno) != EEXIST) {
                // No way to name it (no /proc): made under its name instead.
                ::close(fd);
                fd = -1;
            }
            continue;
        }
        // Without a nameless file: made under its working name, and locked
        // at once (a start takes no working mark that is held).
        fd = ::openat(registerFd, native(candidate).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0) {
            if ((err = errno) != EEXIST) break;
            continue;
        }
        working = candidate;
        // The named fallback is locked, written and synced as one step; on failure its working
        // name is removed.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, data) || ::fdatasync(fd) != 0) {
            err = errno;
            ::unlinkat(registerFd, native(working).constData(), 0);
            ::close(fd);
            return fail(err);
        }
    }
    // After a hundred collisions or a hard error nothing has a name; fd may still be the nameless
    // file, and it is closed.
    if (working.isEmpty()) {
        if (fd >= 0) ::close(fd);
        return fail(err ? err : EEXIST);
    }
    QString final = name;
    bool placed = false;
    if (!final.isEmpty()) {
        // With a name, a plain rename replaces the old mark in one step, so a reader finds one
        // whole mark or the other.
        placed = ::renameat(registerFd, native(working).constData(), registerFd, native(final).constData()) == 0;
        err = errno;
    } else {
        // A new mark never goes over an existing one: RENAME_NOREPLACE, or where that gives EINVAL
        // a link under the final name and then the unlink of the working one.
        for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
            final = randomPart() + kMarkSuffix;
            placed = ::renameat2(registerFd, native(working).constData(), registerFd, native(final).constData(),
                                 RENAME_NOREPLACE) == 0;
            err = errno;
            if (!placed && err == EINVAL) {
                // A file system without that rename: a second name, then the
                // working one goes.
                placed = ::linkat(registerFd, native(working).constData(), registerFd, native(final).constData(),
                                  0) == 0;
                err = errno;
                if (placed) ::unlinkat(registerFd, native(working).constData(), 0);
            }
            if (!placed && err != EEXIST) break;
        }
    }
    // The register is synced after the rename; the working name is removed only when it was never
    // placed.
    if (!placed || !syncFolder(registerFd)) {
        if (!placed) ::unlinkat(registerFd, native(working).constData(), 0);
        ::close(fd);
        return fail(err);
    }
    struct stat st {};
    ::fstat(fd, &st);
    return WrittenMark{fd, KeptEntry{final, {st.st_dev, st.st_ino}, qint64(st.st_size)}};
}

// Whether something stands at path with the identity given (never followed).
bool standsAsMade(const MarkedItem& m)
{
    // An item for which made() is false counts as not standing.
    if (!m.made()) return false;
    struct stat st {};
    return ::lstat(native(m.path).constData(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == m.identity;
}

}  // namespace

// The mark starts empty, with its kind, written and locked at once; the register's descriptor is
// duplicated so the mark keeps its own for its whole life, apart from registerFolder.
std::unique_ptr<OwnMark> OwnMark::make(const KeptFolder& registerFolder, QString* problem, const QString& kind)
{
    if (!registerFolder) {
        if (problem) *problem = registerFolder.problem();
        return nullptr;
    }
    const int dirFd = registerFolder.duplicate();
    if (dirFd < 0) {
        if (problem) *problem = QString("no mark can be held in %1.").arg(QDir::toNativeSeparators(registerFolder.path()));
        return nullptr;
    }
    QString why;
    const auto written = writeMark(dirFd, QString(), markText(kind, {}, {}), &why);
    if (!written) {
        ::close(dirFd);
        if (problem)
            *problem = QString("no mark can be made in %1: %2.").arg(QDir::toNativeSeparators(registerFolder.path()), why);
        return nullptr;
    }
    return std::unique_ptr<OwnMark>(new OwnMark(dirFd, written->entry, written->fd, kind));
}

OwnMark::~OwnMark()
{
    // A file that the work made and could not remove (its folder became
    // unwritable) stays named: the mark, no longer held, lets a later start
    // remove it. Otherwise the mark goes while it is still the one made; its
    // lock goes with it.
    const bool namesNothing = std::none_of(m_made.begin(), m_made.end(), standsAsMade);
    // The mark is unlinked only when nothing it lists still stands as recorded and the name still
    // holds this mark's file; both descriptors close after, which drops the lock.
    struct stat st {};
    if (namesNothing && ::fstatat(m_registerFd, native(m_entry.name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        FileIdentity{st.st_dev, st.st_ino} == m_entry.identity)
        ::unlinkat(m_registerFd, native(m_entry.name).constData(), 0);
    ::close(m_fd);
    ::close(m_registerFd);
}

// Each change is saved at once, writing the whole mark again.
bool OwnMark::note(const QString& key, const QString& value)
{
    m_notes.insert(key, value);
    return save();
}

// Maps folder to Kind::Folder and anything else to Kind::File.
bool OwnMark::add(const QString& path, const FileIdentity& identity, bool folder)
{
    return add({path, identity, folder ? MarkedItem::Kind::Folder : MarkedItem::Kind::File});
}

bool OwnMark::add(const MarkedItem& item)
{
    // A path named again (its identity now known) takes the place of its
    // earlier line.
    const auto same = std::find_if(m_made.begin(), m_made.end(), [&](const MarkedItem& m) { return m.path == item.path; });
    if (same != m_made.end()) {
        *same = item;
    } else {
        m_made.push_back(item);
    }
    return save();
}

bool OwnMark::drop(const QString& path) { return drop(QStringList{path}); }

// Nothing is rewritten, and true comes back, when none of the paths was listed; otherwise the
// result of saving.
bool OwnMark::drop(const QStringList& paths)
{
    const auto before = m_made.size();
    std::erase_if(m_made, [&](const MarkedItem& m) { return paths.contains(m.path); });
    return before == m_made.size() || save();
}

// The new mark is locked before the old descriptor closes, so the mark is held at every moment. On
// failure the old file and its lock stay and m_problem says why; the list in memory keeps the
// change either way.
bool OwnMark::save()
{
    QString why;
    const auto written = writeMark(m_registerFd, m_entry.name, markText(m_kind, m_notes, m_made), &why);
    if (!written) {
        m_problem = why;
        return false;
    }
    ::close(m_fd);  // the old mark, replaced
    m_fd = written->fd;
    m_entry = written->entry;
    return true;
}

// true when the recorded identity stands at the path, false when the name is free or holds
// something else, nullopt when the folder or the entry cannot be looked at.
std::optional<bool> markedItemStands(const MarkedItem& item)
{
    const QFileInfo info(item.path);
    // The parent is opened as named; the item's own name inside it is never followed.
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    if (!folder) return std::nullopt;
    struct stat st {};
    if (::fstatat(folder.fd(), native(info.fileName()).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    return item.made() && FileIdentity{st.st_dev, st.st_ino} == item.identity;
}

// Gone: nothing of the program's own stands there (missing, or another's); Removed: removed here;
// Left: not told apart or not removable, kept for a later start.
MarkedOutcome removeMarkedItem(const MarkedItem& item)
{
    const QFileInfo info(item.path);
    const QString name = info.fileName();
    // A folder that is missing (a stick unplugged) or closed: what the mark
    // names may still be in it.
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    if (!folder) return MarkedOutcome::Left;
    struct stat st {};
    if (::fstatat(folder.fd(), native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? MarkedOutcome::Gone : MarkedOutcome::Left;
    const FileIdentity now{st.st_dev, st.st_ino};
    if (!item.made()) {
        // Named before it was made, and killed before its identity was
        // written: the work put nothing in it yet, so only an empty one of
        // the kind named can be its own.
        const bool empty = item.kind == MarkedItem::Kind::Folder ? S_ISDIR(st.st_mode)
                                                                  : S_ISREG(st.st_mode) && st.st_size == 0;
        // A folder, or an empty plain file, counts as the program's own; anything else there is
        // left alone as another's.
        if (!empty) return MarkedOutcome::Gone;
        const int flags = item.kind == MarkedItem::Kind::Folder ? AT_REMOVEDIR : 0;
        if (::unlinkat(folder.fd(), native(name).constData(), flags) == 0) return MarkedOutcome::Removed;
        // ENOTEMPTY or EEXIST means something went into the folder since it was made, so it is not
        // taken as the program's own.
        return errno == ENOTEMPTY || errno == EEXIST ? MarkedOutcome::Gone : MarkedOutcome::Left;
    }
    if (now != item.identity) return MarkedOutcome::Gone;  // another file under that name now
    // A link with the recorded identity is left standing, never removed.
    if (S_ISLNK(st.st_mode)) return MarkedOutcome::Gone;
    if (S_ISDIR(st.st_mode)) {
        if (item.kind != MarkedItem::Kind::Folder) return MarkedOutcome::Gone;
        return folder.removeFolder(name, item.identity) ? MarkedOutcome::Removed : MarkedOutcome::Left;
    }
    // A File item must still be a plain file; an Other item may be any object but a folder or a
    // link.
    if (item.kind == MarkedItem::Kind::File && !S_ISREG(st.st_mode)) return MarkedOutcome::Gone;
    return folder.removeIdentified(name, item.identity) ? MarkedOutcome::Removed : MarkedOutcome::Left;
}

// Goes through the register's marks in name order, skipping any whose flock is held. For each free
// mark, settle gets its contents and returns the items still left: none means the mark is removed
// and counted, fewer means it is written again in place, as many leaves it untouched.
int settleLeftMarks(const KeptFolder& registerFolder, const MarkSettler& settle)
{
    int settled = 0;
    if (!registerFolder) return 0;
    for (const KeptEntry& mark : registerFolder.files()) {
        const bool making = mark.name.endsWith(kMakingSuffix);
        if (!making && !mark.name.endsWith(kMarkSuffix)) continue;
        const int fd = ::openat(registerFolder.fd(), native(mark.name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A mark held by a living program is work under way.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Still the file listed, and a mark whose writing was cut short
        // before it took its name holds nothing the old mark lacks.
        struct stat st {};
        // A working mark, once locked, is removed: whatever mark it was meant to become still
        // stands under its final name, if anywhere.
        if (::fstat(fd, &st) != 0 || FileIdentity{st.st_dev, st.st_ino} != mark.identity || making) {
            if (making) registerFolder.remove(mark);
            ::close(fd);
            continue;
        }
        QByteArray text;
        char block[8192];
        // Reads in 8192-byte blocks until end of file or past kMaxMarkBytes, so text may exceed
        // the bound by up to a block; such a mark is then not parsed.
        for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0 && text.size() <= kMaxMarkBytes;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(block, qsizetype(n));
        }
        // A mark too large or not a JSON object gives no items to settle, so still stays empty and
        // the mark is removed.
        const auto left = text.size() <= kMaxMarkBytes ? parseMark(text) : std::nullopt;
        std::vector<MarkedItem> still;
        if (left) still = settle(*left);
        if (still.empty()) {
            registerFolder.remove(mark);
            ++settled;
        } else if (still.size() != left->items.size()) {
            // Written again naming what is left, for a later start.
            if (const auto again = writeMark(registerFolder.fd(), mark.name, markText(left->kind, left->notes, still),
                                             nullptr))
                ::close(again->fd);
        }
        ::close(fd);
    }
    return settled;
}

// Removes what each left mark names: Removed is counted, Gone drops silently, Left stays in the
// mark.
int removeMarkedLeftovers(const KeptFolder& registerFolder)
{
    int removed = 0;
    settleLeftMarks(registerFolder, [&](const LeftMark& mark) {
        std::vector<MarkedItem> left;
        for (const MarkedItem& item : mark.items) {
            const MarkedOutcome o = removeMarkedItem(item);
            if (o == MarkedOutcome::Removed) ++removed;
            if (o == MarkedOutcome::Left) left.push_back(item);
        }
        return left;
    });
    return removed;
}

// As removeMarkedLeftovers, except that a made plain file still standing with its identity goes to
// handle, which decides its fate; a false answer keeps it listed. Folders, Other items and items
// without identity are removed as usual.
int handleMarkedLeftovers(const KeptFolder& registerFolder, const LeftoverHandler& handle)
{
    if (!handle) return removeMarkedLeftovers(registerFolder);
    int handled = 0;
    settleLeftMarks(registerFolder, [&](const LeftMark& mark) {
        std::vector<MarkedItem> left;
        for (const MarkedItem& item : mark.items) {
            if (item.kind != MarkedItem::Kind::File || !item.made()) {
                const MarkedOutcome o = removeMarkedItem(item);
                if (o == MarkedOutcome::Removed) ++handled;
                if (o == MarkedOutcome::Left) left.push_back(item);
                continue;
            }
            const QFileInfo info(item.path);
            const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
            if (!folder) {
                left.push_back(item);
                continue;
            }
            struct stat st {};
            if (::fstatat(folder.fd(), native(info.fileName()).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) left.push_back(item);
                continue;
            }
            // Another object at the name, or no plain file: the item leaves the mark and the name
            // is not touched.
            if (FileIdentity{st.st_dev, st.st_ino} != item.identity || !S_ISREG(st.st_mode)) continue;
            if (handle(folder, KeptEntry{info.fileName(), item.identity, qint64(st.st_size)})) ++handled;
            else left.push_back(item);
        }
        return left;
    });
    return handled;
}

// ---------------------------------------------------------- KeptTemporary

KeptTemporary::KeptTemporary(const KeptFolder& folder, QString name, KeptEntry entry, std::unique_ptr<OwnMark> mark)
    : m_folder(folder), m_name(std::move(name)), m_entry(std::move(entry)), m_mark(std::move(mark))
{
}

// A hidden temporary beside name, "." + name + "." + six random characters + suffix, with its own
// mark in the temporary register, so a kill leaves it for the next start to remove.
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
    const auto made = folder.create("." + name + ".", suffix, &why, mark.get());
    if (!made) {
        if (problem) *problem = why;
        return nullptr;
    }
    return std::unique_ptr<KeptTemporary>(new KeptTemporary(folder, name, *made, std::move(mark)));
}

KeptTemporary::~KeptTemporary()
{
    // Its mark goes with it once it is gone; one that cannot be removed
    // stays marked for the next start.
    if (!m_placed) m_folder.remove(m_entry);
}

bool KeptTemporary::fill(const QByteArray& bytes, QString* problem, bool sync) const
{
    return m_folder.fill(m_entry, bytes, problem, sync, target());
}

// The problem carries only the system's reason, without a file name.
int KeptTemporary::openToWrite(QString* problem) const
{
    const int fd = m_folder.openToWrite(m_entry, nullptr);
    if (fd < 0 && problem) *problem = systemError(errno ? errno : EIO);
    return fd;
}

// m_placed is set only after the rename succeeds, so a failed place still lets the destructor
// remove the temporary.
bool KeptTemporary::place(const QString& name, QString* problem, KeptFolder::Mode mode)
{
    if (!m_folder.replace(m_entry.name, name, problem, mode)) return false;
    m_placed = true;
    return true;
}

// --------------------------------------------------------- KeptWorkFolder

KeptWorkFolder::KeptWorkFolder(KeptFolder parent, QString name, FileIdentity identity, KeptFolder folder,
                               std::unique_ptr<OwnMark> mark)
    : m_parent(std::move(parent)),
      m_name(std::move(name)),
      m_identity(identity),
      m_folder(std::move(folder)),
      m_mark(std::move(mark))
{
}

// A folder under the system's temporary folder, named prefix plus six random characters, marked by
// path and identity before anything goes in; its identity is kept so that removal later touches
// only that folder.
std::unique_ptr<KeptWorkFolder> KeptWorkFolder::make(const QString& prefix, QString* problem)
{
    QString why;
    auto mark = OwnMark::make(temporaryMarks(true), &why);
    if (!mark) {
        if (problem) *problem = "a temporary folder cannot be marked as the program's own: " + why;
        return nullptr;
    }
    // The temporary folder's path is followed as named; the work folder inside it is opened
    // without following.
    KeptFolder parent = KeptFolder::at(QDir::tempPath(), false);
    const auto name = parent.createFolder(prefix, QString(), &why, mark.get());
    if (!name) {
        if (problem) *problem = parent ? why : parent.problem();
        return nullptr;
    }
    KeptFolder folder = parent.sub(*name, false);
    const auto identity = folder.identity();
    if (!folder || !identity) {
        if (problem) *problem = folder.problem();
        return nullptr;
    }
    return std::unique_ptr<KeptWorkFolder>(
        new KeptWorkFolder(std::move(parent), *name, *identity, std::move(folder), std::move(mark)));
}

KeptWorkFolder::~KeptWorkFolder() { remove(); }

// Makes name anew, never over an existing file, and writes it without fsync; a failure removes
// whatever was made.
bool KeptWorkFolder::write(const QString& name, const QByteArray& bytes, QString* problem) const
{
    QString why;
    const auto made = m_folder.createNamed(name, nullptr, &why);
    if (made && m_folder.fill(*made, bytes, &why, false)) return true;
    if (made) m_folder.remove(*made);
    if (problem) {
        // The cause, without the working file's name.
        const qsizetype colon = why.lastIndexOf(": ");
        QString cause = colon >= 0 ? why.mid(colon + 2) : why;
        if (cause.endsWith('.')) cause.chop(1);
        *problem = QString("nothing can be written in the temporary folder %1: %2.")
                       .arg(QDir::toNativeSeparators(m_parent.path()), cause);
    }
    return false;
}

// Adds a path outside the work folder to its mark by identity; folders and links are refused, a
// plain file goes in as File, a FIFO, socket or device as Other.
bool KeptWorkFolder::alsoMark(const QString& path)
{
    struct stat st {};
    if (!m_mark || ::lstat(native(path).constData(), &st) != 0 || S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))
        return false;
    return m_mark->add({path, {st.st_dev, st.st_ino},
                        S_ISREG(st.st_mode) ? MarkedItem::Kind::File : MarkedItem::Kind::Other});
}

// The item leaves the mark once it is removed or found gone; one left stays marked.
void KeptWorkFolder::removeAlsoMarked(const QString& path)
{
    if (!m_mark) return;
    for (const MarkedItem& item : m_mark->items())
        if (item.path == path && removeMarkedItem(item) != MarkedOutcome::Left) {
            m_mark->drop(path);
            return;
        }
}

// Does nothing once all went. First every other marked item goes, then the work folder itself by
// identity; on full success the mark is reset, and its destructor removes the mark file; otherwise
// the mark stays for the next start and the message names what stayed.
QString KeptWorkFolder::remove()
{
    if (m_removed) return {};
    QStringList left;
    if (m_mark) {
        QStringList gone;
        const QString own = path();
        for (const MarkedItem& item : m_mark->items()) {
            if (item.path == own) continue;
            if (removeMarkedItem(item) == MarkedOutcome::Left) left << item.path;
            else gone << item.path;
        }
        if (!gone.isEmpty()) m_mark->drop(gone);
    }
    // The work folder's own descriptor is let go before the folder is removed.
    m_folder = KeptFolder();
    struct stat st {};
    // Removed only while the name still has the identity made; a folder gone or replaced is not
    // counted as left.
    const bool there = ::fstatat(m_parent.fd(), native(m_name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       FileIdentity{st.st_dev, st.st_ino} == m_identity;
    if (there && !m_parent.removeFolder(m_name, m_identity)) left << path();
    m_removed = left.isEmpty();
    if (m_removed) {
        m_mark.reset();
        return {};
    }
    return QString("The temporary %1 could not be removed; it is removed when the program next starts.")
        .arg(QDir::toNativeSeparators(left.join(", ")));
}

namespace {
// The register's name keeps the one of the first of its users, the exports,
// so that marks an earlier release left are still found.
const char* const kTemporaryMarks = "Exports";
}  // namespace

// The register's full path, without opening it.
QString temporaryMarksFolder() { return joinPath(settingsFolder(), kTemporaryMarks); }

KeptFolder temporaryMarks(bool make)
{
    // The settings folder is the user's (followed as named); the register in
    // it is the program's own, never a link.
    return KeptFolder::at(settingsFolder(), make).sub(kTemporaryMarks, make);
}

// ------------------------------------------------------------------ locks

namespace {

// The folders whose own lock this program holds, by identity: a second
// lock of the same folder (the Database folder and the Datastore may be one
// folder) must not lock it against itself. Never destroyed: locks held for
// the whole run let go of their folders when the program ends.
std::vector<int>& lockedFolders()
{
    // Holds descriptors, each flock-locked on a folder; their identities are asked for when
    // needed.
    static auto* locked = new std::vector<int>;
    return *locked;
}

// Compares by the identity of each held descriptor, so two paths to one folder count as one
// folder.
bool heldHere(const std::optional<FileIdentity>& folder)
{
    for (int held : lockedFolders())
        if (KeptFolder::identityOfOpen(held) == folder) return true;
    return false;
}

// fd leaves the list before it is closed, so a later descriptor given the same number is not taken
// for a held one.
void unlockFolder(int fd)
{
    if (fd < 0) return;
    std::erase(lockedFolders(), fd);
    ::close(fd);
}

// The holder written into a lock file: its first two lines, process and host.
void readHolder(int fd, KeptLock::Refusal* refusal)
{
    // pread at offset 0 leaves the file position alone; pid is cut to 20 characters and host to
    // 128, so a large file cannot make the message long.
    char buffer[512];
    const ssize_t n = fd >= 0 ? ::pread(fd, buffer, sizeof buffer, 0) : -1;
    if (n <= 0 || !refusal) return;
    const QStringList lines = QString::fromUtf8(buffer, int(n)).split('\n');
    if (lines.size() >= 2) {
        refusal->pid = lines[0].trimmed().left(20);
        refusal->host = lines[1].trimmed().left(128);
    }
}

// The process of this machine that holds the system's lock on the file or
// folder of identity id, as the system lists its locks: asked of the
// kernel, never guessed from what a lock file says. False when the system
// names none (a holder on another machine sharing the folder).
bool kernelHolder(const std::optional<FileIdentity>& id, KeptLock::Refusal* refusal)
{
    if (!id || !refusal) return false;
    const auto locks = readFile("/proc/locks", 16 << 20);
    if (!locks) return false;
    // The MAJOR:MINOR:INODE field as /proc/locks shows it: major and minor in at least two hex
    // digits, the inode in decimal. Example: device 8,1 and inode 1234 give 08:01:1234.
    const QString key = QString("%1:%2:%3")
                            .arg(major(id->device), 2, 16, QChar('0'))
                            .arg(minor(id->device), 2, 16, QChar('0'))
                            .arg(quint64(id->inode));
    for (const QByteArray& raw : locks->split('\n')) {
        const QStringList f = QString::fromLatin1(raw).split(' ', Qt::SkipEmptyParts);
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"
        if (f.size() < 6 || f[1] != "FLOCK" || f[5] != key || f[4].toLongLong() == qint64(::getpid()) ||
            f[4].toLongLong() <= 0)
            continue;
        refusal->pid = f[4];
        refusal->host = QSysInfo::machineHostName();
        return true;
    }
    return false;
}

// Who holds a lock: the kernel's word where it has one, else what the
// holder wrote into the lock file (a holder on another machine).
void tellHolder(int lockFd, const KeptFolder& folder, KeptLock::Refusal* refusal)
{
    if (!refusal) return;
    refusal->heldByOther = true;
    // The lock file is asked of first, then the folder, as either may carry the flock that
    // refused.
    if (kernelHolder(KeptFolder::identityOfOpen(lockFd), refusal) || kernelHolder(folder.identity(), refusal)) return;
    readHolder(lockFd, refusal);
}

}  // namespace

// Locks the folder itself, unless already held here, and then a lock file in it, each with a
// non-blocking flock. Refused by a holder, it sets heldByOther and the holder; on any other
// failure, cause and error.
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
            // EWOULDBLOCK means another program holds the folder; its lock file, when plain, is
            // read for the holder's name.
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
    if (::ftruncate(fd, 0) == 0) {
        // The holder text goes at offset 0 after the truncation; a short or failed write is
        // ignored, as the existing comment allows.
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

// True while the lock file at its path is still the file held and, when the folder was locked, the
// folder at the path is the one locked; a renamed or replaced lock file or folder makes it false.
bool KeptLock::holds() const
{
    const KeptFolder opened = KeptFolder::at(m_folder, false);
    struct stat held {};
    if (!opened || ::fstat(m_fd, &held) != 0) return false;
    const auto now = opened.identityOf(m_name);
    if (!now || *now != FileIdentity{held.st_dev, held.st_ino}) return false;
    return m_folderFd < 0 || KeptFolder::identityOfOpen(m_folderFd) == opened.identity();
}

// ----------------------------------------------------------- reading files

int openToRead(const QString& path, int flags)
{
    // Only the listed flags pass, so no caller can add O_WRONLY, O_RDWR, O_CREAT or O_TRUNC;
    // O_RDONLY and O_CLOEXEC are always set.
    flags &= O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_DIRECTORY;
    return ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | flags);
}

// QFile opens Qt resource paths as well as files on disk.
std::unique_ptr<QIODevice> openForReading(const QString& path, QString* problem)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        if (problem) *problem = QString("%1 cannot be read: %2.").arg(QDir::toNativeSeparators(path), file->errorString());
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readFile(const QString& path, qint64 maxBytes, QString* problem)
{
    if (problem) problem->clear();
    const auto device = openForReading(path, problem);
    if (!device) return std::nullopt;
    // /proc files tell no size: read up to the bound.
    QByteArray out = device->read(maxBytes + 1);
    if (out.size() > maxBytes) {
        if (problem) *problem = QString("%1 is too large.").arg(QDir::toNativeSeparators(path));
        return std::nullopt;
    }
    return out;
}

int openExistingFile(const QString& path, bool writing)
{
    // O_NONBLOCK keeps a FIFO or device from hanging the open; it is
    // cleared once the file is known to be a plain one.
    const int fd = ::open(native(path).constData(),
                          (writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    const int fl = ::fcntl(fd, F_GETFL);
    // The flags are read back and O_NONBLOCK cleared, so later reads and writes on the plain file
    // wait as usual.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        ::close(fd);
        // st stays zeroed when fstat failed, which gives EINVAL; a folder gives EISDIR.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

// O_RDWR, so the same descriptor can stand for input and for output.
int openNullDevice() { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }

}  // namespace tavo
