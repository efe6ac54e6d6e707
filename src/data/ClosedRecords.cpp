#include "data/ClosedRecords.h"

#include "data/AccessRule.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavo {

namespace {

// A key's bytes as SQLite holds them, looked up without a copy.
QByteArray borrowed(std::string_view bytes) { return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())); }

// What the access rule says of one stored restriction, for a user named in
// the record's people, for one who is not while somebody named is on file,
// and for one who is not when nobody named is on file any more. A project
// holds few kinds of restriction, so each kind is judged once.
struct Verdict {
    bool Named = false, Unnamed = false, Orphaned = false;
    bool decided() const { return Named == Unnamed && Unnamed == Orphaned; }
};

class Verdicts {
public:
    Verdicts(int personnelID, int accessLevel) : m_personnelID(personnelID), m_accessLevel(accessLevel) {}

    Verdict of(std::string_view type, std::string_view level)
    {
        for (const Kind& k : m_kinds)
            if (k.Type == type && k.Level == level) return k.Answer;
        SAMPLESPACE::SAccessRights rights;
        rights.Restricted = true;
        rights.RestrictionType = QString::fromUtf8(type.data(), qsizetype(type.size()));
        rights.RestrictionLevel = QString::fromUtf8(level.data(), qsizetype(level.size()));
        Verdict v;
        v.Unnamed = accessAllowed(rights, m_personnelID, m_accessLevel, true);
        v.Orphaned = accessAllowed(rights, m_personnelID, m_accessLevel, false);
        rights.Personnel.push_back({m_personnelID, {}, {}});
        v.Named = accessAllowed(rights, m_personnelID, m_accessLevel, true);
        m_kinds.push_back({std::string(type), std::string(level), v});
        return v;
    }

private:
    struct Kind {
        std::string Type, Level;
        Verdict Answer;
    };
    int m_personnelID, m_accessLevel;
    std::vector<Kind> m_kinds;
};

// The keys of one rights table (and its people table) that the rule closes
// to the user. The rights rows are read in database order, the last of a
// key deciding; a key whose last row leaves the answer to its people waits
// for the one read of the people table.
QSet<QString> closedKeys(db::Connection& c, const char* rightsTable, const char* personnelTable, const char* key,
                         int personnelID, int accessLevel)
{
    Verdicts verdicts(personnelID, accessLevel);
    QSet<QByteArray> closed;
    QHash<QByteArray, Verdict> byPeople;  // the answer depends on who is named
    const QString k = db::quoteIdent(QString::fromLatin1(key));
    db::Statement r = c.prepare("SELECT " + k + ", \"Restricted\", \"RestrictionType\", \"RestrictionLevel\" FROM " +
                                c.qualified(QString::fromLatin1(rightsTable)) + " ORDER BY rowid");
    while (r.step()) {
        const std::string_view name = r.textBytes(0);
        if (!r.boolean(1)) {
            // An open row opens its key, whatever came before it.
            if (!closed.isEmpty()) closed.remove(borrowed(name));
            if (!byPeople.isEmpty()) byPeople.remove(borrowed(name));
            continue;
        }
        const Verdict v = verdicts.of(r.textBytes(2), r.textBytes(3));
        if (v.decided()) {
            if (!byPeople.isEmpty()) byPeople.remove(borrowed(name));
            if (v.Named) closed.remove(borrowed(name));
            else closed.insert(QByteArray(name.data(), qsizetype(name.size())));
        } else {
            if (!closed.isEmpty()) closed.remove(borrowed(name));
            byPeople.insert(QByteArray(name.data(), qsizetype(name.size())), v);
        }
    }
    // The people table is asked for whatever the rights said, so that one
    // that cannot be read is told as the records' loads would tell it; its
    // rows are read when a restriction waits for them.
    QSet<QByteArray> named, onFile;
    db::Statement p =
        c.prepare("SELECT \"ID\", " + k + " FROM " + c.qualified(QString::fromLatin1(personnelTable)));
    // Who else is named matters only where a restriction left to nobody on
    // file is judged apart (an administrator's).
    bool othersMatter = false;
    for (const Verdict& v : std::as_const(byPeople)) othersMatter = othersMatter || v.Orphaned != v.Unnamed;
    while (!byPeople.isEmpty() && p.step()) {
        const int id = int(p.integer(0));
        const bool user = id == personnelID;
        if (!user && (!othersMatter || !personOnFile(id))) continue;
        const std::string_view name = p.textBytes(1);
        if (!byPeople.contains(borrowed(name))) continue;
        const QByteArray key(name.data(), qsizetype(name.size()));
        if (user) named.insert(key);
        if (personOnFile(id)) onFile.insert(key);
    }
    for (auto it = byPeople.cbegin(); it != byPeople.cend(); ++it) {
        const bool open = named.contains(it.key())  ? it->Named
                          : onFile.contains(it.key()) ? it->Unnamed
                                                      : it->Orphaned;
        if (!open) closed.insert(it.key());
    }
    QSet<QString> out;
    out.reserve(closed.size());
    for (const QByteArray& name : std::as_const(closed)) out.insert(QString::fromUtf8(name));
    return out;
}

}  // namespace

