#include "platform/fs/OwnMark.h"

#include "platform/fs/FsDetail.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

using namespace fs_detail;

namespace {

// A mark names at most a few thousand files (the pages of a large set).
constexpr qint64 kMaxMarkBytes = 16 * 1024 * 1024;

}  // namespace

// ----------------------------------------------------------------- marks

namespace {

constexpr const char* kMarkSuffix = ".mark";
// A mark being written, before it takes its name.
constexpr const char* kMakingSuffix = ".making";

QByteArray markText(const QString& kind, const QJsonObject& notes, const std::vector<MarkedItem>& items)
{
    QJsonArray made;
    for (const MarkedItem& m : items) {
        QJsonObject o{{"path", m.path},
                      {"device", QString::number(quint64(m.identity.device))},
                      {"inode", QString::number(quint64(m.identity.inode))},
                      {"folder", m.kind == MarkedItem::Kind::Folder}};
        if (m.kind == MarkedItem::Kind::Other) o.insert("other", true);
        if (!m.from.isEmpty()) o.insert("from", m.from);
        made.append(o);
    }
    QJsonObject top{{"made", made}};
    if (!kind.isEmpty()) top.insert("kind", kind);
    if (!notes.isEmpty()) top.insert("notes", notes);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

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
        item.kind = o.value("folder").toBool()  ? MarkedItem::Kind::Folder
                    : o.value("other").toBool() ? MarkedItem::Kind::Other
                                                : MarkedItem::Kind::File;
        item.from = o.value("from").toString();
        if (!item.from.isEmpty() && !QDir::isAbsolutePath(item.from)) item.from.clear();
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
    int fd = -1;
    KeptEntry entry;
};
std::optional<WrittenMark> writeMark(int registerFd, const QString& name, const QByteArray& data, QString* problem)
{
    const auto fail = [&](int err) -> std::optional<WrittenMark> {
        if (problem) *problem = systemError(err ? err : EIO);
        return std::nullopt;
    };
    int fd = makeUnnamed(registerFd, O_RDWR);
    QString working;
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            return fail(err);
        }
    }
    if (fd >= 0 && (!writeAll(fd, data) || ::fdatasync(fd) != 0)) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    int err = 0;
    for (int attempt = 0; attempt < 100 && working.isEmpty(); ++attempt) {
        const QString candidate = randomPart() + kMakingSuffix;
        if (fd >= 0) {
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
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, data) || ::fdatasync(fd) != 0) {
            err = errno;
            ::unlinkat(registerFd, native(working).constData(), 0);
            ::close(fd);
            return fail(err);
        }
    }
    if (working.isEmpty()) {
        if (fd >= 0) ::close(fd);
        return fail(err ? err : EEXIST);
    }
    QString final = name;
    bool placed = false;
    if (!final.isEmpty()) {
        placed = ::renameat(registerFd, native(working).constData(), registerFd, native(final).constData()) == 0;
        err = errno;
    } else {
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
    if (!placed || !syncFolder(registerFd)) {
        if (!placed) ::unlinkat(registerFd, native(working).constData(), 0);
        ::close(fd);
        return fail(err);
    }
    struct stat st {};
    ::fstat(fd, &st);
    return WrittenMark{fd, KeptEntry{final, {st.st_dev, st.st_ino}, qint64(st.st_size)}};
}

// Whether something stands at path with the identity given (never
// followed); for what a removal set aside, whether anything stands there,
// as another program's file found there is the removal's to give back.
bool standsAsMade(const MarkedItem& m)
{
    struct stat st {};
    if (!m.from.isEmpty()) return ::lstat(native(m.path).constData(), &st) == 0;
    if (!m.made()) return false;
    return ::lstat(native(m.path).constData(), &st) == 0 && FileIdentity{st.st_dev, st.st_ino} == m.identity;
}

}  // namespace

std::unique_ptr<OwnMark> OwnMark::make(const KeptFolder& registerFolder, QString* problem, const QString& kind,
                                       std::vector<MarkedItem> items)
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
    const auto written = writeMark(dirFd, QString(), markText(kind, {}, items), &why);
    if (!written) {
        ::close(dirFd);
        if (problem)
            *problem = QString("no mark can be made in %1: %2.").arg(QDir::toNativeSeparators(registerFolder.path()), why);
        return nullptr;
    }
    auto mark = std::unique_ptr<OwnMark>(new OwnMark(dirFd, written->entry, written->fd, kind));
    mark->m_made = std::move(items);
    return mark;
}

