/*
 * Builds SMTP and FTP accounts from the settings and sends exchange files with them.
 * deliverExchangeFile first checks the local file and the sender address. It then either uploads
 * by FTP and follows with a notice mail through SendEmail, or sends the file as the attachment of
 * one SendEmail. The same progress function goes to every transfer, so the user can stop any of
 * them.
 */
#include "exchange/ExchangeMail.h"

#include "platform/fs/KeptFiles.h"

#include "app/MailSender.h"
#include "platform/fs/Paths.h"
#include "platform/net/Transfer.h"

#include <QFile>
#include <QFileInfo>

namespace tavo {

net::SmtpAccount smtpAccountOf(const SPrefs& prefs)
{
    net::SmtpAccount a;
    a.host = prefs.SmtpHost;
    a.port = prefs.SmtpPort;
    a.username = prefs.SmtpUsername;
    a.password = prefs.SmtpPassword;
    a.useTLS = prefs.SmtpUseTLS;
    return a;
}

net::FtpAccount ftpAccountOf(const SPrefs& prefs)
{
    net::FtpAccount a;
    a.host = prefs.FTPServer;
    a.port = prefs.FTPPort;
    a.username = prefs.FTPUsername;
    a.password = prefs.FTPPassword;
    return a;
}

ExchangeResult SendEmail(const SPrefs& prefs, const QString& to, const QString& from, const QString& subject,
                         const QString& body, const QString& attachmentPath, const net::TransferProgress& progress)
{
    net::MailMessage m;
    m.from = from;
    m.to = {to};
    m.subject = subject;
    m.body = body;
    // A path that is not a regular file is dropped without a word, and the mail still goes without
    // an attachment.
    if (!attachmentPath.isEmpty() && QFileInfo(attachmentPath).isFile()) {
        const auto data = readFile(attachmentPath, qint64(1) << 31);
        if (!data) return {false, QString("Can not read %1.").arg(attachmentPath)};
        net::MailAttachment a;
        // Only the base name travels. A name that safeBaseName rejects ends the send before any
        // connection is made.
        const auto base = safeBaseName(QFileInfo(attachmentPath).fileName());
        if (!base) return {false, QString("The attachment name of %1 is not valid.").arg(attachmentPath)};
        a.fileName = *base;
        a.data = *data;
        // Names ending in .xml, in any letter case, get an explicit XML content type. Other names
        // keep the attachment's default.
        if (a.fileName.endsWith(".xml", Qt::CaseInsensitive)) a.contentType = "application/xml";
        m.attachments.push_back(std::move(a));
    }
    const net::SendResult r = net::sendMail(smtpAccountOf(prefs), m, progress);
    ExchangeResult out{r.ok, r.error};
    out.cancelled = r.cancelled;
    return out;
}

QString noticeMailWaitText(const SPrefs& prefs)
{
    return QString("The file is on the FTP server. Waiting for the mail server at %1 to take its notice mail to %2.")
        .arg(net::hostPortText(prefs.SmtpHost.trimmed(), prefs.SmtpPort), prefs.ServiceEmail.trimmed());
}

ExchangeResult deliverExchangeFile(const SPrefs& prefs, const ExchangeRoute& route, const QString& localPath,
                                   Delivery delivery, const QString& body, const net::TransferProgress& progress,
                                   const SendStage& told)
{
    // Checked first, so a missing file leads to neither an upload nor a mail.
    if (!QFileInfo(localPath).isFile()) return {false, QString("The file %1 is missing.").arg(localPath)};
    // Without an address to send from nothing goes, not even the upload
    // whose notice could not follow it.
    const MailSender sender = mailSenderOf(prefs);
    if (!sender.ok()) return {false, sender.problem};
    if (delivery == Delivery::Ftp) {
        const net::FtpResult up =
            net::ftpUpload(ftpAccountOf(prefs), route.ftpFolder, route.fileName, localPath, progress);
        if (!up) {
            ExchangeResult failed{false, up.error};
            // A part file left on the server is told, not taken for nothing sent.
            failed.cancelled = up.failure == net::FtpResult::Failure::Cancelled && !up.partLeft;
            return failed;
        }
        // told hears of the wait before the notice mail starts, so the window shows it while the
        // mail server is being reached.
        if (told) told(noticeMailWaitText(prefs));
        ExchangeResult notice = SendEmail(prefs, prefs.ServiceEmail, sender.address, route.subject, body, {}, progress);
        if (!notice)
            notice.text = "The file was uploaded, but its notice mail could not be sent.\n\n" + notice.text;
        // Set whatever the notice mail gave: a failed or stopped notice still reports the file as
        // having reached the office.
        notice.delivered = true;
        return notice;
    }
    ExchangeResult sent =
        SendEmail(prefs, prefs.ServiceEmail, sender.address, route.subject, body, localPath, progress);
    // For a plain mail, the file reached the office exactly when the mail was accepted.
    sent.delivered = sent.ok;
    return sent;
}

}  // namespace tavo
