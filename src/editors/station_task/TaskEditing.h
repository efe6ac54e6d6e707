#pragma once
// The rules of the task editor that need no screen: the task's working list
// of stations and samples (what the two grids of its Stations/Samples tab
// hold), how it is built from the task and its stations, what linking and
// unlinking change, how the list is stored back into the task, and the task
// commands of the main window.

#include "data/StationTaskRecords.h"
#include "data/WriteGate.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavo {

namespace db {
class Connection;
}
class Sample;
class SampleList;
class Station;
class StationList;
class Task;
class TaskList;

// ------------------------------------------------------------ display

// The Information tab's values: Name, Priority, Required for Permit,
// Reoccurring, Start Date, Specify Time, Time, Description.
std::array<QString, 8> taskInfoTexts(const SAMPLESPACE::TTaskData& task);
// "Sample Collection" for the task kind 0; any other kind by its number, so
// the box never hides what a task is; empty when the schedule gave none.
QString taskTypeText(std::optional<int> task);
// The sub-media type shown beside a medium: only fluids, solids and others
// have one.
QString shownSubMediaType(const QString& mediaType, const QString& subMediaType);
// A notification's recipients as the grid shows them: the first name before
// its "*", and " ..." when several are named.
QString notificationPersonnelText(const QString& personnel);

// A station created from the task starts from the task's sampling defaults
// (media, methodology, laboratory, permit, people, restriction, analyses and
// equipment) as the editor shows them.
void applyTaskDefaults(SAMPLESPACE::TStationData& station, const SAMPLESPACE::TStationData& fromTask);

// The USID of a new sample of the project made by personnelID.
QString newSampleUSID(int personnelID, const SampleList& samples);

// ------------------------------------------------------------ the list

// The link marker of a sample row listed for the task itself; any other
// marker is the StationID of the station through which the sample is listed.
inline const QString kOwnSampleMarker = QStringLiteral("-1");

// One row of the station grid.
struct TaskStationRow {
    QString Name;
    std::optional<double> XCoord;  // empty while the station has none
    std::optional<double> YCoord;
    QString Media;
    QString StationID;
    bool operator==(const TaskStationRow&) const = default;
};

// One row of the sample grid.
struct TaskSampleRow {
    QString Name;     // the sample's SampleNumber
    QString Station;  // the station's name (for a sample of the task itself, that of the station it names)
    std::optional<double> XCoord;  // empty while the sample has none
    std::optional<double> YCoord;
    QString Media;
    std::optional<double> DateCollected;  // only for a sample collected on a day
    QString USID;
    QString Marker;  // kOwnSampleMarker or a StationID
    bool ownSample() const { return Marker == kOwnSampleMarker; }
    bool operator==(const TaskSampleRow&) const = default;
};

// The working list of a task editor.
struct TaskItems {
    std::vector<TaskStationRow> Stations;
    std::vector<TaskSampleRow> Samples;
    bool hasStation(const QString& stationID) const;
    bool hasSample(const QString& usid) const;
    bool operator==(const TaskItems&) const = default;
};

// The station a sample row names: the one it is listed through, or, for a
// sample of the task itself, the one the sample names ("0" or empty: none).
QString sampleRowStationID(const TaskSampleRow& row, const SampleList& samples);

// The rows of the task's own list: its stations in list order, and its own
// samples (marker "-1"). An entry without an ID is left out.
TaskItems taskItemsFromList(const std::vector<SAMPLESPACE::STaskStation>& list);

// Appends a row, listed through the station, for each of the station's USIDs
// that names a sample of samples and is not listed yet. The number added.
int addStationSampleRows(TaskItems& items, const SAMPLESPACE::TStationData& station, const SampleList& samples);

// The whole list as the editor first shows it: the task's own list, then for
// each listed station found in stations (its details loaded) its samples. A
// station or sample the project does not hold adds nothing.
TaskItems showTaskItems(const std::vector<SAMPLESPACE::STaskStation>& list, StationList& stations,
                        const SampleList& samples);

// The rows of the station grid of each station row's station, refreshed: for
// every station row whose station is found (details loaded), the samples it
// lists now that are not listed yet, its rows shown as stored, and a sample
// it no longer lists gone; each of the task's own samples shows the name of
// the station it names now. The number of rows added.
int refreshStationSamples(TaskItems& items, StationList& stations, const SampleList& samples);

// The task's own samples that its stored list names and the working list
// does not list as its own (a sample made in a station editor that the task
// editor opened joins the task's list with its first save) join the working
// list as the task's own; a row that listed one through a station gives way
// to it. The number added.
int addStoredOwnSamples(TaskItems& items, const std::vector<SAMPLESPACE::STaskStation>& stored,
                        const SampleList& samples);

// What is stored as the task's list: the station rows, then the task's own
// sample rows, each kept by its ID (a row without one is a blank row).
std::vector<SAMPLESPACE::STaskStation> taskStationsFromItems(const TaskItems& items);

// Unlinking a station: its row, and the sample rows listed through it (marker
// that StationID); samples of the task itself stay.
void removeStationRows(TaskItems& items, const QString& stationID);
// Unlinking a sample of the task itself; rows listed through a station stay.
bool removeOwnSampleRow(TaskItems& items, const QString& usid);

// The day a sample was collected, from its own fields: none for a sample
// not collected, or collected without a date.
std::optional<double> sampleCollectedDate(const Sample& sample);

// The grids' rows made from the records' kept fields.
TaskStationRow stationRowOf(const Station& station);
TaskSampleRow ownSampleRowOf(const Sample& sample);
TaskSampleRow stationSampleRowOf(const Sample& sample, const QString& stationName, const QString& stationID);

