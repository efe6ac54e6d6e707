/*
 * Reads version text and the update description, and runs the update check as two requests. First
 * it checks the address, then tests the server's root with no account, then fetches the
 * description with the account. Each outcome maps to a status that updateCheckMessage turns into
 * text. One deadline in options.total covers both requests. A wrapper around options.progress
 * records whether the user stopped the check.
 */
#include "app/UpdateCheck.h"

#include "platform/net/Transfer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace tavo {

std::optional<QList<int>> parseVersion(const QString& text)
{
    QString t = text.trimmed();
    // Only one leading "v" or "V" is removed; "vv1" fails the pattern below.
    if (t.startsWith('v') || t.startsWith('V')) t = t.mid(1);
    // One to six parts, each of 1 to 9 digits. Nine digits keep toInt within int range (at most
    // 999,999,999). "v1.2.10" gives {1, 2, 10}; "1..2" and "1.2." are refused.
    static const QRegularExpression form("^[0-9]{1,9}(\\.[0-9]{1,9}){0,5}$");
    if (!form.match(t).hasMatch()) return std::nullopt;
    QList<int> parts;
    for (const QString& p : t.split('.')) parts << p.toInt();
    return parts;
}

int compareVersions(const QList<int>& a, const QList<int>& b)
{
    // Compared as numbers over the longer list, the shorter padded with 0: {1, 10} against {1, 9}
    // gives 1, and {1, 2} against {1, 2, 0} gives 0.
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QString currentProgramVersion()
{
    // Three parts from the build's version macros, so parseVersion accepts this text.
    return QString("%1.%2.%3").arg(TAVO_VERSION_MAJOR).arg(TAVO_VERSION_MINOR).arg(TAVO_VERSION_PATCH);
}

std::optional<UpdateDescription> parseUpdateDescription(const QByteArray& text, QString* error)
{
    UpdateDescription d;
    bool haveVersion = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Comments and section headers are skipped, which is why a key counts in any section; a
        // trailing "\r" goes with trimmed().
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#') || line.startsWith('[')) continue;
        const qsizetype eq = line.indexOf('=');
        // Skips lines with no "=" and lines whose key would be empty.
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toLower();
        // Outside text: one line each, of bounded length.
        const QString value = line.mid(eq + 1).trimmed().left(key == "notes" ? 1000 : 300);
        // The first Version line wins even if it is invalid. Notes and Page test isEmpty, so an
        // empty first value lets a later line fill them.
        if (key == "version" && !haveVersion) {
            d.Version = value;
            haveVersion = true;
        } else if (key == "notes" && d.Notes.isEmpty()) {
            d.Notes = value;
        } else if (key == "page" && d.Page.isEmpty()) {
            d.Page = value;
        }
    }
    if (!haveVersion || !parseVersion(d.Version)) {
        if (error)
            *error = haveVersion ? QString("The update description names no valid version (\"%1\").").arg(d.Version.left(40))
                                 : QString("The update description names no version.");
        return std::nullopt;
    }
    return d;
}

bool testConnection(const QString& url, const net::HttpOptions& options, QString* error)
{
    const net::HttpReply reply = net::httpGet(url.toUtf8(), options);
    // Even a 404 or 500 counts as reachable: only a status of 0 or less, meaning no HTTP answer,
    // fails.
    if (reply.status > 0) return true;  // any answer means the server is reachable
    if (error) *error = reply.error;
    return false;
}