OwnMark::~OwnMark()
{
    // A file that the work made and could not remove (its folder became
    // unwritable) stays named: the mark, no longer held, lets a later start
    // remove it. Otherwise the mark goes while it is still the one made; its
    // lock goes with it.
    const bool namesNothing = std::none_of(m_made.begin(), m_made.end(), standsAsMade);
    struct stat st {};
    if (namesNothing && ::fstatat(m_registerFd, native(m_entry.name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        FileIdentity{st.st_dev, st.st_ino} == m_entry.identity)
        ::unlinkat(m_registerFd, native(m_entry.name).constData(), 0);
    ::close(m_fd);
    ::close(m_registerFd);
}

bool OwnMark::note(const QString& key, const QString& value)
{
    m_notes.insert(key, value);
    return save();
}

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

bool OwnMark::drop(const QStringList& paths)
{
    const auto before = m_made.size();
    std::erase_if(m_made, [&](const MarkedItem& m) { return paths.contains(m.path); });
    return before == m_made.size() || save();
}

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

std::optional<bool> markedItemStands(const MarkedItem& item)
{
    const QFileInfo info(item.path);
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    if (!folder) return std::nullopt;
    struct stat st {};
    if (::fstatat(folder.fd(), native(info.fileName()).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::optional<bool>(false) : std::nullopt;
    return item.made() && FileIdentity{st.st_dev, st.st_ino} == item.identity;
}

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
    if (!item.from.isEmpty()) {
        // A removal stopped after it set what it removes aside. The
        // program's own goes now, which finishes the removal; another
        // program's file found there goes back, which undoes it.
        if (now != item.identity || S_ISLNK(st.st_mode) ||
            S_ISDIR(st.st_mode) != (item.kind == MarkedItem::Kind::Folder)) {
            const QFileInfo from(item.from);
            if (from.absolutePath() != info.absolutePath()) return MarkedOutcome::Left;
            return giveBack(folder.fd(), name, from.fileName()) ? MarkedOutcome::Gone : MarkedOutcome::Left;
        }
        // Compared and removed where it stands: the name is the program's
        // own, drawn at random, which no other program gives.
        bool removed = false;
        if (item.kind == MarkedItem::Kind::Folder) {
            const KeptFolder inner = folder.sub(name, false);
            removed = inner && inner.identity() == item.identity && folder.removeFolder(name);
        } else {
            removed = ::unlinkat(folder.fd(), native(name).constData(), 0) == 0;
        }
        return removed ? MarkedOutcome::Removed : MarkedOutcome::Left;
    }
    if (!item.made()) {
        // Named before it was made, and killed before its identity was
        // written: the work put nothing in it yet, so only an empty one of
        // the kind named can be its own.
        const bool empty = item.kind == MarkedItem::Kind::Folder ? S_ISDIR(st.st_mode)
                                                                  : S_ISREG(st.st_mode) && st.st_size == 0;
        if (!empty) return MarkedOutcome::Gone;
        const int flags = item.kind == MarkedItem::Kind::Folder ? AT_REMOVEDIR : 0;
        if (::unlinkat(folder.fd(), native(name).constData(), flags) == 0) return MarkedOutcome::Removed;
        return errno == ENOTEMPTY || errno == EEXIST ? MarkedOutcome::Gone : MarkedOutcome::Left;
    }
    if (now != item.identity) return MarkedOutcome::Gone;  // another file under that name now
    if (S_ISLNK(st.st_mode)) return MarkedOutcome::Gone;
    if (S_ISDIR(st.st_mode)) {
        if (item.kind != MarkedItem::Kind::Folder) return MarkedOutcome::Gone;
        return folder.removeFolder(name, item.identity) ? MarkedOutcome::Removed : MarkedOutcome::Left;
    }
    if (item.kind == MarkedItem::Kind::File && !S_ISREG(st.st_mode)) return MarkedOutcome::Gone;
    return folder.removeIdentified(name, item.identity) ? MarkedOutcome::Removed : MarkedOutcome::Left;
}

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
        if (::fstat(fd, &st) != 0 || FileIdentity{st.st_dev, st.st_ino} != mark.identity || making) {
            if (making) unlinkIfSame(registerFolder.fd(), mark.name, mark.identity);
            ::close(fd);
            continue;
        }
        QByteArray text;
        char block[8192];
        for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0 && text.size() <= kMaxMarkBytes;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(block, qsizetype(n));
        }
        const auto left = text.size() <= kMaxMarkBytes ? parseMark(text) : std::nullopt;
        std::vector<MarkedItem> still;
        if (left) still = settle(*left);
        if (still.empty()) {
            unlinkIfSame(registerFolder.fd(), mark.name, mark.identity);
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

int handleMarkedLeftovers(const KeptFolder& registerFolder, const LeftoverHandler& handle)
{
    if (!handle) return removeMarkedLeftovers(registerFolder);
    int handled = 0;
    settleLeftMarks(registerFolder, [&](const LeftMark& mark) {
        std::vector<MarkedItem> left;
        for (const MarkedItem& item : mark.items) {
            // What a removal set aside is finished or given back, never
            // handled as the work's file.
            if (item.kind != MarkedItem::Kind::File || !item.made() || !item.from.isEmpty()) {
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
            if (FileIdentity{st.st_dev, st.st_ino} != item.identity || !S_ISREG(st.st_mode)) continue;
            if (handle(folder, KeptEntry{info.fileName(), item.identity, qint64(st.st_size)})) ++handled;
            else left.push_back(item);
        }
        return left;
    });
    return handled;
}

}  // namespace tavo
