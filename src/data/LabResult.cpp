/*
 * Keeps a project's lab analyses in memory and moves them to and from the TA_Lab tables.
 * LabResultList::Load reads every TA_Lab row packed, and LabResult::data unpacks a row only when
 * it is first asked for. Tracking and access rights are read by the Load methods, and
 * m_DetailsLoaded decides whether saves write them back. Each write first asks the write gate's
 * admission for the analysis, and saves run as named steps through store::runSaveChain;
 * saveChanges writes only what differs from the copy as read and refuses on any clash.
 */
#include "data/LabResult.h"

#include "data/KeyedRows.h"
#include "data/LabTables.h"
#include "data/OwnedList.h"
#include "data/SavedChanges.h"
#include "data/WriteGate.h"
#include "platform/text/OutsideText.h"

#include <QStringList>

#include <algorithm>
#include <new>

namespace tavo {

namespace {
const QString kKey = QStringLiteral("LabSampleID");
const QStringList kProjectAndKey = {QStringLiteral("ProjectID"), QStringLiteral("LabSampleID")};
}  // namespace

// ------------------------------------------------------------------ LabResult

LabResult::LabResult(LabResultList* owner, TLabData data)
    : Owner(owner), m_Data(std::make_unique<TLabData>(std::move(data)))
{
    // The key is kept apart from the data, so lookups and reads need no unpack.
    m_LabSampleID = m_Data->LabSampleID;
}

// A list row starts packed and without details; Load fills m_Packed and m_LabSampleID.
LabResult::LabResult(LabResultList* owner, ListRow) : Owner(owner), m_DetailsLoaded(false) {}

db::Connection& LabResult::database() const { return Owner->Database(); }

TLabData& LabResult::data() const
{
    // The data is made on first use. The pack is unpacked once, after which m_Packed is empty and
    // later calls return the same object.
    if (!m_Data) m_Data = std::make_unique<TLabData>();
    if (!m_Packed.isEmpty()) {
        db::unpackFields(m_Packed, *m_Data, store::labFields());
        m_Packed.clear();
    }
    return *m_Data;
}

void LabResult::SetData(TLabData data)
{
    // Clearing the pack first keeps a later data() from unpacking the old row over the new data.
    m_Packed.clear();
    m_Data = std::make_unique<TLabData>(std::move(data));
    m_LabSampleID = m_Data->LabSampleID;
}

STracking LabResult::readTracking() const
{
    // The first row only; without one the tracking is empty (nothing of an
    // earlier read stays).
    auto rows = store::readByKey(database(), "TA_LabTracking", kKey, m_LabSampleID, store::labTrackingFields());
    return rows.empty() ? STracking{} : rows.front();
}

SLabAccessRights LabResult::readAccessRights() const
{
    SLabAccessRights a;
    // The last row wins; without one the four values are those of no row
    // (nothing of an earlier read stays).
    auto rows =
        store::readByKey(database(), "TA_LabAccessRights", kKey, m_LabSampleID, store::labAccessRightsFields());
    if (!rows.empty()) {
        // Only these four come from the row; the people list is read from its own table below.
        a.Restricted = rows.back().Restricted;
        a.InheritFromSample = rows.back().InheritFromSample;
        a.RestrictionType = rows.back().RestrictionType;
        a.RestrictionLevel = rows.back().RestrictionLevel;
    }
    // Every people row of the key counts, whichever rights row won.
    a.Personnel = store::readByKey(database(), "TA_LabAccessPersonnel", kKey, m_LabSampleID, store::labPersonFields());
    return a;
}

bool LabResult::LoadLabTracking()
{
    return store::readOrTell("LoadLabTracking()", [&] {
        // The data takes the tracking only after readTracking has returned, so a read that throws
        // leaves the old tracking.
        db::ReadTransaction read(database());
        auto tracking = readTracking();
        data().Tracking = std::move(tracking);
    });
}

bool LabResult::LoadLabAccessRights()
{
    return store::readOrTell("LoadLabAccessRights()", [&] {
        db::ReadTransaction read(database());
        auto access = readAccessRights();
        data().AccessRights = std::move(access);
    });
}

bool LabResult::LoadDetails()
{
    // Everything is read first and taken over only when every read worked: a
    // table that lacks a column is told and leaves the analysis as it was.
    return store::readOrTell("LoadDetails()", [&] {
        db::ReadTransaction read(database());
        auto tracking = readTracking();
        auto access = readAccessRights();
        data().Tracking = std::move(tracking);
        data().AccessRights = std::move(access);
        // Set only once tracking and rights were read. The Save methods write them only then, so
        // rights never read are not overwritten with empty ones.
        m_DetailsLoaded = true;
    });
}

bool LabResult::Reload()
{
    // The row and the details in one read; taken over only when every read
    // succeeded and the analysis is stored.
    bool stored = false;
    // Failures are told under the LoadDetails() name.
    const bool read = store::readOrTell("LoadDetails()", [&] {
        db::ReadTransaction read(database());
        std::vector<TLabData> rows = store::readByKey(database(), "TA_Lab", kKey, m_LabSampleID, store::labFields());
        // No row means the analysis is not stored: nothing changes, stored stays false, and Reload
        // returns false although the read worked.
        if (rows.empty()) return;
        auto tracking = readTracking();
        auto access = readAccessRights();
        TLabData d = std::move(rows.front());
        d.Tracking = std::move(tracking);
        d.AccessRights = std::move(access);
        // SetData also takes the key from the row read and drops any pack.
        SetData(std::move(d));
        m_DetailsLoaded = true;
        stored = true;
    });
    return read && stored;
}

void LabResult::admitted(const WriteAdmission& admission) const
{
    // Called at the start of each save step and delete, so the gate must cover this analysis
    // before its rows are touched.
    admission.require(database(), GatedKind::Analysis, m_LabSampleID);
}

store::SaveStep LabResult::labStep(const WriteAdmission& admission)
{
    return {"SaveLab()", [this, &admission]() {
                admitted(admission);
                // The whole row is written from data(), which unpacks it if it was still packed.
                db::upsertFirst(database(), "TA_Lab", kKey, m_LabSampleID, data(), store::labFields());
            }};
}

store::SaveStep LabResult::trackingStep(const WriteAdmission& admission)
{
    return {"SaveLabTracking()", [this, &admission]() {
                admitted(admission);
                // Tracking is rewritten as exactly one row, the row that readTracking takes as the
                // first; project and key go in as extra columns.
                store::rewriteByKey(admission, database(), "TA_LabTracking", kKey, m_LabSampleID, kProjectAndKey,
                                    {data().ProjectID, data().LabSampleID}, std::vector{data().Tracking},
                                    store::labTrackingFields());
            }};
}

void LabResult::appendAccessRightsSteps(const WriteAdmission& admission, std::vector<store::SaveStep>& steps)
{
    steps.push_back({"SaveLabAccessRights()", [this, &admission]() {
                         admitted(admission);
                         // One rights row is written, so the load's rule that the last row wins
                         // finds it.
                         store::rewriteByKey(admission, database(), "TA_LabAccessRights", kKey, m_LabSampleID, kProjectAndKey,
                                             {data().ProjectID, data().LabSampleID}, std::vector{data().AccessRights},
                                             store::labAccessRightsFields());
                     }});
    steps.push_back({"SaveLabAccessPersonnel()", [this, &admission]() {
                         admitted(admission);
                         // One row per person. rewriteByKey deletes first, so an empty list leaves
                         // the key without people rows.
                         store::rewriteByKey(admission, database(), "TA_LabAccessPersonnel", kKey, m_LabSampleID, kProjectAndKey,
                                             {data().ProjectID, data().LabSampleID}, data().AccessRights.Personnel,
                                             store::labPersonFields());
                     }});
}

bool LabResult::saveChanges(const WriteAdmission& admission, const LabWrite& parts)
{
    // AsRead is the analysis as it was read. Each step compares it with the current data, writes
    // only what differs and collects clashes instead of throwing.
    const TLabData& was = *parts.AsRead;
    const TLabData& mine = data();
    std::vector<db::Clash> clashes;
    const auto add = [&clashes](std::vector<db::Clash> found) {
        clashes.insert(clashes.end(), found.begin(), found.end());
    };
    const QStringList keys = kProjectAndKey;
    const std::vector<db::Value> keyValues = {mine.ProjectID, mine.LabSampleID};
    // Admission is asked before anything is compared, so a refusal writes nothing.
    std::vector<store::SaveStep> steps{{"SaveLab()", [&] { admitted(admission); }}};
    if (parts.Row)
        steps.push_back({"SaveLab()", [&] {
                             add(store::writeChangedFields(admission, GatedKind::Analysis, m_LabSampleID, database(),
                                                           QStringLiteral("TA_Lab"), kKey, m_LabSampleID, was, true,
                                                           mine, store::labFields()));
                         }});
    // Without loaded details, tracking and rights were never read, so they are left out even when
    // parts asks for them.
    if (m_DetailsLoaded) {
        // The load reads the first tracking row and lets the last rights
        // row decide: those are the rows written.
        if (parts.Tracking)
            steps.push_back({"SaveLabTracking()", [&] {
                                 add(store::writeChangedFields(
                                     admission, GatedKind::Analysis, m_LabSampleID, database(),
                                     QStringLiteral("TA_LabTracking"), kKey, m_LabSampleID, was.Tracking, false,
                                     mine.Tracking, store::labTrackingFields(), keys, keyValues));
                             }});
        if (parts.Rights) {
            steps.push_back({"SaveLabAccessRights()", [&] {
                                 add(store::writeChangedFields(
                                     admission, GatedKind::Analysis, m_LabSampleID, database(),
                                     QStringLiteral("TA_LabAccessRights"), kKey, m_LabSampleID, was.AccessRights, false,
                                     mine.AccessRights, store::labAccessRightsFields(), keys, keyValues,
                                     db::RecordRow::Last));
                             }});
            steps.push_back({"SaveLabAccessPersonnel()", [&] {
                                 add(store::writeChangedRows(admission, GatedKind::Analysis, m_LabSampleID, database(),
                                                             QStringLiteral("TA_LabAccessPersonnel"), kKey,
                                                             m_LabSampleID, was.AccessRights.Personnel,
                                                             mine.AccessRights.Personnel, store::labPersonFields(),
                                                             db::RowOrder::Free, keys, keyValues));
                             }});
        }
    }
    // A change another writer overtook refuses the whole save, told by the
    // caller once its transaction ended.
    steps.push_back({"SaveLab()", [&] { db::throwIfClashes(std::move(clashes)); }});
    // The clash step runs last, so every table is compared before the refusal is thrown.
    return store::runSaveChain(database(), steps);
}

bool LabResult::Save(const WriteAdmission& admission, LabWrite parts)
{
    // With a copy as read, only changes are written; without one, the chosen parts are rewritten
    // whole.
    if (parts.AsRead) return saveChanges(admission, parts);
    std::vector<store::SaveStep> steps{{"SaveLab()", [&] { admitted(admission); }}};
    if (parts.Row) steps.push_back(labStep(admission));
    if (m_DetailsLoaded) {
        if (parts.Tracking) steps.push_back(trackingStep(admission));
        if (parts.Rights) appendAccessRightsSteps(admission, steps);
    }
    return store::runSaveChain(database(), steps);
}

bool LabResult::SaveLab(const WriteAdmission& admission) { return store::runSaveChain(database(), {labStep(admission)}); }

bool LabResult::SaveLabTracking(const WriteAdmission& admission)
{
    if (!m_DetailsLoaded) return true;  // never read: left as it is
    return store::runSaveChain(database(), {trackingStep(admission)});
}

bool LabResult::SaveLabAccessRights(const WriteAdmission& admission)
{
    // As with the tracking, rights never read are left as stored.
    if (!m_DetailsLoaded) return true;
    std::vector<store::SaveStep> steps;
    appendAccessRightsSteps(admission, steps);
    return store::runSaveChain(database(), steps);
}

bool LabResult::deleteRows(const WriteAdmission& admission, const std::vector<QString>& tables)
{
    // Admission is asked inside readOrTell, so a refusal is told and nothing is deleted.
    if (!store::readOrTell("DeleteLabResult()", [&] { admitted(admission); })) return false;
    return store::deleteKeyRowsOrTell(database(), tables, kKey, m_LabSampleID, [this](const QString& table) {
        return "Error deleting " + table + " WHERE LabSampleID  = '" + m_LabSampleID + "'";
    });
}

bool LabResult::DeleteFromDatabase(const WriteAdmission& admission) { return deleteRows(admission, store::labTables()); }

bool LabResult::DeleteTableRows(const WriteAdmission& admission, const QString& table)
{
    const auto& tables = store::labTables();
    // Only a table of the analysis may be named; any other returns false with no write and no
    // message.
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) return false;
    return deleteRows(admission, {table});
}

