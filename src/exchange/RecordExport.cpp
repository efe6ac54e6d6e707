#include "exchange/RecordExport.h"

#include "app/VeskMessage.h"
#include "exchange/IncomingJournal.h"
#include "exchange/TableExchange.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavo {

namespace {

// The private folder of the data store where the sends under way are marked.
const char* const kSendMarksFolder = ".sends";

const char* const kSampleTables[] = {
    "TA_Sample",           "TA_SampleLabResultID", "TA_SampleAccessPersonnel", "TA_SampleAccessRights",
    "TA_SampleAir",        "TA_SampleDescriptors", "TA_SampleBiological",      "TA_SampleGroundWater",
    "TA_SampleOther",      "TA_SamplePersonnel",   "TA_SamplePhotos",          "TA_SampleRock",
    "TA_SampleSoil",       "TA_SampleSolid",       "TA_SampleSurfaceWater",
};

const char* const kStationTables[] = {
    "TA_Station",           "TA_StationPersonnel",  "TA_StationAccessPersonnel", "TA_StationAccessRights",
    "TA_StationParameters", "TA_StationEquipment",  "TA_StationUSIDs",
};

std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }

// An exclusive advisory lock on a file for the life of the object; the
// system lets go of it when the program ends in any way.
class HeldFile {
public:
    // Locks the file at path when no other holder has it.
    explicit HeldFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~HeldFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool rowExists(db::Connection& c, const QString& table, const QString& key, const QString& value, QString& error)
{
    try {
        return c.scalar("SELECT 1 FROM " + db::quoteIdent(table) + " WHERE " + db::quoteIdent(key) + " = ?1 LIMIT 1",
                        {value})
            .has_value();
    } catch (const db::DbError& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}

template <std::size_t N>
ExchangeResult exportRecord(db::Connection& c, const QString& path, const char* root,
                            const std::vector<std::pair<const char*, QString>>& header, const char* const (&tables)[N],
                            const QString& key, const QString& value)
{
    QString error;
    if (!rowExists(c, tables[0], key, value, error))
        return {false, error.isEmpty() ? QString("There is no stored %1 %2.").arg(tables[0], value) : error};
    VESKXmlParser doc;
    VESKXmlParser::Element* r = doc.OpenElement(root);
    for (const auto& [name, text] : header) r->AddChild(name)->SetText(utf8(text));
    VESKXmlParser::Element* block = r->AddChild("tables");
    for (const char* table : tables)
        if (!ExportTableRows(c, table, key, block, value, &error)) return {false, error};
    return saveExchangeDocument(doc, path);
}

}  // namespace

ExchangeResult ExportSample(db::Connection& projectDatabase, const QString& path, const QString& projectID,
                            const QString& scheduleID, const QString& usid)
{
    return exportRecord(projectDatabase, path, "Sample",
                        {{"ProjectID", projectID}, {"USID", usid}, {"ScheduleID", scheduleID}}, kSampleTables, "USID",
                        usid);
}

ExchangeResult ExportStation(db::Connection& projectDatabase, const QString& path, const QString& projectID,
                             const QString& stationID)
{
    return exportRecord(projectDatabase, path, "Station", {{"ProjectID", projectID}, {"StationID", stationID}},
                        kStationTables, "StationID", stationID);
}

namespace {

// The record of the sends under way: a mark per send in a private folder of
// the data store, written before its local copy is, naming the copy and,
// once the copy is written, its checksum, and held (locked) while the send
// runs. A start removes a copy only through a mark left by a send that
// ended part-way, and only while the copy is what that send wrote: files
// that the user keeps in the Other folder are never looked at.
class SendMark {
public:
    SendMark(const QString& datastore, const QString& fileName) : m_fileName(fileName)
    {
        // The program's own folder: a link in its place is not followed.
        const QString folder = joinPath(datastore, kSendMarksFolder);
        if (QFileInfo(folder).isSymLink() || !ensurePrivateFolder(folder)) return;
        QTemporaryFile file(folder + "/XXXXXX.send");
        file.setAutoRemove(false);
        if (!file.open()) return;
        m_path = file.fileName();
        file.close();
        m_held = std::make_unique<HeldFile>(m_path);
        if (!m_held->held() || !write({})) {
            m_held.reset();
            QFile::remove(m_path);
            m_path.clear();
        }
    }
    ~SendMark()
    {
        if (!m_path.isEmpty()) QFile::remove(m_path);
    }
    SendMark(const SendMark&) = delete;
    SendMark& operator=(const SendMark&) = delete;

