/*
 * Takes the system locks that keep one running program per settings folder and per data folder,
 * and turns each refusal into text for the user. InstanceLock::claim makes the settings folder,
 * then takes its lock. Data folder claims are DataFolderLock objects kept in one function-local
 * list for the rest of the run. holdDataFolder matches entries by kind and canonical path: it
 * reuses a claim that still holds, and drops one that no longer holds before claiming again.
 * claimDataFolder first makes the folder, and releaseDataFolder drops matching entries, which lets
 * their locks go.
 */
#include "app/SingleInstance.h"

#include "app/MainDatabase.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <vector>

#include <unistd.h>

namespace tavo {

namespace {

// What a lock file holds: who holds it, for the message of a program that
// is refused.
QByteArray holderText()
{
    // Three newline-ended lines: the process id, the host name, and a fixed program marker. A
    // refusal reads the holder back from these to name it.
    return QByteArray::number(qint64(::getpid())) + '\n' + QSysInfo::machineHostName().toUtf8() + "\ntavo-rurir\n";
}

// What the settings folder's lock file holds: the lines the earlier
// release's lock (Qt's lock file) reads, process, program and host (then the
// machine's and the boot's identities), so that that release, started after
// this one ended in any way, finds the process gone and takes the lock; and
// while this one runs, finds it alive (and its system lock held).
QByteArray settingsHolderText()
{
    QString program = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).fileName();
    // On Linux the link target of a running executable whose file was replaced or removed ends in
    // " (deleted)". The 10 characters chopped are that suffix, so the bare program name is
    // written.
    if (program.endsWith(QLatin1String(" (deleted)"))) program.chop(10);
    // Line order matters: process, program, host, then machine and boot identities, each ending in
    // a newline.
    return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

QString holderWords(const KeptLock::Refusal& r)
{
    // An empty pid means the refusal could not identify the holder, so the words say so instead of
    // naming a host and process.
    return r.pid.isEmpty() ? QString(" (its process is not one this system shows here, as one in another "
                                     "container would be: which one it is is unknown)")
                           : QString(" (host %1, process %2)").arg(r.host, r.pid);
}

// What the user can do about a lock that cannot be taken, by its cause.
QString lockAdvice(const KeptLock::Refusal& r)
{
    // A full disk or an exhausted quota: the only cure is space, so the advice says nothing about
    // permissions.
    if (r.error == ENOSPC || r.error == EDQUOT)
        return "Free some space on that disk (or raise your quota), then start TAVO Rurir again.";
    // Errors from something other than a plain file standing where the lock file goes; the lock is
    // refused there, not followed.
    if (r.error == ELOOP || r.error == EISDIR || r.error == EINVAL)
        return "Remove what stands in its place; the program makes its own lock file there.";
    // Every other cause, permission errors among them, gets the ownership and writability advice.
    return "Check that the folder is yours and writable, and that nothing but the program's lock file is in its "
           "place.";
}

}  // namespace

InstanceLock::InstanceLock(std::unique_ptr<KeptLock> lock) : m_lock(std::move(lock)) {}

InstanceLock::~InstanceLock() = default;

std::unique_ptr<InstanceLock> InstanceLock::claim(const QString& settingsFolder, QString* message)
{
    const QString path = joinPath(settingsFolder, kSettingsLockFile);
    // The folder must exist before its lock file can be made; when it cannot be made, the lock is
    // not tried and the message names the folder.
    if (!ensurePrivateFolder(settingsFolder)) {
        if (message)
            *message = QString("TAVO Rurir cannot start: its settings folder %1 cannot be made. Check that its parent "
                               "folder is yours and writable.")
                           .arg(QDir::toNativeSeparators(settingsFolder));
        return nullptr;
    }
    KeptLock::Refusal refusal;
    // The constructor is private, so std::make_unique cannot reach it and the object is made with
    // new inside this member.
    if (auto lock = KeptLock::take(settingsFolder, kSettingsLockFile, settingsHolderText(), &refusal))
        return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(lock)));
    // heldByOther separates a living holder (tell the user to use the open window) from a lock
    // file that cannot be made (give the cause and the errno-based advice).
    if (message)
        *message = refusal.heldByOther
                       ? QString("TAVO Rurir is already running with the settings in %1%2. Use the window that is "
                                 "open; a second one would overwrite its changes.")
                             .arg(QDir::toNativeSeparators(settingsFolder), holderWords(refusal))
                       : QString("TAVO Rurir cannot start: the lock file %1 cannot be made: %2.\n\n%3")
                             .arg(QDir::toNativeSeparators(path), refusal.cause, lockAdvice(refusal));
    return nullptr;
}

