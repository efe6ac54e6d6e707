#include "workspace/RecordDeletion.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "app/VeskMessage.h"
#include "data/AccessRule.h"
#include "data/LabResult.h"
#include "data/Project.h"
#include "data/RecordLinks.h"
#include "data/SampleList.h"
#include "data/Schedule.h"
#include "data/Station.h"
#include "data/Task.h"
#include "data/WriteGate.h"
#include "platform/ui/Prompt.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace tavo {

CommandAvailability deleteRecordAvailability(const CommandState& state)
{
    return {.Visible = state.ProjectOpen, .Enabled = state.ProjectOpen && mayChangeRecords(state.AccessLevel)};
}

bool removeStationUSID(std::vector<QString>& usids, const QString& usid)
{
    const auto it = std::find(usids.begin(), usids.end(), usid);
    if (it == usids.end()) return false;
    *it = usids.back();
    usids.pop_back();
    return true;
}

namespace {

Project* openProject(AppContext& ctx) { return ctx.ProjectOpen ? ctx.ActiveProject.get() : nullptr; }

TaskList* taskListOf(AppContext& ctx) { return ctx.TaskSchedule ? &ctx.TaskSchedule->GetTaskList() : nullptr; }

QString firstText(db::Connection& c, const QString& sql, const QString& key)
{
    const QStringList found = distinctTexts(c, sql, {key});
    return found.isEmpty() ? QString() : found.front();
}

// The tasks that list a record of a project (its own tasks', and those of
// the tasks that the record names).
struct ListRows {
    QString ProjectID;
    bool Station = false;
    QString ID;
    std::vector<std::int64_t> AlsoTasks;
};

ListRows listRowsNaming(const QString& projectID, bool station, const QString& id, const std::vector<std::int64_t>& alsoTasks)
{
    return {projectID, station, id, alsoTasks};
}

std::vector<std::int64_t> tasksListing(db::Connection& mainDatabase, const ListRows& rows)
{
    return tasksListingRecord(mainDatabase, rows.ProjectID, rows.Station, rows.ID, rows.AlsoTasks);
}

// The tasks' objects lose the entries whose rows the delete removed.
void forgetListEntries(TaskList* tasks, const std::vector<std::int64_t>& scheduleIDs, bool station, const QString& id)
{
    if (!tasks) return;
    for (std::int64_t sid : scheduleIDs) {
        const std::shared_ptr<Task> task = tasks->FindTask(QString::number(sid));
        if (!task) continue;
        SAMPLESPACE::TTaskData d = task->GetData();
        if (std::erase_if(d.Stations, [&](const SAMPLESPACE::STaskStation& e) {
                return (e.Type == 0) == station && e.ID == id;
            }) > 0)
            task->SetData(std::move(d));
    }
}

// The records that a delete would change and that the user may not open,
// each named as a list shows it ("sample S-12 (restricted)").
class Blockers {
public:
    void add(const QString& kind, const QString& shown) { m_names << kind + " " + restrictedRecordText(shown); }
    bool empty() const { return m_names.isEmpty(); }
    // The tasks of ids that the user may not open; false when the rights of
    // one could not be read (told already).
    bool addClosedTasks(TaskList* tasks, const std::vector<std::int64_t>& ids, int personnelID, int accessLevel)
    {
        if (!tasks) return true;
        for (std::int64_t sid : ids) {
            const std::shared_ptr<Task> task = tasks->FindTask(QString::number(sid));
            if (!task) continue;
            switch (taskAccess(*task, personnelID, accessLevel)) {
            case RecordAccess::Open:
                break;
            case RecordAccess::Closed:
                add("task", task->GetData().TaskName);
                break;
            case RecordAccess::Unreadable:
                return false;
            }
        }
        return true;
    }
    RecordDeletion refuse(const QString& what) const
    {
        RecordDeletion out;
        out.Result = RecordDeletion::Outcome::Refused;
        out.RefusalCaption = QStringLiteral("No Access Rights");
        out.Refusal = what +
                      " was not deleted. Deleting it would also change these records, which you do not have access "
                      "rights to: " +
                      m_names.join(", ") + ".";
        return out;
    }

private:
    QStringList m_names;
};

// One transaction over the main database and the project databases, which
// commits once write succeeded. A database error (a busy or read-only file
// at any step, the commit included) is told under method; a write that gives
// false has told its own failure. Either way every database is as it was
// and the result is false.
bool allOrNothing(db::Connection& mainDatabase, const std::vector<db::Connection*>& projects, const QString& method,
                  const std::function<bool(db::JointTransaction&)>& write)
{
    // A save inside the delete (a station's list) that fails is told as the
    // delete's failure: no editor is open.
    FailureWords words(QStringLiteral("Nothing was deleted."), QStringLiteral("try again"));
    try {
        db::JointTransaction tx(mainDatabase, projects);
        if (!write(tx)) return false;
        tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage(method, e);
        return false;
    }
    return true;
}

RecordDeletion cancelled()
{
    RecordDeletion out;
    out.Result = RecordDeletion::Outcome::Cancelled;
    return out;
}

const char* const kSampleNumberOf = "SELECT \"SampleNumber\" FROM \"TA_Sample\" WHERE \"USID\" = ?1 ORDER BY rowid";
const char* const kStationNameOf = "SELECT \"Name\" FROM \"TA_Station\" WHERE \"StationID\" = ?1 ORDER BY rowid";

// The rights asked again where a delete writes: at the start of its write,
// inside its transaction and so after its question, of every record it
// writes as stored then (another program's commit, or a save in another
// window, may have closed one while the question waited). Empty while all
// are open to the user; otherwise what the delete comes to: refused, with
// the "No Access Rights" wording, or failed when rights could not be read
// (told already). Throws db::DbError as the reads do.
using ClosedAtWrite = std::optional<RecordDeletion>;

RecordDeletion refusedAsClosed(const QString& record)
{
    RecordDeletion out;
    out.Result = RecordDeletion::Outcome::Refused;
    out.RefusalCaption = QStringLiteral("No Access Rights");
    out.Refusal = "You do not have access rights to this " + record + ".";
    return out;
}

// The write gate's admission of the records a delete changes, asked inside
// its transaction and handed to write; a refusal is kept as what the delete
// comes to, and nothing is written.
bool admittedDelete(db::JointTransaction& tx, AppContext& ctx, db::Connection* projectDatabase,
                    const std::vector<GatedRecord>& changes, ClosedAtWrite& closedAtWrite,
                    const std::function<bool(const WriteAdmission&)>& write)
{
    WriteRefusal refused;
    const std::optional<WriteAdmission> admitted =
        WriteGate::admit(tx, {ctx.PersonnelID, ctx.AccessLevel}, projectDatabase, &ctx.Database, changes, &refused);
    if (!admitted) {
        closedAtWrite = refusedAsClosed(gatedRecordWord(refused.Record.Kind));
        return false;
    }
    return write(*admitted);
}

ClosedAtWrite blockedAtWrite(Blockers& blockers, TaskList* tasks, const std::vector<std::int64_t>& taskIDs, AppContext& ctx,
                             const QString& what)
{
    if (!blockers.addClosedTasks(tasks, taskIDs, ctx.PersonnelID, ctx.AccessLevel)) return RecordDeletion{};
    if (!blockers.empty()) return blockers.refuse(what);
    return std::nullopt;
}

ClosedAtWrite sampleClosedAtWrite(AppContext& ctx, Project& project, const QString& usid, const ListRows& listRows,
                                  const QString& what)
{
    db::Connection& c = ctx.ProjectDatabase;
    const ClosedRecords& closed = project.closedRecords(ctx.PersonnelID, ctx.AccessLevel);
    if (closed.sample(usid)) return refusedAsClosed("sample");
    Blockers blockers;
    for (const QString& id : stationsListingSample(c, usid))
        if (closed.station(id)) blockers.add("station", firstText(c, kStationNameOf, id));
    return blockedAtWrite(blockers, taskListOf(ctx), tasksListing(ctx.Database, listRows), ctx, what);
}

ClosedAtWrite stationClosedAtWrite(AppContext& ctx, Project& project, const QString& stationID,
                                   const ListRows& listRows, const QString& what)
{
    db::Connection& c = ctx.ProjectDatabase;
    const ClosedRecords& closed = project.closedRecords(ctx.PersonnelID, ctx.AccessLevel);
    if (closed.station(stationID)) return refusedAsClosed("station");
    Blockers blockers;
    for (const QString& usid : samplesOfStation(c, stationID))
        if (closed.sample(usid)) blockers.add("sample", firstText(c, kSampleNumberOf, usid));
    return blockedAtWrite(blockers, taskListOf(ctx), tasksListing(ctx.Database, listRows), ctx, what);
}

}  // namespace

