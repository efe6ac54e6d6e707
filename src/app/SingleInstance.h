#pragma once
// One running program per settings folder: two would overwrite each other's
// edits of the same data.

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

}  // namespace tavo
