#pragma once
// Deleting a sample or a station of the open project: the access decision on
// the stored rights, and the delete chains. No dialogs: the record commands
// ask and tell around them.

#include "app/MainCommands.h"
#include "platform/db/Db.h"

#include <QString>

#include <vector>

namespace tavo {

class Sample;
class SampleList;
class Station;
class StationList;

// File > Delete > Sample and Station: shown while a project is open, and
// enabled for a logged-in user who may change records (guests may not).
CommandAvailability deleteRecordAvailability(const CommandState& state);

// Takes the first element equal to usid out of a station's USIDs: the last
// element moves into its place. False when usid is not there.
bool removeStationUSID(std::vector<QString>& usids, const QString& usid);

// The access rule applied to a record's stored rights: its details are read
// first, so a record whose details were never loaded is judged on what the
// database holds. Unreadable when the read failed (told already).
enum class RecordAccess { Open, Closed, Unreadable };
RecordAccess sampleAccess(Sample& sample, int personnelID, int accessLevel);
RecordAccess stationAccess(Station& station, int personnelID, int accessLevel);

// The same decision told, for a command about to open or change the record:
// true when it is open; a closed one is told ("You do not have access rights
// to this sample.", "No Access Rights"); an unreadable one was told already.
bool mayOpenSample(Sample& sample, int personnelID, int accessLevel);
bool mayOpenStation(Station& station, int personnelID, int accessLevel);

// Deletes the sample of usid: its USID leaves its station's list (the
// station is saved) and its rows go, all in one transaction. On any failure
// (told already) the database and the lists are as they were and the result
// is false. A station that is missing or does not list the USID is not
// written.
bool deleteSampleRecord(db::Connection& projectDatabase, SampleList& samples, StationList& stations,
                        const QString& usid);

// Deletes the station of stationID (its rows, one transaction) and takes it
// out of the list; its samples keep naming it. False (told already, nothing
// changed) on failure.
bool deleteStationRecord(StationList& stations, const QString& stationID);

}  // namespace tavo