// ------------------------------------------------------------------ StoredAnalysis

QString namedAnalyses(const std::vector<StoredAnalysis>& analyses, bool withSample)
{
    // At most ten are named: 13 analyses give ten names followed by " and 3 more".
    constexpr size_t kNamed = 10;
    QStringList names;
    for (size_t i = 0; i < analyses.size() && i < kNamed; ++i) {
        const StoredAnalysis& a = analyses[i];
        // Typed or imported text: a line break or a very long value would
        // break the question's layout.
        const auto shown = [](const QString& text) { return quotedOutsideText(text.trimmed(), 80); };
        QString name = a.Parameters.trimmed().isEmpty() ? QStringLiteral("an analysis without parameter")
                                                        : shown(a.Parameters);
        if (!a.LabReferenceID.trimmed().isEmpty()) name += " (lab reference " + shown(a.LabReferenceID) + ")";
        // An empty USID means the analysis has no sample; a USID without a number is a sample that
        // lacks one.
        if (withSample)
            name += !a.SampleNumber.trimmed().isEmpty() ? " of sample " + shown(a.SampleNumber)
                    : a.USID.isEmpty()                  ? QStringLiteral(" of no sample")
                                                        : QStringLiteral(" of a sample without number");
        names << name;
    }
    QString text = names.join(", ");
    if (analyses.size() > kNamed) text += QString(" and %1 more").arg(analyses.size() - kNamed);
    return text;
}

