#include "data/ClosedRecords.h"

#include "data/AccessRule.h"

#include <QByteArray>
#include <QHash>

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavo {

namespace {

// A key's bytes as SQLite holds them, looked up without a copy.
QByteArray borrowed(std::string_view bytes) { return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())); }

// What the access rule says of one stored restriction, for a user named in
// the record's people and for one who is not. A project holds few kinds of
// restriction, so each kind is judged once.
struct Verdict {
    bool Named = false, Unnamed = false;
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
        v.Unnamed = accessAllowed(rights, m_personnelID, m_accessLevel);
        rights.Personnel.push_back({m_personnelID, {}, {}});
        v.Named = accessAllowed(rights, m_personnelID, m_accessLevel);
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
                                db::quoteIdent(QString::fromLatin1(rightsTable)) + " ORDER BY rowid");
    while (r.step()) {
        const std::string_view name = r.textBytes(0);
        if (!r.boolean(1)) {
            // An open row opens its key, whatever came before it.
            if (!closed.isEmpty()) closed.remove(borrowed(name));
            if (!byPeople.isEmpty()) byPeople.remove(borrowed(name));
            continue;
        }
        const Verdict v = verdicts.of(r.textBytes(2), r.textBytes(3));
        if (v.Named == v.Unnamed) {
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
    QSet<QByteArray> named;
    db::Statement p =
        c.prepare("SELECT \"ID\", " + k + " FROM " + db::quoteIdent(QString::fromLatin1(personnelTable)));
    while (!byPeople.isEmpty() && p.step()) {
        if (p.integer(0) != personnelID) continue;
        const std::string_view name = p.textBytes(1);
        if (byPeople.contains(borrowed(name))) named.insert(QByteArray(name.data(), qsizetype(name.size())));
    }
    for (auto it = byPeople.cbegin(); it != byPeople.cend(); ++it)
        if (!(named.contains(it.key()) ? it->Named : it->Unnamed)) closed.insert(it.key());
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

ClosedRecordsCache::Stamp ClosedRecordsCache::stampOf(db::Connection& c, int personnelID, int accessLevel)
{
    Stamp s;
    s.PersonnelID = personnelID;
    s.AccessLevel = accessLevel;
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
