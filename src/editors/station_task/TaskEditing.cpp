/*
 * Builds a task editor's working list of station and sample rows, stores it back into the task,
 * and writes the two-sided links between a task and its stations or samples. Data runs from the
 * stored STaskStation list through taskItemsFromList and showTaskItems, which refresh names, dates
 * and station samples from StationList and SampleList, and back through taskStationsFromItems and
 * listedAsStored into saveTaskList. Each link write opens a transaction, passes WriteGate::admit,
 * changes the record and the task's list through TaskListEdit, and applies the admission's restamp
 * only after commit. TaskListEdit puts the task's earlier data back when it is destroyed unless
 * keep() was called, so keep() must follow every successful write and nothing else.
 */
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
#include "platform/grid/SheetRows.h"
#include "platform/text/DayNumber.h"
#include "editors/sample/SampleEditing.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace tavo {

using SAMPLESPACE::STaskStation;

std::array<QString, 8> taskInfoTexts(const SAMPLESPACE::TTaskData& t)
{
    // A flag the schedule left empty shows empty, as the station editor
    // shows its own.
    const auto yesNo = [](std::optional<bool> b) { return grid::yesNoText(b); };
    // An all-day event has no time of its own, so Specify Time is the negation of AllDayEvent; an
    // unset AllDayEvent stays unset and shows as the empty flag.
    const std::optional<bool> specifyTime =
        t.AllDayEvent ? std::optional<bool>(!*t.AllDayEvent) : std::nullopt;
    return {t.TaskName,
            t.Priority,
            yesNo(t.PermitRequired),
            yesNo(t.Reoccurring),
            t.StartDate ? storedDateText(*t.StartDate) : QString(),
            yesNo(specifyTime),
            t.StartDate && *t.StartDate != 0 ? fromDayNumber(*t.StartDate).time().toString("HH:mm") : QString(),
            t.Description};
}

QString taskTypeText(std::optional<int> task)
{
    if (!task) return {};
    // For example 0 gives "Sample Collection" and 3 gives "Task type 3".
    return *task == 0 ? QStringLiteral("Sample Collection") : QStringLiteral("Task type %1").arg(*task);
}

QString shownSubMediaType(const QString& mediaType, const QString& subMediaType)
{
    // Any other medium, including an empty one, hides the sub-media type even when one is stored.
    return mediaType == "Fluid" || mediaType == "Solid" || mediaType == "Other" ? subMediaType : QString();
}

QString notificationPersonnelText(const QString& personnel)
{
    // For example "ab*1;cd*2" has its star at 2, giving "ab", then " ..." for the semicolon: "ab
    // ...". Without a star the name part is empty, so a text with ";" but no "*" shows " ..."
    // alone.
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
    // A task without a laboratory (unset or 0) leaves the station's own LabID and LabName in
    // place; every other default is copied as it stands, empty or not.
    if (t.LabID && *t.LabID != 0) {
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
    // An empty ID never counts as listed, so blank rows do not block each other.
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
        // Type 0 is a station; any other Type is read as a sample of the task itself, with an
        // empty Station column and the own-sample marker. The list order is kept within each grid.
        if (e.Type == 0) {
            items.Stations.push_back({e.StationName, e.XCoord, e.YCoord, e.Media, e.ID});
        } else {
            items.Samples.push_back(
                {e.StationName, QString(), e.XCoord, e.YCoord, e.Media, e.DateCollected, e.ID, kOwnSampleMarker});
        }
    }
    return items;
}

std::optional<double> sampleCollectedDate(const Sample& sample)
{
    // The sample's own fields, as the list loaded them.
    if (!(sample.GetCollected() == true)) return std::nullopt;
    // Only a collected flag equal to true goes on, so an unset flag gives no date.
    const double day = sample.GetSampleDate();
    // A day number that dayNumberIsDate rejects gives no date, so an uncollected-looking
    // placeholder is never shown as a day.
    if (!dayNumberIsDate(day)) return std::nullopt;
    return day;
}

