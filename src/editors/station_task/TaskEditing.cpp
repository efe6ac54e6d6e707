#include "editors/station_task/TaskEditing.h"

#include "app/AccessLevels.h"
#include "app/VeskMessage.h"
#include "data/AccessRule.h"
#include "platform/ui/Prompt.h"
#include "data/Sample.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/Task.h"
#include "data/WriteGate.h"
#include "platform/db/Db.h"
#include "platform/text/DayNumber.h"
#include "editors/sample/SampleEditing.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace tavo {

using SAMPLESPACE::STaskStation;

std::array<QString, 8> taskInfoTexts(const SAMPLESPACE::TTaskData& t)
{
    const auto yesNo = [](bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); };
    return {t.TaskName,
            t.Priority,
            yesNo(t.PermitRequired),
            yesNo(t.Reoccurring),
            storedDateText(t.StartDate),
            yesNo(!t.AllDayEvent),
            t.StartDate != 0 ? fromDayNumber(t.StartDate).time().toString("HH:mm") : QString(),
            t.Description};
}

QString taskTypeText(int task)
{
    return task == 0 ? QStringLiteral("Sample Collection") : QStringLiteral("Task type %1").arg(task);
}

QString shownSubMediaType(const QString& mediaType, const QString& subMediaType)
{
    return mediaType == "Fluid" || mediaType == "Solid" || mediaType == "Other" ? subMediaType : QString();
}

QString notificationPersonnelText(const QString& personnel)
{
    const qsizetype star = personnel.indexOf('*');
    QString text = star < 0 ? QString() : personnel.left(star);
    if (personnel.contains(';')) text += " ...";
    return text;
}

void applyTaskDefaults(SAMPLESPACE::TStationData& s, const SAMPLESPACE::TStationData& t)
{
    s.MediaType = t.MediaType;
    s.SubMediaType = t.SubMediaType;
    s.Variances = t.Variances;
    s.CaptureMethod = t.CaptureMethod;
    s.Methodology = t.Methodology;
    s.PermitRequired = t.PermitRequired;
    if (t.LabID != 0) {
        s.LabID = t.LabID;
        s.LabName = t.LabName;
    }
    s.Personnel = t.Personnel;
    s.AccessRights = t.AccessRights;
    s.Parameters = t.Parameters;
    s.Equipment = t.Equipment;
}

QString newSampleUSID(int personnelID, const SampleList& samples) { return samples.NewUSID(personnelID); }

bool TaskItems::hasStation(const QString& stationID) const
{
    return !stationID.isEmpty() && std::any_of(Stations.begin(), Stations.end(), [&](const TaskStationRow& r) {
               return r.StationID == stationID;
           });
}

bool TaskItems::hasSample(const QString& usid) const
{
    return !usid.isEmpty() &&
           std::any_of(Samples.begin(), Samples.end(), [&](const TaskSampleRow& r) { return r.USID == usid; });
}

TaskItems taskItemsFromList(const std::vector<STaskStation>& list)
{
    TaskItems items;
    for (const STaskStation& e : list) {
        if (e.ID.isEmpty()) continue;
        if (e.Type == 0) {
            items.Stations.push_back({e.StationName, e.XCoord.value_or(0), e.YCoord.value_or(0), e.Media, e.ID});
        } else {
            items.Samples.push_back(
                {e.StationName, QString(), e.XCoord, e.YCoord, e.Media, e.DateCollected, e.ID, kOwnSampleMarker});
        }
    }
    return items;
}

TaskSampleRow stationSampleRowOf(const Sample& sample, const QString& stationName, const QString& stationID)
{
    return {sample.GetSampleNumber(), stationName,        sample.GetXCoord(), sample.GetYCoord(),
            sample.GetMediaType(),    sample.GetSampleDate(), sample.GetUSID(), stationID};
}

TaskSampleRow ownSampleRowOf(const Sample& sample)
{
    return stationSampleRowOf(sample, QString(), kOwnSampleMarker);
}

TaskStationRow stationRowOf(const Station& station)
{
    return {station.GetName(), station.GetXCoord(), station.GetYCoord(), station.GetMediaType(),
            station.GetStationID()};
}

int addStationSampleRows(TaskItems& items, const SAMPLESPACE::TStationData& station, const SampleList& samples)
{
    int added = 0;
    for (const QString& usid : station.USIDs) {
        if (items.hasSample(usid)) continue;
        const std::shared_ptr<Sample> s = samples.FindSample(usid);
        if (!s) continue;
        items.Samples.push_back(stationSampleRowOf(*s, station.Name, station.StationID));
        ++added;
    }
    return added;
}

