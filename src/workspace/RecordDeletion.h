#pragma once
// Deleting a sample or a station of the open project: the delete chains. No dialogs: the record commands
// ask and tell around them.

#include "app/MainCommands.h"
#include "platform/db/Db.h"

#include <QString>

#include <vector>

namespace tavo {

class LabResultList;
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

// Deletes the sample of usid: its USID leaves its station's list (the
// station is saved), its rows go and so do the lab analyses ordered for it,
// all in one transaction. On any failure (told already) the database and the
// lists are as they were and the result is false. A station that is missing
// or does not list the USID is not written.
bool deleteSampleRecord(db::Connection& projectDatabase, SampleList& samples, StationList& stations,
                        LabResultList& labResults, const QString& usid);

// Deletes the station of stationID (its rows, one transaction) and takes it
// out of the list; its samples keep naming it. False (told already, nothing
// changed) on failure.
bool deleteStationRecord(StationList& stations, const QString& stationID);

}  // namespace tavo
