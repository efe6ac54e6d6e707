#include "exchange/RecordExport.h"

#include "app/VeskMessage.h"
#include "exchange/IncomingJournal.h"
#include "exchange/TableExchange.h"
#include "platform/fs/KeptFiles.h"
#include "platform/fs/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    doc.SetExactTexts(true);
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

ExchangeResult sendExchangeFile(const SPrefs& prefs, const std::optional<ExchangeRoute>& route, const QString& id,
                                Delivery delivery, const QString& body,
                                const std::function<ExchangeResult(const QString& path)>& write,
                                const net::TransferProgress& progress, const SendStage& told)
{
    if (!route) return {false, QString("\"%1\" cannot be part of a file name.").arg(id)};
    // The copy that travels is the send's own: it is written into a folder
    // that the send makes in the program's folder of sends, under the
    // route's name, so that no file of the user's is ever replaced or
    // removed for it. The send is marked there before the folder is made;
    // the mark is held while the send runs, so that a start removes the
    // folder of a send that was killed, and nothing else.
    const KeptFolder store = KeptFolder::at(prefs.Datastore, true);
    const KeptFolder sends = store.sub(kSendMarksFolder, true);
    const auto refused = [](const QString& why) {
        return ExchangeResult{false, "Nothing was sent: " + why};
    };
    if (!sends) return refused(sends.problem());
    QString why;
    const std::unique_ptr<OwnMark> mark = OwnMark::make(sends, &why);
    if (!mark) return refused("the send cannot be marked in " + sends.path() + ": " + why);
    // Named in the mark before it is made.
    const auto work = sends.createFolder(QString(), ".d", &why, mark.get());
    if (!work) return refused("the file cannot be written: " + why);
    const auto identity = sends.identityOf(*work);
    struct Remove {
        const KeptFolder& sends;
        QString name;
        std::optional<FileIdentity> identity;
        ~Remove() { sends.removeFolder(name, identity); }
    } remove{sends, *work, identity};
    const auto local = pathInside(sends.filePath(*work), route->fileName);
    if (!local) return {false, QString("\"%1\" cannot be part of a file name.").arg(id)};
    if (ExchangeResult r = write(*local); !r) {
        // The send's own folder goes with it: the message names the file by
        // its name and the folder that stays.
        r.text.replace(QDir::toNativeSeparators(*local), route->fileName)
            .replace(*local, route->fileName)
            .replace(QDir::toNativeSeparators(sends.filePath(*work)), QDir::toNativeSeparators(sends.path()))
            .replace(sends.filePath(*work), sends.path());
        return r;
    }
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

int removeExportLeftovers()
{
    // A link or a file in the place of the register is not followed.
    return removeMarkedLeftovers(temporaryMarks(false));
}

int removeSendLeftovers(const QString& datastore)
{
    int removed = removeExportLeftovers();
    const KeptFolder store = KeptFolder::at(datastore, false);
    if (!store || !store.exists(kSendMarksFolder)) return removed;
    // A link or a file in the place of the folder of sends is not followed.
    return removed + removeMarkedLeftovers(store.sub(kSendMarksFolder, false));
}

namespace {

// Writes through a temporary file beside the target, renamed over it once
// whole; a file larger than limit bytes (when given) is refused. The
// temporary is marked as the export's own before it is written, so that
// one left by an export that was killed goes at the next export or start;
// no other file in the folder is looked at.
ExchangeResult writeBesideTarget(const QString& path, const std::function<bool(int fd)>& write,
                                 std::optional<qint64> limit)
{
    const QFileInfo target(path);
    const KeptFolder folder = KeptFolder::at(target.absolutePath(), false);
    if (!folder) return {false, folder.problem()};
    removeMarkedLeftovers(temporaryMarks(true));
    QString why;
    const auto temp = KeptTemporary::make(folder, target.fileName(), QString(), &why);
    if (!temp) return {false, QString("Can not write %1: %2").arg(path, why)};
    const int fd = temp->openToWrite(&why);
    if (fd < 0) return {false, QString("Can not write %1: %2").arg(path, why)};
    errno = 0;
    bool written = write(fd);
    int err = errno;
    if (written && ::fsync(fd) != 0) written = false, err = errno;
    if (::close(fd) != 0 && written) written = false, err = errno;
    if (!written) {
        if (err == ENOSPC || err == EDQUOT)
            return {false, diskFullText(target.absolutePath(), QString("%1 was not written.").arg(path),
                                        "export again"),
                    false, true};
        return {false, QString("Can not write %1.").arg(path)};
    }
    if (const auto now = folder.entry(temp->entry().name); limit && now && now->size > *limit)
        return {false, QString("The file would be larger than %1 MB, more than an import reads back; "
                               "nothing was written.")
                           .arg(*limit / (1024 * 1024))};
    // A file of the user's that it replaces keeps its mode.
    if (!temp->place(target.fileName(), &why, KeptFolder::Mode::OfReplaced))
        return {false, QString("Can not write %1: %2.").arg(path, why)};
    return {true, {}};
}

}  // namespace

ExchangeResult saveExchangeDocument(VESKXmlParser& document, const QString& path)
{
    return writeBesideTarget(
        path, [&](int fd) { return document.SaveTo(fd); },
        qint64(VESKXmlParser::kMaxFileSize));
}

ExchangeResult saveStreamedExchangeFile(const QString& path, const std::function<bool(int fd)>& write)
{
    return writeBesideTarget(path, write, std::nullopt);
}

}  // namespace tavo