int refreshStationSamples(TaskItems& items, StationList& stations, const SampleList& samples)
{
    int added = 0;
    // The station rows do not change here; a copy keeps the walk safe.
    const std::vector<TaskStationRow> rows = items.Stations;
    for (const TaskStationRow& row : rows) {
        const std::shared_ptr<Station> station = stations.FindStation(row.StationID);
        if (!station || !station->LoadDetails()) continue;
        const SAMPLESPACE::TStationData& d = station->GetData();
        // A sample the station no longer lists leaves its rows; one it still
        // lists shows as stored.
        std::erase_if(items.Samples, [&](const TaskSampleRow& r) {
            return r.Marker == d.StationID && std::find(d.USIDs.begin(), d.USIDs.end(), r.USID) == d.USIDs.end();
        });
        for (TaskSampleRow& r : items.Samples)
            if (r.Marker == d.StationID)
                if (const std::shared_ptr<Sample> s = samples.FindSample(r.USID))
                    r = stationSampleRowOf(*s, d.Name, d.StationID);
        added += addStationSampleRows(items, d, samples);
    }
    // The task's own samples show the station each names now.
    for (TaskSampleRow& r : items.Samples) {
        if (!r.ownSample()) continue;
        const std::shared_ptr<Sample> s = samples.FindSample(r.USID);
        if (!s) continue;
        const std::shared_ptr<Station> station =
            s->GetStationID().isEmpty() || s->GetStationID() == "0" ? nullptr : stations.FindStation(s->GetStationID());
        r.Station = station ? station->GetName() : QString();
    }
    return added;
}

int addStoredOwnSamples(TaskItems& items, const std::vector<STaskStation>& stored, const SampleList& samples)
{
    int added = 0;
    for (const STaskStation& e : stored) {
        if (e.Type == 0 || e.ID.isEmpty()) continue;
        if (std::any_of(items.Samples.begin(), items.Samples.end(),
                        [&](const TaskSampleRow& r) { return r.ownSample() && r.USID == e.ID; }))
            continue;
        const std::shared_ptr<Sample> s = samples.FindSample(e.ID);
        if (!s) continue;
        std::erase_if(items.Samples, [&](const TaskSampleRow& r) { return r.USID == e.ID; });
        items.Samples.push_back(ownSampleRowOf(*s));
        ++added;
    }
    return added;
}

TaskItems showTaskItems(const std::vector<STaskStation>& list, StationList& stations, const SampleList& samples)
{
    TaskItems items = taskItemsFromList(list);
    // A station's name or a sample's number shows as stored now, not as the
    // task's list copied it when it was linked; the copy stands for a record
    // that the project does not hold.
    for (TaskStationRow& r : items.Stations)
        if (const std::shared_ptr<Station> s = stations.FindStation(r.StationID)) r.Name = s->GetName();
    for (TaskSampleRow& r : items.Samples)
        if (const std::shared_ptr<Sample> s = samples.FindSample(r.USID)) r.Name = s->GetSampleNumber();
    refreshStationSamples(items, stations, samples);
    return items;
}

std::vector<STaskStation> taskStationsFromItems(const TaskItems& items)
{
    std::vector<STaskStation> list;
    for (const TaskStationRow& r : items.Stations)
        if (!r.StationID.isEmpty()) list.push_back({0, r.StationID, r.Name, r.XCoord, r.YCoord, r.Media, 0});
    for (const TaskSampleRow& r : items.Samples)
        if (r.ownSample() && !r.USID.isEmpty())
            list.push_back({1, r.USID, r.Name, r.XCoord, r.YCoord, r.Media, r.DateCollected});
    return list;
}

void removeStationRows(TaskItems& items, const QString& stationID)
{
    std::erase_if(items.Stations, [&](const TaskStationRow& r) { return r.StationID == stationID; });
    std::erase_if(items.Samples, [&](const TaskSampleRow& r) { return r.Marker == stationID; });
}

bool removeOwnSampleRow(TaskItems& items, const QString& usid)
{
    return std::erase_if(items.Samples, [&](const TaskSampleRow& r) { return r.ownSample() && r.USID == usid; }) > 0;
}

bool addScheduleID(std::vector<int>& ids, int scheduleID)
{
    if (std::find(ids.begin(), ids.end(), scheduleID) != ids.end()) return false;
    ids.push_back(scheduleID);
    return true;
}