QString dataFolderLockPath(DataFolder kind, const QString& folder)
{
    // The Database folder's lock is named after the main database file with ".lock" added; the
    // Datastore's lock is always "Datastore.lock".
    return joinPath(folder, kind == DataFolder::Database ? QString(kMainDatabaseFile) + ".lock"
                                                         : QString("Datastore.lock"));
}

namespace {

const char* folderWord(DataFolder kind) { return kind == DataFolder::Database ? "Database folder" : "Datastore"; }

QString inUseText(DataFolder kind, const QString& folder, const KeptLock::Refusal& owner)
{
    const QString who = owner.pid.isEmpty()
                            ? QString("another TAVO Rurir program (its process is not one this system shows here, "
                                      "as one in another container would be: which one it is is unknown)")
                            : QString("another TAVO Rurir program (host %1, process %2)").arg(owner.host, owner.pid);
    const QString what = kind == DataFolder::Database ? "overwrite each other's records"
                                                      : "take each other's incoming files and overwrite each "
                                                        "other's record of them";
    return QString("The %1\n  %2\nis in use by %3.\n\nTwo programs on one %1 would %4. End the other program "
                   "first, or use a %1 of your own.")
        .arg(folderWord(kind), QDir::toNativeSeparators(folder), who, what);
}

QString cannotClaimText(DataFolder kind, const QString& folder, const QString& lockPath,
                        const KeptLock::Refusal& refusal)
{
    return QString("TAVO Rurir cannot claim the %1\n  %2\nThe lock file %3 cannot be made: %4.\n\n%5")
        .arg(folderWord(kind), QDir::toNativeSeparators(folder), QDir::toNativeSeparators(lockPath), refusal.cause,
             lockAdvice(refusal));
}

}  // namespace

DataFolderLock::DataFolderLock(DataFolder kind, std::unique_ptr<KeptLock> lock, QString folder)
    : m_kind(kind), m_lock(std::move(lock)), m_folder(std::move(folder))
{
}

DataFolderLock::~DataFolderLock() = default;

std::unique_ptr<DataFolderLock> DataFolderLock::claim(DataFolder kind, const QString& folder, QString* message)
{
    const QString path = dataFolderLockPath(kind, folder);
    KeptLock::Refusal refusal;
    // The file name comes from dataFolderLockPath, so the claim and anything that reports the lock
    // path agree on one name. Unlike InstanceLock::claim, this does not make the folder.
    auto lock = KeptLock::take(folder, QFileInfo(path).fileName(), holderText(), &refusal);
    if (!lock) {
        if (message)
            *message = refusal.heldByOther ? inUseText(kind, folder, refusal)
                                           : cannotClaimText(kind, folder, path, refusal);
        return nullptr;
    }
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(kind, std::move(lock), folder));
}

// False when there is no KeptLock as well as when the lock no longer holds.
bool DataFolderLock::holds() const { return m_lock && m_lock->holds(); }

namespace {
std::vector<std::unique_ptr<DataFolderLock>>& heldFolders()
{
    // A function-local static: made on first use and destroyed at exit, when each held lock is let
    // go with its DataFolderLock.
    static std::vector<std::unique_ptr<DataFolderLock>> held;
    return held;
}
}  // namespace

bool holdDataFolder(DataFolder kind, const QString& folder, QString* message, bool* claimedNow)
{
    // Cleared first so every return, the early ones included, leaves claimedNow defined.
    if (claimedNow) *claimedNow = false;
    auto& held = heldFolders();
    const QFileInfo info(folder);
    // A blank path or one that is not an existing folder is neither claimed nor refused.
    if (folder.trimmed().isEmpty() || !info.isDir()) return true;
    // Canonical paths make two spellings of one folder (through a link, with "..") match one
    // entry.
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
    // claimedNow is set only here, after a new lock was stored; a reused claim leaves it false.
    held.push_back(std::move(lock));
    if (claimedNow) *claimedNow = true;
    return true;
}

bool claimDataFolder(DataFolder kind, const QString& folder, QString* message)
{
    // A blank path makes no folder and claims nothing, as holdDataFolder would do.
    if (folder.trimmed().isEmpty()) return true;
    if (!ensurePrivateFolder(folder)) {
        if (message)
            *message = QString("The %1\n  %2\ncannot be made.").arg(folderWord(kind), QDir::toNativeSeparators(folder));
        return false;
    }
    // claimedNow is not passed, so callers of this function cannot tell a new claim from a reused
    // one.
    return holdDataFolder(kind, folder, message);
}

void releaseDataFolder(DataFolder kind, const QString& folder)
{
    auto& held = heldFolders();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // Every entry of this kind and canonical path is removed; destroying it releases its lock. A
    // folder not held is a no-op.
    std::erase_if(held, [&](const std::unique_ptr<DataFolderLock>& lock) {
        return lock->kind() == kind && QFileInfo(lock->folder()).canonicalFilePath() == canonical;
    });
}

}  // namespace tavo
