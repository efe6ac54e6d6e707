#pragma once
// Who may open a restricted sample, station or task.

#include "data/SampleSpaceCommon.h"
#include "lists/PeopleOnFile.h"
#include "platform/db/Db.h"

namespace tavo {

// The access rule. An unrestricted record is open to everybody logged in. A
// record restricted to "Personnel" is open only to the people it lists. Any
// other restriction is a level restriction: the record's level ("Administrator"
// 0, "Power User" 1, "Limited User" 2, "Guest User" 3) must be at least the
// user's level; a level text that is none of the four (empty included) leaves
// the record to administrators. Nobody logged in (level or PersonnelID -1)
// opens no restricted record.
//
// A record restricted to people of whom none is on file any more (each was
// removed from the personnel list) would be open to nobody: it is left to
// administrators, who can open and mend it.
bool accessAllowed(const SAMPLESPACE::SAccessRights& rights, int personnelID, int userLevel);
// The same rule with the answer to "is anybody the restriction names still
// on file" given (for a reader that knows it per record).
bool accessAllowed(const SAMPLESPACE::SAccessRights& rights, int personnelID, int userLevel, bool someoneOnFile);

// The access rule applied to a record's stored rights: its details are read
// first, so a record whose details were never loaded is judged on what the
// database holds. Unreadable when the read failed (told already).
class Sample;
class Station;
class Task;
enum class RecordAccess { Open, Closed, Unreadable };
RecordAccess sampleAccess(Sample& sample, int personnelID, int accessLevel);
RecordAccess stationAccess(Station& station, int personnelID, int accessLevel);
RecordAccess taskAccess(Task& task, int personnelID, int accessLevel);

// The same decision told, for a command about to open or change the record:
// true when it is open; a closed one is told ("You do not have access rights
// to this sample.", "No Access Rights"); an unreadable one was told already.
// No command changes a record that its user may not open: a link, an unlink,
// a hand-over or a deletion that writes a record it did not open asks here
// first, about every record it writes, and is refused as Open is.
bool mayOpenSample(Sample& sample, int personnelID, int accessLevel);
bool mayOpenStation(Station& station, int personnelID, int accessLevel);
bool mayOpenTask(Task& task, int personnelID, int accessLevel);
// The telling part alone: true for Open; Closed is told as above, naming
// the record ("sample", "station", "task"); Unreadable was told already.
bool toldAccess(RecordAccess access, const QString& record);

// What access the user has to a record as stored at this moment, quietly (a
// closed record is not told; toldAccess tells it): Unreadable when the rights
// cannot be read (told in the error box). Every write of an existing record
// asks here (or through the record's own access above), not only its
// editor's opening.
//
// On the project: a sample or a station (kind), judged on the shared answer
// of the records closed to the user (Project::closedRecords), which is read
// again whenever the database changed since it was last asked: a save's own
// change of rights, another program's commit and another login all count. A
// record not stored yet is open.
// On a connection: any record, its rights read from that database now (a lab
// analysis that inherits its sample's rights is judged by them).
class Project;
enum class GatedKind;
struct Writer;
RecordAccess storedRecordAccess(Project& project, GatedKind kind, const QString& key, const Writer& writer);
RecordAccess storedRecordAccess(db::Connection& c, GatedKind kind, const QString& key, const Writer& writer);

// A record that its user may not open is shown by its number (a station by
// its name) only, marked so: "S-12 (restricted)". It is never dropped from a
// list that is saved.
QString restrictedRecordText(const QString& number);
// A station's or a task's name as its user is shown it beside a record that
// names it, judged on its rights as stored: marked so when it is closed to
// the user or its rights cannot be read.
QString shownStationName(Station& station, int personnelID, int accessLevel);
QString shownTaskName(Task& task, int personnelID, int accessLevel);

// Why a restriction cannot be stored: a level restriction without one of the
// four level texts, or a personnel restriction that names nobody. Empty when
// the rights can be saved (an unrestricted record always can).
QString accessRightsProblem(const SAMPLESPACE::SAccessRights& rights);

}  // namespace tavo
