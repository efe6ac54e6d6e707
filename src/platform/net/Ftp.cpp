#include "platform/net/Ftp.h"

#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"
#include "platform/net/Curl.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

namespace tavo::net {

namespace {

using Failure = FtpResult::Failure;

FtpResult fail(Failure f, const QString& text) { return {f, text}; }

bool hasControl(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

bool validHost(const QString& host)
{
    if (host.isEmpty()) return false;
    for (QChar c : host)
        if (c.unicode() <= 0x20 || c == '/' || c == '@' || c == '?' || c == '#' || c == '\\') return false;
    return true;
}

bool validSegment(const QString& s)
{
    return !s.isEmpty() && s != "." && !s.contains('/') && !s.contains('\\') && !hasControl(s);
}

bool validName(const QString& name)
{
    const auto base = safeBaseName(name);
    return base && *base == name && !name.contains('\\');
}

// The account and folder checks every call starts with; an empty text when fine.
QString checkTarget(const FtpAccount& a, const QStringList& folder)
{
    if (!validHost(a.host)) return QStringLiteral("No valid FTP server is set.");
    if (a.port <= 0 || a.port > 65535) return QStringLiteral("The FTP server's port is not valid.");
    for (const QString& s : folder)
        if (!validSegment(s)) return QStringLiteral("The FTP folder \"%1\" is not valid.").arg(s);
    return {};
}

// ftp://host:port/seg/seg/[name]; a folder URL ends with "/".
QByteArray urlOf(const FtpAccount& a, const QStringList& folder, const QString& name)
{
    QString host = a.host;
    if (host.contains(':') && !host.startsWith('[')) host = "[" + host + "]";
    QByteArray url = QString("ftp://%1:%2/").arg(host).arg(a.port).toUtf8();
    for (const QString& s : folder) url += (s == ".." ? QByteArray("..") : QUrl::toPercentEncoding(s)) + "/";
    if (!name.isEmpty()) url += QUrl::toPercentEncoding(name);
    return url;
}

// A stop once the server had everything: what was asked may have been done.
FtpResult stoppedWhileConfirming(const FtpAccount& a, const QString& what)
{
    return fail(Failure::Transfer,
                QStringLiteral("%1 was stopped after all of it had gone to the FTP server at %2:%3, before the server "
                               "confirmed it: it may have been done.")
                    .arg(what, a.host)
                    .arg(a.port));
}

// Keeps the server's last refusal (a reply of code 4xx or 5xx; curl hands
// an FTP server's replies to the header function), so that a refusal is told
// in its own words, not in those of the QUIT that follows it.
size_t keepLastReply(char* data, size_t size, size_t count, void* reply)
{
    QByteArray line(data, qsizetype(size * count));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.size() >= 3 && (line[0] == '4' || line[0] == '5') && std::isdigit(uchar(line[1])) &&
        std::isdigit(uchar(line[2])))
        *static_cast<QByteArray*>(reply) = line.left(512);
    return size * count;
}

// What curl hands on besides a file's bytes (the size and time it learnt of
// a file, written as "Content-Length:" and "Last-Modified:" lines) goes
// nowhere: without a function of ours curl would print it on standard output.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

struct Session {
    CurlEasy curl;
    QByteArray lastReply;  // the server's last refusal
    QString startError;  // why start() failed
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray url, user, password;
    FtpProgress progress;
    CURLcode code = CURLE_OK;  // of the last perform()

