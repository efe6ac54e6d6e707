#pragma once
// What the Preferences dialog lists from the data-store folder, and the
// account tests behind its "Test Settings" buttons.

#include "platform/net/Transfer.h"

#include <QString>
#include <QStringList>

namespace tavo {

// The label forms of "<Datastore>/Sample Labels", by paper. A template is
// named "<paper> <form>.docx" (or .doc); the form is the name before the
// first ".doc" without the paper word and the blank. Files naming none of
// the three papers are skipped. Each list is sorted by file name.
struct LabelFormLists {
    QStringList Letter, A4, Continuous;
    // The list of a paper ("Letter", "A4" or "Continuous", exact); empty for any other.
    QStringList forPaper(const QString& paper) const;
};
LabelFormLists listLabelForms(const QString& datastore);

// The chain-of-custody workbooks of a laboratory: "<Datastore>/COCs/<lab>/*.xls*",
// each named before its first ".xls", sorted. A lab name that is no plain
// folder name (a separator, "..") lists nothing.
QStringList listCocForms(const QString& datastore, const QString& labName);

// The result of an account test; error says why it failed and never holds
// the password.
struct AccountTestResult {
    bool ok = false;
    QString error;
    bool cancelled = false;  // stopped by the progress function
};

// Connects to the POP3 server and logs in, then quits. With useTLS on, TLS
// is required (implicit on port 995) and the certificate is verified.
AccountTestResult testIncomingMail(const QString& host, int port, const QString& username, const QString& password,
                                   bool useTLS, long timeoutMs = 10000, const net::TransferProgress& progress = {});
// Connects to the FTP server (passive mode, no TLS) and logs in, then quits.
AccountTestResult testFtpAccount(const QString& host, int port, const QString& username, const QString& password,
                                 long timeoutMs = 10000, const net::TransferProgress& progress = {});

}  // namespace tavo
