#pragma once
// Deleting a sample, a station or a task: the delete chains. No dialogs: the
// record commands ask and tell around them.
//
// A link between records is stored on both sides: a sample's StationID and
// its station's USIDs, a sample's ScheduleID or a station's ScheduleIDs and
// the task's list (TA_ScheduleStations, main database). A delete takes every
// link to the record off the other side in one transaction with the record's
// own rows, over the main database and the project databases together, so
// that no row is left naming a record that is gone, and a delete that fails
// at any step (a busy or read-only file, a kill) leaves every database as it
// was. A linked record that the user may
// not open is not changed by a delete either: such a delete is refused before
// anything is written, naming the records that stand in the way.

#include "app/MainCommands.h"
#include "platform/db/Db.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tavo {

class AppContext;

// File > Delete > Sample and Station: shown while a project is open, and
// enabled for a logged-in user who may change records (guests may not).
CommandAvailability deleteRecordAvailability(const CommandState& state);

// Takes the first element equal to usid out of a station's USIDs: the last
// element moves into its place. False when usid is not there.
bool removeStationUSID(std::vector<QString>& usids, const QString& usid);

struct RecordDeletion {
    enum class Outcome { Deleted, Refused, Cancelled, Failed };
    Outcome Result = Outcome::Failed;
    // Why a refused delete was refused, to show under "No Access Rights" (or
    // "Not Deleted" when a linked database could not be reached).
    QString Refusal;
    QString RefusalCaption;
    // Samples of the open project whose StationID or ScheduleID the delete
    // set to none: their map points follow.
    QStringList ChangedSamples;
    bool deleted() const { return Result == Outcome::Deleted; }
};

// Asked once the delete is known to be allowed, before anything is written:
// false (the user's No) cancels it. None: no question.
using ConfirmDeletion = std::function<bool()>;

// Tells a delete that did not happen: a refusal with its reason, a failure
// (told already by the data store) as "<what> was not deleted; nothing was
// changed." under caption. True when the record was deleted.
bool toldOutcome(const RecordDeletion& r, const QString& what, const QString& caption);

// Deletes the sample of usid of the open project: its rows and the lab
// analyses ordered for it; its USID leaves every station that lists it (the
// last element of a list taking its place) and every task's list. A failure
// has been told (Failed); the database and the lists are then as they were.
RecordDeletion deleteSampleRecord(AppContext& ctx, const QString& usid, const ConfirmDeletion& confirm = {});

// Deletes the station of stationID of the open project: its rows; the samples
// that name it are left with no station ("0") and the tasks that list it lose
// it from their lists.
RecordDeletion deleteStationRecord(AppContext& ctx, const QString& stationID, const ConfirmDeletion& confirm = {});

// Deletes the task of scheduleID from the schedule: its rows; the stations
// that list it lose it, and the samples that name it are left with no task
// (ScheduleID 0), in the open project and in the task's own project, whose
// database is opened for it when another one is open. A project database that
// exists but cannot be opened refuses the delete.
RecordDeletion deleteTaskRecord(AppContext& ctx, std::int64_t scheduleID, const ConfirmDeletion& confirm = {});

// Delete Completed Tasks deletes a task whose Status is exactly this.
inline const QString kTaskCompletedStatus = QStringLiteral("Sample Collected");

struct CompletedTasksOutcome {
    int Deleted = 0;
    int Skipped = 0;  // closed to the user by the access rule
    int Failed = 0;   // a delete that failed (told already)
    // The completed tasks kept because a linked record stands in the way,
    // each with its reason.
    QStringList Kept;
    QStringList ChangedSamples;  // as RecordDeletion::ChangedSamples, over all deletes
};
// Deletes every completed task of the schedule that the user may open, each
// tested once, whatever project it belongs to, each as deleteTaskRecord does.
// Guests (and nobody logged in) delete nothing: the caller refuses them first.
CompletedTasksOutcome deleteCompletedTasks(AppContext& ctx);

}  // namespace tavo