// ------------------------------------------------------------------ LabResultList

LabResultList::~LabResultList() { Clear(); }

bool LabResultList::Load()
{
    // A list that is already loaded is not read again.
    if (IsLoaded()) return true;
    // rowid order keeps the list in table order.
    db::Statement st = m_db.cached("SELECT * FROM \"TA_Lab\" ORDER BY rowid");
    const auto& fields = store::labFields();
    const std::vector<int>* pos = nullptr;
    std::string scratch;
    int keyColumn = -1;
    // Read whole before the list takes the rows: a failed read adds nothing.
    std::vector<std::unique_ptr<LabResult>> read;
    while (st.step()) {
        std::unique_ptr<LabResult> r(new LabResult(this, LabResult::ListRow{}));
        // Column positions and the key column are looked up on the first row only, because every
        // row of one statement shares them.
        if (!pos) {
            pos = &db::keptColumnPositions(st, fields);
            keyColumn = st.columnIndex("LabSampleID");
        }
        r->m_Packed = db::packFields(st, fields, *pos, scratch);
        // A table without a LabSampleID column gives -1, so every row gets an empty key.
        r->m_LabSampleID = keyColumn < 0 ? QString() : st.text(keyColumn);
        read.push_back(std::move(r));
    }
    // The rows join the list only after the loop ends, so a step that throws leaves the list
    // unchanged.
    m_LabResults.appendLoaded(std::move(read));
    return true;
}

