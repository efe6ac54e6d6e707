#include "platform/net/Pop3.h"

#include "platform/net/Curl.h"

#include <QList>

#include <algorithm>

namespace tavo::net {

namespace {

bool validHost(const QString& host)
{
    if (host.isEmpty()) return false;
    for (QChar c : host)
        if (c.unicode() <= 0x20 || c == '/' || c == '@' || c == '?' || c == '#' || c == '\\') return false;
    return true;
}

size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// Keeps the server's last refusal ("-ERR ..."; curl hands a mailbox's
// replies to the header function), so that a refusal is told in the
// server's own words.
size_t keepRefusal(char* data, size_t size, size_t count, void* reply)
{
    QByteArray line(data, qsizetype(size * count));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.startsWith("-ERR")) *static_cast<QByteArray*>(reply) = line.left(512);
    return size * count;
}

}  // namespace

struct Pop3Session::Impl {
    Pop3Account account;
    TransferProgress progress;
    bool stopped = false;
    // The session's connection, kept between its commands; declared before
    // the handle, so that it goes after it.
    CurlMulti connection;
    CurlEasy curl;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray base, user, password;
    QByteArray refusal;  // the server's last "-ERR" reply

    bool going()
    {
        if (!stopped && progress && !progress(0, 0)) stopped = true;
        return !stopped;
    }
    // One command. With a progress function it runs in the short loop of
    // every watched transfer, which asks the function every few tens of
    // milliseconds, also while the server is silent.
    CURLcode run(CURL* h)
    {
        if (!progress) return curl_easy_perform(h);
        if (!connection) connection.reset(curl_multi_init());
        if (!connection) return CURLE_OUT_OF_MEMORY;
        const CURLcode rc = performTransfer(h, progress, nullptr, connection.get());
        if (rc == CURLE_ABORTED_BY_CALLBACK) stopped = true;
        return rc;
    }
};

std::vector<Pop3Message> parseUidlListing(const QByteArray& listing)
{
    std::vector<Pop3Message> out;
    for (const QByteArray& raw : listing.split('\n')) {
        const QList<QByteArray> parts = raw.trimmed().split(' ');
        if (parts.size() != 2) continue;
        bool ok = false;
        const int n = parts[0].toInt(&ok);
        if (!ok || n <= 0 || parts[1].isEmpty() || parts[1].size() > 70) continue;
        out.push_back({n, QString::fromLatin1(parts[1])});
    }
    return out;
}

void addListedSizes(std::vector<Pop3Message>& messages, const QByteArray& listing)
{
    for (const QByteArray& raw : listing.split('\n')) {
        const QList<QByteArray> parts = raw.trimmed().split(' ');
        if (parts.size() < 2) continue;
        bool ok = false, sized = false;
        const int n = parts[0].toInt(&ok);
        const qint64 size = parts[1].toLongLong(&sized);
        if (!ok || !sized || size < 0) continue;
        for (Pop3Message& m : messages)
            if (m.number == n) m.size = size;
    }
}

Pop3Session::Pop3Session(Pop3Account account, TransferProgress progress) : d(std::make_unique<Impl>())
{
    d->account = std::move(account);
    d->progress = std::move(progress);
}

Pop3Session::~Pop3Session() { close(); }

void Pop3Session::close()
{
    // Cleaning up the handle ends its live connection with QUIT; a stopped
    // session's progress function ends the wait for its answer within about
    // a second.
    if (d->curl && d->progress) d->going();
    d->curl.reset();
    d->connection.reset();
}

void Pop3Session::continueWith(TransferProgress progress)
{
    d->progress = std::move(progress);
    d->stopped = false;
}

