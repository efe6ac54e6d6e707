#pragma once
// Outgoing mail over SMTP: one MIME message (a plain-text body, an optional
// HTML alternative, attachments) sent through libcurl.

#include "platform/net/Transfer.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tavo::net {

struct MailAttachment {
    QString fileName;  // base name only; a path or control character is refused
    QByteArray data;
    QString contentType = "application/octet-stream";
};

struct MailMessage {
    QString from;
    std::vector<QString> to;
    QString subject;
    QString body;                 // plain text; CR, LF or CRLF all end a line
    std::optional<QString> html;  // an HTML alternative when set (may be empty)
    std::vector<MailAttachment> attachments;
};

struct SmtpAccount {
    QString host;
    int port = 25;
    QString username;  // no login when empty
    QString password;
    // On: TLS is required (implicit on port 465, STARTTLS otherwise) and the
    // server's certificate and name are verified. Off: plain.
    bool useTLS = false;
    long connectTimeoutMs = 15000;
    long transferTimeoutMs = 120000;
};

struct SendResult {
    bool ok = false;
    QString error;           // why not, when !ok; never holds a password
    bool cancelled = false;  // stopped by the progress function: nothing was sent
    explicit operator bool() const { return ok; }
};

// Sends one message. Every failure (bad address or subject, unreachable
// server, refused login or recipient, time-out) comes back as !ok with its
// text; nothing throws. With a progress function the send can be stopped
// (see TransferProgress); a message stopped before the server took it is
// not sent.
SendResult sendMail(const SmtpAccount& account, const MailMessage& message, const TransferProgress& progress = {});

// A header value as RFC 2047 encoded words (UTF-8, base64) when it holds
// anything but printable ASCII; the text itself otherwise.
QByteArray encodeHeaderText(const QString& text);

// True for a plausible mailbox address: "local@domain" without blanks,
// control characters (CR and LF among them), angle brackets or commas.
bool isValidMailAddress(const QString& address);

}  // namespace tavo::net