bool removeScheduleID(std::vector<int>& ids, int scheduleID)
{
    const auto it = std::find(ids.begin(), ids.end(), scheduleID);
    if (it == ids.end()) return false;
    *it = ids.back();
    ids.pop_back();
    return true;
}

bool linkSampleAsks(int sampleScheduleID, int taskScheduleID)
{
    return sampleScheduleID != 0 && sampleScheduleID != taskScheduleID;
}

namespace {

// Hands the changed copy to the station and writes it; a failed write puts
// the old record back.
bool storeStation(Station& station, SAMPLESPACE::TStationData changed)
{
    const SAMPLESPACE::TStationData before = station.GetData();
    station.SetData(std::move(changed));
    if (station.Save()) return true;
    station.SetData(before);
    return false;
}

bool sameEntry(const STaskStation& e, int type, const QString& id)
{
    return (type == 0) == (e.Type == 0) && e.ID == id;
}

// Both sides of a link in the two databases, in one transaction over both.
// A failure (told) rolls both back and the objects take their earlier data
// again (undo).
bool bothSides(db::Connection& projectDatabase, db::Connection& mainDatabase, const std::function<bool()>& write,
               const std::function<void()>& undo)
{
    bool ok = false;
    // No editor's save: the link alone was not made (or not undone).
    FailureWords words(kLinkNotChanged, QStringLiteral("try again"));
    try {
        db::JointTransaction tx(mainDatabase, {&projectDatabase});
        ok = write();
        if (ok) tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveLink()", e);
        ok = false;
    }
    if (!ok) undo();
    return ok;
}

}  // namespace

STaskStation taskEntryOf(const Station& station)
{
    TaskItems items;
    items.Stations.push_back(stationRowOf(station));
    return taskStationsFromItems(items).front();
}

STaskStation taskEntryOf(const Sample& sample)
{
    TaskItems items;
    items.Samples.push_back(ownSampleRowOf(sample));
    return taskStationsFromItems(items).front();
}

TaskListEdit::TaskListEdit(TaskList* tasks, int scheduleID)
{
    if (!tasks || scheduleID == 0) return;
    m_task = tasks->FindTask(QString::number(scheduleID));
    if (m_task && !m_task->DetailsLoaded() && !m_task->LoadDetails()) {
        m_failed = true;
        m_task.reset();
    }
    if (m_task) m_before = m_task->GetData();
}

TaskListEdit::~TaskListEdit()
{
    if (m_task && !m_kept) m_task->SetData(m_before);
}

bool TaskListEdit::write(const std::function<bool(std::vector<STaskStation>&)>& change)
{
    if (m_failed) return false;
    if (!m_task) return true;
    SAMPLESPACE::TTaskData d = m_task->GetData();
    if (!change(d.Stations)) return true;
    m_task->SetData(d);
    return m_task->Save();
}

bool TaskListEdit::add(const STaskStation& entry)
{
    return write([&](std::vector<STaskStation>& list) {
        if (std::any_of(list.begin(), list.end(), [&](const STaskStation& e) { return sameEntry(e, entry.Type, entry.ID); }))
            return false;
        // The stations come before the task's own samples.
        auto at = list.end();
        if (entry.Type == 0)
            at = std::find_if(list.begin(), list.end(), [](const STaskStation& e) { return e.Type != 0; });
        list.insert(at, entry);
        return true;
    });
}

bool TaskListEdit::remove(int type, const QString& id)
{
    return write([&](std::vector<STaskStation>& list) {
        return std::erase_if(list, [&](const STaskStation& e) { return sameEntry(e, type, id); }) > 0;
    });
}

bool listNewSampleOfTask(TaskList* tasks, int scheduleID, const Sample& made)
{
    if (scheduleID == 0) return true;
    if (!tasks || !tasks->FindTask(QString::number(scheduleID))) {
        Prompt::current().message("Task " + QString::number(scheduleID) +
                                      " is no longer in the schedule; the sample was not saved.",
                                  "Not Saved", Prompt::Icon::Error);
        return false;
    }
    TaskListEdit list(tasks, scheduleID);
    if (!list.add(taskEntryOf(made))) return false;
    list.keep();
    return true;
}