Pop3Result Pop3Session::perform(int number, const char* command, bool body, QByteArray* out)
{
    const QString at = "Mailbox " + hostPortText(d->account.host, d->account.port) + ": ";
    if (!d->going()) return {false, at + QStringLiteral("the session was stopped."), true};
    CURL* h = d->curl.get();
    const QByteArray url = number > 0 ? d->base + QByteArray::number(number) : d->base;
    d->errorBuffer[0] = 0;
    d->refusal.clear();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, command);
    curl_easy_setopt(h, CURLOPT_NOBODY, body ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    QByteArray sink;
    curl_easy_setopt(h, CURLOPT_WRITEDATA, out ? out : &sink);
    const CURLcode rc = d->run(h);
    if (rc == CURLE_OK) return {true, {}};
    if (rc == CURLE_ABORTED_BY_CALLBACK || d->stopped) return {false, at + QStringLiteral("the session was stopped."), true};
    // A command the server refused is told in its own words.
    const QString what = rc == CURLE_LOGIN_DENIED ? QStringLiteral("the mailbox login was refused")
                         : !d->refusal.isEmpty()
                             ? QStringLiteral("the server refused %1: %2")
                                   .arg(QString::fromLatin1(command ? command : "RETR").section(' ', 0, 0),
                                        QString::fromUtf8(d->refusal))
                             : curlErrorText(rc, d->errorBuffer);
    // The handle stays: when the connection is still alive, ending the
    // session sends QUIT, so the deletions made before the failure count.
    return {false, at + what};
}

Pop3Result Pop3Session::open(std::vector<Pop3Message>& messages)
{
    messages.clear();
    const Pop3Account& a = d->account;
    if (!validHost(a.host)) return {false, QStringLiteral("No valid mail server is set.")};
    if (a.port <= 0 || a.port > 65535) return {false, QStringLiteral("The mail server's port is not valid.")};
    QString why;
    d->curl = newCurlEasy(&why);
    if (!d->curl) return {false, why};
    CURL* h = d->curl.get();
    const bool implicitTls = a.useTLS && a.port == 995;
    QString host = a.host;
    if (host.contains(':') && !host.startsWith('[')) host = "[" + host + "]";
    d->base = QString("%1://%2:%3/").arg(implicitTls ? "pop3s" : "pop3", host).arg(a.port).toUtf8();
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &keepRefusal);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &d->refusal);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, a.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, a.transferTimeoutMs);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, a.connectTimeoutMs / 1000));
    curl_easy_setopt(h, CURLOPT_USE_SSL, a.useTLS ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    d->user = a.username.toUtf8();
    d->password = a.password.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, d->user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, d->password.constData());
    QByteArray listing;
    Pop3Result r = perform(0, "UIDL", true, &listing);
    if (!r) return r;
    messages = parseUidlListing(listing);
    QByteArray sizes;
    r = perform(0, "LIST", true, &sizes);
    if (r) addListedSizes(messages, sizes);
    return r;
}

QString Pop3Session::peer() const
{
    char* ip = nullptr;
    if (!d->curl || curl_easy_getinfo(d->curl.get(), CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || !ip) return {};
    return QString::fromLatin1(ip);
}

Pop3Result Pop3Session::retrieve(int number, QByteArray& message)
{
    message.clear();
    if (!d->curl) return {false, QStringLiteral("The mailbox session is not open.")};
    if (number <= 0) return {false, QStringLiteral("No such message.")};
    return perform(number, nullptr, true, &message);
}

Pop3Result Pop3Session::header(int number, QByteArray& header)
{
    header.clear();
    if (!d->curl) return {false, QStringLiteral("The mailbox session is not open.")};
    if (number <= 0) return {false, QStringLiteral("No such message.")};
    // Sent as it stands on the session's own address: curl would put the
    // number of an address last, after the line count.
    const QByteArray top = "TOP " + QByteArray::number(number) + " 0";
    return perform(0, top.constData(), true, &header);
}

Pop3Result Pop3Session::remove(int number)
{
    if (!d->curl) return {false, QStringLiteral("The mailbox session is not open.")};
    if (number <= 0) return {false, QStringLiteral("No such message.")};
    return perform(number, "DELE", false, nullptr);
}

}  // namespace tavo::net
