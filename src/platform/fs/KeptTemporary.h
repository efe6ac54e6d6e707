#pragma once
// Temporaries written beside a file and put in its place whole, and the
// register of marks that names them until they are placed or removed.

#include "platform/fs/KeptFolder.h"
#include "platform/fs/OwnMark.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tavo {

// A temporary beside a file of a kept folder: made new and private under
// "." + name + "." + six letters + suffix, named in a mark in the register
// of temporaries (see temporaryMarks) before it exists, and removed when it
// goes unless it was put in place; a kill leaves it marked for the next
// start.
class KeptTemporary {
public:
    static std::unique_ptr<KeptTemporary> make(const KeptFolder& folder, const QString& name, const QString& suffix,
                                               QString* problem);
    ~KeptTemporary();
    KeptTemporary(const KeptTemporary&) = delete;
    KeptTemporary& operator=(const KeptTemporary&) = delete;
    const KeptEntry& entry() const { return m_entry; }
    QString path() const { return m_folder.filePath(m_entry.name); }
    // The file it stands for, as messages name it.
    QString target() const { return m_folder.filePath(m_name); }
    // Writes bytes into it; a failure names the file it stands for.
    bool fill(const QByteArray& bytes, QString* problem, bool sync = true) const;
    // Opens it for writing from its start (a descriptor to close), or -1
    // with problem set to the cause, for a message naming the file it stands
    // for (never the temporary).
    int openToWrite(QString* problem) const;
    // Renames it over name in its folder, synced with the folder; false
    // with problem set. With Mode::OfReplaced a plain file it replaces gives
    // it its mode.
    bool place(const QString& name, QString* problem, KeptFolder::Mode mode = KeptFolder::Mode::Private);

private:
    KeptTemporary(const KeptFolder& folder, QString name, KeptEntry entry, std::unique_ptr<OwnMark> mark);
    const KeptFolder& m_folder;
    QString m_name;
    KeptEntry m_entry;
    std::unique_ptr<OwnMark> m_mark;
    bool m_placed = false;
};

// The register of the temporaries that the program writes beside a file
// (an export, a page of a document set, a kept file written whole, a
// download) and of its working folders: "Exports" in the settings folder,
// opened as the program's own folder (never through a link). A start
// removes what its marks held by no one name.
QString temporaryMarksFolder();
KeptFolder temporaryMarks(bool make);

}  // namespace tavo
