#pragma once
// What the polls imported and have not yet removed from its server, and what
// failed to import and is still there.
//
// A poll removes a file (or mail) from its server only after its import
// committed. Between the two a stop, a refused delete or a killed program
// would leave it there to be imported a second time, which replaces a task
// and loses what was done with it since, or brings a project in twice. So the
// poll writes down each import before the removal and crosses it off once the
// server has let go of the file; each later poll removes what is still
// written down without importing it again, when the server's file is the same
// (by its checksum). A file of another content under that name is new work.
//
// An entry is written down (pending) as its import begins and confirmed by
// the import itself as soon as it has committed, so that a program killed
// while the import still shows its outcome has the import on record.
//
// A file that failed to import is written down as failed, with what the
// server told of it then: it is told once, and fetched again only when the
// server's file has changed.
//
// The journal is a small file of the data store (beside Incoming.log), so it
// lives with the Incoming and Failed folders it speaks of, whatever project
// or main database is open; it is rewritten whole and atomically, mode 0600.
// Once made it stays, also when it holds nothing: the polls make it before
// they record their first line, so a journal missing beside that record was
// lost (removed, or its replacement cut short), and what it named is not
// known; the polls then wait for the user as for a damaged one.
// It is the program's own plain file: a link, a folder or anything else in
// its place is never followed, read or replaced. A journal that cannot be
// read is set aside whole (renamed beside it), what could be read of it is
// kept, and the new journal holds the name of the copy until the user has
// chosen to let the polls import again (see release()).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

// One import whose file is still on its server, or one file that failed.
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
    // The import failed (or the file could not be read): the file was left
    // on its server and told. stamp is what the server said of the FTP file
    // then (its size and time), empty when it said nothing.
    bool failed = false;
    QString stamp;

    bool sameSource(const ImportedFile& other) const
    {
        return kind == other.kind && server == other.server && folder == other.folder && name == other.name;
    }
    // Imported and not yet removed from its server.
    bool imported() const { return !pending && !failed; }
};

// The checksum the journal keeps of a file's content.
QString contentChecksum(const QByteArray& content);
// Of a file on disk; empty when it cannot be read.
QString fileChecksum(const QString& path);

// What reading the journal came to.
struct JournalRead {
    enum class State {
        Missing,   // no journal: nothing is written down
        Read,      // read whole
        Damaged,   // a plain file that is not a whole journal (cut short, other bytes, too large)
        NotAFile,  // a link, a folder or anything but a plain file is in its place
        Lost,      // missing, although the polls kept one (their record is there)
    };
    State state = State::Missing;
    std::vector<ImportedFile> entries;  // what could be read
    QString problem;                    // why it cannot be used, as a sentence
    // The copies of damaged journals, each named until the user let the
    // polls go on.
    QStringList held;
    // The polls may go by it: it was read whole (or there is none) and no
    // damaged copy waits for the user.
    bool usable() const { return (state == State::Missing || state == State::Read) && held.isEmpty(); }
};

class IncomingJournal {
public:
    // keptMark: a file that is there once the polls have kept a journal (their
    // record, beside it); without one a missing journal is never told lost.
    explicit IncomingJournal(QString path, QString keptMark = {})
        : m_path(std::move(path)), m_mark(std::move(keptMark))
    {
    }

    const QString& path() const { return m_path; }
    JournalRead read() const;
    // What is written down; nothing when there is no journal or it cannot
    // be used (see read()).
    std::vector<ImportedFile> entries() const;
    // The entry of that source (kind, server, folder, name), if any.
    std::optional<ImportedFile> find(const ImportedFile& source) const;
    // Writes the entry down, replacing one of the same source; false when the
    // journal cannot be written (error() says why).
    bool add(const ImportedFile& entry);
    // Crosses off the entry of that source; true when none is left.
    bool remove(const ImportedFile& source);
    // Crosses off the entry of that source only while it is pending.
    bool removePending(const ImportedFile& source);
    // Confirms the pending entries of the file with that content: its
    // import has committed. False when the journal cannot be written.
    bool confirm(const QString& sha256);

    // Writes the journal again as it stands (an empty one where there is
    // none yet): false, with error(), when it cannot be written now, so
    // that nothing is imported or removed from a server that it could not
    // record.
    bool check();

    // A damaged journal is renamed to a new name beside it (kept for the
    // user), and a new one written with what could be read of it and the
    // copies' names as held (those it held itself, then this one). The
    // copy's path; empty when the journal is not damaged or cannot be set
    // aside (error() says why, and it stays as it is).
    QString setAsideDamaged();
    // The user chose to let the polls import again: the held copies are no
    // longer named (the copies themselves stay where they are), and a lost
    // journal is made again, empty.
    bool release();

    // Why the last change could not be written.
    const QString& error() const { return m_error; }

private:
    bool write(const std::vector<ImportedFile>& entries, const QStringList& held);
    bool change(const std::function<bool(std::vector<ImportedFile>&)>& edit);
    QString m_path;
    QString m_mark;
    QString m_error;
};

}  // namespace tavo