    // The copy has been written with that content.
    void written(const QString& sha256)
    {
        if (!m_path.isEmpty()) write(sha256);
    }

private:
    bool write(const QString& sha256) const
    {
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        const QByteArray data = QJsonDocument(QJsonObject{{"file", m_fileName}, {"sha256", sha256}}).toJson();
        return f.write(data) == data.size() && f.flush();
    }

    QString m_fileName;
    QString m_path;
    std::unique_ptr<HeldFile> m_held;
};

}  // namespace

ExchangeResult sendExchangeFile(const SPrefs& prefs, const std::optional<ExchangeRoute>& route, const QString& id,
                          Delivery delivery, const QString& body,
                          const std::function<ExchangeResult(const QString& path)>& write,
                          const net::TransferProgress& progress, const SendStage& told)
{
    if (!route) return {false, QString("\"%1\" cannot be part of a file name.").arg(id)};
    const auto local = localExchangePath(prefs.Datastore, route->fileName);
    if (!local) return {false, QString("The folder %1 cannot be made.").arg(joinPath(prefs.Datastore, "Other"))};
    // On record before the copy exists, so that a send killed from here on
    // leaves a mark that a start can go by.
    SendMark mark(prefs.Datastore, route->fileName);
    if (ExchangeResult r = write(*local); !r) return r;
    // The copy is the send's own from here on, and goes when it ends.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{*local};
    mark.written(fileChecksum(*local));
    // Held while it travels, so that the start of another program on this
    // data store does not take it for the leftover of a killed send.
    const HeldFile held(*local);
    return deliverExchangeFile(prefs, *route, *local, delivery, body, progress, told);
}


ExchangeResult SendSample(db::Connection& projectDatabase, const SPrefs& prefs, const QString& projectID,
                          const QString& scheduleID, const QString& usid, Delivery delivery, const QString& body,
                          const net::TransferProgress& progress)
{
    return sendExchangeFile(prefs, exchangeRoute(ExchangeKind::Sample, usid, projectID), usid, delivery, body,
                      [&](const QString& path) { return ExportSample(projectDatabase, path, projectID, scheduleID, usid); },
                      progress);
}

ExchangeResult SendStation(db::Connection& projectDatabase, const SPrefs& prefs, const QString& projectID,
                           const QString& stationID, Delivery delivery, const QString& body,
                           const net::TransferProgress& progress)
{
    return sendExchangeFile(prefs, exchangeRoute(ExchangeKind::Station, stationID, projectID), stationID, delivery, body,
                      [&](const QString& path) { return ExportStation(projectDatabase, path, projectID, stationID); },
                      progress);
}

std::optional<ExchangeRoute> exchangeRoute(ExchangeKind kind, const QString& id, const QString& projectID)
{
    static const struct {
        const char* prefix;
        const char* folder;
        const char* subject;
    } kinds[] = {
        {"Project_", "Projects", "Project attached "},
        {"Sample_", "Samples", "Sample attached for Project "},
        {"Station_", "Stations", "Station attached for Project "},
    };
    const auto& k = kinds[int(kind)];
    // The ID itself must be a plain name: "Sample_...xml" would pass as one.
    const auto idBase = safeBaseName(id);
    if (!idBase || *idBase != id || id.contains('\\')) return std::nullopt;
    const QString fileName = k.prefix + id + ".xml";
    const auto base = safeBaseName(fileName);
    if (!base || *base != fileName) return std::nullopt;
    for (QChar ch : projectID)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f) return std::nullopt;  // it goes into the subject
    return ExchangeRoute{fileName, {"..", "TAVO", k.folder}, k.subject + projectID};
}

std::optional<QString> localExchangePath(const QString& datastore, const QString& fileName)
{
    const QString folder = joinPath(datastore, "Other");
    if (!ensurePrivateFolder(folder)) return std::nullopt;
    return pathInside(folder, fileName);
}

namespace {

// An export's own files beside its target: the name taken for the time of the
// write (".P1.xml.UzbonM", empty until the file is whole) and the file being
// written (".P1.xml.UzbonM.11G07D"); each random part is six letters or digits.
const QRegularExpression& exportTempName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.(.+\\.[xX][mM][lL])\\.([A-Za-z0-9]{6})(\\.[A-Za-z0-9]{6})?$"));
    return re;
}

