#pragma once
// A POP3 mailbox session through libcurl: one connection for the listing,
// the retrievals and the deletions of one poll, ended with QUIT when the
// session ends, so that the deletions take effect then and only then.

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace tavo::net {

struct Pop3Account {
    QString host;
    int port = 110;
    QString username;
    QString password;  // never part of an error text
    // On: TLS is required (STLS, or implicit TLS on port 995) and the
    // server's certificate and name are verified. Off: plain.
    bool useTLS = false;
    long connectTimeoutMs = 10000;
    long transferTimeoutMs = 60000;
};

struct Pop3Result {
    bool ok = false;
    QString error;  // why not; never holds the password
    bool cancelled = false;  // stopped through the session's progress function
    explicit operator bool() const { return ok; }
};

// One message of the mailbox: its number in this session, its unique ID,
// and its size as the mailbox lists it (-1 when it does not tell).
struct Pop3Message {
    int number = 0;
    QString uid;
    qint64 size = -1;
};

class Pop3Session {
public:
    // With a progress function the session can be stopped from outside
    // (see TransferProgress): it is asked every few tens of milliseconds
    // while a command waits for the server, as in every watched transfer, the
    // command ends at once when it answers false, and no command is sent after.
    explicit Pop3Session(Pop3Account account, TransferProgress progress = {});
    ~Pop3Session();  // ends the session (QUIT) when it is open
    Pop3Session(const Pop3Session&) = delete;
    Pop3Session& operator=(const Pop3Session&) = delete;

    // Logs in and lists the messages with their unique IDs (UIDL) and sizes
    // (LIST).
    Pop3Result open(std::vector<Pop3Message>& messages);
    // The address the server answered at; empty before it answered.
    QString peer() const;
    // The whole message, as the server holds it.
    Pop3Result retrieve(int number, QByteArray& message);
    // The message's header alone (TOP n 0), without fetching its body.
    Pop3Result header(int number, QByteArray& header);
    // Marks the message deleted; it goes when the session ends with QUIT.
    Pop3Result remove(int number);
    // From now on the session follows progress in place of the one it was
    // made with, and a stop seen before is forgotten: to finish what a
    // stopped caller had begun (a deletion and the QUIT that makes it hold).
    // An empty progress never stops the session.
    void continueWith(TransferProgress progress);
    // Ends the session with QUIT. Nothing is deleted when the session ends
    // without it (a broken connection). A stopped session sends its QUIT
    // (the server deletes on receiving it) and waits about a second at most
    // for the answer.
    void close();

private:
    Pop3Result perform(int number, const char* command, bool body, QByteArray* out);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The "n uid" lines of a UIDL answer; malformed lines are left out.
std::vector<Pop3Message> parseUidlListing(const QByteArray& listing);
// The sizes of a LIST answer ("n size" lines) given to the messages of those
// numbers; malformed lines are left out.
void addListedSizes(std::vector<Pop3Message>& messages, const QByteArray& listing);

}  // namespace tavo::net
