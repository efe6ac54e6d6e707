#pragma once
// The record of what the polls fetched and what became of it: the main
// database's ReceivedFiles. A file that imported is written there by its
// import, in the import's own transaction, so that the two commit together
// or not at all; a file whose content was refused is written once it was
// refused. Each poll decides every file on its server by it alone: a file on
// record as imported is removed from its server without being imported
// again, one on record as refused is left and told no more, any other is
// imported. A row stays (Gone) once its server no longer holds the file.

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

namespace db {
class Connection;
}

struct ReceivedFile {
    enum class Kind { Ftp, Mail };
    enum class Outcome { Imported, Refused };
    Kind kind = Kind::Ftp;
    QString server;  // "user@host" of the account it came from
    QString folder;  // the FTP folder ("TAVO/Schedules"); empty for mail
    QString name;    // the FTP file name, or the mail's unique ID
    qint64 size = 0;  // of the file as fetched
    QString stamp;    // what the FTP server told of it as it was fetched ("<size> <time>"); empty when nothing
    QString sha256;   // of its content, in hex
    Outcome outcome = Outcome::Imported;

    bool sameSource(const ReceivedFile& other) const
    {
        return kind == other.kind && server == other.server && folder == other.folder && name == other.name;
    }
    bool imported() const { return outcome == Outcome::Imported; }
};

// What an import writes into the main database in its own transaction, just
// before it commits, and what undoes it when a later step of the import
// (after that commit) fails and the import is undone.
struct RecordWithImport {
    std::function<void(db::Connection& mainDatabase)> write;
    std::function<void(db::Connection& mainDatabase)> undo;
    explicit operator bool() const { return bool(write); }
};
RecordWithImport recordWithImport(const ReceivedFile& file);

// Writes the row: inside the transaction under way on the connection, or in
// one of its own. Throws db::DbError.
void recordReceived(db::Connection& mainDatabase, const ReceivedFile& file);
// The rows whose files their servers still hold (not Gone) of one account's
// folder (kind, server, folder of where), newest last. Throws db::DbError.
std::vector<ReceivedFile> receivedStillThere(db::Connection& mainDatabase, const ReceivedFile& where);
// Marks every row of that source (kind, server, folder, name) as gone from
// its server. Throws db::DbError.
void markReceivedGone(db::Connection& mainDatabase, const ReceivedFile& source);
// Whether a file of that content is on record as refused.
bool refusedContent(db::Connection& mainDatabase, const QString& sha256);

// The newest row of that source in rows; nothing when it holds none.
std::optional<ReceivedFile> latestOf(const std::vector<ReceivedFile>& rows, const ReceivedFile& source);

// An installation's record kept by an earlier version of the program, the
// data store's "Incoming.journal" (see IncomingJournal): what it names as
// imported or refused is written into ReceivedFiles, once, and the file is
// renamed to "Incoming.journal.taken" beside it. Anything but a plain file
// in its place is left alone. The line to record; empty when there was
// nothing to take.
QString takeOldJournal(db::Connection& mainDatabase, const QString& journalPath);

}  // namespace tavo