TaskSampleRow stationSampleRowOf(const Sample& sample, const QString& stationName, const QString& stationID)
{
    return {sample.GetSampleNumber(), stationName,          sample.GetXCoord(), sample.GetYCoord(),
            sample.GetMediaType(),    sampleCollectedDate(sample), sample.GetUSID(),   stationID};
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
        // The check covers every sample row, own or station-listed, so a sample appears once. For
        // example, USIDs {A, B, C} with A listed and C unknown to samples adds only B and returns
        // 1.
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
        // A station that is not found, or whose details fail to load, keeps its sample rows as
        // they were.
        if (!station || !station->LoadDetails()) continue;
        const SAMPLESPACE::TStationData& d = station->GetData();
        // A sample the station no longer lists leaves its rows; one it still
        // lists shows as stored.
        std::erase_if(items.Samples, [&](const TaskSampleRow& r) {
            // Only rows listed through this station are dropped, and only when the station's USIDs
            // lack them; own samples stay whatever the station lists.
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
        // A sample already listed as the task's own is skipped, which keeps repeated calls from
        // adding it twice.
        if (std::any_of(items.Samples.begin(), items.Samples.end(),
                        [&](const TaskSampleRow& r) { return r.ownSample() && r.USID == e.ID; }))
            continue;
        const std::shared_ptr<Sample> s = samples.FindSample(e.ID);
        if (!s) continue;
        // Any row for the same USID, such as one listed through a station, is removed first so the
        // sample shows once, as the task's own. For example, a stored own sample X that the
        // working list has only through station S ends with one row marked "-1" and counts 1.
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
    // A sample's date shows only while it is collected.
    for (TaskSampleRow& r : items.Samples)
        if (const std::shared_ptr<Sample> s = samples.FindSample(r.USID)) {
            r.Name = s->GetSampleNumber();
            r.DateCollected = sampleCollectedDate(*s);
        }
    // The count of added rows is not needed on first show, so it is dropped.
    refreshStationSamples(items, stations, samples);
    return items;
}

std::vector<STaskStation> taskStationsFromItems(const TaskItems& items)
{
    std::vector<STaskStation> list;
    for (const TaskStationRow& r : items.Stations)
        if (!r.StationID.isEmpty()) list.push_back({0, r.StationID, r.Name, r.XCoord, r.YCoord, r.Media, std::nullopt});
    for (const TaskSampleRow& r : items.Samples)
        if (r.ownSample() && !r.USID.isEmpty())
            list.push_back({1, r.USID, r.Name, r.XCoord, r.YCoord, r.Media, r.DateCollected});
    return list;
}

void removeStationRows(TaskItems& items, const QString& stationID)
{
    // Own-sample rows whose sample names this station stay, since their marker is "-1", not the
    // StationID.
    std::erase_if(items.Stations, [&](const TaskStationRow& r) { return r.StationID == stationID; });
    std::erase_if(items.Samples, [&](const TaskSampleRow& r) { return r.Marker == stationID; });
}

bool removeOwnSampleRow(TaskItems& items, const QString& usid)
{
    // True when at least one matching own row was erased; a station-listed row with the same USID
    // stays.
    return std::erase_if(items.Samples, [&](const TaskSampleRow& r) { return r.ownSample() && r.USID == usid; }) > 0;
}

bool addScheduleID(std::vector<std::int64_t>& ids, std::int64_t scheduleID)
{
    // A duplicate leaves the list unchanged and reports false, so the caller skips the station
    // write.
    if (std::find(ids.begin(), ids.end(), scheduleID) != ids.end()) return false;
    ids.push_back(scheduleID);
    return true;
}

bool removeScheduleID(std::vector<std::int64_t>& ids, std::int64_t scheduleID)
{
    const auto it = std::find(ids.begin(), ids.end(), scheduleID);
    if (it == ids.end()) return false;
    *it = ids.back();
    ids.pop_back();
    return true;
}

bool linkSampleAsks(std::int64_t sampleScheduleID, std::int64_t taskScheduleID)
{
    // 0 means the sample has no task, and its own task needs no question.
    return sampleScheduleID != 0 && sampleScheduleID != taskScheduleID;
}

namespace {

// Hands the changed copy to the station and writes its list of tasks alone;
// a failed write puts the old record back.
bool storeStationTasks(const WriteAdmission& admission, Station& station, SAMPLESPACE::TStationData changed)
{
    // The station as read inside the write: only the entry added or removed
    // is written.
    const SAMPLESPACE::TStationData before = station.GetData();
    // The changed copy goes into the object first because Save writes from the object's data.
    station.SetData(std::move(changed));
    if (station.Save(admission, StationWrite::only(false, true), &before)) return true;
    // Failure puts the object back to the record as read, so memory matches what storage still
    // holds.
    station.SetData(before);
    return false;
}

bool sameEntry(const STaskStation& e, int type, const QString& id)
{
    // Kinds are compared as station or not, so any non-zero Type matches any other non-zero Type
    // with the same ID.
    return (type == 0) == (e.Type == 0) && e.ID == id;
}

// Both sides of a link in the two databases, in one transaction over both,
// which write is handed. A failure (told) rolls both back and the objects
// take their earlier data again (undo).
bool bothSides(db::Connection& projectDatabase, db::Connection& mainDatabase,
               const std::function<bool(db::JointTransaction&)>& write, const std::function<void()>& undo)
{
    bool ok = false;
    // No editor's save: the link alone was not made (or not undone).
    FailureWords words(kLinkNotChanged, QStringLiteral("try again"));
    try {
        // One transaction spans the main database and the project database, so both sides commit
        // or neither does.
        db::JointTransaction tx(mainDatabase, {&projectDatabase});
        ok = write(tx);
        // Without commit the transaction ends uncommitted; ok false then triggers undo below.
        if (ok) tx.commit();
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveLink()", e);
        // A database error shows its message and falls through to the same undo as a refused
        // write.
        ok = false;
    }
    if (!ok) undo();
    return ok;
}

// The record of the task, judged on what its editor read when given.
GatedRecord taskRecord(std::int64_t scheduleID, const RecordStamp* asRead)
{
    // The stamp is used only when its Key is this task's ScheduleID; for example, key "12" serves
    // task 12, while a stamp of another task reads task 12 as stored.
    return asRead && asRead->Key == QString::number(scheduleID) ? gatedAsRead(*asRead) : gatedTask(scheduleID);
}

}  // namespace

QString sampleRowStationID(const TaskSampleRow& row, const SampleList& samples)
{
    // A station-listed row carries its StationID as its marker, so no lookup is needed; an own
    // sample not in samples gives an empty ID.
    if (!row.ownSample()) return row.Marker;
    const std::shared_ptr<Sample> sample = samples.FindSample(row.USID);
    return sample ? sample->GetStationID() : QString();
}

STaskStation taskEntryOf(const Station& station)
{
    TaskItems items;
    items.Stations.push_back(stationRowOf(station));
    // Built through taskStationsFromItems so the entry has exactly the fields saveTaskList would
    // store for the same row.
    return taskStationsFromItems(items).front();
}

STaskStation taskEntryOf(const Sample& sample)
{
    TaskItems items;
    items.Samples.push_back(ownSampleRowOf(sample));
    return taskStationsFromItems(items).front();
}

TaskListEdit::TaskListEdit(const WriteAdmission& admission, TaskList* tasks, std::int64_t scheduleID) : m_admission(admission)
{
    // With no task list, or ScheduleID 0, m_task stays empty and write reports success without
    // writing.
    if (!tasks || scheduleID == 0) return;
    m_task = tasks->FindTask(QString::number(scheduleID));
    if (!m_task) return;
    // The earlier data is captured before the details are reloaded, so the destructor restores
    // what the object held before this edit.
    m_before = m_task->GetData();
    // The list as stored, read inside the write's transaction.
    if (!m_task->LoadDetails()) {
        // A failed load makes every later write fail instead of silently writing nothing.
        m_failed = true;
        m_task.reset();
    }
}

TaskListEdit::~TaskListEdit()
{
    // Without keep(), the object goes back to its earlier data, matching a rolled-back
    // transaction.
    if (m_task && !m_kept) m_task->SetData(m_before);
}

bool TaskListEdit::write(const std::function<bool(std::vector<STaskStation>&)>& change)
{
    if (m_failed) return false;
    if (!m_task) return true;
    // The list as read inside the write: only the entry added or removed is
    // written.
    const SAMPLESPACE::TTaskData read = m_task->GetData();
    SAMPLESPACE::TTaskData d = read;
    // The change returning false means nothing to do, which counts as success with no write and no
    // data change.
    if (!change(d.Stations)) return true;
    m_task->SetData(d);
    // The list as read is passed with the change so that only the list is written.
    return m_task->Save(m_admission, TaskWrite::listOnly(), &read);
}

bool TaskListEdit::add(const STaskStation& entry)
{
    return write([&](std::vector<STaskStation>& list) {
        // An entry of the same kind and ID already there leaves the list unchanged, and the add
        // still succeeds.
        if (std::any_of(list.begin(), list.end(), [&](const STaskStation& e) { return sameEntry(e, entry.Type, entry.ID); }))
            return false;
        // The stations come before the task's own samples.
        auto at = list.end();
        // A station goes before the first sample entry; a sample goes at the end. For example [S1,
        // X] plus station S2 gives [S1, S2, X].
        if (entry.Type == 0)
            at = std::find_if(list.begin(), list.end(), [](const STaskStation& e) { return e.Type != 0; });
        list.insert(at, entry);
        return true;
    });
}

bool TaskListEdit::remove(int type, const QString& id)
{
    return write([&](std::vector<STaskStation>& list) {
        // No matching entry means no write, reported as success.
        return std::erase_if(list, [&](const STaskStation& e) { return sameEntry(e, type, id); }) > 0;
    });
}

bool listNewSampleOfTask(const WriteAdmission& admission, TaskList* tasks, std::int64_t scheduleID, const Sample& made)
{
    if (scheduleID == 0) return true;
    // The missing task is told here and false stops the sample's save, so no sample is stored
    // naming a task that is gone.
    if (!tasks || !tasks->FindTask(QString::number(scheduleID))) {
        Prompt::current().message("Task " + QString::number(scheduleID) +
                                      " is no longer in the schedule; the sample was not saved.",
                                  "Not Saved", Prompt::Icon::Error);
        return false;
    }
    TaskListEdit list(admission, tasks, scheduleID);
    if (!list.add(taskEntryOf(made))) return false;
    // Kept only after the add succeeded; otherwise the edit's destructor restores the task object.
    list.keep();
    return true;
}

namespace {

// The station gains (link) or loses one entry of the task, and the task's
// list the station, in one write of both databases. The station's list of
// tasks is read as stored inside the write, and written alone.
bool relinkStation(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station, TaskList& tasks,
                   std::int64_t scheduleID, bool link, const Writer& writer, RecordStamp* taskAsRead)
{
    // Captured before the transaction so undo can restore the object after any failure, including
    // a failed details load.
    const SAMPLESPACE::TStationData before = station.GetData();
    // Declared outside the lambda so the list edit lives until after commit or rollback; its
    // destructor restores the task unless keep() ran.
    std::optional<TaskListEdit> list;
    std::optional<WriteAdmission::Restamp> followed;
    const bool ok = bothSides(
        projectDatabase, mainDatabase,
        [&](db::JointTransaction& tx) {
            const std::optional<WriteAdmission> admitted =
                WriteGate::admit(tx, writer, &projectDatabase, &mainDatabase,
                                 {gatedStation(station.GetStationID()), taskRecord(scheduleID, taskAsRead)});
            if (!admitted) return false;
            if (!station.LoadDetails()) return false;
            SAMPLESPACE::TStationData d = station.GetData();
            // Linking adds the ID only when missing; unlinking removes one occurrence. Either way,
            // no change means no station write.
            const bool changed = link ? addScheduleID(d.ScheduleIDs, scheduleID) : removeScheduleID(d.ScheduleIDs, scheduleID);
            if (changed && !storeStationTasks(*admitted, station, std::move(d))) return false;
            list.emplace(*admitted, &tasks, scheduleID);
            if (!(link ? list->add(taskEntryOf(station)) : list->remove(0, station.GetStationID()))) return false;
            // The restamp is prepared inside the transaction but applied only once the joint
            // commit has succeeded.
            followed.emplace(admitted->restamp({taskAsRead}));
            list->keep();
            return true;
        },
        [&] { station.SetData(before); });
    if (ok && followed) followed->apply();
    return ok;
}

}  // namespace

bool linkStationToTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station,
                       TaskList& tasks, std::int64_t scheduleID, const Writer& writer, RecordStamp* taskAsRead)
{
    return relinkStation(projectDatabase, mainDatabase, station, tasks, scheduleID, true, writer, taskAsRead);
}

bool unlinkStationFromTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station,
                           TaskList& tasks, std::int64_t scheduleID, const Writer& writer, RecordStamp* taskAsRead)
{
    return relinkStation(projectDatabase, mainDatabase, station, tasks, scheduleID, false, writer, taskAsRead);
}

