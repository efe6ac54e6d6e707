#include "data/WriteGate.h"

#include "app/AccessLevels.h"
#include "app/VeskMessage.h"
#include "data/AccessRule.h"
#include "platform/ui/Prompt.h"

namespace tavo {

namespace {

struct RightsTables {
    const char* Rights;
    const char* People;
    const char* Key;
};

RightsTables tablesOf(GatedKind kind)
{
    switch (kind) {
    case GatedKind::Station:
        return {"TA_StationAccessRights", "TA_StationAccessPersonnel", "StationID"};
    case GatedKind::Task:
        return {"TA_ScheduleAccessRights", "TA_ScheduleAccessPersonnel", "ScheduleID"};
    case GatedKind::Analysis:
        return {"TA_LabAccessRights", "TA_LabAccessPersonnel", "LabSampleID"};
    case GatedKind::Sample:
        break;
    }
    return {"TA_SampleAccessRights", "TA_SampleAccessPersonnel", "USID"};
}

// A task's key is its number, as its tables store it.
db::Value keyValue(GatedKind kind, const QString& key)
{
    if (kind == GatedKind::Task) return std::int64_t(key.toLongLong());
    return key;
}

// The rights of the key as stored; for an analysis also whether it inherits
// from its sample (true without a rights row).
SAMPLESPACE::SAccessRights readRights(db::Connection& c, GatedKind kind, const QString& key, bool* inherits)
{
    const RightsTables t = tablesOf(kind);
    const QString k = db::quoteIdent(QString::fromLatin1(t.Key));
    const db::Value v = keyValue(kind, key);
    SAMPLESPACE::SAccessRights a;
    const QString inherit = kind == GatedKind::Analysis ? QStringLiteral(", \"InheritFromSample\"") : QString();
    db::Statement r = c.prepare("SELECT \"Restricted\", \"RestrictionType\", \"RestrictionLevel\"" + inherit +
                                " FROM " + c.qualified(QString::fromLatin1(t.Rights)) + " WHERE " + k +
                                " = ?1 ORDER BY rowid DESC LIMIT 1");
    r.bind(1, v);
    if (inherits) *inherits = true;
    if (!r.step()) return a;  // not stored, or never restricted
    a.Restricted = r.boolean(0);
    a.RestrictionType = r.text(1);
    a.RestrictionLevel = r.text(2);
    if (inherits) *inherits = r.boolean(3);
    r.reset();
    db::Statement p = c.prepare("SELECT \"ID\" FROM " + c.qualified(QString::fromLatin1(t.People)) + " WHERE " + k +
                                " = ?1 ORDER BY rowid");
    p.bind(1, v);
    while (p.step()) a.Personnel.push_back({p.integer(0), {}, {}});
    return a;
}

}  // namespace

QString gatedRecordWord(GatedKind kind)
{
    switch (kind) {
    case GatedKind::Station:
        return QStringLiteral("station");
    case GatedKind::Task:
        return QStringLiteral("task");
    case GatedKind::Analysis:
        return QStringLiteral("lab analysis");
    case GatedKind::Sample:
        break;
    }
    return QStringLiteral("sample");
}

SAMPLESPACE::SAccessRights storedAccessRights(db::Connection& c, GatedKind kind, const QString& key)
{
    if (kind == GatedKind::Analysis) return storedAnalysisRights(c, key);
    return readRights(c, kind, key, nullptr);
}

SAMPLESPACE::SAccessRights storedAnalysisRights(db::Connection& c, const QString& labSampleID)
{
    bool inherits = true;
    SAMPLESPACE::SAccessRights own = readRights(c, GatedKind::Analysis, labSampleID, &inherits);
    if (!inherits) return own;
    db::Statement s = c.prepare("SELECT \"USID\" FROM " + c.qualified("TA_Lab") +
                                " WHERE \"LabSampleID\" = ?1 ORDER BY rowid LIMIT 1");
    s.bind(1, labSampleID);
    if (!s.step()) return {};  // not stored yet: judged by its sample's write
    const QString usid = s.text(0);
    s.reset();
    return readRights(c, GatedKind::Sample, usid, nullptr);
}

std::optional<WriteRefusal> writeRefusal(const Writer& writer, db::Connection* projectDatabase,
                                         db::Connection* mainDatabase, const std::vector<GatedRecord>& records)
{
    for (const GatedRecord& record : records) {
        const QString text = "You do not have access rights to this " + gatedRecordWord(record.Kind) + ".";
        if (!mayChangeRecords(writer.AccessLevel) || writer.PersonnelID < 0) return WriteRefusal{record, text};
        db::Connection* c = record.Kind == GatedKind::Task ? mainDatabase : projectDatabase;
        if (!c || !c->isOpen()) return WriteRefusal{record, text};
        if (!accessAllowed(storedAccessRights(*c, record.Kind, record.Key), writer.PersonnelID, writer.AccessLevel))
            return WriteRefusal{record, text};
    }
    return std::nullopt;
}

RecordAccess storedRecordAccess(db::Connection& c, GatedKind kind, const QString& key, const Writer& writer)
{
    try {
        return accessAllowed(storedAccessRights(c, kind, key), writer.PersonnelID, writer.AccessLevel)
                   ? RecordAccess::Open
                   : RecordAccess::Closed;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("Load()", e);
        return RecordAccess::Unreadable;
    }
}

bool admitWrite(const Writer& writer, db::Connection* projectDatabase, db::Connection* mainDatabase,
                const std::vector<GatedRecord>& records)
{
    const std::optional<WriteRefusal> refused = writeRefusal(writer, projectDatabase, mainDatabase, records);
    if (!refused) return true;
    Prompt::current().message(refused->Text, kNoAccessRights);
    return false;
}

}  // namespace tavo
