#pragma once
// Check for Updates: asks the configured update server for its description
// file and compares the version it names with the running one. A newer
// version is only reported; nothing is downloaded or run.
//
// The description file is INI-like text; the keys are read in any section,
// names not case-sensitive:
//   Version=1.2.0                      required: dot-separated whole numbers
//   Notes=What the new version brings  optional
//   Page=https://…                     optional: where to get it, shown as text

#include "app/Settings.h"
#include "platform/net/Http.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavo {

// "1.2.10" -> {1, 2, 10}; an optional leading "v"; nullopt for anything else.
std::optional<QList<int>> parseVersion(const QString& text);
// <0, 0 or >0; missing parts count as 0 ("1.2" equals "1.2.0").
int compareVersions(const QList<int>& a, const QList<int>& b);
// The running program's version, "major.minor.patch".
QString currentProgramVersion();

struct UpdateDescription {
    QString Version;
    QString Notes;
    QString Page;
};
// Nullopt, with error set, when the text names no valid version.
std::optional<UpdateDescription> parseUpdateDescription(const QByteArray& text, QString* error = nullptr);

// The connection test: true when the server of url answers at all (any HTTP
// status); error says why not.
bool testConnection(const QString& url, const net::HttpOptions& options, QString* error = nullptr);

struct UpdateCheckResult {
    enum Status {
        NotConfigured,   // no update address
        Refused,         // the address cannot be used as it is (error says why)
        Unreachable,     // the connection test failed
        Failed,          // the server answered, but not with a description
        UpToDate,
        NewerAvailable,
        Cancelled,       // the user stopped it
    } status = NotConfigured;
    UpdateDescription Latest;
    QString Error;
};

// The whole check against prefs.UpdateAddress with the update account. The
// account is sent only to an https address or one on this machine. With
// options.progress the check can be stopped (Cancelled). The whole check is
// bounded by options.transferTimeoutMs (or options.total when given), not
// each of its requests.
UpdateCheckResult checkForUpdates(const SPrefs& prefs, const QString& runningVersion,
                                  net::HttpOptions options = {});

// The text shown for a result.
QString updateCheckMessage(const UpdateCheckResult& result, const QString& runningVersion);

}  // namespace tavo
