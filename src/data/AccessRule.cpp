/*
 * Applies the access rule to a record's rights and turns the answer into a prompt, a displayed
 * name or a reason that the rights cannot be saved. The per-record functions load the record's
 * details, pass its rights to accessAllowed, and map the result onto RecordAccess; the mayOpen
 * functions add the prompt through toldAccess.
 */
#include "data/AccessRule.h"

#include "app/AccessLevels.h"
#include "app/VeskMessage.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Station.h"
#include "data/Task.h"
#include "data/WriteGate.h"
#include "platform/ui/Prompt.h"

namespace tavo {

namespace {

// An empty list gives false.
bool namesSomeoneOnFile(const std::vector<SAMPLESPACE::SPersonnel>& people)
{
    for (const auto& p : people)
        if (personOnFile(p.ID)) return true;
    return false;
}

}  // namespace

bool accessAllowed(const SAMPLESPACE::SAccessRights& rights, int personnelID, int userLevel)
{
    // The on-file lookup runs only for personnel restrictions; for any other restriction the flag
    // is passed as true, and the level branch never reads it.
    return accessAllowed(rights, personnelID, userLevel,
                         rights.RestrictionType != "Personnel" || namesSomeoneOnFile(rights.Personnel));
}

bool accessAllowed(const SAMPLESPACE::SAccessRights& rights, int personnelID, int userLevel, bool someoneOnFile)
{
    if (!rights.Restricted) return true;
    // Checked after the unrestricted case, so an unrestricted record stays open even to personnel
    // ID -1.
    if (personnelID == -1 || !isValidAccessLevel(userLevel)) return false;
    if (rights.RestrictionType == "Personnel") {
        for (const auto& p : rights.Personnel)
            if (p.ID == personnelID) return true;
        // Left to nobody on file: administrators open and mend it.
        return !someoneOnFile && userLevel == int(AccessLevel::Administrator);
    }
    // Lower numbers are higher levels: a "Power User" (1) record opens for levels 0 and 1 but not
    // for a Limited User, as 1 >= 2 fails. Unknown text falls back to 0, which only an
    // Administrator (0 >= 0) passes.
    const int recordLevel = accessLevelFromText(rights.RestrictionLevel).value_or(int(AccessLevel::Administrator));
    return recordLevel >= userLevel;
}

RecordAccess sampleAccess(Sample& sample, int personnelID, int accessLevel)
{
    if (!sample.LoadDetails()) return RecordAccess::Unreadable;  // told already
    return accessAllowed(sample.GetData().AccessRights, personnelID, accessLevel) ? RecordAccess::Open
                                                                                   : RecordAccess::Closed;
}

RecordAccess stationAccess(Station& station, int personnelID, int accessLevel)
{
    if (!station.LoadDetails()) return RecordAccess::Unreadable;
    return accessAllowed(station.GetData().AccessRights, personnelID, accessLevel) ? RecordAccess::Open
                                                                                    : RecordAccess::Closed;
}

RecordAccess taskAccess(Task& task, int personnelID, int accessLevel)
{
    if (!task.LoadDetails()) return RecordAccess::Unreadable;
    return accessAllowed(task.GetData().AccessRights, personnelID, accessLevel) ? RecordAccess::Open
                                                                                 : RecordAccess::Closed;
}

bool toldAccess(RecordAccess access, const QString& record)
{
    if (access == RecordAccess::Closed)
        Prompt::current().message("You do not have access rights to this " + record + ".", "No Access Rights");
    // An Unreadable record returns false with no prompt here.
    return access == RecordAccess::Open;
}

RecordAccess storedRecordAccess(Project& project, GatedKind kind, const QString& key, const Writer& writer)
{
    try {
        // A db::DbError from reading the closed records is shown in the error box and gives
        // Unreadable; any kind other than Station is looked up as a sample.
        const ClosedRecords& closed = project.closedRecords(writer.PersonnelID, writer.AccessLevel);
        const bool isClosed = kind == GatedKind::Station ? closed.station(key) : closed.sample(key);
        return isClosed ? RecordAccess::Closed : RecordAccess::Open;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("Load()", e);
        return RecordAccess::Unreadable;
    }
}

bool mayOpenSample(Sample& sample, int personnelID, int accessLevel)
{
    return toldAccess(sampleAccess(sample, personnelID, accessLevel), "sample");
}

bool mayOpenStation(Station& station, int personnelID, int accessLevel)
{
    return toldAccess(stationAccess(station, personnelID, accessLevel), "station");
}

bool mayOpenTask(Task& task, int personnelID, int accessLevel)
{
    return toldAccess(taskAccess(task, personnelID, accessLevel), "task");
}

QString restrictedRecordText(const QString& number) { return number + " (restricted)"; }

QString shownStationName(Station& station, int personnelID, int accessLevel)
{
    // Unreadable counts as not open, so the name is marked; the name itself is still taken from
    // the record's data.
    const bool open = stationAccess(station, personnelID, accessLevel) == RecordAccess::Open;
    const QString name = station.GetData().Name;
    return open ? name : restrictedRecordText(name);
}

QString shownTaskName(Task& task, int personnelID, int accessLevel)
{
    const bool open = taskAccess(task, personnelID, accessLevel) == RecordAccess::Open;
    const QString name = task.GetData().TaskName;
    return open ? name : restrictedRecordText(name);
}

QString accessRightsProblem(const SAMPLESPACE::SAccessRights& rights)
{
    if (!rights.Restricted) return {};
    if (rights.RestrictionType == "Personnel") {
        // Only an ID above zero counts as naming someone, so a list holding only zero or negative
        // IDs is refused.
        for (const auto& p : rights.Personnel)
            if (p.ID > 0) return {};
        return "A restriction to personnel must name at least one person.";
    }
    // Only level restrictions reach this check, which requires the level text to parse as one of
    // the known levels.
    if (!accessLevelFromText(rights.RestrictionLevel))
        return "A restricted record needs one of the access levels Administrator, Power User, Limited User or "
               "Guest User.";
    return {};
}

}  // namespace tavo
