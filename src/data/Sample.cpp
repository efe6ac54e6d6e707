#include "data/Sample.h"

#include "data/KeyedRows.h"
#include "data/SaveChain.h"
#include "data/SampleTables.h"

#include <algorithm>

namespace tavo {

using SAMPLESPACE::TSampleData;
using store::Medium;

namespace {

const QString kUSID = QStringLiteral("USID");
const QStringList kProjectAndUSID = {QStringLiteral("ProjectID"), QStringLiteral("USID")};

// Calls f with the media table of the medium; false when the medium has none.
template <class F>
bool withMediaTable(Medium medium, F&& f)
{
    switch (medium) {
    case Medium::Soil: f(store::soilTable()); return true;
    case Medium::Rock: f(store::rockTable()); return true;
    case Medium::SurfaceWater: f(store::surfaceWaterTable()); return true;
    case Medium::GroundWater: f(store::groundWaterTable()); return true;
    case Medium::Solid: f(store::solidTable()); return true;
    case Medium::Biological: f(store::biologicalTable()); return true;
    case Medium::Air: f(store::airTable()); return true;
    case Medium::Other: f(store::otherTable()); return true;
    case Medium::None: break;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------------ data

Sample::Sample(db::Connection& database, const TAVO_Project& header, TSampleData data)
    : m_db(database), m_header(header), Data(std::move(data))
{
    refreshKeptCopies();
}

Sample::Sample(db::Connection& database, const TAVO_Project& header, ListRow)
    : m_db(database), m_header(header), m_DetailsLoaded(false)
{
}

void Sample::refreshKeptCopies()
{
    m_USID = Data.USID;
    m_MediaType = Data.MediaType;
    m_XCoord = Data.XCoord;
    m_YCoord = Data.YCoord;
    m_SampleNumber = Data.SampleNumber;
    m_SampleDate = Data.SampleDate;
    m_Collected = Data.Collected;
    m_UWID = Data.UWID;
    m_ScheduleID = Data.ScheduleID;
    m_StationID = Data.StationID;
}

void Sample::SetData(TSampleData data)
{
    Data = std::move(data);
    refreshKeptCopies();
}

QString Sample::JoinStringList(std::vector<QString> list)
{
    QString text;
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
        if (c != u'\r' && c != u'\n') continue;
        items.push_back(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) items.push_back(text.mid(start));
    return items;
}

// ------------------------------------------------------------------ loading

template <class R>
R Sample::readMedia(const store::MediaTable<R>& table) const
{
    // With no row the record keeps what it held; with several the last wins.
    R r = Data.*(table.member);
    db::Statement st = store::selectByKey(m_db, table.table, kUSID, m_USID);
    const std::vector<int> pos = db::columnPositions(st, table.fields);
    std::vector<int> listPos;
    for (const auto& list : table.lists) listPos.push_back(st.columnIndex(QString::fromLatin1(list.first)));
    while (st.step()) {
        db::readFields(st, r, table.fields, pos);
        for (size_t i = 0; i < table.lists.size(); ++i) r.*(table.lists[i].second) = SplitStringList(st.text(listPos[i]));
    }
    return r;
}

template <class R>
bool Sample::loadMedia(const store::MediaTable<R>& table)
{
    Data.*(table.member) = readMedia(table);
    return true;
}

bool Sample::LoadSoilData() { return loadMedia(store::soilTable()); }
bool Sample::LoadRockData() { return loadMedia(store::rockTable()); }
bool Sample::LoadSurfaceWaterData() { return loadMedia(store::surfaceWaterTable()); }
bool Sample::LoadGroundWaterData() { return loadMedia(store::groundWaterTable()); }
bool Sample::LoadSolidData() { return loadMedia(store::solidTable()); }
bool Sample::LoadBiologicalData() { return loadMedia(store::biologicalTable()); }
bool Sample::LoadAirData() { return loadMedia(store::airTable()); }
bool Sample::LoadOtherData() { return loadMedia(store::otherTable()); }

SAMPLESPACE::SDescription Sample::readDescription() const
{
    SAMPLESPACE::SDescription d;
    d.Descriptors = store::readByKey(m_db, "TA_SampleDescriptors", kUSID, m_USID, store::sampleDescriptorFields());
    for (auto& photo : store::readByKey(m_db, "TA_SamplePhotos", kUSID, m_USID, store::samplePhotoFields()))
        d.Photos.push_back(std::move(photo.FileName));
    d.Personnel = store::readByKey(m_db, "TA_SamplePersonnel", kUSID, m_USID, store::samplePersonFields());
    return d;
}

SAMPLESPACE::SAccessRights Sample::readAccessRights() const
{
    SAMPLESPACE::SAccessRights a = Data.AccessRights;
    // The last row wins; without one the three values stay as they were.
    auto rows = store::readByKey(m_db, "TA_SampleAccessRights", kUSID, m_USID, store::sampleAccessRightsFields());
    if (!rows.empty()) {
        a.Restricted = rows.back().Restricted;
        a.RestrictionType = rows.back().RestrictionType;
        a.RestrictionLevel = rows.back().RestrictionLevel;
    }
    a.Personnel = store::readByKey(m_db, "TA_SampleAccessPersonnel", kUSID, m_USID, store::samplePersonFields());
    return a;
}

bool Sample::LoadDescription()
{
    Data.Description = readDescription();
    return true;
}

bool Sample::LoadAccessRights()
{
    Data.AccessRights = readAccessRights();
    return true;
}

bool Sample::LoadDetails()
{
    // Everything is read first and taken over only when all reads succeeded.
    auto labResultIDs =
        store::readByKey(m_db, "TA_SampleLabResultID", kUSID, m_USID, store::sampleLabResultFields());
    auto description = readDescription();
    auto accessRights = readAccessRights();
    std::function<void()> takeMedia;
    withMediaTable(store::mediumOf(m_MediaType), [&](const auto& table) {
        takeMedia = [this, &table, record = readMedia(table)]() { Data.*(table.member) = record; };
    });

    Data.LabResultIDs = std::move(labResultIDs);
    Data.Description = std::move(description);
    Data.AccessRights = std::move(accessRights);
    if (takeMedia) takeMedia();
    m_DetailsLoaded = true;
    return true;
}

// ------------------------------------------------------------------ saving

template <class R>
store::SaveStep Sample::mediaStep(const store::MediaTable<R>& table)
{
    return {table.saverMethod, [this, &table]() {
                const R& r = Data.*(table.member);
                QStringList columns = kProjectAndUSID;
                std::vector<db::Value> values = {m_header.ProjectID, Data.USID};
                for (const auto& list : table.lists) {
                    columns << QString::fromLatin1(list.first);
                    values.emplace_back(JoinStringList(r.*(list.second)));
                }
                store::rewriteByKey(m_db, table.table, kUSID, m_USID, columns, values, std::vector<R>{r},
                                    table.fields);
            }};
}

template <class R>
bool Sample::saveMedia(const store::MediaTable<R>& table)
{
    if (!m_DetailsLoaded) return true;  // never read: left as it is
    return store::runSaveChain(m_db, {mediaStep(table)});
}

bool Sample::SaveSampleSoil() { return saveMedia(store::soilTable()); }
bool Sample::SaveSampleRock() { return saveMedia(store::rockTable()); }
bool Sample::SaveSampleSurfaceWater() { return saveMedia(store::surfaceWaterTable()); }
bool Sample::SaveSampleGroundWater() { return saveMedia(store::groundWaterTable()); }
bool Sample::SaveSampleSolid() { return saveMedia(store::solidTable()); }
bool Sample::SaveSampleBiological() { return saveMedia(store::biologicalTable()); }
bool Sample::SaveSampleAir() { return saveMedia(store::airTable()); }
bool Sample::SaveSampleOther() { return saveMedia(store::otherTable()); }

void Sample::appendDescriptionSteps(std::vector<store::SaveStep>& steps)
{
    steps.push_back({"SaveSampleDescriptor()", [this]() {
                         store::rewriteByKey(m_db, "TA_SampleDescriptors", kUSID, m_USID, kProjectAndUSID,
                                             {m_header.ProjectID, Data.USID}, Data.Description.Descriptors,
                                             store::sampleDescriptorFields());
                     }});
    steps.push_back({"SaveSamplePhotos()", [this]() {
                         std::vector<store::PhotoRow> rows;
                         int id = 0;
                         for (const QString& name : Data.Description.Photos) rows.push_back({++id, name});
                         store::rewriteByKey(m_db, "TA_SamplePhotos", kUSID, m_USID, kProjectAndUSID,
                                             {m_header.ProjectID, Data.USID}, rows, store::samplePhotoFields());
                     }});
    steps.push_back({"SaveSamplePersonnel()", [this]() {
                         store::rewriteByKey(m_db, "TA_SamplePersonnel", kUSID, m_USID, kProjectAndUSID,
                                             {m_header.ProjectID, Data.USID}, Data.Description.Personnel,
                                             store::samplePersonFields());
                     }});
}

void Sample::appendAccessRightsSteps(std::vector<store::SaveStep>& steps)
{
    steps.push_back({"SaveSampleAccessRights()", [this]() {
                         store::rewriteByKey(m_db, "TA_SampleAccessRights", kUSID, m_USID, kProjectAndUSID,
                                             {m_header.ProjectID, Data.USID}, std::vector{Data.AccessRights},
                                             store::sampleAccessRightsFields());
                     }});
    steps.push_back({"SaveSampleAccessPersonnel()", [this]() {
                         store::rewriteByKey(m_db, "TA_SampleAccessPersonnel", kUSID, m_USID, kProjectAndUSID,
                                             {m_header.ProjectID, Data.USID}, Data.AccessRights.Personnel,
                                             store::samplePersonFields());
                     }});
}

bool Sample::SaveDescription()
{
    if (!m_DetailsLoaded) return true;
    std::vector<store::SaveStep> steps;
    appendDescriptionSteps(steps);
    return store::runSaveChain(m_db, steps);
}

bool Sample::SaveAccessRights()
{
    if (!m_DetailsLoaded) return true;
    std::vector<store::SaveStep> steps;
    appendAccessRightsSteps(steps);
    return store::runSaveChain(m_db, steps);
}

bool Sample::Save()
{
    std::vector<store::SaveStep> steps;
    steps.push_back({"SaveSample()", [this]() {
                         db::upsertFirst(m_db, "TA_Sample", kUSID, m_USID, Data, store::sampleFields(),
                                         {QStringLiteral("ProjectID")}, {m_header.ProjectID});
                     }});
    if (m_DetailsLoaded) {
        steps.push_back({"SaveSampleLabResult()", [this]() {
                             store::rewriteByKey(m_db, "TA_SampleLabResultID", kUSID, m_USID, kProjectAndUSID,
                                                 {m_header.ProjectID, Data.USID}, Data.LabResultIDs,
                                                 store::sampleLabResultFields());
                         }});
        appendDescriptionSteps(steps);
        appendAccessRightsSteps(steps);
        // The media table is chosen by the data's MediaType, not the kept copy.
        withMediaTable(store::mediumOf(Data.MediaType), [&](const auto& table) { steps.push_back(mediaStep(table)); });
    }
    return store::runSaveChain(m_db, steps);
}

// ------------------------------------------------------------------ deleting

bool Sample::deleteRows(const std::vector<QString>& tables)
{
    return store::deleteKeyRowsOrTell(m_db, tables, kUSID, m_USID, m_USID);
}

bool Sample::DeleteFromDatabase() { return deleteRows(store::sampleTables()); }

bool Sample::DeleteTableRows(const QString& table)
{
    const auto& tables = store::sampleTables();
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) return false;
    return deleteRows({table});
}

}  // namespace tavo
