#pragma once
// What the mail and HTTP transports share of libcurl: the one-time library
// set-up, an owned easy handle, and the error text of a failed transfer.

#include <QString>

#include <curl/curl.h>

#include <memory>

namespace tavo::net {

struct CurlEasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// A new easy handle (the library is set up on first use); null when libcurl
// cannot make one.
CurlEasy newCurlEasy();

// Appends one line to a list, keeping ownership in list.
void appendSlist(CurlSlist& list, const QByteArray& line);

// The error text of a failed transfer: the detail libcurl wrote into
// errorBuffer when there is one, else the code's general text.
QString curlErrorText(CURLcode code, const char* errorBuffer);

// True for the failures of reaching the peer at all (name, connection,
// time-out, TLS handshake), as opposed to failures after talking to it.
bool isConnectFailure(CURLcode code);

}  // namespace tavo::net