bool toldOutcome(const RecordDeletion& r, const QString& what, const QString& caption)
{
    switch (r.Result) {
    case RecordDeletion::Outcome::Deleted:
        return true;
    case RecordDeletion::Outcome::Refused:
        Prompt::current().message(r.Refusal, r.RefusalCaption, Prompt::Icon::Error);
        return false;
    case RecordDeletion::Outcome::Cancelled:
        return false;
    case RecordDeletion::Outcome::Failed:
        break;
    }
    // The failure itself has been told by the data store.
    Prompt::current().message(what + " was not deleted; nothing was changed.", caption, Prompt::Icon::Error);
    return false;
}

// ------------------------------------------------------------------ sample

RecordDeletion deleteSampleRecord(AppContext& ctx, const QString& usid, const ConfirmDeletion& confirm)
{
    RecordDeletion out;
    Project* project = openProject(ctx);
    const std::shared_ptr<Sample> sample = project ? project->Samples.FindSample(usid) : nullptr;
    if (!sample) return out;
    db::Connection& c = ctx.ProjectDatabase;
    TaskList* tasks = taskListOf(ctx);
    const ListRows listRows = listRowsNaming(project->Header.ProjectID, false, usid, {sample->GetScheduleID()});

    QStringList stationIDs;
    std::vector<std::int64_t> taskIDs;
    std::vector<QString> analyses;
    const QString what = "Sample " + sample->GetSampleNumber();
    // The records it would change, asked before the question and again at
    // the write.
    try {
        if (const ClosedAtWrite closed = sampleClosedAtWrite(ctx, *project, usid, listRows, what)) return *closed;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("DeleteSample()", e);
        return out;
    }
    if (confirm && !confirm()) return cancelled();

    // The stations that list the sample, with what they held before.
    std::vector<std::pair<std::shared_ptr<Station>, SAMPLESPACE::TStationData>> changed;
    ClosedAtWrite closedAtWrite;
    const bool ok = allOrNothing(ctx.Database, {&c}, "DeleteSample()", [&](db::JointTransaction& tx) {
        if ((closedAtWrite = sampleClosedAtWrite(ctx, *project, usid, listRows, what))) return false;
        // The lists that name the sample as stored now.
        stationIDs = stationsListingSample(c, usid);
        taskIDs = tasksListing(ctx.Database, listRows);
        // Its analyses as stored now: one added while the question was open
        // goes with it (or refuses the delete when closed to the user).
        analyses.clear();
        for (const StoredAnalysis& a : project->LabResults.StoredForSample(usid)) analyses.push_back(a.LabSampleID);
        // The write gate's admission of every record the delete changes: the
        // sample, its analyses (one with a restriction of its own is asked as
        // the sample is), the stations and tasks whose lists name it.
        std::vector<GatedRecord> changes{gatedSample(usid)};
        for (const QString& id : analyses) changes.push_back(gatedAnalysis(id));
        for (const QString& id : stationIDs) changes.push_back(gatedStation(id));
        for (int t : taskIDs) changes.push_back(gatedTask(t));
        return admittedDelete(tx, ctx, &c, changes, closedAtWrite, [&](const WriteAdmission& admitted) {
            for (const QString& id : stationIDs) {
                const std::shared_ptr<Station> station = project->Stations.FindStation(id);
                if (!station) continue;
                // The station's list as stored, not as it was last read.
                if (!station->LoadDetails()) return false;
                SAMPLESPACE::TStationData d = station->GetData();
                bool listed = false;
                while (removeStationUSID(d.USIDs, usid)) listed = true;
                if (!listed) continue;
                changed.emplace_back(station, station->GetData());
                station->SetData(std::move(d));
                if (!station->Save(admitted, StationWrite::only(true, false))) return false;
            }
            // A list row of a station that is itself gone.
            unlistSampleFromStations(admitted, c, usid);
            if (!sample->DeleteFromDatabase(admitted) || !project->LabResults.DeleteLabRows(admitted, analyses))
                return false;
            unlistRecordFromTasks(admitted, ctx.Database, listRows.ProjectID, false, usid, listRows.AlsoTasks);
            return true;
        });
    });
    if (!ok) {
        for (auto& [station, before] : changed) station->SetData(before);
        return closedAtWrite.value_or(out);
    }
    project->LabResults.Forget(analyses);
    forgetListEntries(tasks, taskIDs, false, usid);
    // The rows are gone for good; now the object leaves the list.
    project->Samples.ForgetSample(usid);
    out.Result = RecordDeletion::Outcome::Deleted;
    return out;
}

