#pragma once
// What a transfer that somebody waits for reports while it runs, and how it
// is stopped.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace tavo::net {

// A server's address and port as one reads them one way: "host:port", an
// IPv6 address in brackets ("[::1]:21305").
QString hostPortText(const QString& host, int port);

// Called on the thread that runs the transfer, whenever bytes move and at
// least every 50 ms while none do, with the bytes done and the bytes expected
// (0 while unknown). Returning false stops the transfer at once: the
// connection is dropped and the call fails as cancelled.
using TransferProgress = std::function<bool(qint64 done, qint64 total)>;

}  // namespace tavo::net