UpdateCheckResult checkForUpdates(const SPrefs& prefs, const QString& runningVersion, net::HttpOptions options)
{
    UpdateCheckResult r;
    const QString address = prefs.UpdateAddress.trimmed();
    if (address.isEmpty()) return r;
    options.serverRole = "update server";
    // The whole check, connection test and all, within the time its
    // failure states.
    if (!options.total) options.total = net::HttpOptions::boundFromNow(options.transferTimeoutMs);
    bool stopped = false;
    if (options.progress)
        options.progress = [inner = options.progress, &stopped](qint64 done, qint64 total) {
            stopped = !inner(done, total);
            return !stopped;
        };
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        r.status = UpdateCheckResult::Refused;
        r.Error = "The update address is not an http or https address.";
        return r;
    }
    // The address is checked before any request, so the account never leaves for a plain-http
    // remote host.
    if (!prefs.UpdateUsername.isEmpty() && !net::isSecureOrLocalUrl(address)) {
        r.status = UpdateCheckResult::Refused;
        r.Error = "The update account is sent only to an https address; change the update address to https.";
        return r;
    }
    // The connection test: the server's root, with no account.
    QUrl root = url;
    // Path, query, fragment and user info are removed, so the test asks only for "/" and carries
    // no account, not even one written into the address.
    root.setPath("/");
    root.setQuery(QString());
    root.setFragment(QString());
    root.setUserInfo(QString());
    if (!testConnection(root.toString(QUrl::FullyEncoded), options, &r.Error)) {
        r.status = stopped ? UpdateCheckResult::Cancelled : UpdateCheckResult::Unreachable;
        return r;
    }
    // The account and the 64 KiB reply cap apply only to the second request.
    options.username = prefs.UpdateUsername;
    options.password = prefs.UpdatePassword;
    options.maxReplyBytes = 64 * 1024;
    const net::HttpReply reply = net::httpGet(url.toString(QUrl::FullyEncoded).toUtf8(), options);
    // The server answered the connection test: a description that does not
    // come in time is told as such, not as a server that cannot be reached.
    if (reply.timedOut) {
        r.status = UpdateCheckResult::Failed;
        r.Error = QString("The update server at %1 answered, but its update description did not come within %2 s.")
                      .arg(net::hostPortText(root.host(), root.port(scheme == "https" ? 443 : 80)))
                      .arg(std::max<long>(1, (options.total->boundMs + 500) / 1000));
        return r;
    }
    if (!reply.transferred()) {
        // Only a connect failure counts as Unreachable here; other transfer failures are Failed
        // with the reply's error.
        r.status = reply.failure == net::HttpReply::Failure::Cancelled ? UpdateCheckResult::Cancelled
                   : reply.failure == net::HttpReply::Failure::Connect ? UpdateCheckResult::Unreachable
                                                                        : UpdateCheckResult::Failed;
        r.Error = reply.error;
        return r;
    }
    if (reply.status != 200) {
        r.status = UpdateCheckResult::Failed;
        // 401 and 403 are told as a refused account, since the account was sent only with this
        // request.
        r.Error = reply.status == 401 || reply.status == 403
                      ? QString("The update server refused the update account (HTTP %1).").arg(reply.status)
                      : QString("The update server answered HTTP %1.").arg(reply.status);
        return r;
    }
    const auto description = parseUpdateDescription(reply.body, &r.Error);
    if (!description) {
        r.status = UpdateCheckResult::Failed;
        return r;
    }
    r.Latest = *description;
    const auto running = parseVersion(runningVersion);
    // latest always has a value: parseUpdateDescription returns nothing for a description without
    // a valid version. An unreadable running version gives UpToDate. Running "1.2" against "1.2.1"
    // gives NewerAvailable.
    const auto latest = parseVersion(description->Version);
    r.status = running && compareVersions(*latest, *running) > 0 ? UpdateCheckResult::NewerAvailable
                                                                 : UpdateCheckResult::UpToDate;
    return r;
}

QString updateCheckMessage(const UpdateCheckResult& r, const QString& runningVersion)
{
    switch (r.status) {
    case UpdateCheckResult::NotConfigured:
        return "No update address is set. Enter it in the Preferences, on the Services tab.";
    case UpdateCheckResult::Refused: return r.Error;
    case UpdateCheckResult::Cancelled: return "The update check was cancelled.";
    case UpdateCheckResult::Unreachable: return "The update server cannot be reached:\n" + r.Error;
    case UpdateCheckResult::Failed: return "The update check failed:\n" + r.Error;
    case UpdateCheckResult::UpToDate: return QString("TAVO Rurir %1 is up to date.").arg(runningVersion);
    case UpdateCheckResult::NewerAvailable: {
        QString text = QString("A newer version of TAVO Rurir is available: %1 (this is %2).")
                           .arg(r.Latest.Version, runningVersion);
        if (!r.Latest.Notes.isEmpty()) text += "\n\n" + r.Latest.Notes;
        if (!r.Latest.Page.isEmpty()) text += "\n\nGet it from: " + r.Latest.Page;
        return text;
    }
    }
    // Reached only with a value outside the enum; it gives empty text.
    return {};
}

}  // namespace tavo
