/*
 * Keeps a station of the project database: its TA_Station row plus its personnel, parameter,
 * equipment, USID, schedule ID and access rights tables, all keyed by StationID. StationList reads
 * each row without SubMediaType and marks the station as lacking its details; LoadDetails reads
 * everything in one read transaction into a copy that replaces Data only when every read
 * succeeded. Save builds a chain of steps: the first admits the write and settles what it is
 * compared against, later ones write only changed columns and rows, and the last throws any
 * clashes so the whole transaction rolls back.
 */
#include "data/Station.h"

#include "app/VeskMessage.h"
#include "data/Identifiers.h"
#include "data/OwnedList.h"
#include "data/SavedChanges.h"
#include "data/StationTaskRows.h"
#include "data/StoredRights.h"
#include "data/WriteGate.h"

#include <new>

namespace tavo {

using SAMPLESPACE::TStationData;
using namespace datarows;

namespace {

// The key column of every station table; each query binds m_StationID to it.
const char* const kKey = "StationID";

// TA_Station after ProjectID, in the order the save writes the columns.
const db::FieldList<TStationData>& stationFields()
{
    using R = TStationData;
    // Built on the first call and shared by every later one: 40 fields, with SubMediaType at
    // position 7.
    static const db::FieldList<R> f = {
        {"StationID", &R::StationID},
        {"PermitRequired", &R::PermitRequired},
        {"AllDayEvent", &R::AllDayEvent},
        {"SampleDate", &R::SampleDate},
        {"Methodology", &R::Methodology},
        {"Variances", &R::Variances},
        {"MediaType", &R::MediaType},
        {"SubMediaType", &R::SubMediaType},
        {"XCoord", &R::XCoord},
        {"YCoord", &R::YCoord},
        {"Name", &R::Name},
        {"UWID", &R::UWID},
        {"BoreholeName", &R::BoreholeName},
        {"CaptureMethod", &R::CaptureMethod},
        {"LabName", &R::LabName},
        {"LabID", &R::LabID},
        {"Description", &R::Description},
        {"Type", &R::Type},
        {"Purpose", &R::Purpose},
        {"WithinBoundary", &R::WithinBoundary},
        {"Elevation", &R::Elevation},
        {"ElevUnits", &R::ElevUnits},
        {"AltXCoord", &R::AltXCoord},
        {"AltYCoord", &R::AltYCoord},
        {"AltCoordType", &R::AltCoordType},
        {"DateCreated", &R::DateCreated},
        {"ContractorID", &R::ContractorID},
        {"SurveyMethod", &R::SurveyMethod},
        {"DataSource", &R::DataSource},
        {"HorzAccuracy", &R::HorzAccuracy},
        {"HorzAccuracyUnits", &R::HorzAccuracyUnits},
        {"HorzDatum", &R::HorzDatum},
        {"SourceScale", &R::SourceScale},
        {"ReferencePoint", &R::ReferencePoint},
        {"ElevMethod", &R::ElevMethod},
        {"ElevDatum", &R::ElevDatum},
        {"Construction", &R::Construction},
        {"Decommissioning", &R::Decommissioning},
        {"DateUploaded", &R::DateUploaded},
        {"Uploaded", &R::Uploaded},
    };
    return f;
}

// Position of SubMediaType in stationFields(): the list load leaves it out.
int subMediaTypeField()
{
    // Searched once by column name; with the list as it stands this gives 7.
    static const int i = [] {
        const auto& f = stationFields();
        for (size_t k = 0; k < f.size(); ++k)
            if (QString::fromLatin1(f[k].column) == "SubMediaType") return int(k);
        return -1;
    }();
    return i;
}

// The columns the list load reads: all but SubMediaType.
const db::FieldList<TStationData>& listFields()
{
    static const db::FieldList<TStationData> f = [] {
        db::FieldList<TStationData> all = stationFields();
        // Erasing from a copy keeps the order of stationFields, leaving 39 fields.
        all.erase(all.begin() + subMediaTypeField());
        return all;
    }();
    return f;
}

// Wraps a USID text so the USIDs list can go through the generic row reader and writer.
struct USIDRow {
    QString USID;
};
const db::FieldList<USIDRow>& usidFields()
{
    static const db::FieldList<USIDRow> f = {{"USID", &USIDRow::USID}};
    return f;
}

// This row carries its StationID: a record of one int alone trips a false
// array-bounds warning in the generic row reader.
struct ScheduleIDRow {
    // Filled from Data.StationID when the save builds its rows.
    QString StationID;
    std::int64_t ScheduleID = 0;
};
const db::FieldList<ScheduleIDRow>& scheduleIDFields()
{
    static const db::FieldList<ScheduleIDRow> f = {{"StationID", &ScheduleIDRow::StationID},
                                                   {"ScheduleID", &ScheduleIDRow::ScheduleID}};
    return f;
}

// The station tables in the order the delete chain clears them.
const std::vector<QString> kStationTables = {"TA_Station",          "TA_StationPersonnel",    "TA_StationParameters",
                                      "TA_StationUSIDs",     "TA_StationScheduleIDs",  "TA_StationAccessRights",
                                      "TA_StationAccessPersonnel", "TA_StationEquipment"};

}  // namespace

// ------------------------------------------------------------------ Station

Station::Station(db::Connection& projectDatabase, const QString& projectID, TStationData data)
    : Data(std::move(data)), m_db(&projectDatabase), m_projectID(projectID)
{
    // Repeated after every replacement of Data (see SetData), so the values the setters hold
    // follow the record.
    setKeys();
}

Station::Station(db::Connection& projectDatabase, const QString& projectID, TStationData data, ListRow)
    : Station(projectDatabase, projectID, std::move(data))
{
    // A list row lacks SubMediaType and its detail tables, so it starts as not detailed; its saves
    // then write its row alone, with listFields.
    m_DetailsLoaded = false;
}

Station::~Station() = default;

void Station::setKeys()
{
    SetStationID(Data.StationID);
    SetXCoord(Data.XCoord);
    SetYCoord(Data.YCoord);
    SetMediaType(Data.MediaType);
    SetName(Data.Name);
    SetUWID(Data.UWID);
}

void Station::SetData(TStationData data)
{
    Data = std::move(data);
    setKeys();
}

// ------------------------------------------------------------------ loading

void Station::LoadStationRow(TStationData& d)
{
    // ORDER BY rowid LIMIT 1 takes the first row when a StationID occurs more than once.
    db::Statement st = m_db->cached("SELECT * FROM \"TA_Station\" WHERE \"StationID\" = ?1 ORDER BY rowid LIMIT 1");
    st.bind(1, m_StationID);
    // With no matching row, nothing is read and d keeps the values copied from Data.
    if (st.step()) db::readFields(st, d, stationFields(), db::keptColumnPositions(st, stationFields()));
}

void Station::LoadLists(TStationData& d)
{
    // Each readByKey result replaces its list whole, so rows of an earlier read do not remain.
    d.Personnel = store::readByKey(*m_db, "TA_StationPersonnel", kKey, m_StationID, personnelFields());
    d.Parameters = store::readByKey(*m_db, "TA_StationParameters", kKey, m_StationID, parameterFields());
    d.Equipment = store::readByKey(*m_db, "TA_StationEquipment", kKey, m_StationID, equipmentFields());
}

void Station::LoadUSIDs(TStationData& d)
{
    // Cleared first because the rows are appended one by one.
    d.USIDs.clear();
    for (auto& r : store::readByKey(*m_db, "TA_StationUSIDs", kKey, m_StationID, usidFields()))
        d.USIDs.push_back(std::move(r.USID));
}

void Station::LoadScheduleIDs(TStationData& d)
{
    d.ScheduleIDs.clear();
    for (const auto& r : store::readByKey(*m_db, "TA_StationScheduleIDs", kKey, m_StationID, scheduleIDFields()))
        d.ScheduleIDs.push_back(r.ScheduleID);
}

void Station::LoadAccessRights(TStationData& d)
{
    // Without a rights row the stored station is open: no restriction of an
    // earlier read survives.
    d.AccessRights = {};
    // Runs on the reset rights, so a station without a rights row reads as unrestricted.
    loadStoredRights(*m_db, GatedKind::Station, m_StationID, d.AccessRights);
}

bool Station::LoadDetails()
{
    // readAllOrTell hands the lambda a copy of Data; the read transaction makes the five reads see
    // one state of the database, and a DbError from any of them leaves both Data and
    // m_DetailsLoaded as they were.
    const bool ok = store::readAllOrTell("LoadDetails()", Data, [this](TStationData& d) {
        db::ReadTransaction read(*m_db);
        LoadStationRow(d);
        LoadLists(d);
        LoadUSIDs(d);
        LoadScheduleIDs(d);
        LoadAccessRights(d);
    });
    // Only a full read marks the details loaded, which is what lets Save write the detail tables.
    if (ok) m_DetailsLoaded = true;
    return ok;
}

// ------------------------------------------------------------------ saving

bool Station::ReadStored(TStationData& d, StationWrite parts)
{
    // Reset so that parts left unread compare as empty rather than as leftovers.
    d = TStationData{};
    db::Statement st = m_db->cached("SELECT * FROM \"TA_Station\" WHERE \"StationID\" = ?1 ORDER BY rowid LIMIT 1");
    st.bind(1, m_StationID);
    const bool stored = st.step();
    // A station that is not detailed reads only the list fields, the same ones its save writes in
    // the row step.
    if (stored) db::readFields(st, d, m_DetailsLoaded ? stationFields() : listFields(),
                               db::keptColumnPositions(st, m_DetailsLoaded ? stationFields() : listFields()));
    // Ends this statement's step before the detail reads run.
    st.reset();
    // Only what the save writes: a station whose details were never read
    // writes its row alone.
    if (!m_DetailsLoaded) return stored;
    // Only the parts being saved are read; their steps are the only ones Save adds.
    if (parts.Lists) LoadLists(d);
    if (parts.USIDs) LoadUSIDs(d);
    if (parts.ScheduleIDs) LoadScheduleIDs(d);
    if (parts.Rights) LoadAccessRights(d);
    return stored;
}

void Station::admitted(const WriteAdmission& admission) const
{
    // Called only inside a chain step or readOrTell, so a throw from it is caught there.
    admission.require(*m_db, GatedKind::Station, m_StationID);
}

// With asRead null, the first step reads what is stored now inside the transaction and compares
// against that; wasStored then says whether the row existed.
bool Station::Save(const WriteAdmission& admission, StationWrite parts, const TStationData* asRead)
{
    // What the save is written over: what the editor read, or what is
    // stored now.
    TStationData stored;
    bool wasStored = true;
    std::vector<db::Clash> clashes;
    // Clashes are gathered across steps rather than thrown at once, so every clash is told
    // together.
    const auto add = [&](std::vector<db::Clash> more) { clashes.insert(clashes.end(), more.begin(), more.end()); };
    // Detail rows carry ProjectID and StationID in addition to their own fields.
    const QStringList extra{"ProjectID", kKey};
    const std::vector<db::Value> extraValues{m_projectID, Data.StationID};
    const auto rows = [&](const char* table, const auto& read, const auto& edited, const auto& fields,
                          db::RowOrder order, const QStringList& columns, const std::vector<db::Value>& values) {
        add(store::writeChangedRows(admission, GatedKind::Station, m_StationID, *m_db, table, kKey, m_StationID, read,
                                    edited, fields, order, columns, values));
    };
    // Every step captures locals by reference and runs only inside runSaveChain below, while those
    // locals live; this step must come first because it sets asRead for all the others.
    std::vector<store::SaveStep> steps{{"SaveStation()", [&] {
                                            admitted(admission);
                                            // asRead is captured by reference, so once it is
                                            // pointed at stored, every later step compares against
                                            // the stored record.
                                            if (!asRead) {
                                                wasStored = ReadStored(stored, parts);
                                                asRead = &stored;
                                            }
                                        }}};
    if (parts.Row)
        steps.push_back({"SaveStation()", [&] {
                             // Uses the same field list as ReadStored, so a list station compares
                             // only the columns it read.
                             add(store::writeChangedFields(admission, GatedKind::Station, m_StationID, *m_db,
                                                           "TA_Station", kKey, m_StationID, *asRead, wasStored, Data,
                                                           m_DetailsLoaded ? stationFields() : listFields(),
                                                           {"ProjectID"}, {m_projectID}));
                         }});
    // A station whose details were never read writes its row alone.
    if (m_DetailsLoaded) {
        // Detail steps are added only for the parts asked for and only once details were loaded.
        if (parts.Lists) {
            steps.push_back({"SaveStationPersonnel()", [&] {
                                 rows("TA_StationPersonnel", asRead->Personnel, Data.Personnel, personnelFields(),
                                      db::RowOrder::Kept, extra, extraValues);
                             }});
            steps.push_back({"SaveStationParameters()", [&] {
                                 rows("TA_StationParameters", asRead->Parameters, Data.Parameters, parameterFields(),
                                      db::RowOrder::Kept, extra, extraValues);
                             }});
            steps.push_back({"SaveStationEquipment()", [&] {
                                 rows("TA_StationEquipment", asRead->Equipment, Data.Equipment, equipmentFields(),
                                      db::RowOrder::Kept, extra, extraValues);
                             }});
        }
        if (parts.USIDs)
            steps.push_back({"SaveStationUSIDs()", [&] {
                                 // Each USID becomes a one-field row; RowOrder::Kept makes a
                                 // reordering of USIDs count as a change.
                                 const auto of = [](const std::vector<QString>& usids) {
                                     std::vector<USIDRow> out;
                                     out.reserve(usids.size());
                                     for (const QString& u : usids) out.push_back({u});
                                     return out;
                                 };
                                 rows("TA_StationUSIDs", of(asRead->USIDs), of(Data.USIDs), usidFields(),
                                      db::RowOrder::Kept, extra, extraValues);
                             }});
        if (parts.ScheduleIDs)
            steps.push_back({"SaveStationScheduleIDs()", [&] {
                                 // The order of a station's tasks means nothing.
                                 const auto of = [&](const std::vector<std::int64_t>& ids) {
                                     std::vector<ScheduleIDRow> out;
                                     out.reserve(ids.size());
                                     // Each row pairs the task ID with the station's ID, which is
                                     // why only ProjectID is passed as an extra column below.
                                     for (std::int64_t id : ids) out.push_back({Data.StationID, id});
                                     return out;
                                 };
                                 rows("TA_StationScheduleIDs", of(asRead->ScheduleIDs), of(Data.ScheduleIDs),
                                      scheduleIDFields(), db::RowOrder::Free, {"ProjectID"}, {m_projectID});
                             }});
        if (parts.Rights) {
            steps.push_back({"SaveStationAccessRights()", [&] {
                                 // The last rights row decides; without one, one is made.
                                 const bool rightsRow = m_db->scalar("SELECT 1 FROM \"TA_StationAccessRights\" "
                                                                     "WHERE \"StationID\" = ?1 LIMIT 1",
                                                                     {m_StationID})
                                                            .has_value();
                                 add(store::writeChangedFields(admission, GatedKind::Station, m_StationID, *m_db,
                                                               "TA_StationAccessRights", kKey, m_StationID,
                                                               asRead->AccessRights, rightsRow, Data.AccessRights,
                                                               accessRightsFields(), extra, extraValues,
                                                               db::RecordRow::Last));
                             }});
            steps.push_back({"SaveStationAccessPersonnel()", [&] {
                                 rows("TA_StationAccessPersonnel", asRead->AccessRights.Personnel,
                                      Data.AccessRights.Personnel, personnelFields(), db::RowOrder::Kept, extra,
                                      extraValues);
                             }});
        }
    }
    // Another writer's change that this one overtook refuses the whole save.
    steps.push_back({"SaveStation()", [&] { db::throwIfClashes(std::move(clashes)); }});
    // A ChangedMeanwhileError thrown by the clash step rolls everything back and reaches Save's
    // caller; any other error is shown and gives false.
    return store::runSaveChain(*m_db, steps);
}

bool stationEditChanges(const TStationData& asRead, const TStationData& edited, StationWrite parts)
{
    // Checks the same parts Save writes and gives true at the first difference found.
    if (parts.Row && !db::sameFields(asRead, edited, stationFields())) return true;
    if (parts.Lists && (!db::sameRows(asRead.Personnel, edited.Personnel, personnelFields()) ||
                        !db::sameRows(asRead.Parameters, edited.Parameters, parameterFields()) ||
                        !db::sameRows(asRead.Equipment, edited.Equipment, equipmentFields())))
        return true;
    if (parts.USIDs && asRead.USIDs != edited.USIDs) return true;
    if (parts.ScheduleIDs && asRead.ScheduleIDs != edited.ScheduleIDs) return true;
    return parts.Rights && (!db::sameFields(asRead.AccessRights, edited.AccessRights, accessRightsFields()) ||
                            !db::sameRows(asRead.AccessRights.Personnel, edited.AccessRights.Personnel,
                                          personnelFields()));
}

// ------------------------------------------------------------------ deleting

bool Station::DeleteFromDatabase(const WriteAdmission& admission)
{
    // A DbError from the admission check is shown under DeleteStation(), and nothing is deleted.
    if (!store::readOrTell("DeleteStation()", [&] { admitted(admission); })) return false;
    // m_StationID serves both as the key and as its text in the error message.
    return store::deleteKeyRowsOrTell(*m_db, kStationTables, kKey, m_StationID, m_StationID);
}

// ------------------------------------------------------------------ StationList

StationList::StationList(db::Connection& projectDatabase, const QString& projectID)
    : m_db(projectDatabase), m_projectID(projectID)
{
}

// Clears the list's stations when it is destroyed.
StationList::~StationList() { Clear(); }

bool StationList::Load()
{
    // Once loaded, the list is not read again.
    if (IsLoaded()) return true;
    std::vector<std::shared_ptr<Station>> stations;
    db::Statement st = m_db.prepare("SELECT * FROM \"TA_Station\" ORDER BY rowid");
    const auto& fields = listFields();
    // Column positions are found once and reused for every row.
    const auto pos = db::columnPositions(st, fields);
    while (st.step()) {
        TStationData d;
        db::readFields(st, d, fields, pos);
        // The ListRow tag marks each station as lacking its details.
        stations.emplace_back(new Station(m_db, m_projectID, std::move(d), Station::ListRow{}));
    }
    // Stations join the list only after every row was read; a throw partway leaves the list
    // unchanged.
    m_Stations.appendLoaded(std::move(stations));
    return true;
}

namespace {
const QString& stationIDOf(const Station& s) { return s.GetStationID(); }
}  // namespace

int StationList::IndexOf(const QString& stationID) const { return m_Stations.indexOf(stationID, stationIDOf); }

std::shared_ptr<Station> StationList::FindStation(const QString& stationID) const
{
    return m_Stations.find(stationID, stationIDOf);
}

QString StationList::NewStationID(int personnelID) const
{
    // The new ID must differ from IDs in the database and from those in this list, including
    // stations not saved yet.
    std::vector<QString> ids = identifiersInDatabase(m_db, QStringLiteral("StationID"));
    ids.reserve(ids.size() + size_t(GetCount()));
    for (int i = 0; i < GetCount(); ++i) ids.push_back(GetStation(i)->GetStationID());
    return nextRecordID(personnelID, ids);
}

std::shared_ptr<Station> StationList::AddStation(TStationData data)
{
    try {
        // Only an allocation failure gives nullptr; any other exception passes on.
        return m_Stations.append(std::make_shared<Station>(m_db, m_projectID, std::move(data)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool StationList::DeleteStation(const WriteAdmission& admission, const QString& stationID)
{
    const int i = IndexOf(stationID);
    if (i < 0) return false;
    // The station leaves the list only after its rows were deleted, so a failed delete keeps it
    // listed.
    if (!m_Stations.at(i)->DeleteFromDatabase(admission)) return false;
    m_Stations.removeAt(i);
    return true;
}

void StationList::Clear() { m_Stations.clear(); }

}  // namespace tavo