namespace {
const QString& labSampleIDOf(const LabResult& r) { return r.GetLabSampleID(); }
}  // namespace

int LabResultList::IndexOf(const QString& labSampleID) const
{
    return m_LabResults.indexOf(labSampleID, labSampleIDOf);
}

LabResult* LabResultList::FindLabResult(const QString& labSampleID) const
{
    return m_LabResults.find(labSampleID, labSampleIDOf);
}

LabResult* LabResultList::FindOrReadLabResult(const QString& labSampleID, bool* told)
{
    if (told) *told = false;
    // The list is searched first; a miss with an empty key gives nullptr without a read.
    if (LabResult* r = FindLabResult(labSampleID)) return r;
    if (labSampleID.isEmpty()) return nullptr;
    std::vector<TLabData> rows;
    if (!store::readOrTell("LoadDetails()", [&] {
            rows = store::readByKey(m_db, QStringLiteral("TA_Lab"), kKey, labSampleID, store::labFields());
        })) {
        // told separates a failed read from an analysis that is not stored, since both return
        // nullptr.
        if (told) *told = true;
        return nullptr;
    }
    if (rows.empty()) return nullptr;
    LabResult* r = AddLabResult(std::move(rows.front()));
    // Only the row was read, so the details count as unread and no save will write tracking or
    // rights.
    if (r) r->m_DetailsLoaded = false;
    return r;
}