    bool start(const FtpAccount& a, const QByteArray& target, const FtpProgress& p)
    {
        curl = newCurlEasy(&startError);
        if (!curl) return false;
        url = target;
        progress = p;
        CURL* h = curl.get();
        curl_easy_setopt(h, CURLOPT_URL, url.constData());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
        curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_MULTICWD));
        curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &keepLastReply);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &lastReply);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, a.connectTimeoutMs);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, a.transferTimeoutMs);
        curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, a.connectTimeoutMs / 1000));
        curl_easy_setopt(h, CURLOPT_USE_SSL, a.useTLS ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        user = a.username.toUtf8();
        password = a.password.toUtf8();
        if (!user.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        }
        return true;
    }

    FtpResult perform(const FtpAccount& a, const QString& what)
    {
        FtpResult r = performOnce(a, what);
        char* ip = nullptr;
        if (curl_easy_getinfo(curl.get(), CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip) r.peer = QString::fromLatin1(ip);
        return r;
    }

    FtpResult performOnce(const FtpAccount& a, const QString& what)
    {
        bool allSent = false;
        const CURLcode rc = code = performTransfer(curl.get(), progress, &allSent);
        if (rc == CURLE_OK) return {};
        if (rc == CURLE_ABORTED_BY_CALLBACK && allSent) return stoppedWhileConfirming(a, what);
        Failure f = Failure::Transfer;
        if (rc == CURLE_LOGIN_DENIED) f = Failure::Login;
        else if (isConnectFailure(rc)) f = Failure::Connect;
        else if (rc == CURLE_REMOTE_FILE_NOT_FOUND || rc == CURLE_REMOTE_ACCESS_DENIED) f = Failure::NotFound;
        else if (rc == CURLE_ABORTED_BY_CALLBACK) f = Failure::Cancelled;
        // A command of ours that the server refused: its reply says why,
        // where curl's own text would only name the command.
        const bool refused = rc == CURLE_QUOTE_ERROR && !lastReply.isEmpty();
        QString detail = transferFailureText(curl.get(), rc, refused ? lastReply.constData() : errorBuffer,
                                             serverAt("FTP server", a.host, a.port));
        if (!password.isEmpty()) detail.replace(QString::fromUtf8(password), "****");
        return fail(f, QStringLiteral("%1 failed. %2").arg(what, detail));
    }
};

// A download's file, and why the last write to it failed (errno; 0 while none did).
struct FileSink {
    std::FILE* file = nullptr;
    int error = 0;
};

size_t writeToFile(char* data, size_t size, size_t count, void* sink)
{
    auto* s = static_cast<FileSink*>(sink);
    const size_t written = std::fwrite(data, size, count, s->file);
    if (written < count && !s->error) s->error = errno ? errno : EIO;
    return written * size;
}