// ------------------------------------------------------------------ station

RecordDeletion deleteStationRecord(AppContext& ctx, const QString& stationID, const ConfirmDeletion& confirm)
{
    RecordDeletion out;
    Project* project = openProject(ctx);
    const std::shared_ptr<Station> station = project ? project->Stations.FindStation(stationID) : nullptr;
    if (!station) return out;
    db::Connection& c = ctx.ProjectDatabase;
    TaskList* tasks = taskListOf(ctx);

    QStringList naming;  // the samples whose StationID is the station's
    std::vector<std::int64_t> taskIDs;
    ListRows listRows;
    const QString what = "Station " + station->GetData().Name;
    try {
        std::vector<std::int64_t> ownTasks;
        for (const QString& t : distinctTexts(c, "SELECT \"ScheduleID\" FROM \"TA_StationScheduleIDs\" WHERE \"StationID\" = ?1",
                                      {stationID}))
            ownTasks.push_back(t.toLongLong());
        listRows = listRowsNaming(project->Header.ProjectID, true, stationID, ownTasks);
        // The records it would change, asked before the question and again
        // at the write.
        if (const ClosedAtWrite closed = stationClosedAtWrite(ctx, *project, stationID, listRows, what)) return *closed;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("DeleteStation()", e);
        return out;
    }
    if (confirm && !confirm()) return cancelled();

    ClosedAtWrite closedAtWrite;
    const bool ok = allOrNothing(ctx.Database, {&c}, "DeleteStation()", [&](db::JointTransaction& tx) {
        if ((closedAtWrite = stationClosedAtWrite(ctx, *project, stationID, listRows, what))) return false;
        // The samples that name the station as stored now lose it.
        naming = samplesOfStation(c, stationID);
        taskIDs = tasksListing(ctx.Database, listRows);
        std::vector<GatedRecord> changes{gatedStation(stationID)};
        for (const QString& usid : naming) changes.push_back(gatedSample(usid));
        for (int t : taskIDs) changes.push_back(gatedTask(t));
        return admittedDelete(tx, ctx, &c, changes, closedAtWrite, [&](const WriteAdmission& admitted) {
            unlinkSamplesFromStation(admitted, c, stationID);
            if (!station->DeleteFromDatabase(admitted)) return false;
            unlistRecordFromTasks(admitted, ctx.Database, listRows.ProjectID, true, stationID, listRows.AlsoTasks);
            return true;
        });
    });
    if (!ok) return closedAtWrite.value_or(out);
    for (const QString& usid : naming)
        if (const std::shared_ptr<Sample> s = project->Samples.FindSample(usid)) s->SetStationID("0");
    forgetListEntries(tasks, taskIDs, true, stationID);
    project->Stations.ForgetStation(stationID);
    out.Result = RecordDeletion::Outcome::Deleted;
    return out;
}