ClosedRecords readClosedRecords(db::Connection& c, int personnelID, int accessLevel)
{
    ClosedRecords closed;
    if (!c.isOpen()) return closed;  // nothing stored, nothing restricted
    closed.Stations =
        closedKeys(c, "TA_StationAccessRights", "TA_StationAccessPersonnel", "StationID", personnelID, accessLevel);
    closed.Samples = closedKeys(c, "TA_SampleAccessRights", "TA_SampleAccessPersonnel", "USID", personnelID, accessLevel);
    return closed;
}

namespace {

// The keys of one rights table whose last row restricts to people, every one
// of them named personnelID and nobody else on file after the removal.
int keysLeftToNobody(db::Connection& c, const char* rightsTable, const char* personnelTable, const char* key,
                     int personnelID, const QSet<int>& onFileAfter)
{
    if (!c.isOpen() || !c.hasTable(QString::fromLatin1(rightsTable)) ||
        !c.hasTable(QString::fromLatin1(personnelTable)))
        return 0;
    const QString k = db::quoteIdent(QString::fromLatin1(key));
    QSet<QString> toPeople;
    db::Statement r = c.prepare("SELECT " + k + ", \"Restricted\", \"RestrictionType\" FROM " +
                                c.qualified(QString::fromLatin1(rightsTable)) + " ORDER BY rowid");
    while (r.step()) {
        if (r.boolean(1) && r.text(2) == "Personnel") toPeople.insert(r.text(0));
        else toPeople.remove(r.text(0));
    }
    QSet<QString> naming, keptOpen;
    db::Statement p =
        c.prepare("SELECT \"ID\", " + k + " FROM " + c.qualified(QString::fromLatin1(personnelTable)));
    while (p.step()) {
        const QString name = p.text(1);
        if (!toPeople.contains(name)) continue;
        const int id = int(p.integer(0));
        if (id == personnelID) naming.insert(name);
        else if (onFileAfter.contains(id)) keptOpen.insert(name);
    }
    return int((naming - keptOpen).size());
}

}  // namespace

RecordsLeftToNobody recordsLeftToNobody(db::Connection* projectDatabase, db::Connection& mainDatabase,
                                        int personnelID, const QSet<int>& onFileAfter)
{
    RecordsLeftToNobody left;
    if (projectDatabase) {
        left.Samples = keysLeftToNobody(*projectDatabase, "TA_SampleAccessRights", "TA_SampleAccessPersonnel", "USID",
                                        personnelID, onFileAfter);
        left.Stations = keysLeftToNobody(*projectDatabase, "TA_StationAccessRights", "TA_StationAccessPersonnel",
                                         "StationID", personnelID, onFileAfter);
    }
    left.Tasks = keysLeftToNobody(mainDatabase, "TA_ScheduleAccessRights", "TA_ScheduleAccessPersonnel", "ScheduleID",
                                  personnelID, onFileAfter);
    return left;
}

QString recordsLeftToNobodyText(const RecordsLeftToNobody& left, const QString& personName)
{
    if (left.total() == 0) return {};
    QStringList parts;
    const auto count = [&](int n, const char* one, const char* many) {
        if (n > 0) parts << QString::number(n) + " " + (n == 1 ? one : many);
    };
    count(left.Samples, "sample", "samples");
    count(left.Stations, "station", "stations");
    count(left.Tasks, "task", "tasks");
    const QString list = parts.size() == 1 ? parts.front()
                                           : QStringList(parts.mid(0, parts.size() - 1)).join(", ") + " and " + parts.back();
    return list + (left.total() == 1 ? " is" : " are") + " restricted to " + personName +
           " alone. Once " + personName + " is removed, " + (left.total() == 1 ? "it" : "they") +
           " will be open to administrators only.";
}

ClosedRecordsCache::Stamp ClosedRecordsCache::stampOf(db::Connection& c, int personnelID, int accessLevel)
{
    Stamp s;
    s.PersonnelID = personnelID;
    s.AccessLevel = accessLevel;
    s.People = peopleOnFileGeneration();
    if (!c.isOpen()) return s;
    s.Path = c.path();
    s.Handle = c.handle();
    // Writes through this connection, then commits through any other.
    s.Changes = sqlite3_total_changes64(c.handle());
    db::Statement v = c.cached("PRAGMA data_version");
    if (v.step()) s.Version = v.int64(0);
    return s;
}

const ClosedRecords& ClosedRecordsCache::get(db::Connection& c, int personnelID, int accessLevel)
{
    Stamp now = stampOf(c, personnelID, accessLevel);
    if (m_closed && now == m_stamp) return *m_closed;
    m_closed.reset();
    ClosedRecords read = readClosedRecords(c, personnelID, accessLevel);
    m_closed = std::move(read);
    m_stamp = std::move(now);
    return *m_closed;
}

}  // namespace tavo
