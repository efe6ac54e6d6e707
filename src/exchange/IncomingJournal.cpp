/*
 * Reads the old record of imports into a JournalRead without following a link. lstat rules out
 * anything but a regular file, the open asks for O_NOFOLLOW, and the size is checked on the opened
 * descriptor. A document that parses, either a bare array or an object with entries and held, is
 * Read only when every entry is valid. A parse error falls back to salvage and salvageHeld, which
 * pull out with regular expressions what can still be found. The checksum helpers give SHA-256 in
 * hex for content in memory or for a file on disk.
 */
#include "exchange/IncomingJournal.h"

#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

namespace {

// A journal holds a handful of entries; anything far larger is not ours.
constexpr qint64 kMaxJournalBytes = 4 << 20;


// Turns an errno value into the locale's message text for the problem sentences.
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// One entry as written; nothing when it is not one.
std::optional<ImportedFile> entryOf(const QJsonValue& v)
{
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    ImportedFile e;
    const QString kind = o.value("kind").toString();
    // kind must be exactly "ftp" or "mail"; any other value, a missing one included, rejects the
    // entry.
    if (kind != "ftp" && kind != "mail") return std::nullopt;
    e.kind = kind == "mail" ? ImportedFile::Kind::Mail : ImportedFile::Kind::Ftp;
    e.server = o.value("server").toString();
    e.folder = o.value("folder").toString();
    e.name = o.value("name").toString();
    e.size = qint64(o.value("size").toDouble(-1));
    e.sha256 = o.value("sha256").toString();
    e.pending = o.value("pending").toBool(false);
    e.failed = o.value("failed").toBool(false);
    e.stamp = o.value("stamp").toString();
    // Besides kind, only name and server are required.
    if (e.name.isEmpty() || e.server.isEmpty()) return std::nullopt;
    return e;
}

// The whole entries to be found in a journal that is not whole (cut short):
// each entry is an object of its own, holding no other.
std::vector<ImportedFile> salvage(const QByteArray& text)
{
    std::vector<ImportedFile> out;
    // Matches braces that hold no brace inside, so only flat objects are found. An object cut off
    // before its closing brace does not match, and neither does the outer wrapper object.
    static const QRegularExpression object(QStringLiteral("\\{[^{}]*\\}"));
    const QString s = QString::fromUtf8(text);
    for (auto it = object.globalMatch(s); it.hasNext();) {
        const QJsonDocument doc = QJsonDocument::fromJson(it.next().captured(0).toUtf8());
        // A fragment that does not parse gives an empty object, which entryOf rejects for lacking
        // kind.
        if (const auto e = entryOf(QJsonValue(doc.object()))) out.push_back(*e);
    }
    return out;
}

// The names of damaged copies that a journal holds: a text, or a list of them.
QStringList heldOf(const QJsonValue& v)
{
    QStringList out;
    // For a single string, toArray gives an empty array, so the loop below adds nothing more; for
    // an array, only its non-empty strings are taken.
    if (v.isString() && !v.toString().isEmpty()) out << v.toString();
    for (const QJsonValue& e : v.toArray())
        if (e.isString() && !e.toString().isEmpty()) out << e.toString();
    return out;
}

// The copies named by a journal that is not whole, as far as they can be read.
QStringList salvageHeld(const QByteArray& text)
{
    QStringList out;
    // Finds the first "held" key whose value is a quoted string or a bracketed list. A list cut
    // off before its closing bracket does not match, and nothing is returned.
    static const QRegularExpression held(QStringLiteral("\"held\"\\s*:\\s*(\\[[^\\]]*\\]|\"[^\"]*\")"));
    const QRegularExpressionMatch m = held.match(QString::fromUtf8(text));
    if (!m.hasMatch()) return out;
    // Wrapped in an object so that heldOf reads the value just as it would in a whole journal.
    const QJsonDocument doc = QJsonDocument::fromJson("{\"held\":" + m.captured(1).toUtf8() + "}");
    return heldOf(doc.object().value("held"));
}

}  // namespace