// ------------------------------------------------------------------ task

namespace {

// One project database that may hold links to a task.
struct ProjectSide {
    QString ProjectID;
    db::Connection* Db = nullptr;
    std::unique_ptr<db::Connection> Own;  // another project's database, opened for the delete
    Project* Open = nullptr;               // the open project, when this is its database
    QStringList Stations, Samples;
};

// The open project's database, and the task's own project's when that is
// another one whose file exists. False (with the refusal in out) when that
// file cannot be opened.
bool projectSides(AppContext& ctx, const QString& taskProjectID, std::vector<ProjectSide>& sides, RecordDeletion& out)
{
    if (Project* open = openProject(ctx)) {
        ProjectSide s;
        s.ProjectID = open->Header.ProjectID;
        s.Db = &ctx.ProjectDatabase;
        s.Open = open;
        sides.push_back(std::move(s));
    }
    if (!sides.empty() && sides.front().ProjectID == taskProjectID) return true;
    for (const TAVO_Project& h : ctx.ProjectHeaders) {
        if (h.ProjectID != taskProjectID) continue;
        const auto path = ProjectDatabasePath(ctx.Prefs.Database, h.ProjectID, h.ProjectName);
        // A project without a database file holds no links.
        if (!path || !QFileInfo(*path).isFile()) continue;
        ProjectSide s;
        s.ProjectID = h.ProjectID;
        s.Own = std::make_unique<db::Connection>();
        try {
            s.Own->open(*path);
            if (!s.Own->hasTable("TA_StationScheduleIDs") || !s.Own->hasTable("TA_Sample")) continue;
        } catch (const db::DbError& e) {
            out.Result = RecordDeletion::Outcome::Refused;
            out.RefusalCaption = QStringLiteral("Not Deleted");
            out.Refusal = "The database of project " + h.ProjectID + " (" + *path +
                          ") could not be opened to take the task off its stations and samples, so the task was "
                          "not deleted: " +
                          QString::fromUtf8(e.what());
            return false;
        }
        s.Db = s.Own.get();
        sides.push_back(std::move(s));
        break;
    }
    return true;
}

// The stations and samples of every side that name the task, read as stored
// now into the side, and those the user may not open added to blockers.
// Throws db::DbError.
void addSideBlockers(AppContext& ctx, std::int64_t scheduleID, std::vector<ProjectSide>& sides, Blockers& blockers)
{
    for (ProjectSide& s : sides) {
        db::Connection& c = *s.Db;
        // Named by file: while the delete writes, two project files can be
        // attached to one handle.
        s.Stations = stationsOfTask(c, scheduleID);
        s.Samples = samplesOfTask(c, scheduleID);
        if (s.Stations.isEmpty() && s.Samples.isEmpty()) continue;
        ClosedRecords other;
        if (!s.Open) other = readClosedRecords(c, ctx.PersonnelID, ctx.AccessLevel);
        const ClosedRecords& closed = s.Open ? s.Open->closedRecords(ctx.PersonnelID, ctx.AccessLevel) : other;
        const QString of = s.Open ? QString() : " of project " + s.ProjectID;
        for (const QString& id : s.Stations)
            if (closed.station(id))
                blockers.add("station", firstText(c, "SELECT \"Name\" FROM " + c.qualified("TA_Station") +
                                                         " WHERE \"StationID\" = ?1 ORDER BY rowid",
                                                  id) + of);
        for (const QString& usid : s.Samples)
            if (closed.sample(usid))
                blockers.add("sample", firstText(c, "SELECT \"SampleNumber\" FROM " + c.qualified("TA_Sample") +
                                                        " WHERE \"USID\" = ?1 ORDER BY rowid",
                                                 usid) + of);
    }
}

// The task and the stations and samples of every side that name it, as
// stored at the write (see sampleClosedAtWrite); the sides' lists are read
// again for the objects that follow the delete.
ClosedAtWrite taskClosedAtWrite(AppContext& ctx, Task& task, std::int64_t scheduleID, std::vector<ProjectSide>& sides,
                                const QString& what)
{
    switch (taskAccess(task, ctx.PersonnelID, ctx.AccessLevel)) {
    case RecordAccess::Open:
        break;
    case RecordAccess::Closed:
        return refusedAsClosed("task");
    case RecordAccess::Unreadable:
        return RecordDeletion{};
    }
    Blockers blockers;
    addSideBlockers(ctx, scheduleID, sides, blockers);
    if (!blockers.empty()) return blockers.refuse(what);
    return std::nullopt;
}

}  // namespace

