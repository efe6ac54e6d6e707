#include "platform/net/Curl.h"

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
