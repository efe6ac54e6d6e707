#include "exchange/IncomingJournal.h"

#include "platform/fs/Paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tavo {

namespace {

// A journal holds a handful of entries; anything far larger is not ours.
constexpr qint64 kMaxJournalBytes = 4 << 20;

const char* kindText(ImportedFile::Kind k) { return k == ImportedFile::Kind::Mail ? "mail" : "ftp"; }

}  // namespace

QString contentChecksum(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QString fileChecksum(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

std::vector<ImportedFile> IncomingJournal::entries() const
{
    std::vector<ImportedFile> out;
    QFile f(m_path);
    if (f.size() > kMaxJournalBytes || !f.open(QIODevice::ReadOnly)) return out;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        ImportedFile e;
        const QString kind = o.value("kind").toString();
        if (kind != "ftp" && kind != "mail") continue;
        e.kind = kind == "mail" ? ImportedFile::Kind::Mail : ImportedFile::Kind::Ftp;
        e.server = o.value("server").toString();
        e.folder = o.value("folder").toString();
        e.name = o.value("name").toString();
        e.size = qint64(o.value("size").toDouble(-1));
        e.sha256 = o.value("sha256").toString();
        e.pending = o.value("pending").toBool(false);
        if (e.name.isEmpty() || e.server.isEmpty()) continue;
        out.push_back(e);
    }
    return out;
}

std::optional<ImportedFile> IncomingJournal::find(const ImportedFile& source) const
{
    for (const ImportedFile& e : entries())
        if (e.sameSource(source)) return e;
    return std::nullopt;
}

bool IncomingJournal::add(const ImportedFile& entry)
{
    std::vector<ImportedFile> all = entries();
    std::erase_if(all, [&](const ImportedFile& e) { return e.sameSource(entry); });
    all.push_back(entry);
    return write(all);
}

bool IncomingJournal::remove(const ImportedFile& source)
{
    std::vector<ImportedFile> all = entries();
    const auto before = all.size();
    std::erase_if(all, [&](const ImportedFile& e) { return e.sameSource(source); });
    if (all.size() == before) return true;
    if (all.empty()) return QFile::remove(m_path) || !QFileInfo::exists(m_path);
    return write(all);
}

bool IncomingJournal::removePending(const ImportedFile& source)
{
    const auto e = find(source);
    return !e || !e->pending || remove(source);
}

bool IncomingJournal::confirm(const QString& sha256)
{
    std::vector<ImportedFile> all = entries();
    bool changed = false;
    for (ImportedFile& e : all)
        if (e.pending && !sha256.isEmpty() && e.sha256 == sha256) e.pending = false, changed = true;
    return !changed || write(all);
}

bool IncomingJournal::write(const std::vector<ImportedFile>& entries) const
{
    QJsonArray array;
    for (const ImportedFile& e : entries)
        array.append(QJsonObject{{"kind", kindText(e.kind)},
                                 {"server", e.server},
                                 {"folder", e.folder},
                                 {"name", e.name},
                                 {"size", double(e.size)},
                                 {"sha256", e.sha256},
                                 {"pending", e.pending}});
    const QByteArray data = QJsonDocument(array).toJson(QJsonDocument::Indented);
    if (!ensurePrivateFolder(QFileInfo(m_path).absolutePath())) return false;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(data) == data.size() && f.commit();
}

}  // namespace tavo