// True for an empty file or one that starts as the exports' files do.
bool holdsNothingButAnExport(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(5);
    return head.isEmpty() || head == "<?xml";
}

}  // namespace

int removeExportLeftovers(const QString& folder)
{
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Name);
    // Names taken before the files written under them, so that a pair goes
    // together.
    for (const bool reserves : {true, false}) {
        for (const QString& name : names) {
            const auto m = exportTempName().match(name);
            if (!m.hasMatch() || m.captured(3).isEmpty() != reserves) continue;
            const QString path = dir.filePath(name);
            if (!QFileInfo(path).isFile() || QFileInfo(path).isSymLink() || !holdsNothingButAnExport(path)) continue;
            // An export under way holds its reserved name: its files stay.
            const QString reserve = reserves ? path : dir.filePath(name.left(name.size() - 7));
            if (QFileInfo::exists(reserve)) {
                const HeldFile probe(reserve);
                if (!probe.held()) continue;
            }
            if (QFile::remove(path)) ++removed;
        }
    }
    return removed;
}

int removeSendLeftovers(const QString& datastore)
{
    const QString other = joinPath(datastore, "Other");
    int removed = removeExportLeftovers(other);
    const QDir marks(joinPath(datastore, kSendMarksFolder));
    if (QFileInfo(marks.path()).isSymLink()) return removed;
    for (const QString& name : marks.entryList({"*.send"}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString markPath = marks.filePath(name);
        // A send under way (of another program) holds its mark.
        const HeldFile probe(markPath);
        if (!probe.held()) continue;
        QFile f(markPath);
        QJsonObject mark;
        if (f.open(QIODevice::ReadOnly) && f.size() < 4096) mark = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        const QString fileName = mark.value("file").toString();
        const QString sha256 = mark.value("sha256").toString();
        const auto copy = safeBaseName(fileName) == fileName ? pathInside(other, fileName) : std::nullopt;
        // Only the copy that the send wrote: a file of that name with other
        // content is not its own.
        if (copy && !sha256.isEmpty()) {
            const QFileInfo info(*copy);
            if (info.isFile() && !info.isSymLink() && fileChecksum(*copy) == sha256 && QFile::remove(*copy)) ++removed;
        }
        QFile::remove(markPath);
    }
    return removed;
}

namespace {

// Writes through a temporary file beside the target, renamed over it once
// whole; a file larger than limit bytes (when given) is refused.
ExchangeResult writeBesideTarget(const QString& path, const std::function<bool(const std::string& fileName)>& write,
                                 std::optional<qint64> limit)
{
    const QFileInfo target(path);
    if (!target.dir().exists()) return {false, QString("The folder %1 does not exist.").arg(target.absolutePath())};
    // What an export killed part-way left in this folder goes now.
    removeExportLeftovers(target.absolutePath());
    // A name beside the target, taken for the time of the write and held
    // meanwhile, so that another export into the folder leaves it alone.
    QTemporaryFile reserve(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
    if (!reserve.open()) return {false, QString("Can not write into %1.").arg(target.absolutePath())};
    const QString temp = reserve.fileName();
    const HeldFile held(temp);
    reserve.close();
    errno = 0;
    if (!write(QFile::encodeName(temp).toStdString())) {
        if (errno == ENOSPC || errno == EDQUOT)
            return {false, diskFullText(target.absolutePath(), QString("%1 was not written.").arg(path),
                                        "export again"),
                    false, true};
        return {false, QString("Can not write %1.").arg(path)};
    }
    if (limit && QFileInfo(temp).size() > *limit)
        return {false, QString("The file would be larger than %1 MB, more than an import reads back; "
                               "nothing was written.")
                           .arg(*limit / (1024 * 1024))};
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        return {false, QString("Can not write %1.").arg(path)};
    reserve.setAutoRemove(false);
    return {true, {}};
}

}  // namespace

ExchangeResult saveExchangeDocument(VESKXmlParser& document, const QString& path)
{
    return writeBesideTarget(
        path, [&](const std::string& fileName) { return document.Save(fileName); },
        qint64(VESKXmlParser::kMaxFileSize));
}

ExchangeResult saveStreamedExchangeFile(const QString& path,
                                        const std::function<bool(const std::string& fileName)>& write)
{
    return writeBesideTarget(path, write, std::nullopt);
}

}  // namespace tavo