namespace {

// The station gains (link) or loses one entry of the task, and the task's
// list the station, in one write of both databases.
bool relinkStation(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station, TaskList& tasks,
                   int scheduleID, bool link, const Writer& writer)
{
    if (!station.LoadDetails()) return false;
    const SAMPLESPACE::TStationData before = station.GetData();
    std::optional<TaskListEdit> list;
    return bothSides(
        projectDatabase, mainDatabase,
        [&] {
            if (!admitWrite(writer, &projectDatabase, &mainDatabase,
                            {gatedStation(station.GetStationID()), gatedTask(scheduleID)}))
                return false;
            SAMPLESPACE::TStationData d = before;
            const bool changed = link ? addScheduleID(d.ScheduleIDs, scheduleID) : removeScheduleID(d.ScheduleIDs, scheduleID);
            if (changed && !storeStation(station, std::move(d))) return false;
            list.emplace(&tasks, scheduleID);
            if (!(link ? list->add(taskEntryOf(station)) : list->remove(0, station.GetStationID()))) return false;
            list->keep();
            return true;
        },
        [&] { station.SetData(before); });
}

}  // namespace

bool linkStationToTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station,
                       TaskList& tasks, int scheduleID, const Writer& writer)
{
    return relinkStation(projectDatabase, mainDatabase, station, tasks, scheduleID, true, writer);
}

bool unlinkStationFromTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station,
                           TaskList& tasks, int scheduleID, const Writer& writer)
{
    return relinkStation(projectDatabase, mainDatabase, station, tasks, scheduleID, false, writer);
}

bool unlistFromTask(db::Connection& mainDatabase, TaskList& tasks, int scheduleID, int type, const QString& id,
                    const Writer& writer)
{
    try {
        TaskListEdit list(&tasks, scheduleID);
        db::Transaction onMain(mainDatabase);
        if (!admitWrite(writer, nullptr, &mainDatabase, {gatedTask(scheduleID)})) return false;
        if (!list.remove(type, id)) return false;
        onMain.commit();
        list.keep();
        return true;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveLink()", e);
        return false;
    }
}

bool assignSampleToTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Sample& sample,
                        int scheduleID, TaskList* tasks, const Writer& writer)
{
    if (!sample.LoadDetails()) return false;
    const SAMPLESPACE::TSampleData before = sample.GetData();
    const int from = before.ScheduleID;
    const QString usid = sample.GetUSID();
    // The task the sample leaves, and the one it joins.
    std::optional<TaskListEdit> left, joined;
    return bothSides(
        projectDatabase, mainDatabase,
        [&] {
            // The sample, the task it leaves and the task it joins.
            std::vector<GatedRecord> changes{gatedSample(usid)};
            if (from != 0 && from != scheduleID) changes.push_back(gatedTask(from));
            if (scheduleID != 0) changes.push_back(gatedTask(scheduleID));
            if (!admitWrite(writer, &projectDatabase, &mainDatabase, changes)) return false;
            SAMPLESPACE::TSampleData changed = before;
            changed.ScheduleID = scheduleID;
            sample.SetData(changed);
            if (!sample.Save()) return false;
            if (from != 0 && from != scheduleID) {
                left.emplace(tasks, from);
                if (!left->remove(1, usid)) return false;
            }
            if (scheduleID != 0) {
                joined.emplace(tasks, scheduleID);
                if (!joined->add(taskEntryOf(sample))) return false;
            }
            if (left) left->keep();
            if (joined) joined->keep();
            return true;
        },
        [&] { sample.SetData(before); });
}

TaskListSave saveTaskList(TaskList& tasks, int scheduleID, const TaskItems& items, const Writer& writer)
{
    const std::shared_ptr<Task> task = tasks.FindTask(QString::number(scheduleID));
    if (!task) return TaskListSave::TaskGone;
    // A task read by the list load has not read its list yet; without it the
    // save would leave the stored list alone.
    if (!task->DetailsLoaded() && !task->LoadDetails()) return TaskListSave::Failed;
    const SAMPLESPACE::TTaskData before = task->GetData();
    SAMPLESPACE::TTaskData current = before;
    current.Stations = taskStationsFromItems(items);
    bool saved = false;
    try {
        db::Transaction tx(tasks.Database());
        if (admitWrite(writer, nullptr, &tasks.Database(), {gatedTask(scheduleID)})) {
            task->SetData(current);
            saved = task->Save();
        }
        if (saved) tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveTask()", e);
        saved = false;
    }
    if (saved) return TaskListSave::Saved;
    task->SetData(before);
    return TaskListSave::Failed;
}

// ------------------------------------------------------------ task commands

bool mayDeleteTasks(int userLevel)
{
    return mayChangeRecords(userLevel);
}

}  // namespace tavo
