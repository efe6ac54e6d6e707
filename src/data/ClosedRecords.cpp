#include "data/ClosedRecords.h"

#include "data/AccessRule.h"
#include "data/StoredRights.h"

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
QSet<QString> closedKeys(db::Connection& c, GatedKind kind, int personnelID, int accessLevel)
{
    Verdicts verdicts(personnelID, accessLevel);
    QSet<QByteArray> closed;
    QHash<QByteArray, Verdict> byPeople;  // the answer depends on who is named
    StoredRightsScan scan(c, kind);
    db::Statement r = scan.rights();
    while (r.step()) {
        const std::string_view name = r.textBytes(StoredRightsScan::RightsKey);
        if (!r.boolean(StoredRightsScan::Restricted)) {
            // An open row opens its key, whatever came before it.
            if (!closed.isEmpty()) closed.remove(borrowed(name));
            if (!byPeople.isEmpty()) byPeople.remove(borrowed(name));
            continue;
        }
        const Verdict v =
            verdicts.of(r.textBytes(StoredRightsScan::RestrictionType), r.textBytes(StoredRightsScan::RestrictionLevel));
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
    db::Statement p = scan.people();
    // Who else is named matters only where a restriction left to nobody on
    // file is judged apart (an administrator's).
    bool othersMatter = false;
    for (const Verdict& v : std::as_const(byPeople)) othersMatter = othersMatter || v.Orphaned != v.Unnamed;
    while (!byPeople.isEmpty() && p.step()) {
        const int id = p.integer(StoredRightsScan::PersonID);
        const bool user = id == personnelID;
        if (!user && (!othersMatter || !personOnFile(id))) continue;
        const std::string_view name = p.textBytes(StoredRightsScan::PersonKey);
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
    closed.Stations = closedKeys(c, GatedKind::Station, personnelID, accessLevel);
    closed.Samples = closedKeys(c, GatedKind::Sample, personnelID, accessLevel);
    return closed;
}

namespace {

// The keys of one rights table whose last row restricts to people, every one
// of them named personnelID and nobody else on file after the removal.
int keysLeftToNobody(db::Connection& c, GatedKind kind, int personnelID, const QSet<int>& onFileAfter)
{
    if (!c.isOpen() || !holdsStoredRights(c, kind)) return 0;
    StoredRightsScan scan(c, kind);
    QSet<QString> toPeople;
    db::Statement r = scan.rights();
    while (r.step()) {
        const QString name = r.text(StoredRightsScan::RightsKey);
        if (r.boolean(StoredRightsScan::Restricted) && r.text(StoredRightsScan::RestrictionType) == "Personnel")
            toPeople.insert(name);
        else
            toPeople.remove(name);
    }
    QSet<QString> naming, keptOpen;
    db::Statement p = scan.people();
    while (p.step()) {
        const QString name = p.text(StoredRightsScan::PersonKey);
        if (!toPeople.contains(name)) continue;
        const int id = p.integer(StoredRightsScan::PersonID);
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
        left.Samples = keysLeftToNobody(*projectDatabase, GatedKind::Sample, personnelID, onFileAfter);
        left.Stations = keysLeftToNobody(*projectDatabase, GatedKind::Station, personnelID, onFileAfter);
    }
    left.Tasks = keysLeftToNobody(mainDatabase, GatedKind::Task, personnelID, onFileAfter);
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
