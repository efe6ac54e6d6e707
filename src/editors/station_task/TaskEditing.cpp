#include "editors/station_task/TaskEditing.h"

#include "app/AccessLevels.h"
#include "data/AccessRule.h"
#include "data/Sample.h"
#include "data/SampleList.h"
#include "data/Station.h"
#include "data/Task.h"
#include "platform/db/Db.h"
#include "platform/text/DayNumber.h"
#include "editors/sample/SampleEditing.h"

#include <algorithm>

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
        added += addStationSampleRows(items, station->GetData(), samples);
    }
    return added;
}

TaskItems showTaskItems(const std::vector<STaskStation>& list, StationList& stations, const SampleList& samples)
{
    TaskItems items = taskItemsFromList(list);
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

}  // namespace

bool linkStationToTask(Station& station, int scheduleID)
{
    if (!station.LoadDetails()) return false;
    SAMPLESPACE::TStationData d = station.GetData();
    if (!addScheduleID(d.ScheduleIDs, scheduleID)) return true;
    return storeStation(station, std::move(d));
}

bool unlinkStationFromTask(Station& station, int scheduleID)
{
    if (!station.LoadDetails()) return false;
    SAMPLESPACE::TStationData d = station.GetData();
    if (!removeScheduleID(d.ScheduleIDs, scheduleID)) return true;
    return storeStation(station, std::move(d));
}

bool assignSampleToTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Sample& sample,
                        int scheduleID, TaskList* tasks)
{
    if (!sample.LoadDetails()) return false;
    const SAMPLESPACE::TSampleData before = sample.GetData();
    const int from = before.ScheduleID;
    std::shared_ptr<Task> old;
    SAMPLESPACE::TTaskData oldBefore;
    if (tasks && from != 0 && from != scheduleID) {
        old = tasks->FindTask(QString::number(from));
        if (old && !old->DetailsLoaded() && !old->LoadDetails()) return false;
    }
    const QString usid = sample.GetUSID();
    const auto inOld = [&](const STaskStation& e) { return e.Type != 0 && e.ID == usid; };
    bool ok = false;
    {
        db::Transaction onMain(mainDatabase);
        db::Transaction onProject(projectDatabase);
        SAMPLESPACE::TSampleData changed = before;
        changed.ScheduleID = scheduleID;
        sample.SetData(changed);
        ok = sample.Save();
        if (ok && old) {
            oldBefore = old->GetData();
            SAMPLESPACE::TTaskData od = oldBefore;
            if (std::erase_if(od.Stations, inOld) > 0) {
                old->SetData(od);
                ok = old->Save();
            } else {
                old.reset();  // nothing to write there
            }
        }
        if (ok) {
            onProject.commit();
            onMain.commit();
        }
    }
    if (!ok) {
        sample.SetData(before);
        if (old) old->SetData(oldBefore);
    }
    return ok;
}

TaskListSave saveTaskList(TaskList& tasks, int scheduleID, const TaskItems& items)
{
    const std::shared_ptr<Task> task = tasks.FindTask(QString::number(scheduleID));
    if (!task) return TaskListSave::TaskGone;
    // A task read by the list load has not read its list yet; without it the
    // save would leave the stored list alone.
    if (!task->DetailsLoaded() && !task->LoadDetails()) return TaskListSave::Failed;
    const SAMPLESPACE::TTaskData before = task->GetData();
    SAMPLESPACE::TTaskData current = before;
    current.Stations = taskStationsFromItems(items);
    task->SetData(current);
    if (task->Save()) return TaskListSave::Saved;
    task->SetData(before);
    return TaskListSave::Failed;
}

// ------------------------------------------------------------ task commands

bool mayDeleteTasks(int userLevel)
{
    return mayChangeRecords(userLevel);
}

CompletedTasksOutcome deleteCompletedTasks(TaskList& tasks, int personnelID, int userLevel)
{
    CompletedTasksOutcome out;
    if (!mayDeleteTasks(userLevel)) return out;
    // Every task present now is tested once, by its ScheduleID, however the
    // list shifts under the deletions.
    std::vector<std::shared_ptr<Task>> present;
    for (int i = 0; i < tasks.GetCount(); ++i) present.push_back(tasks.GetTask(i));
    for (const std::shared_ptr<Task>& task : present) {
        if (!task) continue;
        if (!task->LoadDetails()) {
            ++out.Failed;
            continue;
        }
        const SAMPLESPACE::TTaskData d = task->GetData();
        if (d.Status != kTaskCompletedStatus) continue;
        if (!accessAllowed(d.AccessRights, personnelID, userLevel)) {
            ++out.Skipped;
            continue;
        }
        if (tasks.DeleteTask(QString::number(task->GetScheduleID()))) ++out.Deleted;
        else ++out.Failed;
    }
    return out;
}

}  // namespace tavo
