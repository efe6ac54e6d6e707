#include "platform/net/Curl.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <mutex>

namespace tavo::net {

CurlEasy newCurlEasy(QString* error)
{
    if (!ondemand::available(kCurlLibrary, error)) return {};
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlEasy h(curl_easy_init());
    if (!h && error) *error = QStringLiteral("The network library could not start.");
    return h;
}

void appendSlist(CurlSlist& list, const QByteArray& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (!grown) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

QString curlErrorText(CURLcode code, const char* errorBuffer)
{
    if (errorBuffer && *errorBuffer) return QString::fromUtf8(errorBuffer).trimmed();
    return QString::fromUtf8(curl_easy_strerror(code));
}

namespace {

// How long a transfer with a progress function sleeps at most between two
// looks at it (and so how soon a cancel takes effect).
constexpr int kPollMs = 50;
// A call into the library that lasts this long is a wait for the server.
constexpr int kConfirmingMs = 500;

// What the common reply codes of mail and FTP servers mean (files: of an
// FTP server, whose replies are about files, not mailboxes).
QString replyMeaning(long code, bool files)
{
    switch (code) {
    case 421: return QStringLiteral("the service is not available now");
    case 450:
    case 550: return files ? QStringLiteral("the file is not available") : QStringLiteral("the mailbox is not available");
    case 451: return QStringLiteral("the server failed on its side");
    case 452:
    case 552: return QStringLiteral("the server has no room for it");
    case 501: return QStringLiteral("the server did not accept a value given to it");
    case 530: return QStringLiteral("not logged in: the user name or password was refused");
    case 534:
    case 535: return QStringLiteral("the user name or password was refused");
    case 553: return QStringLiteral("the name is not allowed there");
    case 554: return QStringLiteral("the server refused the message");
    default: return {};
    }
}

// The progress function of one transfer, asked by performTransfer's loop
// and by the library's own waits, at most once every kPollMs between them.
struct Watch {
    const TransferProgress& progress;
    bool stopped = false;  // the function said stop
    bool allSent = false;  // ... when all had gone and the server was to confirm it
    QElapsedTimer sinceAsked;
    QElapsedTimer inPerform;  // since the library was last handed control

    bool ask(curl_off_t up, curl_off_t upTotal, curl_off_t down, curl_off_t downTotal, bool confirming = false)
    {
        if (stopped) return false;
        sinceAsked.restart();
        const bool sending = up > 0 || upTotal > 0;
        const qint64 total = qint64(std::max<curl_off_t>(0, sending ? upTotal : downTotal));
        if (progress(qint64(sending ? up : down), total)) return true;
        stopped = true;
        allSent = confirming || (upTotal > 0 && up >= upTotal);
        return false;
    }
};

int askWhileWaiting(void* data, curl_off_t downTotal, curl_off_t down, curl_off_t upTotal, curl_off_t up)
{
    auto* watch = static_cast<Watch*>(data);
    if (watch->stopped) return 1;
    if (!watch->sinceAsked.hasExpired(kPollMs)) return 0;
    // The library calls this from inside one call for that long only while
    // it waits for a server's reply once everything has gone (the end of a
    // message, an upload, the commands after it).
    const bool confirming = watch->inPerform.hasExpired(kConfirmingMs);
    return watch->ask(up, upTotal, down, downTotal, confirming) ? 0 : 1;
}

}  // namespace

CURLcode performTransfer(CURL* h, const TransferProgress& progress, bool* allSent, CURLM* session)
{
    if (allSent) *allSent = false;
    if (!progress) return curl_easy_perform(h);
    // The multi interface, so that the transfer is looked at every kPollMs
    // whatever the peer does: a silent server is left at once when asked.
    // Where the library itself waits for a server's confirmation (the end
    // of a message, an upload's reply, the commands after it), it asks the
    // same function through its progress callback, about once a second.
    Watch watch{progress, false, false, {}, {}};
    watch.sinceAsked.start();
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &askWhileWaiting);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // Alone, the session ends with the transfer, so that its goodbye (QUIT)
    // is waited for here, where the progress function is asked, and not
    // when the multi handle goes, where nothing is.
    if (!session) curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    CurlMulti own(session ? nullptr : curl_multi_init());
    CURLM* multi = session ? session : own.get();
    CURLcode result = CURLE_OK;
    if (!multi || curl_multi_add_handle(multi, h) != CURLM_OK) {
        result = CURLE_OUT_OF_MEMORY;
        multi = nullptr;
    }
    while (multi) {
        int running = 0;
        watch.inPerform.start();
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        bool done = false;
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                done = true;
            }
        if (done) break;
        if (watch.stopped || running == 0) {
            if (watch.stopped) result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_off_t up = 0, upTotal = 0, down = 0, downTotal = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &up);
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &upTotal);
        curl_easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &downTotal);
        if (!watch.ask(up, upTotal, down, downTotal)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        // Leaving a mail or FTP session politely (QUIT) would wait for
        // the server's answer; a stopped transfer waits for nothing.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, 1L);
        if (allSent) *allSent = watch.allSent;
    }
    // Taking the handle out of the multi handle drops an unfinished
    // connection; a finished one stays in a session's for its next transfer.
    if (multi) curl_multi_remove_handle(multi, h);
    own.reset();
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, nullptr);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, nullptr);
    return result;
}