LabResult* LabResultList::AddLabResult(TLabData data)
{
    try {
        return m_LabResults.append(std::make_unique<LabResult>(this, std::move(data)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool LabResultList::DeleteLabResult(const WriteAdmission& admission, const QString& labSampleID)
{
    const int i = IndexOf(labSampleID);
    if (i < 0) return false;
    // The entry leaves the list only after the database delete worked.
    if (!m_LabResults.at(i)->DeleteFromDatabase(admission)) return false;
    m_LabResults.removeAt(i);
    return true;
}

bool LabResultList::DeleteLabResults(const WriteAdmission& admission, const std::vector<QString>& labSampleIDs)
{
    try {
        // Each analysis' own chain joins this transaction: all go or none.
        db::Transaction tx(m_db);
        // A false here has already been told; returning before commit means none of the deletes
        // are kept.
        if (!DeleteLabRows(admission, labSampleIDs)) return false;
        tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("DeleteLabResults()", e);
        return false;
    }
    // The list forgets the analyses only after the commit, so a failure leaves memory and database
    // matching.
    Forget(labSampleIDs);
    return true;
}

bool LabResultList::DeleteLabRows(const WriteAdmission& admission, const std::vector<QString>& labSampleIDs)
{
    for (const QString& id : labSampleIDs) {
        // Each ID is admitted before its rows go, and the first failure stops the loop.
        if (!store::readOrTell("DeleteLabResult()", [&] { admission.require(m_db, GatedKind::Analysis, id); }))
            return false;
        if (!store::deleteKeyRowsOrTell(m_db, store::labTables(), kKey, id, "'" + id + "'")) return false;
    }
    return true;
}

void LabResultList::Forget(const std::vector<QString>& labSampleIDs)
{
    for (const QString& id : labSampleIDs)
        for (int i = IndexOf(id); i >= 0; i = IndexOf(id)) m_LabResults.removeAt(i);
}

namespace {
// The where text is joined into the SQL, and params are bound in order from ?1.
std::vector<StoredAnalysis> storedAnalyses(db::Connection& c, const QString& where, std::initializer_list<db::Value> params)
{
    std::vector<StoredAnalysis> out;
    // The sample's own number where it is stored, else the one the analysis
    // was saved with.
    db::Statement st = c.prepare(
        "SELECT l.\"LabSampleID\", l.\"USID\", l.\"Parameters\", l.\"LabReferenceID\", "
        "coalesce(nullif((SELECT s.\"SampleNumber\" FROM \"TA_Sample\" AS s WHERE s.\"USID\" = l.\"USID\" "
        "ORDER BY s.rowid LIMIT 1), ''), l.\"SampleNumber\") FROM \"TA_Lab\" AS l WHERE " +
        where + " ORDER BY l.rowid");
    int i = 1;
    for (const db::Value& v : params) st.bind(i++, v);
    while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    return out;
}
// Listed: a stored sample's list names the analysis. The list is read once
// into the lookup SQLite builds for NOT IN, not once per analysis.
const QString kUnlisted = QStringLiteral(
    "(l.\"LabSampleID\" IS NULL OR l.\"LabSampleID\" NOT IN (SELECT r.\"LabSampleID\" FROM "
    "\"TA_SampleLabResultID\" AS r JOIN \"TA_Sample\" AS s ON s.\"USID\" = r.\"USID\" WHERE r.\"LabSampleID\" IS "
    "NOT NULL))");
}  // namespace

std::vector<StoredAnalysis> LabResultList::StoredUnlisted(const QString& usid) const
{
    // ?1 is the sample's USID. The subquery drops NULL IDs because NOT IN over a list holding a
    // NULL is never true; an analysis without an ID counts as unlisted.
    return storedAnalyses(m_db, "l.\"USID\" = ?1 AND " + kUnlisted, {usid});
}

std::vector<StoredAnalysis> LabResultList::StoredUnlisted() const { return storedAnalyses(m_db, kUnlisted, {}); }

std::vector<StoredAnalysis> LabResultList::StoredForSample(const QString& usid) const
{
    // Every stored analysis of the sample, whether a list names it or not.
    return storedAnalyses(m_db, "l.\"USID\" = ?1", {usid});
}

void LabResultList::Clear() { m_LabResults.clear(); }

}  // namespace tavo
