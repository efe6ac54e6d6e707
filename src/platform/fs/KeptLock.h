#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace tavo {

// A lock of the program's own: a plain file in a folder, never a link,
// locked through the system (flock), which lets it go when its holder ends
// in any way, so a lock never outlives its program. The folder itself is
// locked too where the system allows it, so that a lock file removed while
// held lets no second program in, and so that a folder where no lock file
// can be made (read-only) is still held.
class KeptLock {
public:
    // Why a lock was not taken.
    struct Refusal {
        bool heldByOther = false;  // a living program holds it
        QString pid, host;         // the holder, when it could be told
        QString cause;             // otherwise: why no lock could be taken, as words
        int error = 0;             // and the system's error number, when there was one
    };
    // Takes the lock name in folder (opened as the user named it); holder
    // is written into the file for a refused program's message. Null with
    // refusal set when it cannot be taken.
    static std::unique_ptr<KeptLock> take(const QString& folder, const QString& name, const QByteArray& holder,
                                          Refusal* refusal);
    ~KeptLock();
    KeptLock(const KeptLock&) = delete;
    KeptLock& operator=(const KeptLock&) = delete;
    // Whether it still holds: its lock file (and folder, when locked) are
    // still the ones locked, not removed or made again since.
    bool holds() const;
    const QString& folder() const { return m_folder; }

private:
    KeptLock(QString folder, QString name, int fd, int folderFd)
        : m_folder(std::move(folder)), m_name(std::move(name)), m_fd(fd), m_folderFd(folderFd)
    {
    }
    QString m_folder;
    QString m_name;
    int m_fd;        // the lock file, or -1 when only the folder is locked
    int m_folderFd;  // -1 when the folder itself is not locked by this lock
};

}  // namespace tavo
