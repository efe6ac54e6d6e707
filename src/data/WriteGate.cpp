/*
 * Decides whether a write to gated records (samples, stations, tasks and lab analyses) may go
 * ahead, and checks the writes that follow. WriteGate::refusal first applies the access rule to
 * every record. It then compares each record's stamp as read earlier with a stamp read now,
 * refusing any record changed by another writer and describing what changed. An admission is
 * created only from a Key carrying a per-run secret, and gets a random token registered in a
 * process-wide table. Writers call require or requireRows, which check that the admission is live,
 * arrived through the admitted connection and transaction, and covers the record. Restamp rereads
 * stamps after a write so the next comparison starts fresh.
 */
#include "data/WriteGate.h"

#include "app/AccessLevels.h"
#include "app/VeskMessage.h"
#include "data/AccessRule.h"
#include "data/KeyedRows.h"
#include "data/StoredRights.h"
#include "platform/text/OutsideText.h"
#include "platform/ui/Prompt.h"

#include <QRandomGenerator>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <variant>

namespace tavo {

namespace {

// The record's own table (gatedRecordTable).
const char* recordTableOf(GatedKind kind)
{
    // Sample breaks out to the shared return, so every kind maps to a table.
    switch (kind) {
    case GatedKind::Station:
        return "TA_Station";
    case GatedKind::Task:
        return "TA_Schedule";
    case GatedKind::Analysis:
        return "TA_Lab";
    case GatedKind::Sample:
        break;
    }
    return "TA_Sample";
}

// A task's key is its number, as its tables store it.
db::Value keyValue(GatedKind kind, const QString& key)
{
    // Task keys are stored as numbers. Text that is not a number converts to 0.
    if (kind == GatedKind::Task) return std::int64_t(key.toLongLong());
    return key;
}

// The rights row and people of the key, as stored, into the stamp.
void readRightsInto(db::Connection& c, GatedKind kind, const QString& key, RecordStamp& s)
{
    // The restriction fields are set only when a rights row exists; otherwise the stamp keeps its
    // defaults. The people are appended in either case.
    const StoredRights stored = readStoredRights(c, kind, keyValue(kind, key));
    if (stored.Row) {
        s.RightsRow = true;
        s.Restricted = stored.Rights.Restricted;
        s.RestrictionType = stored.Rights.RestrictionType;
        s.RestrictionLevel = stored.Rights.RestrictionLevel;
        s.InheritFromSample = stored.InheritFromSample;
    }
    for (const auto& p : stored.Rights.Personnel) s.People.push_back(p.ID);
}

// Without a rights row, the result is default rights. Personnel entries carry only their IDs, the
// other members left empty.
SAMPLESPACE::SAccessRights rightsOfRow(const RecordStamp& s)
{
    SAMPLESPACE::SAccessRights a;
    if (!s.RightsRow) return a;
    a.Restricted = s.Restricted;
    a.RestrictionType = s.RestrictionType;
    a.RestrictionLevel = s.RestrictionLevel;
    for (int id : s.People) a.Personnel.push_back({id, {}, {}});
    return a;
}

// The rights of the key as stored (those of an open record without a rights
// row); for an analysis also whether it inherits from its sample (true
// without a rights row).
SAMPLESPACE::SAccessRights readRights(db::Connection& c, GatedKind kind, const QString& key, bool* inherits)
{
    // Without a rights row, inheriting from the sample is reported as true and default rights are
    // returned.
    StoredRights stored = readStoredRights(c, kind, keyValue(kind, key));
    if (inherits) *inherits = !stored.Row || stored.InheritFromSample;
    if (!stored.Row) return {};
    return std::move(stored.Rights);
}

// Gives the first row's column 0 as text, or nullopt when the query finds no row.
std::optional<QString> firstText(db::Connection& c, const QString& sql, const db::Value& key)
{
    db::Statement st = c.prepare(sql);
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    return st.text(0);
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

std::optional<GatedKind> gatedKindOfTable(const QString& table)
{
    // Matched by case-insensitive prefix, so "TA_ScheduleStations" counts as Task,
    // "TA_StationUSIDs" as Station, and a table with none of the prefixes as ungated.
    const auto is = [&](const char* prefix) { return table.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); };
    if (is("TA_Sample")) return GatedKind::Sample;
    if (is("TA_Station")) return GatedKind::Station;
    if (is("TA_Schedule")) return GatedKind::Task;
    if (is("TA_Lab")) return GatedKind::Analysis;
    return std::nullopt;
}

QString gatedRecordTable(GatedKind kind) { return QString::fromLatin1(recordTableOf(kind)); }

namespace {
// The generic row writers ask the gate's admission before they write a
// gated table's rows.
const bool kGatedTablesGuarded = [] {
    // Runs once during static initialisation, registering every table that gatedKindOfTable
    // recognises with the generic row writers' guard.
    db::guardTables([](const QString& table) { return gatedKindOfTable(table).has_value(); });
    return true;
}();
}  // namespace

// ------------------------------------------------------------------ stamps

RecordStamp readRecordStamp(db::Connection& c, GatedKind kind, const QString& key)
{
    // A stamp records what a later comparison must detect: whether the record is stored, its links
    // or lists for its kind, and its rights.
    RecordStamp s;
    s.Kind = kind;
    s.Key = key;
    const db::Value v = keyValue(kind, key);
    const QString k = recordKeyColumn(kind);
    const QString table = c.qualified(QString::fromLatin1(recordTableOf(kind)));
    switch (kind) {
    // For a sample, its station and task links from the first row by rowid.
    case GatedKind::Sample: {
        db::Statement st = c.prepare("SELECT \"StationID\", \"ScheduleID\" FROM " + table + " WHERE " + k +
                                     " = ?1 ORDER BY rowid LIMIT 1");
        st.bind(1, v);
        if (st.step()) {
            s.Stored = true;
            s.StationID = st.text(0);
            s.ScheduleID = st.int64(1);
        }
        break;
    }
    case GatedKind::Station: {
        // For a station, whether it is stored plus its sample and task lists in rowid order, so a
        // reordered list compares as changed.
        s.Stored = firstText(c, "SELECT 1 FROM " + table + " WHERE " + k + " = ?1 LIMIT 1", v).has_value();
        db::Statement u = c.prepare("SELECT \"USID\" FROM " + c.qualified("TA_StationUSIDs") + " WHERE " + k +
                                    " = ?1 ORDER BY rowid");
        u.bind(1, v);
        while (u.step()) s.USIDs.push_back(u.text(0));
        db::Statement t = c.prepare("SELECT \"ScheduleID\" FROM " + c.qualified("TA_StationScheduleIDs") + " WHERE " +
                                    k + " = ?1 ORDER BY rowid");
        t.bind(1, v);
        while (t.step()) s.ScheduleIDs.push_back(t.int64(0));
        break;
    }
    case GatedKind::Task: {
        s.Stored = firstText(c, "SELECT 1 FROM " + table + " WHERE " + k + " = ?1 LIMIT 1", v).has_value();
        db::Statement l = c.prepare("SELECT COALESCE(\"Type\", 0), \"ID\" FROM " + c.qualified("TA_ScheduleStations") +
                                    " WHERE " + k + " = ?1 ORDER BY rowid");
        l.bind(1, v);
        while (l.step()) s.Listed.emplace_back(l.integer(0) == 0 ? 0 : 1, l.text(1));
        break;
    }
    case GatedKind::Analysis: {
        // For an analysis, its sample's USID; finding one also marks it as stored.
        if (const auto usid = firstText(c, "SELECT \"USID\" FROM " + table + " WHERE " + k + " = ?1 ORDER BY rowid LIMIT 1", v)) {
            s.Stored = true;
            s.USID = *usid;
        }
        break;
    }
    }
    readRightsInto(c, kind, key, s);
    return s;
}

std::optional<RecordStamp> pickedRecordStamp(db::Connection& c, GatedKind kind, const QString& key)
{
    // A closed connection yields nullopt silently; a database error is shown, then yields nullopt.
    if (!c.isOpen()) return std::nullopt;
    try {
        db::ReadTransaction read(c);
        return readRecordStamp(c, kind, key);
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("Load()", e);
        return std::nullopt;
    }
}

SAMPLESPACE::SAccessRights stampRights(const RecordStamp& stamp) { return rightsOfRow(stamp); }

bool sameRestriction(const SAMPLESPACE::SAccessRights& a, const SAMPLESPACE::SAccessRights& b)
{
    // Two unrestricted rights match whatever their other fields hold.
    if (!a.Restricted && !b.Restricted) return true;
    if (a.Restricted != b.Restricted || a.RestrictionType != b.RestrictionType) return false;
    // Only the Personnel type compares people, as sorted sets with duplicates dropped, so {3, 1,
    // 3} matches {1, 3}. Other types compare the level instead.
    if (a.RestrictionType != "Personnel") return a.RestrictionLevel == b.RestrictionLevel;
    const auto ids = [](const SAMPLESPACE::SAccessRights& r) {
        std::vector<int> out;
        for (const auto& p : r.Personnel) out.push_back(p.ID);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    };
    return ids(a) == ids(b);
}

// ------------------------------------------------------------------ rights as stored

SAMPLESPACE::SAccessRights storedAccessRights(db::Connection& c, GatedKind kind, const QString& key)
{
    // An analysis may take its rights from its sample, so it goes through storedAnalysisRights.
    if (kind == GatedKind::Analysis) return storedAnalysisRights(c, key);
    return readRights(c, kind, key, nullptr);
}

SAMPLESPACE::SAccessRights storedAnalysisRights(db::Connection& c, const QString& labSampleID)
{
    bool inherits = true;
    SAMPLESPACE::SAccessRights own = readRights(c, GatedKind::Analysis, labSampleID, &inherits);
    if (!inherits) return own;
    const auto usid = firstText(c,
                                "SELECT \"USID\" FROM " + c.qualified("TA_Lab") +
                                    " WHERE \"LabSampleID\" = ?1 ORDER BY rowid LIMIT 1",
                                labSampleID);
    // An analysis not yet stored gives open rights here.
    if (!usid) return {};  // not stored yet: judged by its sample's write
    // Otherwise the analysis takes the rights of its sample, found through the USID on its TA_Lab
    // row.
    return readRights(c, GatedKind::Sample, *usid, nullptr);
}

QString shownRecordName(db::Connection& c, GatedKind kind, const QString& key, const Writer& writer)
{
    const db::Value v = keyValue(kind, key);
    const QString k = recordKeyColumn(kind);
    const QString table = c.qualified(QString::fromLatin1(recordTableOf(kind)));
    std::optional<QString> name;
    switch (kind) {
    case GatedKind::Sample:
        name = firstText(c, "SELECT \"SampleNumber\" FROM " + table + " WHERE " + k + " = ?1 ORDER BY rowid LIMIT 1", v);
        break;
    case GatedKind::Station:
        name = firstText(c, "SELECT \"Name\" FROM " + table + " WHERE " + k + " = ?1 ORDER BY rowid LIMIT 1", v);
        break;
    case GatedKind::Task:
        name = firstText(c, "SELECT \"TaskName\" FROM " + table + " WHERE " + k + " = ?1 ORDER BY rowid LIMIT 1", v);
        break;
    case GatedKind::Analysis:
        name = firstText(c, "SELECT \"Parameters\" FROM " + table + " WHERE " + k + " = ?1 ORDER BY rowid LIMIT 1", v);
        break;
    }
    // Falls back to the key when the name is missing or blank. The name is then marked as
    // restricted when the writer may not see the record.
    QString shown = name && !name->trimmed().isEmpty() ? quotedOutsideText(*name) : key;
    if (!accessAllowed(storedAccessRights(c, kind, key), writer.PersonnelID, writer.AccessLevel))
        shown = restrictedRecordText(shown);
    return shown;
}

// ------------------------------------------------------------------ changed since read

QString changedMeanwhileText(db::Connection& c, const RecordStamp& asRead, const RecordStamp& now,
                             const Writer& writer, db::Connection* stationNames, db::Connection* taskNames)
{
    const QString word = gatedRecordWord(asRead.Kind);
    // A deleted record can no longer be looked up by name, so it is shown by its key.
    const QString name = now.Stored ? shownRecordName(c, asRead.Kind, asRead.Key, writer) : asRead.Key;
    db::Connection& stations = stationNames ? *stationNames : c;
    QStringList parts;
    if (asRead.Stored && !now.Stored) parts << "it was deleted";
    else if (!asRead.Stored && now.Stored) parts << "a " + word + " of the same identifier was stored";
    // Links and lists are compared only when the record is stored both then and now; a deletion or
    // a new record is reported alone.
    if (asRead.Stored && now.Stored) {
        const bool rightsChanged = asRead.RightsRow != now.RightsRow || asRead.Restricted != now.Restricted ||
                                   asRead.InheritFromSample != now.InheritFromSample ||
                                   asRead.RestrictionType != now.RestrictionType ||
                                   asRead.RestrictionLevel != now.RestrictionLevel || asRead.People != now.People;
        if (rightsChanged) parts << "its access rights";
        if (asRead.StationID != now.StationID) {
            // A station link that is empty or "0" counts as no station.
            const bool none = now.StationID.isEmpty() || now.StationID == "0";
            parts << "its station (now " +
                         (none ? QStringLiteral("none")
                               : shownRecordName(stations, GatedKind::Station, now.StationID, writer)) +
                         ")";
        }
        if (asRead.ScheduleID != now.ScheduleID) {
            QString task = QStringLiteral("none");
            // Without an open task connection, the task is named by its number.
            if (now.ScheduleID != 0)
                task = taskNames && taskNames->isOpen()
                           ? shownRecordName(*taskNames, GatedKind::Task, QString::number(now.ScheduleID), writer)
                           : QString::number(now.ScheduleID);
            parts << "its task (now " + task + ")";
        }
        if (asRead.USID != now.USID) parts << "its sample";
        if (asRead.USIDs != now.USIDs) parts << "its list of samples";
        if (asRead.ScheduleIDs != now.ScheduleIDs) parts << "its list of tasks";
        if (asRead.Listed != now.Listed) parts << "its list of stations and samples";
    }
    return changedMeanwhileSentence(asRead.Kind, name, parts);
}

QString changedMeanwhileSentence(GatedKind kind, const QString& shownName, const QStringList& what)
{
    // Three items such as ["a", "b", "c"] give "a, b and c"; one item gives itself; an empty list
    // gives an empty text.
    const QString listed = what.size() > 1 ? what.mid(0, what.size() - 1).join(", ") + " and " + what.back()
                                           : what.value(0);
    return "The " + gatedRecordWord(kind) + " " + shownName +
           " was changed in the database since it was read here (by another user or another program): " + listed +
           ". Nothing was changed. Open it again to see it as it is stored now, then make your change again.";
}

// ------------------------------------------------------------------ the admission

namespace {
// The kind's number prefixes the key, so a task and a sample with equal keys do not collide.
QString admittedKey(GatedKind kind, const QString& key) { return QString::number(int(kind)) + u':' + key; }

// The admissions the gate handed out and that still live, by the token it
// drew for each (a number of 64 random bits, never 0, never one in use): an
// object made of anything else, or holding another's token, is none of them.
struct HandedOut {
    // Guards the live map, which admissions in any thread read and change.
    std::mutex lock;
    std::unordered_map<std::uint64_t, const WriteAdmission*> live;
};
HandedOut& handedOut()
{
    static auto* h = new HandedOut;  // never destroyed: admissions may outlive statics
    return *h;
}
// What a key the gate makes holds, drawn once a run: bytes made to look like
// a key do not hold it.
std::uint64_t keySecret()
{
    // OR-ing in 1 makes the secret nonzero, so a zeroed key, whether used or destroyed, never
    // matches it.
    static const std::uint64_t secret = QRandomGenerator::system()->generate64() | 1;
    return secret;
}
}  // namespace

WriteAdmission::Key::Key() : m_made(keySecret()) {}
WriteAdmission::Key::~Key() { m_made = 0; }

// Records are added even for a key without the secret. Such an admission is never registered or
// put in force, so requireLive refuses every write it is asked to check.
WriteAdmission::WriteAdmission(Key&& key, const Writer& writer, db::Connection* projectDatabase,
                               db::Connection* mainDatabase, db::TransactionId transaction,
                               std::vector<GatedRecord> records)
    : m_writer(writer), m_project(projectDatabase), m_main(mainDatabase), m_transaction(transaction)
{
    m_records.reserve(qsizetype(records.size()));
    for (const GatedRecord& r : records) add(r);
    if (key.m_made != keySecret()) return;
    // Zeroing the key means the same key cannot create a second admission.
    key.m_made = 0;  // one key, one admission
    m_newProject = key.m_newProject;
    {
        HandedOut& h = handedOut();
        const std::lock_guard<std::mutex> hold(h.lock);
        // Drawn again until the token is nonzero and unused by any live admission.
        do
            m_token = QRandomGenerator::system()->generate64();
        while (m_token == 0 || h.live.contains(m_token));
        h.live.emplace(m_token, this);
    }
    // The generic row writers of its connections ask it.
    inForceOn(m_project);
    // Put in force on both connections; a null connection is passed as it stands.
    inForceOn(m_main);
}

WriteAdmission::~WriteAdmission()
{
    noLongerInForce();
    HandedOut& h = handedOut();
    const std::lock_guard<std::mutex> hold(h.lock);
    // Only an entry that still points to this object is erased, so an object holding another's
    // token leaves that entry in place.
    if (const auto it = h.live.find(m_token); it != h.live.end() && it->second == this) h.live.erase(it);
}


void WriteAdmission::add(const GatedRecord& record) { m_records.insert(admittedKey(record.Kind, record.Key)); }

bool WriteAdmission::covers(GatedKind kind, const QString& key) const
{
    // A new-project admission covers every record except tasks; otherwise the exact kind and key
    // must have been admitted.
    return (m_newProject && kind != GatedKind::Task) || m_records.contains(admittedKey(kind, key));
}

void WriteAdmission::requireLive(const db::Connection& c, GatedKind kind, const QString& key) const
{
    // Tasks are written through the main database and every other kind through the project
    // database.
    const db::Connection* through = kind == GatedKind::Task ? m_main : m_project;
    const char* why = nullptr;
    bool live = false;
    {
        HandedOut& h = handedOut();
        const std::lock_guard<std::mutex> hold(h.lock);
        const auto it = h.live.find(m_token);
        live = m_token != 0 && it != h.live.end() && it->second == this;
    }
    // The checks run in order: live token, then connection, then the admitted transaction still
    // running. The first one that fails picks the message.
    if (!live) why = "was not admitted by the write gate";
    else if (through != &c) why = "is written through a connection the write gate did not admit";
    else if (!c.runs(m_transaction)) why = "is written outside the transaction that the write gate admitted it in";
    if (!why) return;
    throw db::DbError(("The " + gatedRecordWord(kind) + " " + key + " " + QString::fromLatin1(why) +
                       "; nothing was written.")
                          .toStdString());
}

void WriteAdmission::require(const db::Connection& c, GatedKind kind, const QString& key) const
{
    requireLive(c, kind, key);
    if (!covers(kind, key))
        throw db::DbError(("The " + gatedRecordWord(kind) + " " + key +
                           " was not admitted by the write gate; nothing was written.")
                              .toStdString());
}

void WriteAdmission::requireRows(db::Connection& c, const QString& table, const QString& keyColumn,
                                 const db::Value& key) const
{
    const std::optional<GatedKind> kind = gatedKindOfTable(table);
    if (!kind) return;
    const QString own = recordKeyColumn(*kind);  // quoted
    // The key column is compared quoted and without regard to case, against the record table's own
    // key column.
    if (db::quoteIdent(keyColumn).compare(own, Qt::CaseInsensitive) == 0) {
        QString text;
        // An integer key becomes its decimal text, matching task keys. A value that is neither
        // integer nor text names no record and is refused.
        if (const auto* i = std::get_if<std::int64_t>(&key)) text = QString::number(*i);
        else if (const auto* t = std::get_if<QString>(&key)) text = *t;
        else
            throw db::DbError(("The rows of " + table + " are named by no " + gatedRecordWord(*kind) +
                               "; nothing was written.")
                                  .toStdString());
        require(c, *kind, text);
        return;
    }
    // Rows found by another column (the requests that name an analysis):
    // each record they are of, as stored now.
    requireLive(c, *kind, QString());
    // Each distinct record the matched rows belong to must be covered. Matching no row requires
    // nothing more.
    db::Statement st = c.prepare("SELECT DISTINCT " + own + " FROM " + db::quoteIdent(table) + " WHERE " +
                                 db::quoteIdent(keyColumn) + " = ?1");
    st.bind(1, key);
    while (st.step()) require(c, *kind, st.text(0));
}

void store::requireAdmittedRows(const WriteAdmission& admission, db::Connection& c, const QString& table,
                                const QString& keyColumn, const db::Value& key)
{
    admission.requireRows(c, table, keyColumn, key);
}

void WriteAdmission::requireNewProject(const db::Connection& c) const
{
    // The Sample kind routes the check through the project connection.
    requireLive(c, GatedKind::Sample, QStringLiteral("(every record of the new project)"));
    if (!m_newProject)
        throw db::DbError("The project's records were not admitted by the write gate as those of a new project; "
                          "nothing was written.");
}

WriteAdmission::Restamp WriteAdmission::restamp(const std::vector<RecordStamp*>& follow) const
{
    Restamp out;
    // Null entries are skipped, as are stamps whose kind's connection the admission lacks.
    for (RecordStamp* s : follow) {
        if (!s) continue;
        db::Connection* c = s->Kind == GatedKind::Task ? m_main : m_project;
        if (!c) continue;
        // Fresh stamps are only collected here; apply copies them into their targets.
        out.m_fresh.emplace_back(s, readRecordStamp(*c, s->Kind, s->Key));
    }
    return out;
}

void WriteAdmission::Restamp::apply() const
{
    for (const auto& [to, fresh] : m_fresh) *to = fresh;
}

// ------------------------------------------------------------------ the gate

std::optional<WriteRefusal> WriteGate::refusal(const Writer& writer, db::Connection* projectDatabase,
                                               db::Connection* mainDatabase, const std::vector<GatedRecord>& records)
{
    // The access rule first, over every record; then what changed since it
    // was read.
    for (const GatedRecord& record : records) {
        // The access rule is applied to every record before any changed-since-read check, so a
        // lack of rights is reported first.
        const QString text = "You do not have access rights to this " + gatedRecordWord(record.Kind) + ".";
        // A negative PersonnelID is refused, whatever the access level.
        if (!mayChangeRecords(writer.AccessLevel) || writer.PersonnelID < 0)
            return WriteRefusal{record, text, kNoAccessRights};
        db::Connection* c = record.Kind == GatedKind::Task ? mainDatabase : projectDatabase;
        // A missing or closed connection also counts as having no access rights.
        if (!c || !c->isOpen()) return WriteRefusal{record, text, kNoAccessRights};
        if (!accessAllowed(storedAccessRights(*c, record.Kind, record.Key), writer.PersonnelID, writer.AccessLevel)) {
            // Where the write changes two records of its kind (the station a
            // sample leaves and the one it joins), "this" could be read as
            // either: the record is named.
            const auto sameKind = std::count_if(records.begin(), records.end(), [&](const GatedRecord& r) {
                return r.Kind == record.Kind && r.Key != record.Key;
            });
            if (sameKind == 0) return WriteRefusal{record, text, kNoAccessRights};
            return WriteRefusal{record,
                                "You do not have access rights to the " + gatedRecordWord(record.Kind) + " " +
                                    shownRecordName(*c, record.Kind, record.Key, writer) + ".",
                                kNoAccessRights};
        }
    }
    for (const GatedRecord& record : records) {
        if (!record.AsRead) continue;
        // The first loop already refused any record whose connection was missing or closed, so c
        // is open here.
        db::Connection* c = record.Kind == GatedKind::Task ? mainDatabase : projectDatabase;
        RecordStamp now = readRecordStamp(*c, record.Kind, record.Key);
        RecordStamp asRead = *record.AsRead;
        // When lists are not judged, the list members are cleared in both stamps, so only list
        // changes are ignored and every other field is still compared.
        if (!record.ListsJudged)
            for (RecordStamp* s : {&now, &asRead}) {
                s->USIDs.clear();
                s->ScheduleIDs.clear();
                s->Listed.clear();
            }
        if (now == asRead) continue;
        return WriteRefusal{record, changedMeanwhileText(*c, asRead, now, writer, projectDatabase, mainDatabase),
                            kChangedMeanwhile};
    }
    return std::nullopt;
}

std::optional<WriteAdmission> WriteGate::admitIn(db::TransactionId transaction, const Writer& writer,
                                                 db::Connection* projectDatabase, db::Connection* mainDatabase,
                                                 std::vector<GatedRecord> records, WriteRefusal* refusal)
{
    // Each open connection must already be inside a transaction; a closed or null one is not
    // checked.
    for (db::Connection* c : {projectDatabase, mainDatabase})
        if (c && c->isOpen() && c->transactionDepth() == 0)
            throw db::DbError("The write gate was asked outside the write's transaction; nothing was written.");
    if (const std::optional<WriteRefusal> refused = WriteGate::refusal(writer, projectDatabase, mainDatabase, records)) {
        // The refusal goes to the caller's out-parameter when one is given; otherwise it is shown
        // as a message.
        if (refusal)
            *refusal = *refused;
        else
            Prompt::current().message(refused->Text, refused->Caption);
        return std::nullopt;
    }
    // The fresh Key carries the run's secret, so the new admission registers and comes into force.
    return std::optional<WriteAdmission>(std::in_place, WriteAdmission::Key{}, writer, projectDatabase, mainDatabase,
                                         transaction, std::move(records));
}

std::optional<WriteAdmission> WriteGate::admit(db::Transaction& tx, const Writer& writer, db::Connection* projectDatabase,
                                               db::Connection* mainDatabase, std::vector<GatedRecord> records,
                                               WriteRefusal* refusal)
{
    return admitIn(tx.id(), writer, projectDatabase, mainDatabase, std::move(records), refusal);
}

std::optional<WriteAdmission> WriteGate::admit(db::JointTransaction& tx, const Writer& writer,
                                               db::Connection* projectDatabase, db::Connection* mainDatabase,
                                               std::vector<GatedRecord> records, WriteRefusal* refusal)
{
    return admitIn(tx.id(), writer, projectDatabase, mainDatabase, std::move(records), refusal);
}

std::optional<WriteAdmission> WriteGate::admitProjectDeletion(db::Transaction& tx, const Writer& writer,
                                                              db::Connection& mainDatabase, const QString& projectID,
                                                              WriteRefusal* refusal)
{
    return admitProjectDeletionIn(tx.id(), writer, mainDatabase, projectID, refusal);
}

std::optional<WriteAdmission> WriteGate::admitProjectDeletion(db::JointTransaction& tx, const Writer& writer,
                                                              db::Connection& mainDatabase, const QString& projectID,
                                                              WriteRefusal* refusal)
{
    return admitProjectDeletionIn(tx.id(), writer, mainDatabase, projectID, refusal);
}

std::optional<WriteAdmission> WriteGate::admitProjectDeletionIn(db::TransactionId transaction, const Writer& writer,
                                                                db::Connection& mainDatabase, const QString& projectID,
                                                                WriteRefusal* refusal)
{
    if (mainDatabase.transactionDepth() == 0)
        throw db::DbError("The write gate was asked outside the write's transaction; nothing was written.");
    // Project deletion is judged by access level alone; no record's rights or stamp are read.
    if (!mayDeleteProjects(writer.AccessLevel) || writer.PersonnelID < 0) {
        const WriteRefusal refused{{}, kProjectDeletionRefused, kNoAccessRights};
        if (refusal)
            *refusal = refused;
        else
            Prompt::current().message(refused.Text, refused.Caption);
        return std::nullopt;
    }
    std::vector<GatedRecord> tasks;
    db::Statement st = mainDatabase.prepare("SELECT \"ScheduleID\" FROM \"TA_Schedule\" WHERE \"ProjectID\" = ?1");
    st.bind(1, projectID);
    while (st.step()) tasks.push_back(gatedTask(st.int64(0)));
    return std::optional<WriteAdmission>(std::in_place, WriteAdmission::Key{}, writer, nullptr, &mainDatabase,
                                         transaction, std::move(tasks));
}

std::optional<WriteAdmission> WriteGate::admitNewProject(db::Transaction& tx, db::Connection& projectDatabase,
                                                         WriteRefusal* refusal)
{
    if (projectDatabase.transactionDepth() == 0)
        throw db::DbError("The write gate was asked outside the write's transaction; nothing was written.");
    // Refused when any sample, station or analysis table already holds a row.
    for (const GatedKind kind : {GatedKind::Sample, GatedKind::Station, GatedKind::Analysis}) {
        db::Statement st =
            projectDatabase.prepare("SELECT 1 FROM " + db::quoteIdent(gatedRecordTable(kind)) + " LIMIT 1");
        if (!st.step()) continue;
        const WriteRefusal refused{{kind, {}},
                                   "The project database already holds records: a project file is imported only "
                                   "as a new project, and nothing was imported.",
                                   kNoAccessRights};
        if (refusal)
            *refusal = refused;
        else
            Prompt::current().message(refused.Text, refused.Caption);
        return std::nullopt;
    }
    WriteAdmission::Key key;
    key.m_newProject = true;
    // An empty Writer and no main database: covers excludes tasks, and requireLive routes tasks
    // through the null main connection, so no task write passes.
    return std::optional<WriteAdmission>(std::in_place, std::move(key), Writer{}, &projectDatabase, nullptr, tx.id(),
                                         std::vector<GatedRecord>{});
}

bool WriteGate::admitAlso(WriteAdmission& admission, const std::vector<GatedRecord>& records, WriteRefusal* refusal)
{
    if (const std::optional<WriteRefusal> refused =
            WriteGate::refusal(admission.m_writer, admission.m_project, admission.m_main, records)) {
        if (refusal)
            *refusal = *refused;
        else
            Prompt::current().message(refused->Text, refused->Caption);
        return false;
    }
    for (const GatedRecord& r : records) admission.add(r);
    return true;
}

RecordAccess storedRecordAccess(db::Connection& c, GatedKind kind, const QString& key, const Writer& writer)
{
    try {
        // A database error is shown and gives Unreadable instead of Open or Closed.
        return accessAllowed(storedAccessRights(c, kind, key), writer.PersonnelID, writer.AccessLevel)
                   ? RecordAccess::Open
                   : RecordAccess::Closed;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("Load()", e);
        return RecordAccess::Unreadable;
    }
}

}  // namespace tavo
