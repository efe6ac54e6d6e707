#pragma once

#include "platform/fs/KeptFolder.h"
#include "platform/fs/OwnMark.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tavo {

// A private working folder of the program's own in the system's temporary
// folder (for the office program's profile, pages to print, converted
// documents): named prefix + six letters, named in a mark in the register
// of temporaries before it is made, and removed with everything in it
// (links in it as names) when it goes, only while it is still the folder
// made. Whatever else its work makes outside it (a socket of a program it
// started) can be named in its mark too, and goes with it.
class KeptWorkFolder {
public:
    static std::unique_ptr<KeptWorkFolder> make(const QString& prefix, QString* problem);
    ~KeptWorkFolder();
    KeptWorkFolder(const KeptWorkFolder&) = delete;
    KeptWorkFolder& operator=(const KeptWorkFolder&) = delete;
    QString path() const { return m_parent.filePath(m_name); }
    // The folder, opened (never through a link).
    const KeptFolder& folder() const { return m_folder; }
    // Writes a whole new file of the work into the folder; false with
    // problem set (naming the cause, and the system's temporary folder).
    bool write(const QString& name, const QByteArray& bytes, QString* problem) const;
    // Names in the mark a file or socket that a program started for the
    // work made outside the folder, found at path now (never a link).
    bool alsoMark(const QString& path);
    // Removes what alsoMark named, while still the same, and drops it.
    void removeAlsoMarked(const QString& path);
    // Removes the folder now: empty when it is gone, or a sentence naming
    // what stays (marked for the next start).
    QString remove();

private:
    KeptWorkFolder(KeptFolder parent, QString name, FileIdentity identity, KeptFolder folder,
                   std::unique_ptr<OwnMark> mark);
    KeptFolder m_parent;
    QString m_name;
    FileIdentity m_identity;
    KeptFolder m_folder;
    std::unique_ptr<OwnMark> m_mark;
    bool m_removed = false;
};

}  // namespace tavo
