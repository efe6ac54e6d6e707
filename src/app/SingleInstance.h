#pragma once
// One running program per settings folder and per Database folder: two would
// overwrite each other's edits of the same data.

#include <QString>

#include <memory>

class QLockFile;

namespace tavo {

class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Claims the settings folder for this process. Null, with message set to
    // what to tell the user, when another running program holds it (a lock
    // left by a program that ended is taken over).
    static std::unique_ptr<InstanceLock> claim(const QString& settingsFolder, QString* message);

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> file);
    std::unique_ptr<QLockFile> m_file;
};

// The lock file beside the main database of a Database folder.
QString databaseLockPath(const QString& databaseFolder);

// The Database folder claimed by one program: an advisory lock of the system
// on the lock file beside the main database, which the system lets go when
// the program ends in any way (a kill included), so no lock outlives its
// program. The file tells the host and process that hold it.
class DatabaseFolderLock {
public:
    ~DatabaseFolderLock();
    DatabaseFolderLock(const DatabaseFolderLock&) = delete;
    DatabaseFolderLock& operator=(const DatabaseFolderLock&) = delete;

    // Null, with message set to what to tell the user, when another program
    // (of this machine or another one sharing the folder) holds the folder or
    // when no lock can be made there.
    static std::unique_ptr<DatabaseFolderLock> claim(const QString& databaseFolder, QString* message);

    const QString& folder() const { return m_folder; }

private:
    DatabaseFolderLock(int fd, QString folder) : m_fd(fd), m_folder(std::move(folder)) {}
    int m_fd;
    QString m_folder;
};

// Claims a Database folder for the rest of the run; a folder this program
// holds already stays held. False, with message set, when another program
// holds it or no lock can be made there. A folder that does not exist holds
// nothing to overwrite: it is not claimed and gives true (the start then says
// that the main database is missing).
bool holdDatabaseFolder(const QString& databaseFolder, QString* message);

}  // namespace tavo
