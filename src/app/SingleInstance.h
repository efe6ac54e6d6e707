#pragma once
// One running program per settings folder and per Database folder: two would
// overwrite each other's edits of the same data.

#include <QString>

#include <memory>

namespace tavo {

class KeptLock;

class InstanceLock {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Claims the settings folder for this process: the system's lock on its
    // lock file "TAVO-Rurir.lock" (and on the folder), which only a living
    // program holds, so a program that ended in any way leaves no lock.
    // Null, with message set to what to tell the user, when another running
    // program holds it, or when no lock can be taken there (a link, a folder
    // or anything but a plain file in the lock file's place, a folder that
    // cannot be made or written, a full disk), told with its cause.
    static std::unique_ptr<InstanceLock> claim(const QString& settingsFolder, QString* message);

private:
    explicit InstanceLock(std::unique_ptr<KeptLock> lock);
    std::unique_ptr<KeptLock> m_lock;
};

// The settings folder's lock file.
inline constexpr const char* kSettingsLockFile = "TAVO-Rurir.lock";

// The two data folders that the settings name, each claimed by one running
// program: the Database folder (the main and project databases) and the
// Datastore (the exchange files, the polls' journal and log, templates, the
// remembered login). Each is a setting of its own, so two installations may
// share one and not the other.
enum class DataFolder { Database, Datastore };

// The lock file of a data folder: beside the main database in the Database
// folder, "Datastore.lock" in the Datastore.
QString dataFolderLockPath(DataFolder kind, const QString& folder);

// A data folder claimed by one program: an advisory lock of the system on
// the folder's lock file, which the system lets go when the program ends in
// any way (a kill included), so no lock outlives its program. The file tells
// the host and process that hold it. Where the system allows it the folder
// itself is locked too, so that a lock file removed while the program runs
// lets no second program in.
class DataFolderLock {
public:
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Null, with message set to what to tell the user, when another program
    // (of this machine or another one sharing the folder) holds the folder or
    // when no lock can be made there: a link, a folder or anything but a
    // plain file in the lock file's place is refused, never followed.
    static std::unique_ptr<DataFolderLock> claim(DataFolder kind, const QString& folder, QString* message);

    DataFolder kind() const { return m_kind; }
    // Whether the claim still holds the folder: its lock file (and the
    // folder, when locked itself) are still the ones locked, not removed or
    // made again since.
    bool holds() const;
    const QString& folder() const { return m_folder; }

private:
    DataFolderLock(DataFolder kind, std::unique_ptr<KeptLock> lock, QString folder);
    DataFolder m_kind;
    std::unique_ptr<KeptLock> m_lock;
    QString m_folder;
};

// Claims a data folder for the rest of the run; a folder this program holds
// already stays held, and one whose lock file or folder was removed (or made
// again) since is claimed again. False, with message set, when another program holds it
// or no lock can be made there. A folder that does not exist holds nothing to
// overwrite: it is not claimed and gives true (the start then says that the
// main database is missing). claimedNow tells whether this call claimed it.
// A refusal names the other program: from its lock file, or, when that file
// is gone, from the system's list of locks on the folder.
bool holdDataFolder(DataFolder kind, const QString& folder, QString* message, bool* claimedNow = nullptr);

// The folder is made when missing (the program starts working in it), then
// held as holdDataFolder does.
bool claimDataFolder(DataFolder kind, const QString& folder, QString* message);

// Lets go of a folder this program claimed for a change that was then
// refused.
void releaseDataFolder(DataFolder kind, const QString& folder);

}  // namespace tavo
