/*
 * Sample holds one stored sample of a project: its row, kept either packed as a list query
 * returned it (takeListRow) or as a full TSampleRow once set or changed, copies of its most used
 * columns, and optional details (lab result IDs, description, access rights, one record per
 * medium) allocated only when some part differs from its defaults. Loads read the project database
 * inside one read transaction and take results over only when every read returned. Saves build a
 * chain of steps, each checking the write admission for the sample's USID before writing. Save
 * rewrites whole tables unless the editor's as-read copy is passed; then only changed fields and
 * rows are written, and clashes refuse the save. Deletes remove the sample's rows from the sample
 * tables by USID.
 */
#include "data/Sample.h"

#include "data/KeyedRows.h"
#include "data/SaveChain.h"
#include "data/SampleTables.h"
#include "data/SavedChanges.h"
#include "data/StoredRights.h"
#include "data/WriteGate.h"

#include <algorithm>
#include <tuple>

namespace tavo {

using SAMPLESPACE::TSampleData;
using SAMPLESPACE::TSampleRow;
using store::Medium;

// What a sample holds beyond its row once its details are loaded or set. A
// media record is held only when it differs from its defaults.
struct Sample::Details {
    std::vector<SAMPLESPACE::SLabResultID> LabResultIDs;
    SAMPLESPACE::SDescription Description;
    SAMPLESPACE::SAccessRights AccessRights;
    // One slot per media record type, found by type with std::get. An empty pointer stands for a
    // record equal to its defaults, so media() and GetData() give a default record for it.
    std::tuple<std::unique_ptr<SAMPLESPACE::SSoilData>, std::unique_ptr<SAMPLESPACE::SRockData>,
               std::unique_ptr<SAMPLESPACE::SSurfaceWaterData>, std::unique_ptr<SAMPLESPACE::SGroundWaterData>,
               std::unique_ptr<SAMPLESPACE::SSolidData>, std::unique_ptr<SAMPLESPACE::SBiologicalData>,
               std::unique_ptr<SAMPLESPACE::SAirData>, std::unique_ptr<SAMPLESPACE::SOtherData>>
        Media;
};

namespace {

const QString kUSID = QStringLiteral("USID");
const QString kLabResultIDTable = QStringLiteral("TA_SampleLabResultID");
const QString kDescriptorTable = QStringLiteral("TA_SampleDescriptors");
const QString kPhotoTable = QStringLiteral("TA_SamplePhotos");
const QString kPersonnelTable = QStringLiteral("TA_SamplePersonnel");
// The key columns written into every detail and media row the saves write, with m_projectID and
// m_USID as their values.
const QStringList kProjectAndUSID = {QStringLiteral("ProjectID"), QStringLiteral("USID")};

// Calls f with the media table of the medium; false when the medium has none.
template <class F>
bool withMediaTable(Medium medium, F&& f)
{
    // Only the table of the medium given is passed to f; Reload and LoadDetails use this to read
    // just the table of the sample's own MediaType.
    switch (medium) {
    case Medium::Soil: f(store::soilTable()); return true;
    case Medium::Rock: f(store::rockTable()); return true;
    case Medium::SurfaceWater: f(store::surfaceWaterTable()); return true;
    case Medium::GroundWater: f(store::groundWaterTable()); return true;
    case Medium::Solid: f(store::solidTable()); return true;
    case Medium::Biological: f(store::biologicalTable()); return true;
    case Medium::Air: f(store::airTable()); return true;
    case Medium::Other: f(store::otherTable()); return true;
    // No medium: f is not called, and the false result lets callers skip media work, as
    // LoadDetails does by leaving takeMedia empty.
    case Medium::None: break;
    }
    return false;
}

// Calls f with every media table.
template <class F>
void forEachMediaTable(F&& f)
{
    // The same fixed order of all eight tables serves setDetails, GetData and DetailBytes, so each
    // media slot is visited once.
    f(store::soilTable());
    f(store::rockTable());
    f(store::surfaceWaterTable());
    f(store::groundWaterTable());
    f(store::solidTable());
    f(store::biologicalTable());
    f(store::airTable());
    f(store::otherTable());
}

}  // namespace

// ------------------------------------------------------------------ data

Sample::Sample(db::Connection& database, const TAVO_Project& header, TSampleData data)
    : m_db(database), m_projectID(header.ProjectID)
{
    // A sample built from full data holds its row unpacked and its details set at once; the kept
    // copies come from that row.
    SetData(std::move(data));
}

// A list row sample starts with nothing loaded: takeListRow fills its packed fields and kept
// copies, and until LoadDetails or Reload succeeds the detail and media saves leave the database
// as it is.
Sample::Sample(db::Connection& database, const TAVO_Project& header, ListRow)
    : m_db(database), m_projectID(header.ProjectID), m_DetailsLoaded(false)
{
}

Sample::~Sample() = default;

// Called by SetData after m_Row is replaced, so the kept copies follow the row. Missing optional
// values become 0 and false: a row with no SampleDate gives m_SampleDate 0.
void Sample::refreshKeptCopies()
{
    const TSampleRow& r = *m_Row;
    m_USID = r.USID;
    m_MediaType = r.MediaType;
    m_XCoord = r.XCoord;
    m_YCoord = r.YCoord;
    m_SampleNumber = r.SampleNumber;
    m_SampleDate = r.SampleDate.value_or(0);
    m_Collected = r.Collected.value_or(false);
    m_UWID = r.UWID;
    m_ScheduleID = r.ScheduleID;
    m_StationID = r.StationID;
}

namespace {
// Where the kept copies stand in sampleFields().
struct KeptFields {
    // Each member is the index of that column in sampleFields(), or -1 when the field list has no
    // such column.
    int USID, MediaType, XCoord, YCoord, SampleNumber, SampleDate, Collected, UWID, ScheduleID, StationID;
};
const KeptFields& keptFields()
{
    // Computed once, on first use, by a linear search by column name; the field list is the same
    // for every sample, so the indices hold for all.
    static const KeptFields k = [] {
        const auto& f = store::sampleFields();
        const auto at = [&](const char* name) {
            for (size_t i = 0; i < f.size(); ++i)
                if (std::string_view(f[i].column) == name) return int(i);
            return -1;
        };
        return KeptFields{at("USID"),       at("MediaType"), at("XCoord"), at("YCoord"),     at("SampleNumber"),
                          at("SampleDate"), at("Collected"), at("UWID"),   at("ScheduleID"), at("StationID")};
    }();
    return k;
}
}  // namespace

void Sample::takeListRow(const db::Statement& st, const std::vector<int>& pos, db::TextPool& texts,
                         std::string& scratch)
{
    // The whole row is kept packed instead of as a TSampleRow; row() unpacks it when a full row is
    // asked for.
    m_Packed = db::packFields(st, store::sampleFields(), pos, scratch);
    const KeptFields& k = keptFields();
    // pos maps a field index to the statement's column, negative when the query did not select
    // that field; each reader below then gives the field's default (empty text, 0, false or no
    // value).
    const auto column = [&](int field) { return pos[size_t(field)]; };
    const auto text = [&](int field) { return column(field) < 0 ? QString() : st.text(column(field)); };
    // MediaType, UWID and StationID are read through the caller's text pool, USID and SampleNumber
    // as plain text.
    const auto pooled = [&](int field) { return column(field) < 0 ? QString() : texts.text(st, column(field)); };
    const auto real = [&](int field) { return column(field) < 0 ? 0.0 : st.real(column(field)); };
    // A coordinate absent from the query or stored as NULL stays without a value instead of
    // becoming 0; SampleDate, by contrast, becomes 0.
    const auto optionalReal = [&](int field) {
        return column(field) < 0 || st.stored(column(field)) == db::Statement::Stored::Null
                   ? std::optional<double>()
                   : std::optional<double>(st.real(column(field)));
    };
    m_USID = text(k.USID);
    m_SampleNumber = text(k.SampleNumber);
    m_MediaType = pooled(k.MediaType);
    m_UWID = pooled(k.UWID);
    m_StationID = pooled(k.StationID);
    m_XCoord = optionalReal(k.XCoord);
    m_YCoord = optionalReal(k.YCoord);
    m_SampleDate = real(k.SampleDate);
    // Collected is true only when the column was selected and holds true.
    m_Collected = column(k.Collected) >= 0 && st.boolean(column(k.Collected));
    m_ScheduleID = column(k.ScheduleID) < 0 ? 0 : st.int64(column(k.ScheduleID));
}

TSampleRow Sample::row() const
{
    // A full row, once set, wins over the packed fields.
    if (m_Row) return *m_Row;
    TSampleRow r;
    // With nothing packed, as for a sample that took no list row, the result is a default row.
    if (!m_Packed.isEmpty()) db::unpackFields(m_Packed, r, store::sampleFields());
    return r;
}

const Sample::Details& Sample::details() const
{
    // With no details held, callers read one shared empty Details, so reading never allocates.
    static const Details none;
    return m_Details ? *m_Details : none;
}

Sample::Details& Sample::ownDetails()
{
    // Allocated on the first write; writers use this, readers use details().
    if (!m_Details) m_Details = std::make_unique<Details>();
    return *m_Details;
}

template <class R>
const R& Sample::media() const
{
    // One shared default record is returned when no details or no record of this type are held.
    static const R none{};
    if (!m_Details) return none;
    const auto& held = std::get<std::unique_ptr<R>>(m_Details->Media);
    return held ? *held : none;
}

template <class R>
void Sample::setMedia(R record)
{
    // Setting a default record on a sample without details allocates nothing.
    if (!m_Details && record == R{}) return;
    auto& held = std::get<std::unique_ptr<R>>(ownDetails().Media);
    // A default record frees its slot instead of being stored, keeping the rule that only records
    // differing from their defaults are held.
    if (record == R{})
        held.reset();
    else if (held)
        *held = std::move(record);
    else
        held = std::make_unique<R>(std::move(record));
}

void Sample::setDetails(TSampleData&& data)
{
    // When the data's detail parts and all eight media records equal their defaults, m_Details is
    // freed instead of filled, and DetailBytes then gives 0.
    bool none = data.LabResultIDs.empty() && data.Description == SAMPLESPACE::SDescription{} &&
                data.AccessRights == SAMPLESPACE::SAccessRights{};
    forEachMediaTable([&](const auto& table) {
        using R = std::remove_cvref_t<decltype(data.*(table.member))>;
        none = none && data.*(table.member) == R{};
    });
    if (none) {
        m_Details.reset();
        return;
    }
    Details& d = ownDetails();
    d.LabResultIDs = std::move(data.LabResultIDs);
    d.Description = std::move(data.Description);
    d.AccessRights = std::move(data.AccessRights);
    // Each medium goes through setMedia, so a default record here leaves its slot empty.
    forEachMediaTable([&](const auto& table) { setMedia(std::move(data.*(table.member))); });
}

TSampleData Sample::GetData() const
{
    TSampleData data;
    // The row part comes from row(), so a packed list row is unpacked here; media slots left empty
    // stay default in the result.
    static_cast<TSampleRow&>(data) = row();
    if (m_Details) {
        data.LabResultIDs = m_Details->LabResultIDs;
        data.Description = m_Details->Description;
        data.AccessRights = m_Details->AccessRights;
        forEachMediaTable([&](const auto& table) {
            using R = std::remove_cvref_t<decltype(data.*(table.member))>;
            if (const auto& held = std::get<std::unique_ptr<R>>(m_Details->Media)) data.*(table.member) = *held;
        });
    }
    return data;
}

void Sample::SetData(TSampleData data)
{
    // The row part is moved out first; setDetails then takes only the detail members of what is
    // left.
    m_Row = std::make_unique<TSampleRow>(std::move(static_cast<TSampleRow&>(data)));
    // Once m_Row is set the packed copy is no longer read; clearing it frees it.
    m_Packed.clear();
    setDetails(std::move(data));
    // The kept copies are refreshed last, from the row just set.
    refreshKeptCopies();
}

void Sample::SetStationID(const QString& stationID)
{
    // A packed list row is unpacked into m_Row first, so the other columns keep their values when
    // the station alone changes; only memory changes, nothing is written.
    if (!m_Row) {
        m_Row = std::make_unique<TSampleRow>(row());
        m_Packed.clear();
    }
    m_Row->StationID = stationID;
    m_StationID = stationID;
}

void Sample::SetScheduleID(std::int64_t scheduleID)
{
    if (!m_Row) {
        m_Row = std::make_unique<TSampleRow>(row());
        m_Packed.clear();
    }
    m_Row->ScheduleID = scheduleID;
    m_ScheduleID = scheduleID;
}

std::size_t Sample::DetailBytes() const
{
    if (!m_Details) return 0;
    // Counts the Details object and each held media record by sizeof; the heap memory behind their
    // strings and vectors is not counted.
    std::size_t bytes = sizeof(Details);
    forEachMediaTable([&](const auto& table) {
        using R = std::remove_cvref_t<decltype(std::declval<TSampleData>().*(table.member))>;
        if (std::get<std::unique_ptr<R>>(m_Details->Media)) bytes += sizeof(R);
    });
    return bytes;
}

QString Sample::JoinStringList(std::vector<QString> list)
{
    QString text;
    // Each item, the last included, ends with CR LF: {"a","b"} gives "a\r\nb\r\n", and an empty
    // list gives empty text.
    for (const QString& item : list) text += item + QStringLiteral("\r\n");
    return text;
}

std::vector<QString> Sample::SplitStringList(QString text)
{
    std::vector<QString> items;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // CR, LF and CR LF each end an item: "a\nb" and "a\r\nb" both give {"a","b"}, and "a\n\nb"
        // gives {"a","","b"}.
        if (c != u'\r' && c != u'\n') continue;
        items.push_back(text.mid(start, i - start));
        // A CR followed by LF is one break, so the LF does not end an extra empty item.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    // Text after the last break is an item of its own; a trailing break adds nothing, so
    // JoinStringList's output splits back into the same items when none holds a line break.
    if (start < n) items.push_back(text.mid(start));
    return items;
}

// ------------------------------------------------------------------ loading

template <class R>
R Sample::readMedia(const store::MediaTable<R>& table, const store::TextKey& key) const
{
    // As stored: with no row the record is empty (nothing of an earlier
    // read stays); with several the last wins.
    R r{};
    // The rows of the media table whose USID equals the key.
    db::Statement st = store::selectByKey(m_db, table.table, kUSID, key);
    const std::vector<int>* pos = nullptr;
    std::vector<int> listPos;
    const auto findColumns = [&] {
        // Column positions are looked up on the first row only and reused for the rest.
        pos = &db::keptColumnPositions(st, table.fields);
        // Each list field is one text column, looked up by name through requiredColumn.
        for (const auto& list : table.lists) listPos.push_back(st.requiredColumn(list.first));
    };
    while (st.step()) {
        if (!pos) findColumns();
        db::readFields(st, r, table.fields, *pos);
        // List fields are stored joined by JoinStringList and split back here.
        for (size_t i = 0; i < table.lists.size(); ++i) r.*(table.lists[i].second) = SplitStringList(st.text(listPos[i]));
    }
    // A table that lacks a column is told even when the sample has no row.
    if (!pos) findColumns();
    return r;
}

template <class R>
bool Sample::loadMedia(const store::MediaTable<R>& table, const char* method)
{
    return store::readOrTell(method, [&] {
        db::ReadTransaction read(m_db);
        // The record read is taken over by setMedia, so a sample with no row for the medium ends
        // with that slot empty.
        setMedia(readMedia(table, store::TextKey(m_USID)));
    });
}

bool Sample::LoadSoilData() { return loadMedia(store::soilTable(), "LoadSoilData()"); }
bool Sample::LoadRockData() { return loadMedia(store::rockTable(), "LoadRockData()"); }
bool Sample::LoadSurfaceWaterData() { return loadMedia(store::surfaceWaterTable(), "LoadSurfaceWaterData()"); }
bool Sample::LoadGroundWaterData() { return loadMedia(store::groundWaterTable(), "LoadGroundWaterData()"); }
bool Sample::LoadSolidData() { return loadMedia(store::solidTable(), "LoadSolidData()"); }
bool Sample::LoadBiologicalData() { return loadMedia(store::biologicalTable(), "LoadBiologicalData()"); }
bool Sample::LoadAirData() { return loadMedia(store::airTable(), "LoadAirData()"); }
bool Sample::LoadOtherData() { return loadMedia(store::otherTable(), "LoadOtherData()"); }

SAMPLESPACE::SDescription Sample::readDescription(const store::TextKey& key) const
{
    SAMPLESPACE::SDescription d;
    d.Descriptors = store::readByKey(m_db, kDescriptorTable, kUSID, key, store::sampleDescriptorFields());
    // Only the file names of the stored photo rows are kept; the numbers the saves give them are
    // not read back.
    for (auto& photo : store::readByKey(m_db, kPhotoTable, kUSID, key, store::samplePhotoFields()))
        d.Photos.push_back(std::move(photo.FileName));
    d.Personnel = store::readByKey(m_db, kPersonnelTable, kUSID, key, store::samplePersonFields());
    return d;
}

SAMPLESPACE::SAccessRights Sample::readAccessRights() const
{
    // As stored: without a rights row the sample is open (nothing of an
    // earlier read stays).
    SAMPLESPACE::SAccessRights a;
    // Reads the rights stored under the sample's USID into a, which starts open.
    loadStoredRights(m_db, GatedKind::Sample, m_USID, a);
    return a;
}

bool Sample::LoadDescription()
{
    return store::readOrTell("LoadDescription()", [&] {
        db::ReadTransaction read(m_db);
        auto description = readDescription(store::TextKey(m_USID));
        // Taken over only after the read returned; a failure leaves the held description as it
        // was.
        ownDetails().Description = std::move(description);
    });
}

bool Sample::LoadAccessRights()
{
    return store::readOrTell("LoadAccessRights()", [&] {
        db::ReadTransaction read(m_db);
        auto accessRights = readAccessRights();
        ownDetails().AccessRights = std::move(accessRights);
    });
}

bool Sample::Reload()
{
    // The row and the details in one read, so that they agree; taken over
    // only when every read succeeded and the sample is stored.
    bool stored = false;
    const bool read = store::readOrTell("LoadSample()", [&] {
        db::ReadTransaction read(m_db);
        const store::TextKey key(m_USID);
        std::vector<TSampleRow> rows = store::readByKey(m_db, QStringLiteral("TA_Sample"), kUSID, key,
                                                        store::sampleFields());
        // No stored row: nothing is taken over, stored stays false, and Reload gives false
        // although the read itself succeeded.
        if (rows.empty()) return;
        TSampleData data;
        static_cast<TSampleRow&>(data) = std::move(rows.front());
        data.LabResultIDs = store::readByKey(m_db, kLabResultIDTable, kUSID, key, store::sampleLabResultFields());
        data.Description = readDescription(key);
        data.AccessRights = readAccessRights();
        // Only the media table of the stored MediaType is read, so SetData below drops any other
        // media record held.
        withMediaTable(store::mediumOf(data.MediaType),
                       [&](const auto& table) { data.*(table.member) = readMedia(table, key); });
        // SetData replaces row, details and kept copies at once, so a Reload also takes a
        // MediaType changed in the database.
        SetData(std::move(data));
        m_DetailsLoaded = true;
        stored = true;
    });
    // True only when the read succeeded and the sample was found.
    return read && stored;
}

bool Sample::LoadDetails()
{
    // Everything is read first, in one read transaction, and taken over only
    // when all reads succeeded. A failure (a table that lacks a column among
    // them) is shown and leaves the sample as it was.
    return store::readOrTell("LoadDetails()", [&] {
        db::ReadTransaction read(m_db);
        const store::TextKey key(m_USID);
        auto labResultIDs = store::readByKey(m_db, kLabResultIDTable, kUSID, key, store::sampleLabResultFields());
        auto description = readDescription(key);
        auto accessRights = readAccessRights();
        // Holds the medium's record, read below, until every read has returned, so a failing read
        // leaves the held media untouched.
        std::function<void()> takeMedia;
        withMediaTable(store::mediumOf(m_MediaType), [&](const auto& table) {
            // The record is moved into the closure because its type depends on the medium, known
            // only inside the generic lambda.
            takeMedia = [this, record = readMedia(table, key)]() mutable { setMedia(std::move(record)); };
        });

        Details& d = ownDetails();
        d.LabResultIDs = std::move(labResultIDs);
        d.Description = std::move(description);
        d.AccessRights = std::move(accessRights);
        // When the kept MediaType names no medium, no media record is read and those held stay as
        // they were.
        if (takeMedia) takeMedia();
        m_DetailsLoaded = true;
    });
}

// ------------------------------------------------------------------ saving

template <class R>
store::SaveStep Sample::mediaStep(const WriteAdmission& admission, const store::MediaTable<R>& table)
{
    // admission is captured by reference, so it must outlive the chain; saveMedia and Save run the
    // chain before returning.
    return {table.saverMethod, [this, &table, &admission]() {
                admitted(admission);
                const R& r = media<R>();
                // Besides the key columns, each list field is written as one joined text column,
                // since the lists are handled apart from table.fields, as in readMedia.
                QStringList columns = kProjectAndUSID;
                std::vector<db::Value> values = {m_projectID, m_USID};
                for (const auto& list : table.lists) {
                    columns << QString::fromLatin1(list.first);
                    values.emplace_back(JoinStringList(r.*(list.second)));
                }
                // The sample's rows in this table are rewritten from the one record r, whether or
                // not it is default.
                store::rewriteByKey(admission, m_db, table.table, kUSID, m_USID, columns, values, std::vector<R>{r},
                                    table.fields);
            }};
}

void Sample::admitted(const WriteAdmission& admission) const
{
    // Every write step calls this first, so a refused admission stops the step before it touches a
    // table.
    admission.require(m_db, GatedKind::Sample, m_USID);
}

template <class R>
bool Sample::saveMedia(const WriteAdmission& admission, const store::MediaTable<R>& table)
{
    // Gives true, so a caller sees no failure for a sample opened from a list row.
    if (!m_DetailsLoaded) return true;  // never read: left as it is
    return store::runSaveChain(m_db, {mediaStep(admission, table)});
}

bool Sample::SaveSampleSoil(const WriteAdmission& a) { return saveMedia(a, store::soilTable()); }
bool Sample::SaveSampleRock(const WriteAdmission& a) { return saveMedia(a, store::rockTable()); }
bool Sample::SaveSampleSurfaceWater(const WriteAdmission& a) { return saveMedia(a, store::surfaceWaterTable()); }
bool Sample::SaveSampleGroundWater(const WriteAdmission& a) { return saveMedia(a, store::groundWaterTable()); }
bool Sample::SaveSampleSolid(const WriteAdmission& a) { return saveMedia(a, store::solidTable()); }
bool Sample::SaveSampleBiological(const WriteAdmission& a) { return saveMedia(a, store::biologicalTable()); }
bool Sample::SaveSampleAir(const WriteAdmission& a) { return saveMedia(a, store::airTable()); }
bool Sample::SaveSampleOther(const WriteAdmission& a) { return saveMedia(a, store::otherTable()); }

void Sample::appendDescriptionSteps(const WriteAdmission& admission, std::vector<store::SaveStep>& steps)
{
    steps.push_back({"SaveSampleDescriptor()", [this, &admission]() {
                         admitted(admission);
                         store::rewriteByKey(admission, m_db, "TA_SampleDescriptors", kUSID, m_USID, kProjectAndUSID,
                                             {m_projectID, m_USID}, details().Description.Descriptors,
                                             store::sampleDescriptorFields());
                     }});
    steps.push_back({"SaveSamplePhotos()", [this, &admission]() {
                         admitted(admission);
                         std::vector<store::PhotoRow> rows;
                         int id = 0;
                         // Photos are numbered from 1 in list order on each save:
                         // {"a.jpg","b.jpg"} gives rows (1, a.jpg) and (2, b.jpg).
                         for (const QString& name : details().Description.Photos) rows.push_back({++id, name});
                         store::rewriteByKey(admission, m_db, "TA_SamplePhotos", kUSID, m_USID, kProjectAndUSID,
                                             {m_projectID, m_USID}, rows, store::samplePhotoFields());
                     }});
    steps.push_back({"SaveSamplePersonnel()", [this, &admission]() {
                         admitted(admission);
                         store::rewriteByKey(admission, m_db, "TA_SamplePersonnel", kUSID, m_USID, kProjectAndUSID,
                                             {m_projectID, m_USID}, details().Description.Personnel,
                                             store::samplePersonFields());
                     }});
}

void Sample::appendAccessRightsSteps(const WriteAdmission& admission, std::vector<store::SaveStep>& steps)
{
    steps.push_back({"SaveSampleAccessRights()", [this, &admission]() {
                         admitted(admission);
                         store::rewriteByKey(admission, m_db, "TA_SampleAccessRights", kUSID, m_USID, kProjectAndUSID,
                                             {m_projectID, m_USID}, std::vector{details().AccessRights},
                                             store::sampleAccessRightsFields());
                     }});
    steps.push_back({"SaveSampleAccessPersonnel()", [this, &admission]() {
                         admitted(admission);
                         store::rewriteByKey(admission, m_db, "TA_SampleAccessPersonnel", kUSID, m_USID, kProjectAndUSID,
                                             {m_projectID, m_USID}, details().AccessRights.Personnel,
                                             store::samplePersonFields());
                     }});
}

bool Sample::SaveDescription(const WriteAdmission& admission)
{
    if (!m_DetailsLoaded) return true;
    // The first step only checks admission, ahead of every table step; each table step checks it
    // again.
    std::vector<store::SaveStep> steps{{"SaveSample()", [&] { admitted(admission); }}};
    appendDescriptionSteps(admission, steps);
    return store::runSaveChain(m_db, steps);
}

bool Sample::SaveAccessRights(const WriteAdmission& admission)
{
    if (!m_DetailsLoaded) return true;
    std::vector<store::SaveStep> steps{{"SaveSample()", [&] { admitted(admission); }}};
    appendAccessRightsSteps(admission, steps);
    return store::runSaveChain(m_db, steps);
}

namespace {
// The list fields of a media record, each as the one text its column holds.
struct JoinedLists {
    // The joined text of a media table's first and second list fields; only these two lists are
    // compared by the change save.
    QString First;
    QString Second;
};
template <class R>
JoinedLists joinedLists(const store::MediaTable<R>& table, const R& r)
{
    JoinedLists j;
    if (table.lists.size() > 0) j.First = Sample::JoinStringList(r.*(table.lists[0].second));
    if (table.lists.size() > 1) j.Second = Sample::JoinStringList(r.*(table.lists[1].second));
    return j;
}
template <class R>
const db::FieldList<JoinedLists>& joinedListFields(const store::MediaTable<R>& table)
{
    // Built once for each record type R, from the table first passed; withMediaTable passes one
    // fixed table per type.
    static const db::FieldList<JoinedLists> f = [&] {
        db::FieldList<JoinedLists> out;
        if (table.lists.size() > 0) out.push_back({table.lists[0].first, &JoinedLists::First});
        if (table.lists.size() > 1) out.push_back({table.lists[1].first, &JoinedLists::Second});
        return out;
    }();
    return f;
}
}  // namespace

template <class R>
store::SaveStep Sample::mediaChangeStep(const WriteAdmission& admission, const store::MediaTable<R>& table,
                                        const TSampleData& asRead, std::vector<db::Clash>& clashes)
{
    return {table.saverMethod, [this, &table, &admission, &asRead, &clashes]() {
                // A medium chosen in this editing was never read: its row is
                // judged on what is stored now.
                const bool read = store::mediumOf(asRead.MediaType) == store::mediumOf(m_MediaType);
                // For a medium read in this editing, the as-read copy is the base; otherwise the
                // row stored now is read as the base, so its unchanged fields are not written.
                const R was = read ? asRead.*(table.member) : readMedia(table, store::TextKey(m_USID));
                const R& mine = media<R>();
                const QStringList keys = kProjectAndUSID;
                const std::vector<db::Value> keyValues = {m_projectID, m_USID};
                const auto add = [&](std::vector<db::Clash> found) {
                    clashes.insert(clashes.end(), found.begin(), found.end());
                };
                // With no row stored, one is made with the columns changed.
                add(store::writeChangedFields(admission, GatedKind::Sample, m_USID, m_db, table.table, kUSID, m_USID,
                                              was, false, mine, table.fields, keys, keyValues, db::RecordRow::Last));
                // The list fields are compared as joined texts, through a second write to the same
                // row.
                if (!table.lists.empty())
                    add(store::writeChangedFields(admission, GatedKind::Sample, m_USID, m_db, table.table, kUSID,
                                                  m_USID, joinedLists(table, was), false, joinedLists(table, mine),
                                                  joinedListFields(table), keys, keyValues, db::RecordRow::Last));
            }};
}

bool Sample::saveChanges(const WriteAdmission& admission, const SampleWrite& parts)
{
    // AsRead is what the editor showed; each part below writes only where the held sample differs
    // from it.
    const TSampleData& was = *parts.AsRead;
    std::vector<db::Clash> clashes;
    // Clashes from every step are gathered here and thrown together by the last step.
    const auto add = [&clashes](std::vector<db::Clash> found) {
        clashes.insert(clashes.end(), found.begin(), found.end());
    };
    const QStringList keys = kProjectAndUSID;
    const std::vector<db::Value> keyValues = {m_projectID, m_USID};
    // A detail table's rows: those the user added, changed or removed.
    const auto rows = [&](const QString& table, const auto& asRead, const auto& edited, const auto& fields,
                          db::RowOrder order) {
        add(store::writeChangedRows(admission, GatedKind::Sample, m_USID, m_db, table, kUSID, m_USID, asRead, edited,
                                    fields, order, keys, keyValues));
    };
    const auto photoRows = [](const std::vector<QString>& photos) {
        std::vector<store::PhotoRow> out;
        int id = 0;
        for (const QString& name : photos) out.push_back({++id, name});
        return out;
    };

    std::vector<store::SaveStep> steps{{"SaveSample()", [&] { admitted(admission); }}};
    if (parts.Row)
        steps.push_back({"SaveSample()", [&] {
                             // The row is compared field by field, with ProjectID as the only
                             // added key column.
                             add(store::writeChangedFields(admission, GatedKind::Sample, m_USID, m_db,
                                                           QStringLiteral("TA_Sample"), kUSID, m_USID,
                                                           static_cast<const TSampleRow&>(was), true, row(),
                                                           store::sampleFields(), {QStringLiteral("ProjectID")},
                                                           {m_projectID}));
                         }});
    if (m_DetailsLoaded) {
        const Details& d = details();
        if (parts.Analyses)
            steps.push_back({"SaveSampleLabResult()", [&] {
                                 // Lab result rows and the three description tables keep row order
                                 // (RowOrder::Kept); the access personnel rows are compared in any
                                 // order.
                                 rows(kLabResultIDTable, was.LabResultIDs, d.LabResultIDs,
                                      store::sampleLabResultFields(), db::RowOrder::Kept);
                             }});
        if (parts.Description) {
            steps.push_back({"SaveSampleDescriptor()", [&] {
                                 rows(kDescriptorTable, was.Description.Descriptors, d.Description.Descriptors,
                                      store::sampleDescriptorFields(), db::RowOrder::Kept);
                             }});
            steps.push_back({"SaveSamplePhotos()", [&] {
                                 // Photos are compared as numbered rows, so moving a photo in the
                                 // list changes the rows it passes over.
                                 rows(kPhotoTable, photoRows(was.Description.Photos), photoRows(d.Description.Photos),
                                      store::samplePhotoFields(), db::RowOrder::Kept);
                             }});
            steps.push_back({"SaveSamplePersonnel()", [&] {
                                 rows(kPersonnelTable, was.Description.Personnel, d.Description.Personnel,
                                      store::samplePersonFields(), db::RowOrder::Kept);
                             }});
        }
        if (parts.Rights) {
            // The load lets the last rights row decide: that is the one written.
            steps.push_back({"SaveSampleAccessRights()", [&] {
                                 add(store::writeChangedFields(admission, GatedKind::Sample, m_USID, m_db,
                                                               QStringLiteral("TA_SampleAccessRights"), kUSID, m_USID,
                                                               was.AccessRights, false, d.AccessRights,
                                                               store::sampleAccessRightsFields(), keys, keyValues,
                                                               db::RecordRow::Last));
                             }});
            steps.push_back({"SaveSampleAccessPersonnel()", [&] {
                                 rows(QStringLiteral("TA_SampleAccessPersonnel"), was.AccessRights.Personnel,
                                      d.AccessRights.Personnel, store::samplePersonFields(), db::RowOrder::Free);
                             }});
        }
        // The media table is chosen by the data's MediaType, not the kept copy.
        if (parts.Media)
            withMediaTable(store::mediumOf(m_MediaType), [&](const auto& table) {
                // The step judges the medium against the as-read copy; mediaChangeStep handles a
                // medium changed in this editing.
                steps.push_back(mediaChangeStep(admission, table, was, clashes));
            });
    }
    // A change another writer overtook refuses the whole save: the caller's
    // transaction rolls back, and the caller tells it once it ended.
    steps.push_back({"SaveSample()", [&] { db::throwIfClashes(std::move(clashes)); }});
    // The chain runs while every by-reference capture above is still alive.
    return store::runSaveChain(m_db, steps);
}

bool Sample::Save(const WriteAdmission& admission, SampleWrite parts)
{
    // With an as-read copy only changes are written; without one, each chosen part's tables are
    // rewritten whole from the held sample.
    if (parts.AsRead) return saveChanges(admission, parts);
    std::vector<store::SaveStep> steps{{"SaveSample()", [&] { admitted(admission); }}};
    if (parts.Row)
        steps.push_back({"SaveSample()", [this, &admission]() {
                             admitted(admission);
                             // upsertFirst writes the row under the USID, with ProjectID as an
                             // added column.
                             db::upsertFirst(m_db, "TA_Sample", kUSID, m_USID, row(), store::sampleFields(),
                                             {QStringLiteral("ProjectID")}, {m_projectID});
                         }});
    if (m_DetailsLoaded) {
        if (parts.Analyses)
            steps.push_back({"SaveSampleLabResult()", [this, &admission]() {
                                 admitted(admission);
                                 store::rewriteByKey(admission, m_db, "TA_SampleLabResultID", kUSID, m_USID, kProjectAndUSID,
                                                     {m_projectID, m_USID}, details().LabResultIDs,
                                                     store::sampleLabResultFields());
                             }});
        if (parts.Description) appendDescriptionSteps(admission, steps);
        if (parts.Rights) appendAccessRightsSteps(admission, steps);
        // The media table is chosen by the data's MediaType, not the kept copy.
        if (parts.Media)
            withMediaTable(store::mediumOf(m_MediaType), [&](const auto& table) { steps.push_back(mediaStep(admission, table)); });
    }
    return store::runSaveChain(m_db, steps);
}

bool Sample::SaveScheduleID(const WriteAdmission& admission, std::int64_t scheduleID)
{
    return store::runSaveChain(m_db, {{"SaveSample()", [&] {
                                           admitted(admission);
                                           // execute gives the number of rows changed; 0 means no
                                           // row has this USID, which fails the step. The held row
                                           // and m_ScheduleID stay as they were; SetScheduleID
                                           // changes those.
                                           if (m_db.execute("UPDATE \"TA_Sample\" SET \"ScheduleID\" = ?1 WHERE "
                                                            "\"USID\" = ?2",
                                                            {std::int64_t(scheduleID), m_USID}) == 0)
                                               throw db::DbError("The sample " + m_USID.toStdString() +
                                                                 " is no longer stored.");
                                       }}});
}

// ------------------------------------------------------------------ deleting

bool Sample::deleteRows(const WriteAdmission& admission, const std::vector<QString>& tables)
{
    // Admission is checked through readOrTell, so a refusal is shown and gives false before any
    // row is deleted.
    if (!store::readOrTell("DeleteSample()", [&] { admitted(admission); })) return false;
    return store::deleteKeyRowsOrTell(m_db, tables, kUSID, m_USID, m_USID);
}

bool Sample::DeleteFromDatabase(const WriteAdmission& admission) { return deleteRows(admission, store::sampleTables()); }

bool Sample::DeleteTableRows(const WriteAdmission& admission, const QString& table)
{
    const auto& tables = store::sampleTables();
    // A table name outside sampleTables() gives false and deletes nothing, without checking
    // admission.
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) return false;
    return deleteRows(admission, {table});
}

}  // namespace tavo
