#pragma once
// What the mail and HTTP transports share of libcurl: the one-time library
// set-up, an owned easy handle, and the error text of a failed transfer.

#include "platform/lib/OnDemand.h"
#include "platform/net/Transfer.h"

#include <QString>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <memory>

// libcurl is opened on the first transfer (see OnDemand.h).
inline constexpr char kCurlLibrary[] = TAVO_SONAME_CURL;
#define TAVO_CURL(name) TAVO_ON_DEMAND(kCurlLibrary, name)
#define curl_easy_cleanup TAVO_CURL(curl_easy_cleanup)
#undef curl_easy_getinfo
#define curl_easy_getinfo TAVO_CURL(curl_easy_getinfo)
#define curl_easy_init TAVO_CURL(curl_easy_init)
#define curl_easy_perform TAVO_CURL(curl_easy_perform)
#undef curl_easy_setopt
#define curl_easy_setopt TAVO_CURL(curl_easy_setopt)
#define curl_easy_strerror TAVO_CURL(curl_easy_strerror)
#define curl_global_init TAVO_CURL(curl_global_init)
#define curl_mime_addpart TAVO_CURL(curl_mime_addpart)
#define curl_mime_data TAVO_CURL(curl_mime_data)
#define curl_mime_encoder TAVO_CURL(curl_mime_encoder)
#define curl_mime_filename TAVO_CURL(curl_mime_filename)
#define curl_mime_free TAVO_CURL(curl_mime_free)
#define curl_mime_headers TAVO_CURL(curl_mime_headers)
#define curl_mime_init TAVO_CURL(curl_mime_init)
#define curl_mime_subparts TAVO_CURL(curl_mime_subparts)
#define curl_mime_type TAVO_CURL(curl_mime_type)
#define curl_multi_add_handle TAVO_CURL(curl_multi_add_handle)
#define curl_multi_cleanup TAVO_CURL(curl_multi_cleanup)
#define curl_multi_info_read TAVO_CURL(curl_multi_info_read)
#define curl_multi_init TAVO_CURL(curl_multi_init)
#define curl_multi_perform TAVO_CURL(curl_multi_perform)
#define curl_multi_poll TAVO_CURL(curl_multi_poll)
#define curl_multi_remove_handle TAVO_CURL(curl_multi_remove_handle)
#define curl_slist_append TAVO_CURL(curl_slist_append)
#define curl_slist_free_all TAVO_CURL(curl_slist_free_all)

namespace tavo::net {

struct CurlEasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlMultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
// The connections of a session of several transfers (a mailbox's listing,
// retrievals and deletions) are kept here between its transfers; ending it
// ends them.
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

struct CurlSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// A new easy handle (the library is opened and set up on first use); null,
// with the reason in error, when libcurl cannot be opened or cannot make one.
CurlEasy newCurlEasy(QString* error);

// Appends one line to a list, keeping ownership in list.
void appendSlist(CurlSlist& list, const QByteArray& line);

// The error text of a failed transfer: the detail libcurl wrote into
// errorBuffer when there is one, else the code's general text.
QString curlErrorText(CURLcode code, const char* errorBuffer);

// Runs the transfer set up on h. With a progress function, it is called
// while the transfer runs (see TransferProgress), also while the transfer
// waits for the server to confirm what it was sent; false from it ends the
// transfer at once with CURLE_ABORTED_BY_CALLBACK. Then *allSent, when
// given, tells whether every byte of an upload had already gone to the
// server: what was stopped may have arrived all the same.
// With session, the transfer runs in that multi handle and its connection
// stays there for the session's next transfer (made with curl_multi_init);
// without, the connection ends with the transfer.
CURLcode performTransfer(CURL* h, const TransferProgress& progress, bool* allSent = nullptr,
                         CURLM* session = nullptr);

// "The mail server at host:port", the subject of a failure text.
QString serverAt(const QString& role, const QString& host, int port);

// A failed transfer told in the user's words, one sentence or two starting
// with server ("The mail server at 127.0.0.1:2526 did not answer within
// 15 s."): time-outs in whole seconds, refused logins and connections said
// as such, a server's reply code with its meaning and the server's words.
QString transferFailureText(CURL* h, CURLcode code, const char* errorBuffer, const QString& server);

// True for the failures of reaching the peer at all (name, connection,
// time-out, TLS handshake), as opposed to failures after talking to it.
bool isConnectFailure(CURLcode code);

}  // namespace tavo::net
