#pragma once
// What the polls imported and have not yet removed from its server.
//
// A poll removes a file (or mail) from its server only after its import
// committed. Between the two a stop, a refused delete or a killed program
// would leave it there to be imported a second time, which replaces a task
// and loses what was done with it since, or brings a project in twice. So the
// poll writes down each import before the removal and crosses it off once the
// server has let go of the file; the next poll removes what is still written
// down without importing it again.
//
// An entry is written down (pending) as its import begins and confirmed by
// the import itself as soon as it has committed, so that a program killed
// while the import still shows its outcome has the import on record.
//
// The journal is a small file of the data store (beside Incoming.log), so it
// lives with the Incoming and Failed folders it speaks of, whatever project
// or main database is open; it is rewritten whole and atomically, mode 0600.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tavo {

// One import whose file is still on its server.
struct ImportedFile {
    enum class Kind { Ftp, Mail };
    Kind kind = Kind::Ftp;
    QString server;  // "user@host" of the account it came from
    QString folder;  // the FTP folder ("TAVO/Schedules"); empty for mail
    QString name;    // the FTP file name, or the mail's unique ID
    qint64 size = 0;  // of the file that was imported
    QString sha256;   // of that file, in hex
    // Written down as its import begins and confirmed by the import the
    // moment it has committed (before anything it shows): an entry still
    // pending was never imported and counts for nothing.
    bool pending = false;

    bool sameSource(const ImportedFile& other) const
    {
        return kind == other.kind && server == other.server && folder == other.folder && name == other.name;
    }
};

// The checksum the journal keeps of a file's content.
QString contentChecksum(const QByteArray& content);
// Of a file on disk; empty when it cannot be read.
QString fileChecksum(const QString& path);

class IncomingJournal {
public:
    explicit IncomingJournal(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    // What is written down; nothing when there is no journal. Entries that
    // cannot be read are left out.
    std::vector<ImportedFile> entries() const;
    // The entry of that source (kind, server, folder, name), if any.
    std::optional<ImportedFile> find(const ImportedFile& source) const;
    // Writes the entry down, replacing one of the same source; false when the
    // journal cannot be written.
    bool add(const ImportedFile& entry);
    // Crosses off the entry of that source; true when none is left.
    bool remove(const ImportedFile& source);
    // Crosses off the entry of that source only while it is pending.
    bool removePending(const ImportedFile& source);
    // Confirms the pending entries of the file with that content: its
    // import has committed. False when the journal cannot be written.
    bool confirm(const QString& sha256);

private:
    bool write(const std::vector<ImportedFile>& entries) const;
    QString m_path;
};

}  // namespace tavo
