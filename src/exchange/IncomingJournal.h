#pragma once
// The record of imports of earlier versions of the program: the data
// store's "Incoming.journal", a JSON list of what the polls had imported and
// not yet removed from its server, and of what failed. It is only read now,
// once, into the main database (see takeOldJournal in ReceivedFiles).
// It was the program's own plain file: a link, a folder or anything else in
// its place is never followed or read. A journal cut short gives what can be
// read of it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavo {

// One entry of the journal.
struct ImportedFile {
    enum class Kind { Ftp, Mail };
    Kind kind = Kind::Ftp;
    QString server;  // "user@host" of the account it came from
    QString folder;  // the FTP folder ("TAVO/Schedules"); empty for mail
    QString name;    // the FTP file name, or the mail's unique ID
    qint64 size = 0;  // of the file that was imported
    QString sha256;   // of that file, in hex
    // Written down as its import began and never confirmed: that version
    // may have ended right after the import committed, so it counts as
    // imported where the database holds what its file brought (see
    // takeOldJournal).
    bool pending = false;
    // The import failed; stamp is what the server said of the FTP file
    // then (its size and time), empty when it said nothing.
    bool failed = false;
    QString stamp;
};

// The checksum of a file's content, in hex.
QString contentChecksum(const QByteArray& content);
// Of a file on disk; empty when it cannot be read.
QString fileChecksum(const QString& path);

// What reading the journal came to.
struct JournalRead {
    enum class State {
        Missing,   // no journal
        Read,      // read whole
        Damaged,   // a plain file that is not a whole journal (cut short, other bytes, too large)
        NotAFile,  // a link, a folder or anything but a plain file is in its place
    };
    State state = State::Missing;
    std::vector<ImportedFile> entries;  // what could be read
    QString problem;                    // why it is not whole, as a sentence
    QStringList held;                   // the copies of damaged journals it named
};

class IncomingJournal {
public:
    explicit IncomingJournal(QString path) : m_path(std::move(path)) {}
    const QString& path() const { return m_path; }
    JournalRead read() const;

private:
    QString m_path;
};

}  // namespace tavo
