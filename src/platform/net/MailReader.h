#pragma once
// Incoming mail read with GMime: the sender's address, the decoded subject
// and the attachments (name as the message gives it, decoded content).

#include <QByteArray>
#include <QString>

#include <vector>

namespace tavo::net {

struct ReceivedAttachment {
    QString fileName;  // as the message names it; the caller checks it
    QByteArray body;   // transfer encoding undone
};

struct ReceivedMail {
    QString fromAddress;  // the first address of From:, empty when there is none
    QString subject;      // RFC 2047 decoded
    std::vector<ReceivedAttachment> attachments;
};

// Reads one whole message. False, with error set, when it is no message.
bool readMail(const QByteArray& raw, ReceivedMail& mail, QString* error = nullptr);

}  // namespace tavo::net
