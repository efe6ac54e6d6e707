#pragma once
// What a poll decides, apart from its transfers: from what its server lists
// and what the record of imports holds (see ReceivedFiles), what it fetches,
// imports, deletes or leaves; and, once a file is fetched, what becomes of it
// by its content. The polls (IncomingPolls) carry these decisions out.
//
// An FTP file named for the user is claimed before it is fetched (renamed to
// a name of the program's own), then fetched, imported and deleted under
// that name: a file the office puts under the old name meanwhile is a new
// file, never touched. Where the server cannot rename, the file is fetched
// under its own name and deleted only while its content is the one
// fetched. A mail is deleted only while its full text is the one on record.

#include "exchange/ReceivedFiles.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tavo {

// The name a claim of name takes ("<name>.taken-<letters>"; letters are six
// letters or digits).
QString claimNameOf(const QString& name, const QString& letters);
// The name the office gave a claimed file: nothing when claim is no claim's
// name.
std::optional<QString> claimedName(const QString& claim);

// ---------------------------------------------------------------- FTP

// What a poll of one FTP folder does with one file.
struct FtpStep {
    enum class Act {
        Claim,           // rename it to a claim, then fetch the claim
        Fetch,           // fetch it where it is (a claim of ours, or a file the server cannot rename)
        RemoveImported,  // delete it from the server without importing it again
        Leave,           // its content was refused and has not changed: nothing
    };
    Act act = Act::Leave;
    QString place;                    // its name on the server now
    QString name;                     // the name the office gave it
    std::vector<ReceivedFile> rows;   // the record's rows of it, oldest first
};

struct FtpFolderPlan {
    std::vector<FtpStep> steps;       // in the order to take them: claims of ours first, then new files
    std::vector<ReceivedFile> gone;   // rows whose file the server no longer holds (by place)
    // Claims the server no longer lists while it lists their names: the
    // rename may never have happened, so their rows are the name's again.
    std::vector<ReceivedFile> unclaimed;
};

// The poll of one folder: names as the server lists them, in its order;
// rows, the record's rows of that account and folder (oldest first); the
// files named for personnelID and kind ("Schedule", "Project") are the
// user's. Each of them is fetched (claimed first, where the server renames)
// and decided by its content. stamps: what the server told now of a claim
// ("<size> <time>", or "<size>"), where it was asked (a claim whose content
// was refused: it is fetched again once the server tells it changed).
// renames: false once the server has refused to rename a file.
FtpFolderPlan planFtpFolder(const QStringList& names, const std::vector<ReceivedFile>& rows, int personnelID,
                            const QString& kind, const std::map<QString, QString>& stamps, bool renames);
// The names whose stamp the plan needs: the claims of ours listed whose
// content the record holds as refused.
QStringList ftpStampsWanted(const QStringList& names, const std::vector<ReceivedFile>& rows);

// ---------------------------------------------------------------- mail

struct MailListed {
    int number = 0;
    QString uid;
    qint64 size = -1;  // as the mailbox lists it; -1 when it does not tell
};

struct MailStep {
    enum class Act {
        Fetch,  // fetch it whole and decide it by its full text (and its file's content)
        Leave,  // refused, or not for this installation, and told before in this run: nothing
    };
    Act act = Act::Leave;
    MailListed mail;
    // The rows an earlier version kept of its ID and size, oldest first: they
    // know the content of the file it carried, not its full text.
    std::vector<ReceivedFile> rows;
};

struct MailboxPlan {
    std::vector<MailStep> steps;     // in the mailbox's order
    std::vector<ReceivedFile> gone;  // rows whose ID and size the mailbox no longer lists
};

// A mail left in this run, as the polls remember it: its ID and its size.
QString mailLeftKey(const MailListed& mail);

// The poll of a mailbox: its messages as listed, the record's rows of that
// account (oldest first), and the mails left alone earlier in this run (see
// mailLeftKey). Every other mail is fetched: a mail is the one on record
// only while its full text is, whatever its ID (a mailbox rebuilt gives its
// IDs again, to other mails of the same size too).
MailboxPlan planMailbox(const std::vector<MailListed>& messages, const std::vector<ReceivedFile>& rows,
                        const std::set<QString>& leftThisRun);

// ---------------------------------------------------------------- a file fetched

// What becomes of a file fetched, by its content.
enum class FetchedAct {
    Import,
    RemoveUnimported,  // its content is on record as imported from there: removed without an import
    LeaveRefused,      // its content is on record as refused from there: left, told before
    AskWhetherHeld,    // an earlier version left its import of this content unconfirmed: the database says
    FetchAgainLater,   // it was still being written as it was fetched
};
// fetched: its size and checksum; sizeNow: the size the server tells of it
// after the fetch (-1 when it tells none); rows: the record's rows of it.
FetchedAct decideFetched(qint64 size, const QString& sha256, qint64 sizeNow, const std::vector<ReceivedFile>& rows);

}  // namespace tavo