QString hostPortText(const QString& host, int port)
{
    const bool bracket = host.contains(':') && !host.startsWith('[');
    return (bracket ? "[" + host + "]" : host) + ":" + QString::number(port);
}

QString serverAt(const QString& role, const QString& host, int port)
{
    return QStringLiteral("The %1 at %2").arg(role, hostPortText(host, port));
}

QString transferFailureText(CURL* h, CURLcode code, const char* errorBuffer, const QString& server)
{
    const QString detail = curlErrorText(code, errorBuffer);
    double seconds = 0;
    curl_easy_getinfo(h, CURLINFO_TOTAL_TIME, &seconds);
    long reply = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
    // A command of ours that the server refused (a rename, a delete) is
    // told by the refusal's own reply, whatever came after it.
    if (code == CURLE_QUOTE_ERROR && errorBuffer) {
        bool number = false;
        const long said = QByteArray(errorBuffer).left(3).toLong(&number);
        if (number && said >= 400) reply = said;
    }
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("The transfer was cancelled.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("%1 did not answer within %2 s.").arg(server).arg(std::max(1, qRound(seconds)));
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("%1 cannot be found: the server's name is not known.").arg(server);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("%1 cannot be reached: nothing there accepts a connection.").arg(server);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("%1 refused the user name or password%2.")
            .arg(server, reply > 0 ? QStringLiteral(" (reply %1)").arg(reply) : QString());
    case CURLE_USE_SSL_FAILED: return QStringLiteral("%1 offers no secure connection (TLS).").arg(server);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("%1 gave no secure connection that could be trusted (TLS): %2").arg(server, detail);
    default: break;
    }
    if (reply >= 400) {
        QString meaning = replyMeaning(reply, server.contains(QLatin1String("FTP server")));
        // 450 and 550 stand for many reasons (no such file, no right to it,
        // a rule of the server's own): where the server gave its words, they
        // say which, and no gloss of ours stands beside them.
        if ((reply == 450 || reply == 550) && errorBuffer && *errorBuffer) meaning.clear();
        return QStringLiteral("%1 refused it with reply %2%3. The server said: %4")
            .arg(server)
            .arg(reply)
            .arg(meaning.isEmpty() ? QString() : " (" + meaning + ")", detail);
    }
    return QStringLiteral("%1 could not complete the transfer: %2").arg(server, detail);
}

bool isConnectFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return true;
    default:
        return false;
    }
}

}  // namespace tavo::net
