#pragma once
// Plain HTTP(S) GET requests through libcurl, and the query text they carry.

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QString>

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
};

struct HttpReply {
    enum class Failure { None, Connect, Transfer, Cancelled };
    Failure failure = Failure::None;  // Connect: the peer was never reached
    long status = 0;                  // the HTTP status when the peer answered
    QByteArray body;
    QString error;  // why the request failed; never holds the URL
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
