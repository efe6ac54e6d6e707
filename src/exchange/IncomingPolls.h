#pragma once
// The polls of the task timer: the office's schedule, project and list files
// arriving in the exchange mailbox or in the user's folders of the exchange
// FTP server, fetched and handed to their imports.
//
// What arrives is imported only when it is meant for this installation: mail
// from the office address with an exchange subject, FTP files named for the
// logged-in user. A file or message that imported is deleted from the server
// after its import committed, while it is still the file that was imported:
// an FTP file is claimed before it is fetched (renamed to a name of the
// program's own) and deleted under that name, so that a file the office puts
// under the old name meanwhile is never touched; where the server cannot
// rename, the file is deleted only while its size and content are those
// imported; a mail only while its unique ID and size are those fetched.
// One whose content the import refused is left where it is, its local copy
// kept aside, and recorded once: it is fetched again only when new content
// arrives. One that this installation failed to import for a reason of its
// own (see ExchangeResult::local: a busy or read-only database, a full disk)
// is left on its server unrecorded and fetched again at the next poll.
// Every connection and reader error is recorded, each condition once while
// it lasts. Each poll looks at every file on its server and decides it by
// the record of imports alone (see ReceivedFiles and IncomingPollsPlan);
// while that cannot be read, a poll fetches, imports and deletes nothing.

#include "exchange/ExchangeMail.h"
#include "exchange/ReceivedFiles.h"
#include "app/MailAttachment.h"
#include "platform/fs/KeptFiles.h"
#include "platform/net/Ftp.h"
#include "platform/net/Pop3.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tavo::db {
class Connection;
}