bool unlistFromTask(db::Connection& mainDatabase, TaskList& tasks, std::int64_t scheduleID, int type, const QString& id,
                    const Writer& writer, RecordStamp* taskAsRead)
{
    try {
        // Only the task's list changes, so a transaction on the main database alone is enough.
        db::Transaction onMain(mainDatabase);
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(onMain, writer, nullptr, &mainDatabase, {taskRecord(scheduleID, taskAsRead)});
        if (!admitted) return false;
        TaskListEdit list(*admitted, &tasks, scheduleID);
        // Removing an entry that is not listed still succeeds and writes nothing.
        if (!list.remove(type, id)) return false;
        const WriteAdmission::Restamp followed = admitted->restamp({taskAsRead});
        // Commit comes before keep(), so an exception from the commit leaves the edit unkept and
        // the task object restored.
        onMain.commit();
        list.keep();
        followed.apply();
        return true;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveLink()", e);
        return false;
    }
}

bool assignSampleToTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Sample& sample,
                        std::int64_t scheduleID, TaskList* tasks, const Writer& writer, const RecordStamp* sampleAsRead,
                        RecordStamp* taskAsRead)
{
    const SAMPLESPACE::TSampleData before = sample.GetData();
    const QString usid = sample.GetUSID();
    // The task the sample leaves, and the one it joins.
    std::optional<TaskListEdit> left, joined;
    std::optional<WriteAdmission::Restamp> followed;
    std::int64_t from = 0;
    const bool ok = bothSides(
        projectDatabase, mainDatabase,
        [&](db::JointTransaction& tx) {
            // The sample as the user was shown it (what was read when it was
            // picked), else as stored now: the task it leaves is read here.
            RecordStamp shown = sampleAsRead ? *sampleAsRead : readRecordStamp(projectDatabase, GatedKind::Sample, usid);
            // from is the task the sample belonged to when it was shown, not necessarily the one
            // the object holds now.
            from = shown.ScheduleID;
            // The sample, the task it leaves and the task it joins.
            std::vector<GatedRecord> changes{gatedAsRead(shown)};
            // The leaving task is gated only when it differs from the joining one. For example,
            // moving from 4 to 9 gates the sample, task 4 and task 9; moving to 0 gates only the
            // sample and task 4.
            if (from != 0 && from != scheduleID) changes.push_back(taskRecord(from, taskAsRead));
            if (scheduleID != 0) changes.push_back(taskRecord(scheduleID, taskAsRead));
            const std::optional<WriteAdmission> admitted =
                WriteGate::admit(tx, writer, &projectDatabase, &mainDatabase, changes);
            if (!admitted) return false;
            if (!sample.SaveScheduleID(*admitted, scheduleID)) return false;
            // The object takes the new ScheduleID only after the column was written; undo restores
            // it on failure.
            sample.SetScheduleID(scheduleID);
            if (from != 0 && from != scheduleID) {
                left.emplace(*admitted, tasks, from);
                // Type 1 stands for a sample entry; the sample leaves the old task's list by its
                // USID.
                if (!left->remove(1, usid)) return false;
            }
            if (scheduleID != 0) {
                joined.emplace(*admitted, tasks, scheduleID);
                if (!joined->add(taskEntryOf(sample))) return false;
            }
            followed.emplace(admitted->restamp({taskAsRead}));
            // Both edits are kept only once every step has succeeded; otherwise their destructors
            // restore both task objects.
            if (left) left->keep();
            if (joined) joined->keep();
            return true;
        },
        [&] { sample.SetData(before); });
    if (ok && followed) followed->apply();
    return ok;
}