RecordDeletion deleteTaskRecord(AppContext& ctx, std::int64_t scheduleID, const ConfirmDeletion& confirm)
{
    RecordDeletion out;
    TaskList* tasks = taskListOf(ctx);
    const std::shared_ptr<Task> task = tasks ? tasks->FindTask(QString::number(scheduleID)) : nullptr;
    if (!task) return out;
    const SAMPLESPACE::TTaskData data = task->GetData();
    std::vector<ProjectSide> sides;
    if (!projectSides(ctx, data.ProjectID, sides, out)) return out;

    Blockers blockers;
    try {
        addSideBlockers(ctx, scheduleID, sides, blockers);
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("DeleteTask()", e);
        return out;
    }
    if (!blockers.empty()) return blockers.refuse("Task " + data.TaskName);
    if (confirm && !confirm()) return cancelled();

    std::vector<db::Connection*> projects;
    for (const ProjectSide& s : sides) projects.push_back(s.Db);
    ClosedAtWrite closedAtWrite;
    const bool ok = allOrNothing(ctx.Database, projects, "DeleteTask()", [&](db::JointTransaction& tx) {
        if ((closedAtWrite = taskClosedAtWrite(ctx, *task, scheduleID, sides, "Task " + data.TaskName))) return false;
        // The write gate's admission of the task and of every station and
        // sample that names it, one for each project database (the open
        // project's, and the task's own project's when that is another).
        const auto records = [&](const ProjectSide& side) {
            std::vector<GatedRecord> changes{gatedTask(scheduleID)};
            for (const QString& id : side.Stations) changes.push_back(gatedStation(id));
            for (const QString& usid : side.Samples) changes.push_back(gatedSample(usid));
            return changes;
        };
        const std::function<bool(size_t, const WriteAdmission*)> write = [&](size_t i, const WriteAdmission* first) {
            if (i == sides.size()) return first && task->DeleteFromTables(*first);
            return admittedDelete(tx, ctx, sides[i].Db, records(sides[i]), closedAtWrite,
                                  [&](const WriteAdmission& admitted) {
                                      untaskRecords(admitted, *sides[i].Db, scheduleID);
                                      return write(i + 1, first ? first : &admitted);
                                  });
        };
        if (!sides.empty()) return write(0, nullptr);
        return admittedDelete(tx, ctx, nullptr, {gatedTask(scheduleID)}, closedAtWrite,
                              [&](const WriteAdmission& admitted) { return task->DeleteFromTables(admitted); });
    });
    if (!ok) return closedAtWrite.value_or(out);
    for (const ProjectSide& s : sides) {
        if (!s.Open) continue;
        for (const QString& id : s.Stations) {
            const std::shared_ptr<Station> station = s.Open->Stations.FindStation(id);
            if (!station) continue;
            SAMPLESPACE::TStationData d = station->GetData();
            if (std::erase(d.ScheduleIDs, scheduleID) > 0) station->SetData(std::move(d));
        }
        for (const QString& usid : s.Samples) {
            const std::shared_ptr<Sample> sample = s.Open->Samples.FindSample(usid);
            if (!sample) continue;
            sample->SetScheduleID(0);
            out.ChangedSamples << usid;
        }
    }
    // The rows are gone; the task leaves the list.
    tasks->ForgetTasks({scheduleID});
    out.Result = RecordDeletion::Outcome::Deleted;
    return out;
}