// A station's list of tasks: appended when missing; the first entry removed
// with the last taking its place. Each gives false when nothing changed.
bool addScheduleID(std::vector<std::int64_t>& ids, std::int64_t scheduleID);
bool removeScheduleID(std::vector<std::int64_t>& ids, std::int64_t scheduleID);

// Whether linking a sample that belongs to sampleScheduleID to the task asks
// first: it does when the sample belongs to another task (any value but 0
// and the task's own).
bool linkSampleAsks(std::int64_t sampleScheduleID, std::int64_t taskScheduleID);

// A link between a task and a station or sample is stored twice: in the
// task's list (TA_ScheduleStations, main database) and in the record (a
// station's ScheduleIDs, a sample's ScheduleID, project database). Both
// sides are written at once, when the link is made or undone, in one
// transaction of each database, committed together; a failure has been shown
// and leaves records and objects as they were (false). Each record's details
// are loaded first so that its save rewrites complete detail rows. Each write
// passes the write gate inside its transaction: every record it changes (the
// station or sample, the task whose list gains or loses it, the task a
// sample leaves) must be open to the writer as stored then, or nothing is
// written ("No Access Rights").

// The task's list entry of a station, and of a sample of its own.
SAMPLESPACE::STaskStation taskEntryOf(const Station& station);
SAMPLESPACE::STaskStation taskEntryOf(const Sample& sample);

// One task's stored list changed inside the caller's transaction of the main
// database: the task found by its ScheduleID (none, or ScheduleID 0: nothing
// to write), its details loaded, written only when the list changed. The
// task's object gets its earlier data back when the edit is not kept (the
// caller's transaction rolled back).
class TaskListEdit {
public:
    // The task's list as stored is read here (its details loaded again),
    // inside the caller's transaction; it is written with the admission.
    TaskListEdit(const WriteAdmission& admission, TaskList* tasks, std::int64_t scheduleID);
    ~TaskListEdit();
    TaskListEdit(const TaskListEdit&) = delete;
    TaskListEdit& operator=(const TaskListEdit&) = delete;
    // The entry joins the list (stations before the task's own samples)
    // unless an entry of its kind and ID is there.
    bool add(const SAMPLESPACE::STaskStation& entry);
    // Every entry of the kind (0 station, otherwise sample) and ID leaves.
    bool remove(int type, const QString& id);
    void keep() { m_kept = true; }

private:
    bool write(const std::function<bool(std::vector<SAMPLESPACE::STaskStation>&)>& change);
    const WriteAdmission& m_admission;
    std::shared_ptr<Task> m_task;
    SAMPLESPACE::TTaskData m_before;
    bool m_failed = false;
    bool m_kept = false;
};

// A new sample that names the task is the task's own: the task's list gains
// it inside the caller's transaction of the main database (the sample's
// first save). ScheduleID 0 writes nothing. A task no longer in the schedule
// is told and gives false, so that no sample is stored naming it.
bool listNewSampleOfTask(const WriteAdmission& admission, TaskList* tasks, std::int64_t scheduleID, const Sample& made);

// taskAsRead, in each of these: what the task's editor read of its task
// (its rights and list as stored then). A task stored otherwise now refuses
// the write with words naming what changed; the stamp follows the write.
//
// The station gains the task in its ScheduleIDs (written only when it lacked
// it) and the task's list gains the station.
bool linkStationToTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station,
                       TaskList& tasks, std::int64_t scheduleID, const Writer& writer, RecordStamp* taskAsRead = nullptr);
// The station loses one entry of the task and the task's list the station.
bool unlinkStationFromTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Station& station,
                           TaskList& tasks, std::int64_t scheduleID, const Writer& writer, RecordStamp* taskAsRead = nullptr);
// The sample's ScheduleID becomes scheduleID (0: no task; its column alone
// is written): the task it belonged to, as stored (as sampleAsRead holds it,
// when given: what was read of the sample when it was picked; one changed
// since refuses the write), loses it from its list, the task it joins lists
// it.
bool assignSampleToTask(db::Connection& projectDatabase, db::Connection& mainDatabase, Sample& sample,
                        std::int64_t scheduleID, TaskList* tasks, const Writer& writer,
                        const RecordStamp* sampleAsRead = nullptr, RecordStamp* taskAsRead = nullptr);
// The task's list loses an entry whose record does not name the task (or is
// gone): only the list is written.
bool unlistFromTask(db::Connection& mainDatabase, TaskList& tasks, std::int64_t scheduleID, int type, const QString& id,
                    const Writer& writer, RecordStamp* taskAsRead = nullptr);

// The editor's list as the task stores it: an entry that the stored list
// holds already (of the same kind and ID) is kept as stored, so that only
// the entries the user added or removed are written.
std::vector<SAMPLESPACE::STaskStation> listedAsStored(const std::vector<SAMPLESPACE::STaskStation>& stored,
                                                     const std::vector<SAMPLESPACE::STaskStation>& listed);

// Storing the editor's list. The task is found again by its ScheduleID and
// read as stored, and only its list is replaced, once the write gate has
// found the task open to the writer as stored and unchanged since asRead (a
// refusal is told, Failed).
enum class TaskListSave { Saved, TaskGone, Failed };
TaskListSave saveTaskList(TaskList& tasks, std::int64_t scheduleID, const TaskItems& items, const Writer& writer,
                          RecordStamp* asRead = nullptr);

// ------------------------------------------------------------ task commands

// Whether the user may delete tasks: logged in with a known level, and not a
// guest.
bool mayDeleteTasks(int userLevel);

}  // namespace tavo
