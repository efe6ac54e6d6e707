#pragma once
// Plain HTTP(S) GET requests through libcurl, and the query text they carry.

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tavo::net {

struct HttpOptions {
    long connectTimeoutMs = 10000;
    long transferTimeoutMs = 30000;
    qsizetype maxReplyBytes = 1 << 20;  // a longer reply is an error
    // An account for servers that ask for one (sent only when asked);
    // never part of an error text.
    QString username;
    QString password;
    // What the server is to the user, for the failure text ("The update
    // server at host:port did not answer within 10 s.").
    QString serverRole = QStringLiteral("server");
    // With it, the request can be stopped (see TransferProgress).
    TransferProgress progress;
    // A bound on a whole exchange of several requests, the time that its
    // user is told: each request is given no more than the time left (none
    // once it has passed), and a time-out at that end is told as the whole
    // bound ("did not answer within 30 s"). Without it, each request has
    // only its own time-outs above.
    struct TotalBound {
        QDeadlineTimer end;
        long boundMs = 0;
    };
    std::optional<TotalBound> total;
    // Starts the bound of a whole exchange now.
    static TotalBound boundFromNow(long ms) { return {QDeadlineTimer(ms), ms}; }
};

struct HttpReply {
    enum class Failure { None, Connect, Transfer, Cancelled };
    Failure failure = Failure::None;  // Connect: the peer was never reached
    long status = 0;                  // the HTTP status when the peer answered
    QByteArray body;
    QString error;  // why the request failed; never holds the URL
    bool timedOut = false;  // it ran out of time (its own, or the whole exchange's bound)
    bool transferred() const { return failure == Failure::None; }
};

// "name=value&..." with every name and value percent-encoded as UTF-8
// (only RFC 3986 unreserved characters stay as they are).
QByteArray encodeQuery(const std::vector<std::pair<QString, QString>>& items);

// True for an https URL, or an http URL whose host is this machine.
bool isSecureOrLocalUrl(const QString& url);

// One GET. Redirects are not followed; certificates are verified.
HttpReply httpGet(const QByteArray& url, const HttpOptions& options = {});

}  // namespace tavo::net