QString contentChecksum(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QString fileChecksum(const QString& path)
{
    const auto f = openForReading(path);
    if (!f) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the whole device. A read error gives an empty checksum, the same as a file
    // that cannot be opened.
    if (!hash.addData(f.get())) return {};
    return QString::fromLatin1(hash.result().toHex());
}

JournalRead IncomingJournal::read() const
{
    JournalRead r;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st {};
    // lstat looks at the path itself, so a link is seen as a link rather than as its target.
    if (::lstat(name.constData(), &st) != 0) {
        // No journal at all leaves the default Missing state with no problem text.
        if (errno == ENOENT) return r;
        r.state = JournalRead::State::NotAFile;
        r.problem = QString("%1 cannot be looked at: %2.").arg(m_path, systemError(errno));
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.state = JournalRead::State::NotAFile;
        const QString what = S_ISLNK(st.st_mode)  ? QString("a symbolic link")
                             : S_ISDIR(st.st_mode) ? QString("a folder")
                                                   : QString("not a plain file");
        r.problem = QString("%1 is %2, not the program's own record of imports; the program neither follows nor "
                            "replaces it.")
                        .arg(m_path, what);
        return r;
    }
    // O_NOFOLLOW is asked for so that a link put in place after the lstat is not opened through.
    const int fd = openToRead(m_path, O_NOFOLLOW);
    if (fd < 0) {
        r.state = JournalRead::State::NotAFile;
        r.problem = QString("%1 cannot be read: %2.").arg(m_path, systemError(errno));
        return r;
    }
    struct stat opened {};
    ::fstat(fd, &opened);
    // From here on, every early return reports Damaged; only the end of the function sets Read.
    r.state = JournalRead::State::Damaged;
    // Measured on the open descriptor. For example, a file of 5 MB exceeds 4 << 20 bytes and is
    // reported as 5 MB without being read.
    if (opened.st_size > kMaxJournalBytes) {
        ::close(fd);
        r.problem =
            QString("%1 is %2 MB, far larger than a record of imports.").arg(m_path).arg(qint64(opened.st_size) >> 20);
        return r;
    }
    QByteArray text;
    char block[65536];
    // Reads until end of file and retries on EINTR. Any other read error stops the loop, and what
    // was read so far is judged as a short file.
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(block, qsizetype(n));
    }
    ::close(fd);
    if (text.isEmpty()) {
        r.problem = QString("%1 is empty.").arg(m_path);
        return r;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // On a parse error, the salvaged entries and held names come back as Damaged, together with
    // the parser's message and byte offset.
    if (error.error != QJsonParseError::NoError) {
        r.entries = salvage(text);
        r.held = salvageHeld(text);
        r.problem = QString("%1 is not a whole record of imports (%2 at byte %3).")
                        .arg(m_path, error.errorString())
                        .arg(error.offset);
        return r;
    }
    // Written as an object since a damaged copy can be held; a bare list
    // before.
    QJsonArray list;
    if (doc.isArray()) {
        list = doc.array();
    } else if (doc.object().value("entries").isArray()) {
        list = doc.object().value("entries").toArray();
        r.held = heldOf(doc.object().value("held"));
    } else {
        r.problem = QString("%1 is not a record of imports.").arg(m_path);
        return r;
    }
    // A single invalid entry makes the read Damaged, but the valid entries still come back in
    // entries.
    bool whole = true;
    for (const QJsonValue& v : list) {
        if (const auto e = entryOf(v)) r.entries.push_back(*e);
        else whole = false;
    }
    if (!whole) {
        r.problem = QString("%1 holds entries that are not entries of imports.").arg(m_path);
        return r;
    }
    r.state = JournalRead::State::Read;
    return r;
}

}  // namespace tavo
