#pragma once
// The transports of the exchange files: the outgoing exchange mail and the
// FTP account, both from the settings, and the delivery of one exchange file
// to the office by FTP (followed by the notice mail) or as a mail attachment.

#include "app/Settings.h"
#include "platform/net/Ftp.h"
#include "platform/net/Smtp.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tavo {

// What an exchange step gives back: whether it worked, and the text to tell.
struct ExchangeResult {
    bool ok = false;
    QString text;
    // The file reached the office although a later step failed (the notice
    // mail after a confirmed upload); text then says what failed.
    bool delivered = false;
    // The disk had no room left; text names its folder.
    bool diskFull = false;
    // The user stopped it: nothing reached the office (a send), nothing was
    // changed (an import).
    bool cancelled = false;
    // An import failed for a reason of this installation, not of the file
    // (a busy, locked or read-only database, a full disk, a file that could
    // not be made or read here): the same file may import later.
    bool local = false;
    explicit operator bool() const { return ok; }
};

// Told when the user stopped a send.
inline constexpr const char* kNothingSentText = "The transfer was cancelled: nothing was sent.";

net::SmtpAccount smtpAccountOf(const SPrefs& prefs);
net::FtpAccount ftpAccountOf(const SPrefs& prefs);

// One plain-text message over SMTP with the outgoing-mail settings. A
// non-empty attachment path that names no file is left out (callers that
// mean to attach check first); the attachment travels under its base name.
// Line ends of any kind in the body go out as CRLF. With a progress
// function the send can be stopped (see net::TransferProgress).
ExchangeResult SendEmail(const SPrefs& prefs, const QString& to, const QString& from, const QString& subject,
                         const QString& body, const QString& attachmentPath,
                         const net::TransferProgress& progress = {});

// Where one kind of exchange file goes.
struct ExchangeRoute {
    QString fileName;       // "Sample_<USID>.xml", the name on the server and of the local copy
    QStringList ftpFolder;  // from the login folder: "..", "TAVO", then the kind's folder
    QString subject;        // of the mail
};

enum class Delivery { Ftp, Mail };

// Sends the local file: by FTP into the route's folder, then a notice mail
// without attachment, or as the attachment of one mail. Mail goes from the
// address of mailSenderOf to ServiceEmail; without one nothing is sent and the
// text names the setting to fill. ok only when the upload was confirmed and
// the mail accepted; the notice goes only after a confirmed upload. delivered
// when the file reached the office: a confirmed upload whatever became of
// its notice, or an accepted mail. Stopped through progress, the result is
// cancelled: the file did not reach the office (an upload stopped before the
// server had all of it keeps no file under the route's name, and its part
// file is removed; one that could not be is told as a failure that names
// it); a notice mail
// stopped after a confirmed upload leaves the result delivered.
// When the send moves on to a step that waits for another server (the
// notice mail after the upload), told hears what it now waits for, in a
// sentence for the window the user watches.
using SendStage = std::function<void(const QString& waitingFor)>;
ExchangeResult deliverExchangeFile(const SPrefs& prefs, const ExchangeRoute& route, const QString& localPath,
                                   Delivery delivery, const QString& body,
                                   const net::TransferProgress& progress = {}, const SendStage& told = {});

// What an FTP send waits for while its notice mail goes: "The file is on the
// FTP server. Waiting for the mail server at <host>:<port> to take its notice
// mail to <office>."
QString noticeMailWaitText(const SPrefs& prefs);

}  // namespace tavo