// "Can not write <path>: <cause>." for a write that failed with errno error.
FtpResult cannotWrite(const QString& path, int error)
{
    return fail(Failure::Local, QStringLiteral("Can not write %1: %2.").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

size_t readFromFile(char* data, size_t size, size_t count, void* file)
{
    return std::fread(data, size, count, static_cast<std::FILE*>(file)) * size;
}

size_t appendToBytes(char* data, size_t size, size_t count, void* bytes)
{
    auto* b = static_cast<QByteArray*>(bytes);
    if (b->size() + qsizetype(size * count) > (qsizetype(16) << 20)) return 0;  // a listing that big is no listing
    b->append(data, qsizetype(size * count));
    return size * count;
}

struct FileCloser {
    void operator()(std::FILE* f) const
    {
        if (f) std::fclose(f);
    }
};

FtpResult noLibrary(const Session& s) { return fail(Failure::Local, s.startError); }

// How long the look at the folder after a stopped upload may take in all.
constexpr qint64 kAfterStopMs = 3000;

// After an upload was stopped (stopped: the stop's own result; replacing:
// in the session that replaces an existing file), what the server holds,
// with the part file removed where it is all there is of the upload.
FtpResult afterStop(const FtpAccount& a, const QStringList& folder, const QString& name, bool replacing,
                    const FtpResult& stopped, const FtpProgress& progress)
{
    const QString partName = name + ".part";
    const QString server = "the FTP server at " + hostPortText(a.host, a.port);
    const QDeadlineTimer end(kAfterStopMs);
    auto bounded = [&] {
        FtpAccount b = a;
        const long left = long(std::max<qint64>(1, end.remainingTime()));
        b.connectTimeoutMs = std::min(b.connectTimeoutMs, left);
        b.transferTimeoutMs = std::min(b.transferTimeoutMs, left);
        return b;
    };
    // The stop has been heard; the window is kept painting while the
    // server is asked, for no longer than the bound above.
    const FtpProgress painting = [progress](qint64 done, qint64 total) {
        if (progress) progress(done, total);
        return true;
    };
    auto cancelled = [&](const QString& text, bool partLeft) {
        FtpResult r = fail(Failure::Cancelled, text);
        r.partLeft = partLeft;
        return r;
    };
    const QString nothing = QStringLiteral("Upload of %1 was cancelled: %2 holds nothing of it.").arg(name, server);
    // Stopped while bytes were still going: the part file was not complete.
    const bool whileSending = stopped.failure == Failure::Cancelled && !replacing;

    QStringList names;
    const FtpResult listed = ftpList(bounded(), folder, QStringLiteral("*"), names, painting);
    if (!listed) {
        if (whileSending)
            return cancelled(QStringLiteral("Upload of %1 was cancelled. Its part file \"%2\" may be left on %3: what "
                                            "the server holds could not be checked. %4")
                                 .arg(name, partName, server, listed.error),
                             true);
        FtpResult r = fail(Failure::Transfer,
                           stopped.error + " What the server holds could not be checked. " + listed.error);
        r.partLeft = true;
        return r;
    }
    const bool part = names.contains(partName), whole = names.contains(name);
    if (!part) {
        // The complete file had taken its name before the stop took effect.
        if (whole && !whileSending) return {};
        return cancelled(nothing, false);
    }
    if (replacing && !whole) {
        // The old file went first: the new one under its part name is all
        // the server holds, and it is kept.
        FtpResult r = fail(Failure::Transfer,
                           QStringLiteral("Upload of %1 was stopped while %2 replaced the file: the old %1 is gone, "
                                          "and the server holds the new one as \"%3\" only.")
                               .arg(name, server, partName));
        r.partLeft = true;
        return r;
    }
    const FtpResult removed = ftpDelete(bounded(), folder, partName, painting);
    if (removed) return cancelled(nothing, false);
    // A refused delete is said in plain words; a failure to ask, with its reason.
    const QString why = removed.failure == Failure::NotFound
                            ? QStringLiteral("the server refused to delete it.")
                            : QStringLiteral("it could not be removed. ") + removed.error;
    return cancelled(QStringLiteral("Upload of %1 was cancelled. Its part file \"%2\" was left on %3: %4")
                         .arg(name, partName, server, why),
                     true);
}

}  // namespace

FtpResult ftpUpload(const FtpAccount& account, const QStringList& folder, const QString& name,
                    const QString& localPath, const FtpProgress& progress)
{
    if (const QString e = checkTarget(account, folder); !e.isEmpty()) return fail(Failure::Refused, e);
    if (!validName(name)) return fail(Failure::Refused, QStringLiteral("The file name \"%1\" is not valid.").arg(name));
    const int fd = openToRead(localPath);
    std::unique_ptr<std::FILE, FileCloser> in(fd >= 0 ? ::fdopen(fd, "rb") : nullptr);
    if (!in) {
        if (fd >= 0) ::close(fd);
        return fail(Failure::Local, QStringLiteral("Can not read %1.").arg(localPath));
    }
    const qint64 size = QFileInfo(localPath).size();

    // Sent as name.part and renamed by the server once it holds all of it
    // (the rename runs only after a confirmed transfer).
    const QString partName = name + ".part";
    Session s;
    if (!s.start(account, urlOf(account, folder, partName), progress)) return noLibrary(s);
    CURL* h = s.curl.get();
    CurlSlist rename;
    appendSlist(rename, "RNFR " + partName.toUtf8());
    appendSlist(rename, "RNTO " + name.toUtf8());
    curl_easy_setopt(h, CURLOPT_POSTQUOTE, rename.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(h, CURLOPT_READDATA, in.get());
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    curl_easy_setopt(h, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    FtpResult r = s.perform(account, "Upload of " + name);
    if (s.code == CURLE_ABORTED_BY_CALLBACK) {
        curl_off_t sentSoFar = 0;
        long reply = 0;
        curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sentSoFar);
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
        // Stopped before the server began to store it (no byte sent, no
        // "150 opening data connection"): there is nothing to look for, and
        // a server that never answered is not asked again.
        const bool storing = sentSoFar > 0 || reply == 125 || reply == 150 || r.failure != Failure::Cancelled;
        if (!storing) return r;
        return afterStop(account, folder, name, false, r, progress);
    }
    // Only the rename failed: the whole file is there under its temporary name.
    const bool renameRefused = !r && s.code == CURLE_QUOTE_ERROR;
    if (!r && !renameRefused) return r;
    curl_off_t sent = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &sent);
    if (qint64(sent) != size)
        return fail(Failure::Transfer, QStringLiteral("Upload of %1 on %2:%3 stopped after %4 of %5 bytes.")
                                           .arg(name, account.host)
                                           .arg(account.port)
                                           .arg(qint64(sent))
                                           .arg(size));
    if (!renameRefused) return {};

    // Some servers refuse to rename onto a file that exists: the old file
    // goes first, then the complete one takes its name, in a session of its own.
    Session again;
    if (!again.start(account, urlOf(account, folder, {}), progress)) return noLibrary(again);
    CurlSlist replace;
    appendSlist(replace, "*DELE " + name.toUtf8());  // gone already is fine
    appendSlist(replace, "RNFR " + partName.toUtf8());
    appendSlist(replace, "RNTO " + name.toUtf8());
    curl_easy_setopt(again.curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(again.curl.get(), CURLOPT_POSTQUOTE, replace.get());
    r = again.perform(account, "Upload of " + name);
    // The whole file is on the server by now, and the old one may be gone.
    if (again.code == CURLE_ABORTED_BY_CALLBACK) return afterStop(account, folder, name, true, r, progress);
    return r;
}

FtpResult ftpDownload(const FtpAccount& account, const QStringList& folder, const QString& name,
                      const QString& localPath, const FtpProgress& progress)
{
    const QFileInfo target(localPath);
    return ftpDownload(account, folder, name, KeptFolder::at(target.absolutePath(), false), target.fileName(), {},
                       progress);
}

FtpResult ftpDownload(const FtpAccount& account, const QStringList& folder, const QString& name,
                      const KeptFolder& into, const QString& localName, const DownloadPlacing& placing,
                      const FtpProgress& progress)
{
    if (const QString e = checkTarget(account, folder); !e.isEmpty()) return fail(Failure::Refused, e);
    if (!validName(name)) return fail(Failure::Refused, QStringLiteral("The file name \"%1\" is not valid.").arg(name));
    const QString localPath = into.filePath(localName);
    if (!into) return fail(Failure::Local, QStringLiteral("Can not write %1: %2").arg(localPath, into.problem()));
    // The temporary is marked before it holds anything, so that one a kill
    // left is removed at the next start, and no other file.
    QString why;
    const auto temp = KeptTemporary::make(into, localName, QString(), &why);
    if (!temp) return fail(Failure::Local, QStringLiteral("Can not write %1: %2").arg(localPath, why));
    const int fd = temp->openToWrite(&why);
    if (fd < 0) return fail(Failure::Local, QStringLiteral("Can not write %1: %2").arg(localPath, why));
    std::unique_ptr<std::FILE, FileCloser> out(::fdopen(fd, "wb"));
    if (!out) {
        const int error = errno;
        ::close(fd);
        return cannotWrite(localPath, error);
    }

    Session s;
    if (!s.start(account, urlOf(account, folder, name), progress)) return noLibrary(s);
    FileSink sink{out.get()};
    curl_easy_setopt(s.curl.get(), CURLOPT_WRITEFUNCTION, &writeToFile);
    curl_easy_setopt(s.curl.get(), CURLOPT_WRITEDATA, &sink);
    if (FtpResult r = s.perform(account, "Download of " + name); !r) {
        // A failure of this side (a full disk), told by its cause.
        if (s.code == CURLE_WRITE_ERROR && sink.error) return cannotWrite(localPath, sink.error);
        return r;
    }
    if (std::fflush(out.get()) != 0 || ::fsync(::fileno(out.get())) != 0) return cannotWrite(localPath, errno);
    out.reset();
    // Named by its fetcher before it takes its name.
    if (placing && !placing(localPath, temp->entry().identity))
        return fail(Failure::Local, QStringLiteral("Can not write %1: it cannot be marked as fetched.").arg(localPath));
    if (!temp->place(localName, &why))
        return fail(Failure::Local, QStringLiteral("Can not write %1: %2.").arg(localPath, why));
    return {};
}

FtpResult ftpList(const FtpAccount& account, const QStringList& folder, const QString& pattern, QStringList& names,
                  const FtpProgress& progress)
{
    names.clear();
    if (const QString e = checkTarget(account, folder); !e.isEmpty()) return fail(Failure::Refused, e);
    QByteArray listing;
    Session s;
    if (!s.start(account, urlOf(account, folder, {}), progress)) return noLibrary(s);
    curl_easy_setopt(s.curl.get(), CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(s.curl.get(), CURLOPT_WRITEFUNCTION, &appendToBytes);
    curl_easy_setopt(s.curl.get(), CURLOPT_WRITEDATA, &listing);
    FtpResult done = s.perform(account, "Listing of " + folder.join('/'));
    if (!done) return done;

    const QRegularExpression whole(
        QRegularExpression::wildcardToRegularExpression(pattern.isEmpty() ? QStringLiteral("*") : pattern));
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        QString entry = QString::fromUtf8(line);
        // Some servers answer NLST with paths; the base name is what counts.
        const qsizetype slash = entry.lastIndexOf('/');
        if (slash >= 0) entry = entry.mid(slash + 1);
        if (entry.isEmpty() || !validName(entry)) continue;
        // A name the server lists twice is one file.
        if (whole.match(entry).hasMatch() && !names.contains(entry)) names << entry;
    }
    return done;
}

FtpResult ftpDelete(const FtpAccount& account, const QStringList& folder, const QString& name,
                    const FtpProgress& progress)
{
    if (const QString e = checkTarget(account, folder); !e.isEmpty()) return fail(Failure::Refused, e);
    if (!validName(name)) return fail(Failure::Refused, QStringLiteral("The file name \"%1\" is not valid.").arg(name));
    Session s;
    if (!s.start(account, urlOf(account, folder, {}), progress)) return noLibrary(s);
    CurlSlist commands;
    appendSlist(commands, "DELE " + name.toUtf8());
    curl_easy_setopt(s.curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(s.curl.get(), CURLOPT_POSTQUOTE, commands.get());
    FtpResult r = s.perform(account, "Delete of " + name);
    if (!r && r.failure == Failure::Transfer) r.failure = Failure::NotFound;  // the server refused the DELE
    return r;
}

FtpResult ftpRename(const FtpAccount& account, const QStringList& folder, const QString& from, const QString& to,
                    const FtpProgress& progress)
{
    if (const QString e = checkTarget(account, folder); !e.isEmpty()) return fail(Failure::Refused, e);
    for (const QString& name : {from, to})
        if (!validName(name)) return fail(Failure::Refused, QStringLiteral("The file name \"%1\" is not valid.").arg(name));
    Session s;
    if (!s.start(account, urlOf(account, folder, {}), progress)) return noLibrary(s);
    CurlSlist commands;
    appendSlist(commands, "RNFR " + from.toUtf8());
    appendSlist(commands, "RNTO " + to.toUtf8());
    curl_easy_setopt(s.curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(s.curl.get(), CURLOPT_POSTQUOTE, commands.get());
    FtpResult r = s.perform(account, "Rename of " + from);
    if (!r && r.failure == Failure::Transfer) r.failure = Failure::NotFound;  // the server refused it
    return r;
}

FtpResult ftpSize(const FtpAccount& account, const QStringList& folder, const QString& name, qint64& size,
                  const FtpProgress& progress)
{
    size = -1;
    if (const QString e = checkTarget(account, folder); !e.isEmpty()) return fail(Failure::Refused, e);
    if (!validName(name)) return fail(Failure::Refused, QStringLiteral("The file name \"%1\" is not valid.").arg(name));
    Session s;
    if (!s.start(account, urlOf(account, folder, name), progress)) return noLibrary(s);
    curl_easy_setopt(s.curl.get(), CURLOPT_NOBODY, 1L);
    if (FtpResult r = s.perform(account, "A look at " + name); !r) return r;
    curl_off_t told = -1;
    curl_easy_getinfo(s.curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &told);
    size = qint64(told);
    return {};
}

FtpResult ftpStamp(const FtpAccount& account, const QStringList& folder, const QString& name, QString& stamp,
                   const FtpProgress& progress)
{
    stamp.clear();
    if (const QString e = checkTarget(account, folder); !e.isEmpty()) return fail(Failure::Refused, e);
    if (!validName(name)) return fail(Failure::Refused, QStringLiteral("The file name \"%1\" is not valid.").arg(name));
    Session s;
    if (!s.start(account, urlOf(account, folder, name), progress)) return noLibrary(s);
    curl_easy_setopt(s.curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(s.curl.get(), CURLOPT_FILETIME, 1L);
    if (FtpResult r = s.perform(account, "A look at " + name); !r) return r;
    curl_off_t size = -1, time = -1;
    curl_easy_getinfo(s.curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    curl_easy_getinfo(s.curl.get(), CURLINFO_FILETIME_T, &time);
    if (size >= 0 && time >= 0) stamp = QStringLiteral("%1 %2").arg(qint64(size)).arg(qint64(time));
    else if (size >= 0) stamp = QString::number(qint64(size));
    return {};
}

FtpResult ftpExists(const FtpAccount& account, const QStringList& folder, const QString& name, bool& exists,
                    const FtpProgress& progress)
{
    exists = false;
    if (!validName(name)) return fail(Failure::Refused, QStringLiteral("The file name \"%1\" is not valid.").arg(name));
    QStringList names;
    FtpResult r = ftpList(account, folder, QStringLiteral("*"), names, progress);
    if (r) exists = names.contains(name);
    return r;
}

}  // namespace tavo::net
