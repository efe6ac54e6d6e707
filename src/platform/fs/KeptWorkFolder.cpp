/*
 * Makes a private working folder in the system's temporary folder and removes it again, with
 * everything it or its mark names. make first makes a mark in the register of temporaries, then
 * the folder named in that mark, then opens it and keeps its identity. alsoMark and
 * removeAlsoMarked add outside entries to the same mark and take them back. remove clears those
 * entries first, then the folder, and only while its name still holds the identity kept.
 */
#include "platform/fs/KeptWorkFolder.h"

#include "platform/fs/FsDetail.h"
#include "platform/fs/KeptTemporary.h"
#include "platform/fs/Paths.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

using namespace fs_detail;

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

std::unique_ptr<KeptWorkFolder> KeptWorkFolder::make(const QString& prefix, QString* problem)
{
    QString why;
    // The mark comes first so that createFolder can name the folder in it before the folder
    // exists; a kill in between leaves the name for the next start.
    auto mark = OwnMark::make(temporaryMarks(true), &why);
    if (!mark) {
        if (problem) *problem = "a temporary folder cannot be marked as the program's own: " + why;
        return nullptr;
    }
    KeptFolder parent = KeptFolder::at(QDir::tempPath(), false);
    const auto name = parent.createFolder(prefix, QString(), &why, mark.get());
    if (!name) {
        // When the temporary folder itself could not be opened, its own problem is the cause, not
        // why.
        if (problem) *problem = parent ? why : parent.problem();
        return nullptr;
    }
    KeptFolder folder = parent.sub(*name, false);
    // The identity kept here lets remove touch only this folder, never another one made later
    // under the same name.
    const auto identity = folder.identity();
    if (!folder || !identity) {
        if (problem) *problem = folder.problem();
        return nullptr;
    }
    return std::unique_ptr<KeptWorkFolder>(
        new KeptWorkFolder(std::move(parent), *name, *identity, std::move(folder), std::move(mark)));
}

KeptWorkFolder::~KeptWorkFolder() { remove(); }

bool KeptWorkFolder::write(const QString& name, const QByteArray& bytes, QString* problem) const
{
    QString why;
    const auto made = m_folder.createNamed(name, nullptr, &why);
    if (made && m_folder.fill(*made, bytes, &why, false)) return true;
    // A file that failed half-written is removed, so the work never finds a partial file.
    if (made) m_folder.remove(*made);
    if (problem) {
        // The cause, without the working file's name.
        const qsizetype colon = why.lastIndexOf(": ");
        // For example, a why of "name: no space left." becomes "no space left", and the message
        // adds its own full stop.
        QString cause = colon >= 0 ? why.mid(colon + 2) : why;
        if (cause.endsWith('.')) cause.chop(1);
        *problem = QString("nothing can be written in the temporary folder %1: %2.")
                       .arg(QDir::toNativeSeparators(m_parent.path()), cause);
    }
    return false;
}

bool KeptWorkFolder::alsoMark(const QString& path)
{
    struct stat st {};
    // lstat does not follow a link, so a link or a folder at path is refused rather than marked.
    if (!m_mark || ::lstat(native(path).constData(), &st) != 0 || S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))
        return false;
    return m_mark->add({path, {st.st_dev, st.st_ino},
                        S_ISREG(st.st_mode) ? MarkedItem::Kind::File : MarkedItem::Kind::Other});
}

void KeptWorkFolder::removeAlsoMarked(const QString& path)
{
    if (!m_mark) return;
    for (const MarkedItem& item : m_mark->items())
        if (item.path == path && removeMarkedItem(item) != MarkedOutcome::Left) {
            m_mark->drop(path);
            return;
        }
}

QString KeptWorkFolder::remove()
{
    // After a full removal, later calls do nothing; after a partial one, the destructor tries
    // again.
    if (m_removed) return {};
    QStringList left;
    if (m_mark) {
        QStringList gone;
        const QString own = path();
        for (const MarkedItem& item : m_mark->items()) {
            // The folder's own line is skipped here; it is removed below, by identity, through its
            // parent.
            if (item.path == own) continue;
            if (removeMarkedItem(item) == MarkedOutcome::Left) left << item.path;
            else gone << item.path;
        }
        if (!gone.isEmpty()) m_mark->drop(gone);
    }
    m_folder = KeptFolder();
    struct stat st {};
    // If the name is gone or now holds another entry, nothing is removed and nothing is counted as
    // left.
    const bool there = ::fstatat(m_parent.fd(), native(m_name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       FileIdentity{st.st_dev, st.st_ino} == m_identity;
    if (there && !m_parent.removeFolder(m_name, m_identity, m_mark.get())) left << path();
    m_removed = left.isEmpty();
    if (m_removed) {
        m_mark.reset();
        return {};
    }
    return QString("The temporary %1 could not be removed; it is removed when the program next starts.")
        .arg(QDir::toNativeSeparators(left.join(", ")));
}

}  // namespace tavo
