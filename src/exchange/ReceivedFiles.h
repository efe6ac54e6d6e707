#pragma once
// The record of what the polls fetched and what became of it: the main
// database's ReceivedFiles. A file that imported is written there by its
// import, in the import's own transaction, so that the two commit together
// or not at all; a file whose content was refused is written once it was
// refused; an FTP file the poll takes for itself (see claims below) is
// written before it is taken. Each poll decides every file on its server by
// it alone (see IncomingPollsPlan). A row stays (Gone) once its server no
// longer holds the file.
//
// Rows are kept by account, as the server knows it: the user, the host in
// lower case, the port, and the address the server answered at. A row is of
// the account polled now when user and port agree (a row of an earlier
// version knows no port, and agrees with any) and either the host or the
// address does, so that one server under another spelling of its name
// (its address, its name in capitals) is one server. Addresses are kept in
// one spelling whatever their family (an IPv4 address mapped into IPv6 is
// IPv4; IPv6 in its shortest form), and the machine itself (localhost, any
// loopback address of either family) is 127.0.0.1.
//
// A file on an FTP server is claimed before it is fetched: renamed to a name
// of the program's own ("<name>.taken-<six letters>"), then fetched,
// imported and deleted under that name, which nobody else writes. Rows of a
// claimed file carry that name as their claim.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

namespace db {
class Connection;
}

// An account of a server, as the record keeps it.
struct ReceivedAccount {
    QString user;
    QString host;     // in lower case, without a final "."
    int port = 0;     // 0: not known (recorded by an earlier version)
    QString address;  // the address the server answered at; empty when not known
    // The account polled as user at host:port, the server answering at address.
    static ReceivedAccount of(const QString& user, const QString& host, int port, const QString& address = {});
    // Whether a row recorded under recorded is a row of this account.
    bool holds(const ReceivedAccount& recorded) const;
    // "user@host:port", to name it.
    QString text() const;
};

struct ReceivedFile {
    enum class Kind { Ftp, Mail };
    enum class Outcome {
        Imported,
        Refused,  // its content was refused: it waits for new content
        Claimed,  // an FTP file taken for fetching (renamed to its claim), not yet imported
        Pending,  // named by an earlier version's record as being imported, never confirmed
        Ignored,  // a mail that is no exchange mail (by its subject), left in the mailbox
    };
    Kind kind = Kind::Ftp;
    ReceivedAccount account;
    QString folder;   // the FTP folder ("TAVO/Schedules"); empty for mail
    QString name;     // the FTP file name the office gave it, or the mail's unique ID
    QString claim;    // the name an FTP file was renamed to when it was claimed; empty when not
    qint64 size = 0;  // of the file as fetched
    // What the server told of it as it was fetched: for an FTP file its size
    // and time ("<size> <time>"), for a mail its size in the mailbox; empty
    // when nothing (and in rows of earlier versions for mail).
    QString stamp;
    QString sha256;   // of its content (for a mail, of the file it carried), in hex
    // Of the whole of what the server held as it was fetched: a mail's full
    // text, in hex; empty for FTP files and in rows of earlier versions.
    QString whole;
    Outcome outcome = Outcome::Imported;
    QString kept;     // a refused file's copy in Failed (its name there); empty when none
    QString subject;  // a mail's subject; empty for FTP

    // Where the file is on its server now: its claim, or its name.
    const QString& place() const { return claim.isEmpty() ? name : claim; }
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

// Records that the FTP server of account does not rename files; false when
// that was on record already (it was told before). Throws db::DbError.
bool recordWithoutRename(db::Connection& mainDatabase, const ReceivedAccount& account);

// Writes the row: inside the transaction under way on the connection, or in
// one of its own. Throws db::DbError.
void recordReceived(db::Connection& mainDatabase, const ReceivedFile& file);
// The rows whose files their servers still hold (not Gone) of one account's
// folder (kind, account, folder of where), oldest first. Throws db::DbError.
std::vector<ReceivedFile> receivedStillThere(db::Connection& mainDatabase, const ReceivedFile& where);
// The rows of one account (kind and account of where) of the content
// where.whole, whether or not their server still holds them, oldest first:
// a mail is known by its full text, whatever ID its mailbox gives it now.
// Throws db::DbError.
std::vector<ReceivedFile> receivedOfWhole(db::Connection& mainDatabase, const ReceivedFile& where);
// Marks the rows of the file at that place (its claim when it has one, else
// its unclaimed name) as gone from their server. Throws db::DbError.
void markReceivedGone(db::Connection& mainDatabase, const ReceivedFile& file);
// In one transaction: the rows of the unclaimed file named file.name take
// the claim file.claim, and file is written as the claim's first row
// (Claimed). Throws db::DbError.
void claimReceived(db::Connection& mainDatabase, const ReceivedFile& file);
// Undoes a claim that no rename followed: its rows are the unclaimed file's
// again, and the Claimed row goes. Throws db::DbError.
void unclaimReceived(db::Connection& mainDatabase, const ReceivedFile& file);
// Whether a file of that content is on record as refused; the name of its
// copy in Failed when one is recorded (empty when none). Nothing when it is
// not refused. Throws db::DbError.
std::optional<QString> refusedCopy(db::Connection& mainDatabase, const QString& sha256);
// Records kept as the copy in Failed of the refused content sha256. Throws
// db::DbError.
void recordRefusedCopy(db::Connection& mainDatabase, const QString& sha256, const QString& kept);

// An installation's record kept by an earlier version of the program, the
// data store's "Incoming.journal" (see IncomingJournal), with any rewrite of
// it that a kill left beside it (".Incoming.journal.<six letters>.new"):
// what they name is written into ReceivedFiles, once; an entry that version
// left pending (it may have committed its import before it ended) is
// written as Pending, and the polls decide it by what the database holds.
// The journal is renamed to "Incoming.journal.taken" beside it, each
// rewrite to its own name without the leading "." and with ".taken" after
// it. Anything but a plain file in their place is left alone, and so is a
// rewrite that holds no entry that can be read (told with the journal). The
// lines to record; empty when there was nothing to take.
struct OldJournal {
    QStringList told;
    // The checksums of the files the earlier version named, with the outcome
    // it gave each (for its files left in Incoming).
    std::vector<ReceivedFile> entries;
};
OldJournal takeOldJournal(db::Connection& mainDatabase, const QString& journalPath);

}  // namespace tavo
