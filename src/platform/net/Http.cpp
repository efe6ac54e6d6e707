/*
 * Sends one GET over a libcurl easy handle and turns the outcome into an HttpReply with a failure
 * kind and user-facing text. httpGet sets the handle up, trims its time-outs to any whole-exchange
 * bound, runs performTransfer with the caller's progress and then sorts the result into Cancelled,
 * Connect or Transfer. writeBody and Sink keep the body within maxReplyBytes. boundPassed gives
 * the reply used both when no time is left before starting and when a time-out comes at the
 * bound's end.
 */
#include "platform/net/Http.h"

#include "platform/net/Curl.h"

#include <QUrl>

#include <algorithm>

namespace tavo::net {

namespace {

// Passed to writeBody through CURLOPT_WRITEDATA; tooLong lets httpGet tell an abort caused by the
// size limit from a network failure.
struct Sink {
    QByteArray* body;
    qsizetype limit;
    bool tooLong = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // A chunk that would pass the limit is refused whole, so body never exceeds limit: with limit
    // 1048576, body at 1048000 and a 1000-byte chunk, nothing is appended and the transfer ends.
    if (sink->body->size() + qsizetype(n) > sink->limit) {
        sink->tooLong = true;
        return 0;  // aborts the transfer
    }
    sink->body->append(data, qsizetype(n));
    return n;
}

// A request that the whole exchange's bound ended, or left no time for.
HttpReply boundPassed(const QString& server, const HttpOptions::TotalBound& bound)
{
    HttpReply reply;
    reply.failure = HttpReply::Failure::Connect;
    reply.timedOut = true;
    reply.error = QStringLiteral("%1 did not answer within %2 s.")
                      .arg(server)
                      .arg(std::max<long>(1, (bound.boundMs + 500) / 1000));
    return reply;
}

}  // namespace

QByteArray encodeQuery(const std::vector<std::pair<QString, QString>>& items)
{
    QByteArray out;
    for (const auto& [name, value] : items) {
        // The separator goes only between pairs, so no items give an empty result.
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

bool isSecureOrLocalUrl(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    const QString host = url.host().toLower();
    // Only these three literal host spellings count as this machine; any other name or address
    // makes an http URL false.
    return host == "localhost" || host == "127.0.0.1" || host == "::1";
}

HttpReply httpGet(const QByteArray& url, const HttpOptions& options)
{
    HttpReply reply;
    CurlEasy curl = newCurlEasy(&reply.error);
    if (!curl) {
        reply.failure = HttpReply::Failure::Transfer;
        return reply;
    }
    CURL* h = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Sink sink{&reply.body, options.maxReplyBytes};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // With redirects off, status and body are the first server's own answer.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    const QUrl parsed(QString::fromUtf8(url));
    // The port falls back to the scheme's default when the URL names none, so the failure text
    // always shows host:port.
    const QString server =
        serverAt(options.serverRole, parsed.host(), parsed.port(parsed.scheme() == "https" ? 443 : 80));
    long connectMs = options.connectTimeoutMs, transferMs = options.transferTimeoutMs;
    if (options.total) {
        // QDeadlineTimer gives 0 once expired and -1 when it never expires, so a negative value
        // keeps the request's own time-outs; with connect 10000, transfer 30000 and 4000 left,
        // both become 4000.
        const qint64 left = options.total->end.remainingTime();
        if (left == 0) return boundPassed(server, *options.total);
        if (left > 0) {
            connectMs = long(std::min<qint64>(connectMs, left));
            transferMs = long(std::min<qint64>(transferMs, left));
        }
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, transferMs);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Declared outside the if so the password is still at hand after the transfer, to be masked in
    // the error text.
    const QByteArray user = options.username.toUtf8(), password = options.password.toUtf8();
    if (!options.username.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }

    const CURLcode rc = performTransfer(h, options.progress);
    // Read even on failure: a status of 0 means no HTTP answer came, which is what separates a
    // Connect failure from a Transfer one.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    if (rc != CURLE_OK) {
        reply.failure = rc == CURLE_ABORTED_BY_CALLBACK                  ? HttpReply::Failure::Cancelled
                        : isConnectFailure(rc) && reply.status == 0 ? HttpReply::Failure::Connect
                                                                    : HttpReply::Failure::Transfer;
        reply.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        reply.error = sink.tooLong ? QStringLiteral("The reply is too long.")
                                   : transferFailureText(h, rc, errorBuffer, server);
        // Ended by the whole exchange's bound: told as that bound.
        if (rc == CURLE_OPERATION_TIMEDOUT && options.total && options.total->end.hasExpired())
            reply.error = boundPassed(server, *options.total).error;
        if (!password.isEmpty()) reply.error.replace(QString::fromUtf8(password), "****");
        // A failed reply carries no partial body.
        reply.body.clear();
    }
    return reply;
}

}  // namespace tavo::net
