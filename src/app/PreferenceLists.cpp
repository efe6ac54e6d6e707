/*
 * Lists the label and chain-of-custody templates found in data-store folders, and tests mail and
 * FTP accounts by logging in with curl. Both tests share one login routine. It checks the host and
 * port, builds a root URL of the given scheme and allows only that protocol. It verifies
 * certificates, runs the transfer through the caller's progress function and turns any failure
 * into text with the password masked.
 */
#include "app/PreferenceLists.h"

#include "platform/fs/Paths.h"
#include "platform/net/Curl.h"

#include <QDir>
#include <QUrl>

namespace tavo {

QStringList LabelFormLists::forPaper(const QString& paper) const
{
    if (paper == "Letter") return Letter;
    if (paper == "A4") return A4;
    if (paper == "Continuous") return Continuous;
    return {};
}

LabelFormLists listLabelForms(const QString& datastore)
{
    LabelFormLists out;
    const QDir dir(joinPath(datastore, "Sample Labels"));
    const QStringList files = dir.entryList({"*.doc", "*.docx"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // The name ends before the first ".doc" in any case, so "Letter Small.DOCX" gives "Letter
        // Small".
        const QString name = file.left(file.indexOf(".doc", 0, Qt::CaseInsensitive));
        // Each cut is the paper word plus its blank: "Letter " is 7 characters, "A4 " is 3 and
        // "Continuous " is 11, so "Letter Small" gives "Small". The words are tested in this
        // order, so a name holding both "Letter" and "A4" goes to Letter.
        if (name.contains("Letter")) out.Letter << name.mid(7);
        else if (name.contains("A4")) out.A4 << name.mid(3);
        else if (name.contains("Continuous")) out.Continuous << name.mid(11);
    }
    return out;
}

QStringList listCocForms(const QString& datastore, const QString& labName)
{
    QStringList out;
    const auto base = safeBaseName(labName);
    // safeBaseName must hand back the lab name unchanged; a name it alters or rejects lists
    // nothing, as does one pathInside gives no folder for.
    if (!base || *base != labName) return out;
    const auto folder = pathInside(joinPath(datastore, "COCs"), labName);
    if (!folder) return out;
    for (const QString& file : QDir(*folder).entryList({"*.xls*"}, QDir::Files, QDir::Name))
        out << file.left(file.indexOf(".xls", 0, Qt::CaseInsensitive));
    return out;
}

namespace {

AccountTestResult loginOnly(const QString& scheme, const QString& role, const QString& host, int port,
                            const QString& username, const QString& password, bool requireTLS, long timeoutMs,
                            const net::TransferProgress& progress)
{
    AccountTestResult r;
    if (host.trimmed().isEmpty()) {
        r.error = "No server is set.";
        return r;
    }
    // Port 0, a negative port or one above 65535 is refused before any handle is made.
    if (port <= 0 || port > 65535) {
        r.error = QString("The port %1 is not a valid port.").arg(port);
        return r;
    }
    net::CurlEasy curl = net::newCurlEasy(&r.error);
    if (!curl) return r;
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host.trimmed());
    url.setPort(port);
    url.setPath("/");
    const QByteArray u = url.toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray user = username.toUtf8(), pass = password.toUtf8();
    CURL* h = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, u.constData());
    // The handle speaks only the scheme it was given.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, scheme.toLatin1().constData());
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);  // log in, transfer nothing
    // With signals off, curl's timeouts do not depend on signal handlers.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // One limit serves both connecting and the whole login, so a slow server fails within
    // timeoutMs in either phase.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // With TLS required the login fails rather than going on unencrypted; on plain pop3 this asks
    // for an upgrade of the connection.
    if (requireTLS) curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (scheme == "ftp") curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
    const CURLcode rc = net::performTransfer(h, progress);
    if (rc != CURLE_OK) {
        // An abort by the progress function is told apart from a failure, so the caller can treat
        // it as a stop by the user.
        r.cancelled = rc == CURLE_ABORTED_BY_CALLBACK;
        r.error = net::transferFailureText(h, rc, errorBuffer, net::serverAt(role, host.trimmed(), port));
        // The password is masked in case the server or curl echoed it into the message.
        if (!password.isEmpty()) r.error.replace(password, "****");
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace

AccountTestResult testIncomingMail(const QString& host, int port, const QString& username, const QString& password,
                                   bool useTLS, long timeoutMs, const net::TransferProgress& progress)
{
    // Port 995 with TLS uses pop3s, where TLS starts at once. Any other port, such as 110 with
    // TLS, uses pop3 and relies on the required-TLS option to upgrade.
    return loginOnly(useTLS && port == 995 ? "pop3s" : "pop3", "incoming mail server", host, port, username,
                     password, useTLS, timeoutMs, progress);
}

AccountTestResult testFtpAccount(const QString& host, int port, const QString& username, const QString& password,
                                 long timeoutMs, const net::TransferProgress& progress)
{
    return loginOnly("ftp", "FTP server", host, port, username, password, false, timeoutMs, progress);
}

}  // namespace tavo
