#include "data/Task.h"

#include "app/VeskMessage.h"
#include "data/StationTaskRows.h"

namespace tavo {

using SAMPLESPACE::TTaskData;
using namespace datarows;

namespace {

const char* const kKey = "ScheduleID";

db::Value keyValue(int scheduleID) { return std::int64_t(scheduleID); }

// TA_Schedule, in the order the save writes the columns.
const db::FieldList<TTaskData>& scheduleFields()
{
    using R = TTaskData;
    static const db::FieldList<R> f = {
        {"Task", &R::Task},
        {"ProjectID", &R::ProjectID},
        {"TaskName", &R::TaskName},
        {"Description", &R::Description},
        {"Status", &R::Status},
        {"PermitRequired", &R::PermitRequired},
        {"ScheduleID", &R::ScheduleID},
        {"Reoccurring", &R::Reoccurring},
        {"Reoccurrence", &R::Reoccurrence},
        {"AllDayEvent", &R::AllDayEvent},
        {"StartDate", &R::StartDate},
        {"Priority", &R::Priority},
        {"Methodology", &R::Methodology},
        {"Variances", &R::Variances},
        {"MediaType", &R::MediaType},
        {"SubMediaType", &R::SubMediaType},
        {"CaptureMethod", &R::CaptureMethod},
        {"LabName", &R::LabName},
        {"LabID", &R::LabID},
    };
    return f;
}

// TA_ScheduleStations after ProjectID and ScheduleID.
const db::FieldList<SAMPLESPACE::STaskStation>& taskStationFields()
{
    using R = SAMPLESPACE::STaskStation;
    static const db::FieldList<R> f = {
        {"Type", &R::Type},     {"ID", &R::ID},         {"StationName", &R::StationName},     {"XCoord", &R::XCoord},
        {"YCoord", &R::YCoord}, {"Media", &R::Media},   {"DateCollected", &R::DateCollected},
    };
    return f;
}

// TA_ScheduleNotification after ScheduleID.
const db::FieldList<SAMPLESPACE::STaskNotification>& notificationFields()
{
    using R = SAMPLESPACE::STaskNotification;
    static const db::FieldList<R> f = {
        {"NotificationID", &R::NotificationID}, {"Type", &R::Type},           {"Event", &R::Event},
        {"Timing", &R::Timing},                 {"Personnel", &R::Personnel},
    };
    return f;
}

// The task tables in the order the delete chain clears them.
const std::vector<QString> kTaskTables = {"TA_Schedule",          "TA_ScheduleNotification", "TA_ScheduleAccessRights",
                                   "TA_ScheduleAccessPersonnel", "TA_ScheduleEquipment", "TA_ScheduleParameters",
                                   "TA_ScheduleStations",  "TA_SchedulePersonnel"};

}  // namespace

std::optional<int> scheduleIDFromText(const QString& key)
{
    bool ok = false;
    const int v = key.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// ------------------------------------------------------------------ Task

Task::Task(db::Connection& mainDatabase, TTaskData data) : Data(std::move(data)), m_db(&mainDatabase)
{
    SetScheduleID(Data.ScheduleID);
}

Task::Task(db::Connection& mainDatabase, TTaskData data, ListRow) : Task(mainDatabase, std::move(data))
{
    m_DetailsLoaded = false;
}

Task::~Task() = default;

void Task::SetData(TTaskData data)
{
    SetScheduleID(data.ScheduleID);
    Data = std::move(data);
}

void Task::LoadStationsEtc(TTaskData& d)
{
    d.Personnel = store::readByKey(*m_db, "TA_SchedulePersonnel", kKey, keyValue(m_ScheduleID), personnelFields());
    d.Stations = store::readByKey(*m_db, "TA_ScheduleStations", kKey, keyValue(m_ScheduleID), taskStationFields());
    d.Parameters = store::readByKey(*m_db, "TA_ScheduleParameters", kKey, keyValue(m_ScheduleID), parameterFields());
    d.Equipment = store::readByKey(*m_db, "TA_ScheduleEquipment", kKey, keyValue(m_ScheduleID), equipmentFields());
}

void Task::LoadNotifications(TTaskData& d)
{
    d.Notifications = store::readByKey(*m_db, "TA_ScheduleNotification", kKey, keyValue(m_ScheduleID), notificationFields());
}

void Task::LoadAccessRights(TTaskData& d)
{
    loadAccessRights(*m_db, "TA_ScheduleAccessRights", "TA_ScheduleAccessPersonnel", kKey, keyValue(m_ScheduleID),
                     d.AccessRights);
}

bool Task::LoadDetails()
{
    const bool ok = store::readAllOrTell("LoadDetails()", Data, [this](TTaskData& d) {
        db::ReadTransaction read(*m_db);
        LoadStationsEtc(d);
        LoadNotifications(d);
        LoadAccessRights(d);
    });
    if (ok) m_DetailsLoaded = true;
    return ok;
}

void Task::SaveTask()
{
    db::upsertFirst(*m_db, "TA_Schedule", kKey, keyValue(m_ScheduleID), Data, scheduleFields(), {}, {});
}

void Task::SaveTaskStations()
{
    store::rewriteByKey(*m_db, "TA_ScheduleStations", kKey, keyValue(m_ScheduleID), {"ProjectID", kKey}, {Data.ProjectID, keyValue(Data.ScheduleID)},
                Data.Stations, taskStationFields());
}

bool Task::Save()
{
    if (!m_DetailsLoaded) return store::runSaveChain(*m_db, {{"SaveTask()", [this] { SaveTask(); }}});
    return store::runSaveChain(*m_db, {
                                   {"SaveTask()", [this] { SaveTask(); }},
                                   {"SaveTaskStations()", [this] { SaveTaskStations(); }},
                               });
}

bool Task::DeleteFromTables()
{
    return store::deleteKeyRowsOrTell(*m_db, kTaskTables, kKey, keyValue(m_ScheduleID), QString::number(m_ScheduleID));
}

// ------------------------------------------------------------------ TaskList

TaskList::TaskList(db::Connection& mainDatabase, Schedule* owner) : Owner(owner), m_db(mainDatabase) {}

TaskList::~TaskList() { Clear(); }

bool TaskList::Load()
{
    std::vector<std::shared_ptr<Task>> tasks;
    db::Statement st = m_db.prepare("SELECT * FROM \"TA_Schedule\" ORDER BY rowid");
    const auto& fields = scheduleFields();
    const auto pos = db::columnPositions(st, fields);
    while (st.step()) {
        TTaskData d;
        db::readFields(st, d, fields, pos);
        tasks.emplace_back(new Task(m_db, std::move(d), Task::ListRow{}));
    }
    m_Tasks.replaceLoaded(std::move(tasks));
    return true;
}

int TaskList::IndexOf(const QString& scheduleID) const
{
    const auto id = scheduleIDFromText(scheduleID);
    if (!id) return -1;
    return m_Tasks.indexOf(*id, [](const Task& t) { return t.GetScheduleID(); });
}

std::shared_ptr<Task> TaskList::FindTask(const QString& scheduleID) const { return m_Tasks.at(IndexOf(scheduleID)); }

bool TaskList::DeleteTask(const QString& scheduleID)
{
    const int i = IndexOf(scheduleID);
    if (i < 0) return false;
    if (!m_Tasks.at(i)->DeleteFromTables()) return false;
    m_Tasks.removeAt(i);
    return true;
}

void TaskList::Clear() { m_Tasks.clear(); }

}  // namespace tavo
