#pragma once
// FTP transfers through libcurl: upload, download, a filtered listing, delete
// and an exists test, each in a session of its own (passive mode).
//
// A remote folder is a list of segments walked from the login folder one CWD
// at a time; ".." moves one level up and is sent as it is. A file name is a
// base name only: a separator, "..", or a control character is refused before
// anything is sent, as is a segment holding a separator or control character.

#include "platform/net/Transfer.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tavo {
class KeptFolder;
struct FileIdentity;
}  // namespace tavo

namespace tavo::net {

struct FtpAccount {
    QString host;
    int port = 21;
    QString username;  // anonymous when empty
    QString password;  // never part of an error text
    // On: TLS is required on the control and data connections and the
    // server's certificate and name are verified. Off: plain.
    bool useTLS = false;
    long connectTimeoutMs = 15000;
    long transferTimeoutMs = 300000;
};

struct FtpResult {
    enum class Failure { None, Refused, Connect, Login, NotFound, Transfer, Cancelled, Local };
    Failure failure = Failure::None;
    QString error;  // why not, when it failed; never holds the password
    // An upload that was stopped or failed left its part file (name.part)
    // on the server; error names it.
    bool partLeft = false;
    // The address the server answered at; empty when none answered.
    QString peer;
    bool ok() const { return failure == Failure::None; }
    explicit operator bool() const { return ok(); }
};

// Bytes done and bytes expected (0 while unknown); false cancels the
// transfer at once (see TransferProgress).
using FtpProgress = TransferProgress;

// Stores the local file as folder/name. Done only when the server confirmed
// the whole file; missing folders are made. The file travels under a
// temporary name (name + ".part") and takes its own name only once the
// server has all of it, so a stopped or failed upload never leaves part of a
// file under the name a reader looks for. Where the server refuses to rename
// onto a file that exists, the old file is deleted and the rename made again,
// so a file sent again replaces the one before.
//
// An upload stopped through progress is followed by a short look at the
// folder (bounded to a few seconds; progress is still called, so a window
// keeps painting, but cannot end it earlier), and the result tells what the
// server holds: Cancelled when it holds nothing of it (its part file is
// removed), with partLeft when the part file could not be removed or its
// removal could not be checked; done (ok) when the stop came after the file
// had taken its name; a Transfer failure naming what is there otherwise.
FtpResult ftpUpload(const FtpAccount& account, const QStringList& folder, const QString& name,
                    const QString& localPath, const FtpProgress& progress = {});

// Fetches folder/name into localPath, written to a temporary file beside it
// and renamed once complete, so a failed download leaves no partial file.
FtpResult ftpDownload(const FtpAccount& account, const QStringList& folder, const QString& name,
                      const QString& localPath, const FtpProgress& progress = {});
// The same into the folder into as opened before (a link put in its place
// since is never followed), under localName. The temporary is marked as the
// program's own while it is written (see temporaryMarks); placing, when
// given, is told the complete file's path and identity before it takes its
// name, and false keeps it from taking it.
using DownloadPlacing = std::function<bool(const QString& path, const FileIdentity& identity)>;
FtpResult ftpDownload(const FtpAccount& account, const QStringList& folder, const QString& name,
                      const KeptFolder& into, const QString& localName, const DownloadPlacing& placing,
                      const FtpProgress& progress = {});

// The names in folder that match the wildcard pattern ("*.xml", case
// sensitive as the server spells them), in the server's order, each once.
// Entries that are not plain base names are left out.
FtpResult ftpList(const FtpAccount& account, const QStringList& folder, const QString& pattern,
                  QStringList& names, const FtpProgress& progress = {});

// Deletes folder/name.
FtpResult ftpDelete(const FtpAccount& account, const QStringList& folder, const QString& name,
                    const FtpProgress& progress = {});

// Renames folder/from to folder/to (RNFR, RNTO). A server that refuses it
// gives a failure whose error holds its own words.
FtpResult ftpRename(const FtpAccount& account, const QStringList& folder, const QString& from, const QString& to,
                    const FtpProgress& progress = {});

// The size the server tells of folder/name (SIZE); -1 when it tells none.
FtpResult ftpSize(const FtpAccount& account, const QStringList& folder, const QString& name, qint64& size,
                  const FtpProgress& progress = {});

// What the server tells of folder/name without sending it: "<size>
// <modification time>", so that a file that changed there is told from one
// that did not; "<size>" alone from a server that tells no time (no MDTM).
// Empty when it tells no size.
FtpResult ftpStamp(const FtpAccount& account, const QStringList& folder, const QString& name, QString& stamp,
                   const FtpProgress& progress = {});

// Whether folder/name exists; a failure to ask is a failed result.
FtpResult ftpExists(const FtpAccount& account, const QStringList& folder, const QString& name, bool& exists,
                    const FtpProgress& progress = {});

}  // namespace tavo::net