namespace tavo {

struct SPrefs;

// What an exchange mail carries, by its subject: a case-sensitive search
// anywhere in it, tested in this order.
enum class MailRoute { None, Schedule, Project, Lists };
MailRoute mailRouteOf(const QString& subject);

// True when the sender is the office: the address equals the service address
// setting (case-insensitively, spaces around ignored). Nothing is from the
// office while that setting is empty.
bool isOfficeSender(const QString& fromAddress, const QString& serviceEmail);

// The file an exchange mail of that route may carry: its base name (the part
// after the last separator) ends with ".xml"; for lists it is exactly
// "tavo_lists.xml".
bool isExchangeAttachment(MailRoute route, const QString& fileName);

// True for an FTP file meant for that user: a plain base name ending with
// ".xml" that holds <personnelID>_<kind>, the ID starting the name or
// following a character that is not a digit ("5_Schedule" is not
// "15_Schedule"). No name is meant for a negative ID.
bool isPersonnelFile(const QString& name, int personnelID, const QString& kind);

// Why a poll may not start now; a poll that may not does nothing and the next
// tick tries again.
struct PollGate {
    bool loggedIn = false;
    bool pollRunning = false;      // another poll (or an import started by one) is under way
    bool modalOpen = false;        // an editor, dialog or message box is open
    bool transactionOpen = false;  // an import or save holds a transaction of a connection
};
bool pollMayStart(const PollGate& gate);

// The three polls' settings.
net::Pop3Account pop3AccountOf(const SPrefs& prefs);

// Where the polls keep files: downloads and attachments under unique names in
// Incoming, local copies of failed files in Failed, both private folders of
// the data store; the record is the data store's "Incoming.log" (with the
// previous one beside it as "Incoming.log.1"). "Incoming.journal" is the
// record of imports of earlier versions, read once into the main database
// (see takeOldJournal).
struct IncomingFolders {
    QString incoming;
    QString failed;
    QString log;
    QString journal;
    static IncomingFolders of(const QString& datastore);
};

// What the start asks the record of imports of the content of a file left
// in Incoming: whether it is on record as refused, and the name of its copy
// in Failed when one is recorded (refused; empty when none is); and where a
// copy is kept now (kept).
struct RefusedCopies {
    std::function<std::optional<QString>(const QString& sha256)> refused;
    std::function<void(const QString& sha256, const QString& keptName)> kept;
};

// At start, before any poll: what a run that ended part-way (killed, or
// lost its power) left in Incoming, as its marks name it (see
// IncomingFetch). A file whose content is on record as refused and has no
// copy in Failed goes there, and that is recorded; any other file it marked
// is removed: its server still holds it unless it was imported, and the
// record of imports decides it at the next poll. Whether a copy is in
// Failed is the record's word (the folder is not read: a start does no work
// that grows with it). A download cut short is a temporary of its own,
// removed with the others (see temporaryMarks). A file in Incoming that this
// version of the program did not put there is left where it is and recorded
// once. An Incoming that is not the program's own folder (a link in its
// place) is not looked into, and that is recorded. Returns the count of
// files kept aside.
int sweepIncomingLeftovers(const IncomingFolders& folders, const RefusedCopies& copies);

// The record of imports an earlier version kept beside the data (see
// takeOldJournal), taken into the main database, and the files that version
// left in Incoming: those whose name has its form ("<six letters>-<name>")
// and whose content its record names are its own, and are handled as a
// killed run's (a refused one kept in Failed once, the others removed); any
// other file there is left. The lines to record. Throws db::DbError.
QStringList takeEarlierRecord(db::Connection& mainDatabase, const IncomingFolders& folders);

// What a start does with the polls' folders, before any poll: the earlier
// record taken, then what a killed run left sorted. Each line is recorded.
void prepareIncomingAtStart(db::Connection& mainDatabase, const IncomingFolders& folders);

// Why the polls cannot keep files now: a link, a dangling link or a file in
// the place of Incoming or Failed (never followed); empty when both are the
// program's own folders (made when missing).
QString incomingFoldersProblem(const IncomingFolders& folders);

// A new empty private file in folder whose name ends with name (for a
// download or a kept copy); empty when none can be made.
QString reserveIncomingFile(const QString& folder, const QString& name);

// What one poll fetches into Incoming. Incoming is opened once, as the
// program's own folder (never through a link), and every file goes in
// through that opened folder, so that a link put in its place meanwhile
// leads nowhere. Each file is marked as fetched (in the data store's
// ".fetched") before it holds anything, and is removed only while it is
// still the file fetched. The marks of a run that stopped are what the
// start looks at (sweepIncomingLeftovers); nothing else in Incoming is
// taken for the program's.
class IncomingFetch {
public:
    explicit IncomingFetch(const IncomingFolders& folders);
    ~IncomingFetch();
    IncomingFetch(const IncomingFetch&) = delete;
    IncomingFetch& operator=(const IncomingFetch&) = delete;
    // Why nothing can be fetched (a link or a file in the place of
    // Incoming, Failed or ".fetched"); empty when files can be.
    const QString& problem() const { return m_problem; }
    // A new empty file in Incoming whose name ends with name: its path,
    // empty when none can be made (why then says why).
    QString reserve(const QString& name, QString* why = nullptr);
    // A mail's XML attachment, saved into Incoming (see saveXmlAttachment).
    SavedAttachment saveAttachment(const QString& fileName, const QByteArray& body);
    // folder/name on the FTP server, fetched over the reserved path local.
    net::FtpResult download(const net::FtpAccount& account, const QStringList& folder, const QString& name,
                            const QString& local, const net::FtpProgress& progress);
    // Removes the fetched file at path while it is still the file fetched.
    void remove(const QString& path);

private:
    bool made(const QString& path, const FileIdentity& identity);
    IncomingFolders m_folders;
    QString m_markProblem;  // why the last file could not be marked
    KeptFolder m_incoming;
    std::unique_ptr<OwnMark> m_mark;
    std::map<QString, FileIdentity> m_fetched;
    QString m_problem;
};
// Moves a failed file's local copy into the Failed folder under a unique
// name; the new path, or the old one when it cannot be moved, or empty when
// the file is no longer there.
QString keepAside(const QString& path, const IncomingFolders& folders);
// Where keepAside's result says the file is, to follow "the file is ":
// "kept as <path>", or that it is no longer to be found.
QString keptAsText(const QString& kept);

// Appends one dated line to the record. Never given a password. A record
// that has reached maxBytes is first renamed to "<log>.1" (replacing the one
// there), so the two files together stay near twice that size.
inline constexpr qint64 kIncomingLogMaxBytes = 1 << 20;
// The record is the program's own file: a link, a folder or anything else in
// its place is never written through; the sentence saying so is returned
// (empty when the line was written).
QString appendIncomingLog(const QString& logPath, const QString& line, qint64 maxBytes = kIncomingLogMaxBytes);

// The imports the polls hand files to, and the record of imports they decide
// by (see ReceivedFiles). Each import is given the row that says its file
// was imported and writes it in its own transaction, so that the two commit
// together; it returns its real result. Project and list files wait (are
// neither fetched nor recorded) while projectWaits says so, that is while a
// project is open: a project file would replace it, a list file would change
// the lists that its windows hold. An import that answers cancelled did not
// run (the program was busy, or the poll is being stopped): its file stays
// where it is, unrecorded, for the next poll, and this poll ends there.
struct IncomingFile {
    QString path;         // the local copy
    ReceivedFile record;  // the row the import writes in its own transaction
    // Told by the import the moment it has committed, before anything it
    // shows: the poll records then that the file was imported (an import
    // that never tells it has it recorded once it returns).
    std::function<void()> committed;
    // The file as it came, and where from, in words: "1_Project_P1.xml" and
    // "on the FTP server ftp.example.org (folder TAVO/Projects/Personnel)",
    // or the attachment and "attached to the mail \"Project P1\" from
    // office@example.org".
    QString name;
    QString origin;
};
using IncomingImport = std::function<ExchangeResult(const IncomingFile& file)>;

// A change of the record of imports that a poll makes (see ReceivedFiles):
// a file whose content was refused (Refused), a mail that is no exchange
// mail (Ignored), a file whose import an earlier version left
// unconfirmed and the database holds (Imported), a file claimed before its
// rename (Claim) or a claim that no rename followed (Unclaim), the file at a
// place gone from its server (Gone), a refused content's copy kept in Failed
// (Kept: sha256 and kept), an FTP server of file's account that does not
// rename (NoRename: the answer holds a row when it was on record before).
struct RecordChange {
    enum class What { Refused, Ignored, Imported, Claim, Unclaim, Gone, Kept, NoRename };
    What what = What::Gone;
    ReceivedFile file;
};

// What the record of imports answers: the rows of one folder whose files
// their servers still hold, or why it cannot be read or written now.
struct RecordAnswer {
    bool ok = false;
    QString error;
    std::vector<ReceivedFile> rows;
};

struct IncomingImports {
    IncomingImport schedule;
    IncomingImport project;
    IncomingImport lists;
    // The record's rows of the folder of that source (kind, server, folder)
    // whose files their servers still hold.
    std::function<RecordAnswer(const ReceivedFile& where)> recorded;
    // The record's rows of the account of what whose whole text is
    // what.whole, whether or not their server still holds them (see
    // receivedOfWhole).
    std::function<RecordAnswer(const ReceivedFile& what)> ofWhole;
    // Makes a change of the record.
    std::function<RecordAnswer(const RecordChange& change)> note;
    // Whether the database holds what the file at path (a file of that route)
    // brings: for a file whose import an earlier version left unconfirmed.
    std::function<bool(MailRoute route, const QString& path)> holds;
    std::function<bool()> projectWaits;
    // What the removal of a file already imported follows instead of the
    // poll's going: a stopped poll still removes it, within a bound (see
    // PollRunner::stop). Empty: the removal is bounded by the account's
    // time-outs only.
    net::TransferProgress finishing;
    // Told (with the file's folder and name) as the removal of a file that
    // was imported begins, and with an empty text once it has ended.
    std::function<void(const QString& what)> removing;
    // Told when an import failed, once its local copy was kept aside (or
    // removed), and once while the same failure repeats: the route, the file
    // as it came ("TAVO/Schedules/5_Schedule_a.xml", or the attachment and
    // its mail), why, and what becomes of it, as sentences that name no
    // place the file has left. The poll does not wait for it.
    std::function<void(MailRoute route, const QString& file, const QString& why, const QString& next)> refused;
    // Told what an import that succeeded has to say to the user (its
    // ExchangeResult's text), once the poll is done with its file: after its
    // removal from the server, so that no box holds the removal back. The
    // poll does not wait for it.
    std::function<void(MailRoute route, const QString& text)> imported;
    // Told once what the user must act on: an FTP server that cannot rename
    // files, where two installations polling one account may both import a
    // file (the text says what to do; caption). The poll does not wait for it.
    std::function<void(const QString& text, const QString& caption)> warning;
    // How long a file on an FTP server must stay the same (its size, and its
    // time where the server tells one) before a poll takes it: a file the
    // office is still uploading is left for a later poll.
    int settleMs = 3000;
    // How long a file that ends before its document does (inside an element
    // or a tag, or before its first element) must stay the same before a
    // poll judges it as it is: until then it may still be arriving (an
    // upload that pauses, or that its client resumes into it), and it is left
    // on the server, unclaimed, told once as still arriving, never as
    // refused. Kept for the run (see PollMemory::arriving).
    int arrivingMs = 10 * 60 * 1000;
};

// The imports and the record of imports taken from the main database on the
// calling thread: the record's functions read and write mainDatabase.
void recordIn(IncomingImports& imports, db::Connection& mainDatabase);

// Whether mainDatabase holds what the file at path (of that route) brings: a
// schedule file's task, a project file's project (by its ID), every row of
// a list file's lists. False when the file cannot be read.
bool databaseHoldsFile(db::Connection& mainDatabase, MailRoute route, const QString& path);

using IncomingRecord = std::function<void(const QString& line)>;

struct PollOutcome {
    bool reached = false;  // the server answered the listing
    int imported = 0;
    int failed = 0;  // kept: import failed or unreadable
    int left = 0;    // not for this installation, left untouched
};

// What the polls keep from one poll to the next in a run: the mails that are
// not for this installation, by their ID and size (see mailLeftKey; a mail
// never changes, so it is not fetched again in the run), and the last line
// told of each file, so that a failure that repeats at every poll (a refused
// delete) is told once.
struct PollMemory {
    std::set<QString> mailUids;
    std::map<QString, QString> told;  // "<folder>/<name>" or the mail's ID: line
    std::set<QString> noRename;       // the FTP servers that refused to rename a file
    // What an FTP server told of each of the user's files at the last look
    // ("<account> <folder>/<name>": its stamp), so that a file seen the same
    // by an earlier poll is taken without a wait.
    std::map<QString, QString> seen;
    // The files that read cut short ("<account> <folder>/<name>"): their
    // content (its checksum) and since when it has been the same.
    struct Arriving {
        QString sha256;
        std::chrono::steady_clock::time_point since;
    };
    std::map<QString, Arriving> arriving;
};

// The mailbox (UIDL, RETR, DELE, QUIT). Mail of an exchange subject from the
// office address goes to its import with its attachment; the message is
// deleted once that import succeeded, and the session ends there with QUIT,
// so that the deletion holds whatever happens next; a new session goes on
// with the rest. With going, the poll can be stopped from another thread:
// once it answers false, the transfer under way is dropped and nothing more
// is fetched or imported, but a message already imported is still deleted
// (following imports.finishing).
//
// Every mail not left earlier in the run is fetched whole and known by its
// full text, whatever unique ID the mailbox gives it: one whose text is on
// record as imported is deleted without being imported again, and that is
// recorded; one on record as refused, or as not for this installation, is
// left and told no more. (A row of an earlier version, which knows the
// content of the mail's file only, decides a mail of its ID and size by that
// content.) A mail just imported is deleted only while the mailbox holds its
// text under its ID. A mail is named by its subject. The session is ended
// (QUIT) before a mail's import runs, so that no session waits while the
// import (and any message it shows) waits for the user; the deletion has a
// session of its own, and what the import has to tell is told after it.
// Nothing is fetched while the record of imports cannot be read. A project
// or list mail that waits while a project is open is known by its headers
// alone (TOP), never fetched whole until it is imported.
PollOutcome pollMailbox(const net::Pop3Account& account, const QString& serviceEmail, const IncomingFolders& folders,
                        const IncomingImports& imports, PollMemory& memory, const IncomingRecord& record,
                        const net::TransferProgress& going = {});

enum class FtpPoll { Schedules, Projects };
// The FTP folder of that poll, from the login folder.
QStringList ftpPollFolder(FtpPoll poll);

// One FTP folder: every file named for the user, in listing order, is
// claimed (renamed to a name of the program's own, "<name>.taken-<six
// letters>", written in the record before the rename), downloaded under its
// claim, imported, and deleted under its claim once imported; a claim an
// earlier poll left is taken up first. A file is claimed only once it has
// stopped changing (settleMs) and reads whole, or has stayed cut short for
// arrivingMs: until then its upload may go on into it. A file that something
// else removed while it was imported is told as gone. A file the office puts under the old
// name meanwhile is a new file. Where the server does not rename, the file
// is fetched under its own name and deleted only while its size and content
// are those imported (a file replaced since is left, and fetched as new).
// going stops it as it does the mailbox poll; the deletion of a file already
// imported follows imports.finishing. A file whose content is on record as
// imported from there is deleted without being imported again, and that is
// recorded; one whose content was refused is left, and told no more (under
// its claim, or, unclaimed, until the server tells another size or time for
// it or its content differs); one that this installation failed to import is
// fetched again at the next poll. Nothing is fetched, and nothing deleted,
// while the record of imports cannot be read.
PollOutcome pollFtpFolder(const net::FtpAccount& account, FtpPoll poll, int personnelID,
                          const IncomingFolders& folders, const IncomingImports& imports, PollMemory& memory,
                          const IncomingRecord& record, const net::TransferProgress& going = {});

}  // namespace tavo
