/*
 * Keeps scheduled tasks in step with the main database's task tables, keyed by each task's
 * ScheduleID. A Task reads its TA_Schedule row and detail tables one by one. The TaskList first
 * loads every TA_Schedule row without details, then reads each detail table once and deals its
 * rows out to tasks by key. Task::Save builds an ordered chain of steps: check the admission and
 * fix the base the changes are judged against, write the changed row columns, write the changed
 * station rows, then throw any gathered clashes. Deleting a project's tasks and renaming a listed
 * station or sample keep the list rows consistent in the database and in the loaded tasks.
 */
#include "data/Task.h"

#include "app/VeskMessage.h"
#include "data/SaveChain.h"
#include "data/SavedChanges.h"
#include "data/WriteGate.h"
#include "data/StationTaskRows.h"
#include "data/StoredRights.h"

#include <optional>
#include <unordered_map>

namespace tavo {

using SAMPLESPACE::TTaskData;
using namespace datarows;

namespace {

// Every task table links its rows to a task through this column, so reads, writes and deletes all
// filter on it.
const char* const kKey = "ScheduleID";

// The key is bound as a 64-bit integer, matching the whole-number keys that readDetailTable
// accepts.
db::Value keyValue(std::int64_t scheduleID) { return std::int64_t(scheduleID); }

// TA_Schedule, in the order the save writes the columns.
const db::FieldList<TTaskData>& scheduleFields()
{
    using R = TTaskData;
    // Built once on first call and shared by every read and write. Each entry pairs a column name
    // with the member it fills or is compared against.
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
    // ProjectID and ScheduleID are not listed here: reads select by ScheduleID, and Save passes
    // both as fixed columns for every row it writes.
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
    // ScheduleID is left out because every read of this table already selects by it.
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

// Uses base 10 after trimming, so " 42 " gives 42, while "0x2A", "42x", an empty text or a number
// too large for 64 bits give nullopt.
std::optional<std::int64_t> scheduleIDFromText(const QString& key)
{
    bool ok = false;
    const qlonglong v = key.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// ------------------------------------------------------------------ Task

Task::Task(db::Connection& mainDatabase, TTaskData data) : Data(std::move(data)), m_db(&mainDatabase)
{
    // m_ScheduleID, not Data.ScheduleID, keys every read and write. Editing Data.ScheduleID does
    // not move the key until SetData is called.
    SetScheduleID(Data.ScheduleID);
}

// Used for rows read by TaskList::Load, which are created without details. Marking them unloaded
// makes Save leave their TA_ScheduleStations rows alone.
Task::Task(db::Connection& mainDatabase, TTaskData data, ListRow) : Task(mainDatabase, std::move(data))
{
    m_DetailsLoaded = false;
}

Task::~Task() = default;

void Task::SetData(TTaskData data)
{
    // The key is taken before data is moved into Data, while data still holds its value.
    SetScheduleID(data.ScheduleID);
    Data = std::move(data);
}

// All four tables are read by the kept key m_ScheduleID, not by d.ScheduleID.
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
    // As the list's read: without a rights row the stored task is open.
    d.AccessRights = {};
    // Clearing first means that when no rights row exists, the defaults remain and the task reads
    // as open.
    loadStoredRights(*m_db, GatedKind::Task, keyValue(m_ScheduleID), d.AccessRights);
}

bool Task::LoadDetails()
{
    // The row and all detail tables are read inside one read transaction. The task counts as
    // loaded only when the whole read succeeded.
    const bool ok = store::readAllOrTell("LoadDetails()", Data, [this](TTaskData& d) {
        db::ReadTransaction read(*m_db);
        // The row as stored now too: an editor opens on the task as it is.
        db::Statement st = m_db->cached("SELECT * FROM \"TA_Schedule\" WHERE \"ScheduleID\" = ?1 ORDER BY rowid LIMIT 1");
        st.bind(1, keyValue(m_ScheduleID));
        // When no row matches, the schedule columns keep what d already held.
        if (st.step()) db::readFields(st, d, scheduleFields(), db::keptColumnPositions(st, scheduleFields()));
        // Resetting releases the cached statement so the next use can bind and step it again.
        st.reset();
        LoadStationsEtc(d);
        LoadNotifications(d);
        LoadAccessRights(d);
    });
    if (ok) m_DetailsLoaded = true;
    return ok;
}

void Task::admitted(const WriteAdmission& admission) const
{
    // Throws db::DbError when the admission does not cover this task. The key is passed as decimal
    // text, the form the gate uses for task keys.
    admission.require(*m_db, GatedKind::Task, QString::number(m_ScheduleID));
}

bool Task::ReadStored(TTaskData& d)
{
    // Resetting first means a missing row yields a default base. Only the row and the stations are
    // read, because Save compares nothing else.
    d = TTaskData{};
    db::Statement st = m_db->cached("SELECT * FROM \"TA_Schedule\" WHERE \"ScheduleID\" = ?1 ORDER BY rowid LIMIT 1");
    st.bind(1, keyValue(m_ScheduleID));
    const bool stored = st.step();
    if (stored) db::readFields(st, d, scheduleFields(), db::keptColumnPositions(st, scheduleFields()));
    st.reset();
    d.Stations = store::readByKey(*m_db, "TA_ScheduleStations", kKey, keyValue(m_ScheduleID), taskStationFields());
    return stored;
}

bool Task::Save(const WriteAdmission& admission, TaskWrite parts, const TTaskData* asRead)
{
    // What the save is written over: what was read, or what is stored now.
    TTaskData stored;
    // Stays true when the caller supplies asRead; only ReadStored can report the row as absent.
    bool wasStored = true;
    std::vector<db::Clash> clashes;
    const QString record = QString::number(m_ScheduleID);
    // The lambdas capture by reference, including the asRead parameter itself. The first step
    // rebinds asRead to the freshly read base, so every later step compares against that base.
    std::vector<store::SaveStep> steps{{"SaveTask()", [&] {
                                            admitted(admission);
                                            if (!asRead) {
                                                wasStored = ReadStored(stored);
                                                asRead = &stored;
                                            }
                                        }}};
    if (parts.Row)
        steps.push_back({"SaveTask()", [&] {
                             // writeChangedFields returns clashes instead of throwing them. They
                             // are held until the final step, so clashes from the row and the list
                             // are gathered before the single throw.
                             clashes = store::writeChangedFields(admission, GatedKind::Task, record, *m_db,
                                                                 "TA_Schedule", kKey, keyValue(m_ScheduleID), *asRead,
                                                                 wasStored, Data, scheduleFields());
                         }});
    // A task whose details were never read writes its row alone. The order
    // of its list means nothing: its stations and its samples are shown
    // apart.
    if (parts.List && m_DetailsLoaded)
        steps.push_back({"SaveTaskStations()", [&] {
                             // RowOrder::Free means a reordered list counts as unchanged. The
                             // fixed columns take their values from Data.ProjectID and
                             // Data.ScheduleID, not from m_ScheduleID.
                             auto more = store::writeChangedRows(
                                 admission, GatedKind::Task, record, *m_db, "TA_ScheduleStations", kKey,
                                 keyValue(m_ScheduleID), asRead->Stations, Data.Stations, taskStationFields(),
                                 db::RowOrder::Free, {"ProjectID", kKey}, {Data.ProjectID, keyValue(Data.ScheduleID)});
                             clashes.insert(clashes.end(), more.begin(), more.end());
                         }});
    // Another writer's change that this one overtook refuses the whole save.
    steps.push_back({"SaveTask()", [&] { db::throwIfClashes(std::move(clashes)); }});
    // Runs the steps in the order they were pushed: admission and base first, the clash check
    // last.
    return store::runSaveChain(*m_db, steps);
}

bool Task::SaveStatus(const WriteAdmission& admission, const QString& status)
{
    return store::runSaveChain(*m_db, {{"SaveTask()", [&] {
                                            admitted(admission);
                                            // Writes only the first row by rowid among those
                                            // sharing the ScheduleID, the same row that the reads
                                            // pick.
                                            const int changed = m_db->execute(
                                                "UPDATE \"TA_Schedule\" SET \"Status\" = ?1 WHERE rowid = (SELECT "
                                                "rowid FROM \"TA_Schedule\" WHERE \"ScheduleID\" = ?2 ORDER BY rowid "
                                                "LIMIT 1)",
                                                {status, keyValue(m_ScheduleID)});
                                            // Zero changed rows means the task's row is gone.
                                            // Throwing makes the chain report the failure, so
                                            // SaveStatus returns false.
                                            if (changed == 0)
                                                throw db::DbError("The task " + std::to_string(m_ScheduleID) +
                                                                  " is no longer in the schedule.");
                                        }}});
}

bool Task::DeleteFromTables(const WriteAdmission& admission)
{
    // The admission is checked before any table is touched. A refusal is shown and returns false
    // without deleting anything.
    if (!store::readOrTell("DeleteTask()", [&] { admitted(admission); })) return false;
    // Clears every table in kTaskTables of rows whose ScheduleID equals the kept key.
    return store::deleteKeyRowsOrTell(*m_db, kTaskTables, kKey, keyValue(m_ScheduleID), QString::number(m_ScheduleID));
}

// ------------------------------------------------------------------ TaskList

TaskList::TaskList(db::Connection& mainDatabase, Schedule* owner) : Owner(owner), m_db(mainDatabase) {}

// Tasks still held elsewhere through shared pointers outlive the clear.
TaskList::~TaskList() { Clear(); }

bool TaskList::Load()
{
    // Rows are collected in a local vector and swapped in only after all are read. A throw partway
    // leaves m_Tasks as it was.
    std::vector<std::shared_ptr<Task>> tasks;
    db::Statement st = m_db.prepare("SELECT * FROM \"TA_Schedule\" ORDER BY rowid");
    const auto& fields = scheduleFields();
    const auto pos = db::columnPositions(st, fields);
    while (st.step()) {
        TTaskData d;
        db::readFields(st, d, fields, pos);
        // The ListRow constructor leaves each task with details not loaded, until one of the
        // LoadDetails methods reads them.
        tasks.emplace_back(new Task(m_db, std::move(d), Task::ListRow{}));
    }
    m_Tasks.replaceLoaded(std::move(tasks));
    // Always true when it returns; a database error leaves by exception instead.
    return true;
}

namespace {

// What LoadDetails reads of one task.
struct TaskDetails {
    std::vector<SAMPLESPACE::SPersonnel> Personnel;
    std::vector<SAMPLESPACE::STaskStation> Stations;
    std::vector<SAMPLESPACE::STaskParameter> Parameters;
    std::vector<SAMPLESPACE::SEquipment> Equipment;
    std::vector<SAMPLESPACE::STaskNotification> Notifications;
    std::optional<SAMPLESPACE::SAccessRights> Rights;  // the last rights row; its Personnel unused
    std::vector<SAMPLESPACE::SPersonnel> AccessPersonnel;
};

using TasksOfKey = std::unordered_map<std::int64_t, std::vector<size_t>>;

// Reads every row of a detail table once, in table order, and hands each to
// add() for every task of its ScheduleID. Only whole-number keys match, as
// they do when one task's rows are asked for by its number.
template <class R, class Add>
void readDetailTable(db::Connection& c, const char* table, const db::FieldList<R>& fields, const TasksOfKey& tasksOf,
                     db::TextPool& texts, Add add)
{
    // Each table is read with one query instead of one per task. A row whose key is stored as text
    // or real is skipped, as is a row whose key belongs to no listed task.
    const QString key = db::quoteIdent(kKey);
    db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(table) + " WHERE typeof(" + key +
                                 ") = 'integer' ORDER BY rowid");
    const int keyColumn = st.columnIndex(kKey);
    const std::vector<int> pos = db::columnPositions(st, fields);
    while (st.step()) {
        const auto found = tasksOf.find(st.int64(keyColumn));
        if (found == tasksOf.end()) continue;
        R r;
        db::readFields(st, r, fields, pos, &texts);
        // A row is copied to every task sharing its key. For example, two listed tasks with
        // ScheduleID 7 each receive the station rows of 7.
        for (size_t i : found->second) add(i, r);
    }
}

// A stored task without a rights row is open to everybody: a restriction
// lifted elsewhere (its rows gone) is followed, not kept from an earlier read.
void applyRights(SAMPLESPACE::SAccessRights& rights, TaskDetails& d)
{
    // Without a rights row, the defaults of a fresh SAccessRights are used. The access personnel
    // are moved in either way.
    const SAMPLESPACE::SAccessRights none;
    rights.Restricted = d.Rights ? d.Rights->Restricted : none.Restricted;
    rights.RestrictionType = d.Rights ? d.Rights->RestrictionType : none.RestrictionType;
    rights.RestrictionLevel = d.Rights ? d.Rights->RestrictionLevel : none.RestrictionLevel;
    rights.Personnel = std::move(d.AccessPersonnel);
}

}  // namespace

namespace {

TasksOfKey tasksByKey(const store::SharedList<Task>& tasks)
{
    TasksOfKey tasksOf;
    // Indices are positions in the shared list, kept in list order, so duplicate ScheduleIDs map
    // to several indices.
    for (int i = 0; i < tasks.count(); ++i) tasksOf[tasks.at(i)->GetScheduleID()].push_back(size_t(i));
    return tasksOf;
}

// Reads the detail tables of every task in one read transaction, each table
// once; with rightsOnly the two access-rights tables alone.
bool readTaskDetails(db::Connection& c, const char* what, const store::SharedList<Task>& tasks, bool rightsOnly,
                     std::vector<TaskDetails>& details)
{
    const TasksOfKey tasksOf = tasksByKey(tasks);
    // One entry per task, so details[i] lines up with m_Tasks.at(i). The text pool is shared by
    // all tables read in this transaction.
    details.assign(size_t(tasks.count()), {});
    return store::readAllOrTell(what, details, [&](std::vector<TaskDetails>& d) {
        db::ReadTransaction read(c);
        db::TextPool texts;
        if (!rightsOnly) {
            readDetailTable(c, "TA_SchedulePersonnel", personnelFields(), tasksOf, texts,
                            [&](size_t i, const auto& r) { d[i].Personnel.push_back(r); });
            readDetailTable(c, "TA_ScheduleStations", taskStationFields(), tasksOf, texts,
                            [&](size_t i, const auto& r) { d[i].Stations.push_back(r); });
            readDetailTable(c, "TA_ScheduleParameters", parameterFields(), tasksOf, texts,
                            [&](size_t i, const auto& r) { d[i].Parameters.push_back(r); });
            readDetailTable(c, "TA_ScheduleEquipment", equipmentFields(), tasksOf, texts,
                            [&](size_t i, const auto& r) { d[i].Equipment.push_back(r); });
            readDetailTable(c, "TA_ScheduleNotification", notificationFields(), tasksOf, texts,
                            [&](size_t i, const auto& r) { d[i].Notifications.push_back(r); });
        }
        // With several rights rows for one key, each assignment overwrites the last, so the row
        // latest by rowid wins.
        readDetailTable(c, "TA_ScheduleAccessRights", accessRightsFields(), tasksOf, texts,
                        [&](size_t i, const auto& r) { d[i].Rights = r; });
        readDetailTable(c, "TA_ScheduleAccessPersonnel", personnelFields(), tasksOf, texts,
                        [&](size_t i, const auto& r) { d[i].AccessPersonnel.push_back(r); });
    });
}

}  // namespace

bool TaskList::LoadDetails()
{
    std::vector<TaskDetails> details;
    // Nothing is assigned unless the whole read succeeded. The loop relies on m_Tasks keeping the
    // same order and count as at the read.
    if (!readTaskDetails(m_db, "LoadDetails()", m_Tasks, false, details)) return false;
    for (size_t i = 0; i < details.size(); ++i) {
        Task& t = *m_Tasks.at(int(i));
        TaskDetails& d = details[i];
        t.Data.Personnel = std::move(d.Personnel);
        t.Data.Stations = std::move(d.Stations);
        t.Data.Parameters = std::move(d.Parameters);
        t.Data.Equipment = std::move(d.Equipment);
        t.Data.Notifications = std::move(d.Notifications);
        applyRights(t.Data.AccessRights, d);
        // From here Save also writes this task's station list.
        t.m_DetailsLoaded = true;
    }
    return true;
}

bool TaskList::LoadAccessRights()
{
    std::vector<TaskDetails> details;
    if (!readTaskDetails(m_db, "LoadAccessRights()", m_Tasks, true, details)) return false;
    for (size_t i = 0; i < details.size(); ++i) {
        Task& t = *m_Tasks.at(int(i));
        applyRights(t.Data.AccessRights, details[i]);
        // Sets only the rights flag: RightsKnown becomes true, but DetailsLoaded stays false, so
        // saves still leave the station list alone.
        t.m_RightsLoaded = true;
    }
    return true;
}

int TaskList::IndexOf(const QString& scheduleID) const
{
    const auto id = scheduleIDFromText(scheduleID);
    // A key that does not parse matches nothing. Because the text is parsed as a number, "007"
    // finds the task with ScheduleID 7.
    if (!id) return -1;
    return m_Tasks.indexOf(*id, [](const Task& t) { return t.GetScheduleID(); });
}

// An unknown key gives -1, which GetTask's range rule turns into null.
std::shared_ptr<Task> TaskList::FindTask(const QString& scheduleID) const { return m_Tasks.at(IndexOf(scheduleID)); }

bool TaskList::DeleteTask(const WriteAdmission& admission, const QString& scheduleID)
{
    const int i = IndexOf(scheduleID);
    if (i < 0) return false;
    // The task leaves the list only after its rows are gone; a failed delete keeps it listed.
    if (!m_Tasks.at(i)->DeleteFromTables(admission)) return false;
    m_Tasks.removeAt(i);
    return true;
}

void TaskList::ForgetTasks(const std::vector<std::int64_t>& scheduleIDs)
{
    for (std::int64_t id : scheduleIDs)
        for (int i = IndexOf(QString::number(id)); i >= 0; i = IndexOf(QString::number(id))) m_Tasks.removeAt(i);
}

void TaskList::Clear() { m_Tasks.clear(); }

std::vector<std::int64_t> deleteProjectTasks(const WriteAdmission& admission, db::Connection& mainDatabase,
                                    const QString& projectID)
{
    std::vector<std::int64_t> ids;
    // Changes are committed only at the end. An exception from an admission check or a delete
    // leaves this transaction uncommitted.
    db::Transaction tx(mainDatabase);
    {
        db::Statement st = mainDatabase.prepare(
            "SELECT \"ScheduleID\" FROM \"TA_Schedule\" WHERE \"ProjectID\" = ?1 ORDER BY rowid");
        st.bind(1, projectID);
        while (st.step()) ids.push_back(st.int64(0));
    }
    // Every task is checked before anything is deleted, so one refused task throws with nothing
    // deleted yet.
    for (std::int64_t id : ids) admission.require(mainDatabase, GatedKind::Task, QString::number(id));
    // The tasks' own rows in every table, TA_Schedule last.
    const QString ofTheProject =
        " WHERE \"ScheduleID\" IN (SELECT \"ScheduleID\" FROM \"TA_Schedule\" WHERE \"ProjectID\" = ?1)";
    // Walking kTaskTables backwards deletes TA_Schedule last. The subquery finds the project's
    // ScheduleIDs through TA_Schedule, so deleting it earlier would leave the other tables' rows
    // in place.
    for (auto it = kTaskTables.rbegin(); it != kTaskTables.rend(); ++it)
        mainDatabase.execute("DELETE FROM " + db::quoteIdent(*it) + ofTheProject, {projectID});
    // Also removes list rows tagged with this ProjectID, whatever task they belong to.
    mainDatabase.execute("DELETE FROM \"TA_ScheduleStations\" WHERE \"ProjectID\" = ?1", {projectID});
    tx.commit();
    return ids;
}

}  // namespace tavo

namespace tavo {

void renameListedRecord(const WriteAdmission& admission, db::Connection& mainDatabase, const QString& projectID,
                        bool station, const QString& id, const QString& name)
{
    // The copies are part of the renamed record's own write.
    if (admission.mainDatabase() != &mainDatabase)
        throw db::DbError("The tasks' lists are written through a connection the write gate did not admit; "
                          "nothing was written.");
    // With a project database, the full admission check runs through that connection. Without one,
    // only whether the admission lists the record is checked.
    if (admission.projectDatabase())
        admission.require(*admission.projectDatabase(), station ? GatedKind::Station : GatedKind::Sample, id);
    else if (!admission.covers(station ? GatedKind::Station : GatedKind::Sample, id))
        throw db::DbError("The renamed record was not admitted by the write gate; nothing was written.");
    // A NULL Type counts as 0, meaning a station, and the comparison matches against 1 for a
    // station and 0 for a sample. For example, renaming station S1 updates rows with ID S1 whose
    // Type is NULL or 0.
    mainDatabase.execute("UPDATE \"TA_ScheduleStations\" SET \"StationName\" = ?1 WHERE \"ID\" = ?2 AND "
                         "(COALESCE(\"Type\", 0) = 0) = ?3 AND \"ProjectID\" = ?4",
                         {name, id, std::int64_t(station ? 1 : 0), projectID});
}

void renameListedInTasks(TaskList* tasks, const QString& projectID, bool station, const QString& id,
                         const QString& name)
{
    // Does nothing when no list is loaded.
    if (!tasks) return;
    for (int i = 0; i < tasks->GetCount(); ++i) {
        const std::shared_ptr<Task> task = tasks->GetTask(i);
        if (!task || task->GetData().ProjectID != projectID) continue;
        // Works on a copy and calls SetData only when a name actually changed, so unchanged tasks
        // are left untouched.
        TTaskData d = task->GetData();
        bool changed = false;
        for (SAMPLESPACE::STaskStation& e : d.Stations)
            if ((e.Type == 0) == station && e.ID == id && e.StationName != name) {
                e.StationName = name;
                changed = true;
            }
        if (changed) task->SetData(std::move(d));
    }
}

}  // namespace tavo