CompletedTasksOutcome deleteCompletedTasks(AppContext& ctx)
{
    CompletedTasksOutcome out;
    TaskList* tasks = taskListOf(ctx);
    if (!tasks || !mayChangeRecords(ctx.AccessLevel)) return out;
    // Every task present now is tested once, by its ScheduleID, however the
    // list shifts under the deletions.
    std::vector<std::shared_ptr<Task>> present;
    for (int i = 0; i < tasks->GetCount(); ++i) present.push_back(tasks->GetTask(i));
    for (const std::shared_ptr<Task>& task : present) {
        if (!task) continue;
        if (!task->LoadDetails()) {
            ++out.Failed;
            continue;
        }
        const SAMPLESPACE::TTaskData d = task->GetData();
        if (d.Status != kTaskCompletedStatus) continue;
        if (!accessAllowed(d.AccessRights, ctx.PersonnelID, ctx.AccessLevel)) {
            ++out.Skipped;
            continue;
        }
        const RecordDeletion r = deleteTaskRecord(ctx, task->GetScheduleID());
        switch (r.Result) {
        case RecordDeletion::Outcome::Deleted:
            ++out.Deleted;
            out.ChangedSamples << r.ChangedSamples;
            break;
        case RecordDeletion::Outcome::Refused:
            out.Kept << r.Refusal;
            break;
        case RecordDeletion::Outcome::Cancelled:
            break;
        case RecordDeletion::Outcome::Failed:
            ++out.Failed;
            break;
        }
    }
    return out;
}

}  // namespace tavo