std::vector<STaskStation> listedAsStored(const std::vector<STaskStation>& stored,
                                        const std::vector<STaskStation>& listed)
{
    std::vector<STaskStation> out;
    out.reserve(listed.size());
    for (const STaskStation& e : listed) {
        const auto it = std::find_if(stored.begin(), stored.end(),
                                     [&](const STaskStation& s) { return sameEntry(s, e.Type, e.ID); });
        // The listed order is kept while stored fields win. For example stored [S1 named "Old"]
        // and listed [S1 named "New", S2] give [S1 named "Old", S2].
        out.push_back(it != stored.end() ? *it : e);
    }
    return out;
}

TaskListSave saveTaskList(TaskList& tasks, std::int64_t scheduleID, const TaskItems& items, const Writer& writer,
                          RecordStamp* asRead)
{
    const std::shared_ptr<Task> task = tasks.FindTask(QString::number(scheduleID));
    // A task missing from the list writes nothing and leaves its object untouched.
    if (!task) return TaskListSave::TaskGone;
    const SAMPLESPACE::TTaskData before = task->GetData();
    bool saved = false;
    try {
        db::Transaction tx(tasks.Database());
        const std::optional<WriteAdmission> admitted =
            WriteGate::admit(tx, writer, nullptr, &tasks.Database(), {taskRecord(scheduleID, asRead)});
        // The task as stored, its list replaced by the editor's: only the
        // list is written.
        if (admitted && task->LoadDetails()) {
            const SAMPLESPACE::TTaskData read = task->GetData();
            SAMPLESPACE::TTaskData current = read;
            // The task's other fields stay as read inside the transaction; only Stations comes
            // from the editor.
            current.Stations = listedAsStored(current.Stations, taskStationsFromItems(items));
            task->SetData(current);
            saved = task->Save(*admitted, TaskWrite::listOnly(), &read);
        }
        if (saved) {
            // The restamp is taken before commit and applied after, so the stamp follows only a
            // committed write.
            const WriteAdmission::Restamp followed = admitted->restamp({asRead});
            tx.commit();
            followed.apply();
        }
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("SaveTask()", e);
        saved = false;
    }
    if (saved) return TaskListSave::Saved;
    // Any failure, including a thrown database error, puts the object back to its data from before
    // the save.
    task->SetData(before);
    return TaskListSave::Failed;
}

// ------------------------------------------------------------ task commands

bool mayDeleteTasks(int userLevel)
{
    // Deleting tasks needs the same level as changing records.
    return mayChangeRecords(userLevel);
}

}  // namespace tavo
