#pragma once
// Scheduled tasks of the main database (every project's), held by the
// schedule's TaskList. Tasks are shared: whoever holds one (an open task
// editor) keeps a valid object across a reload or a delete of the list.

#include "data/OwnedList.h"
#include "data/StationTaskRecords.h"
#include "platform/db/Db.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tavo {

class Schedule;
class TaskList;
class WriteAdmission;

// The parts of a task that a save writes: its row (TA_Schedule) and its list
// of stations and samples (TA_ScheduleStations).
struct TaskWrite {
    bool Row = true;
    bool List = true;
    static TaskWrite rowOnly() { return {true, false}; }
    static TaskWrite listOnly() { return {false, true}; }
};

class Task {
public:
    // mainDatabase must outlive the task.
    Task(db::Connection& mainDatabase, SAMPLESPACE::TTaskData data);
    virtual ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    SAMPLESPACE::TTaskData GetData() const { return Data; }
    // Replaces the record and the kept ScheduleID; writes nothing.
    void SetData(SAMPLESPACE::TTaskData data);
    std::int64_t GetScheduleID() const { return m_ScheduleID; }
    void SetScheduleID(std::int64_t id) { m_ScheduleID = id; }

    // False for a task read by the list load until LoadDetails has read its
    // detail rows. Such a task saves its TA_Schedule row only and leaves its
    // TA_ScheduleStations rows alone.
    bool DetailsLoaded() const { return m_DetailsLoaded; }
    // False while who may see the task is not known: its access rights were
    // never read. Such a task is shown to nobody.
    bool RightsKnown() const { return m_DetailsLoaded || m_RightsLoaded; }

    // Rereads the task's TA_Schedule row, personnel, stations, parameters, equipment,
    // notifications and access rights. A database error is shown and gives
    // false; the record then keeps what it held, and the caller must not go
    // on as if it had read.
    bool LoadDetails();
    // Writes what the task's data changes from asRead, or, without one, from
    // what is stored now: the changed columns of its TA_Schedule row and the
    // TA_ScheduleStations rows added, changed or removed (those of parts), in
    // one transaction; the other detail tables belong to the schedule import
    // and are left as they are. A column or row nobody changed is never
    // written. A change another writer overtook since asRead was read writes
    // nothing and passes to the caller as db::ChangedMeanwhileError; any
    // other failing step rolls back, is shown and gives false. Every write
    // takes the write gate's admission of this task (WriteGate.h).
    bool Save(const WriteAdmission& admission, TaskWrite parts = {}, const SAMPLESPACE::TTaskData* asRead = nullptr);
    // Deletes the task's rows from the eight task tables in one transaction;
    // a failing table rolls back, is shown and gives false.
    bool DeleteFromTables(const WriteAdmission& admission);
    // Writes the task's Status alone (a sample of it collected), its other
    // columns left as they are stored; the object is left as it is. False,
    // shown in the error box, when the write failed or the task is no longer
    // stored.
    bool SaveStatus(const WriteAdmission& admission, const QString& status);
    // The main database the task is stored in.
    db::Connection& Database() const { return *m_db; }

private:
    friend class TaskList;
    struct ListRow {};
    Task(db::Connection& mainDatabase, SAMPLESPACE::TTaskData data, ListRow);

    void LoadStationsEtc(SAMPLESPACE::TTaskData& d);
    void LoadNotifications(SAMPLESPACE::TTaskData& d);
    void LoadAccessRights(SAMPLESPACE::TTaskData& d);
    // The task's row and list as stored now; false when its row is not.
    bool ReadStored(SAMPLESPACE::TTaskData& d);
    // The write gate's admission covers this task (throws db::DbError).
    void admitted(const WriteAdmission& admission) const;

    SAMPLESPACE::TTaskData Data;
    std::int64_t m_ScheduleID = 0;
    db::Connection* m_db;
    bool m_DetailsLoaded = true;
    bool m_RightsLoaded = false;
};

// A ScheduleID key given as text: the decimal text of a whole number, blanks
// around it allowed. Anything else matches no task.
std::optional<std::int64_t> scheduleIDFromText(const QString& key);

// Deletes every task of a project from every task table (its list, people,
// rights, notifications), and any list row that names a record of the
// project; gives the ScheduleIDs of the tasks deleted. It runs inside the
// caller's transaction, with the write gate's admission of the project's
// deletion, and a database error passes to the caller.
std::vector<std::int64_t> deleteProjectTasks(const WriteAdmission& admission, db::Connection& mainDatabase,
                                    const QString& projectID);

// The tasks' lists keep a copy of each record's name (a station's Name, a
// sample's SampleNumber): a renamed record's copies in the lists of the
// project's tasks follow it in the main database (inside the caller's
// transaction; a database error passes to the caller), and, once that is
// committed, in the tasks of the list (renameListedInTasks).
void renameListedRecord(const WriteAdmission& admission, db::Connection& mainDatabase, const QString& projectID,
                        bool station, const QString& id, const QString& name);
void renameListedInTasks(TaskList* tasks, const QString& projectID, bool station, const QString& id,
                         const QString& name);

class TaskList {
public:
    TaskList(db::Connection& mainDatabase, Schedule* owner = nullptr);
    virtual ~TaskList();
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // Rebuilds the list from TA_Schedule, one task per row in table order. A
    // database error passes to the caller and leaves the list as it was.
    // Tasks dropped by a reload stay valid for whoever still holds them.
    bool Load();
    bool IsLoaded() const { return m_Tasks.loaded(); }
    // Rereads the details of every task as Task::LoadDetails does, reading
    // each detail table once. A database error is shown once and gives false;
    // every task then keeps what it held.
    bool LoadDetails();
    // Rereads the access rights of every task alone, for when the other
    // details cannot be read. A database error is shown and gives false.
    bool LoadAccessRights();
    int GetCount() const { return m_Tasks.count(); }
    // The task at index, or null for an index outside 0 .. GetCount() - 1.
    std::shared_ptr<Task> GetTask(int index) const { return m_Tasks.at(index); }
    // The first task whose ScheduleID has the value of the key, or -1 / null.
    int IndexOf(const QString& scheduleID) const;
    std::shared_ptr<Task> FindTask(const QString& scheduleID) const;
    // Deletes the task's rows from every task table, then removes it from the
    // list. False when no task has that ScheduleID (nothing shown) or when the
    // delete failed (the task stays).
    bool DeleteTask(const WriteAdmission& admission, const QString& scheduleID);
    // Takes the tasks of these ScheduleIDs out of the list, their rows gone
    // already (deleteProjectTasks).
    void ForgetTasks(const std::vector<std::int64_t>& scheduleIDs);
    void Clear();
    // The main database the tasks are stored in.
    db::Connection& Database() const { return m_db; }

    Schedule* Owner;

private:
    store::SharedList<Task> m_Tasks;
    db::Connection& m_db;
};

}  // namespace tavo
