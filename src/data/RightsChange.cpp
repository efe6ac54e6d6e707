#include "data/RightsChange.h"

#include "data/WriteGate.h"

namespace tavo {

namespace {

// An analysis's own restriction as the access rule reads it (people by ID).
SAMPLESPACE::SAccessRights ownRights(const SLabAccessRights& r)
{
    SAMPLESPACE::SAccessRights o;
    o.Restricted = r.Restricted;
    o.RestrictionType = r.RestrictionType;
    o.RestrictionLevel = r.RestrictionLevel;
    for (const SPersonnel& p : r.Personnel) o.Personnel.push_back({p.PersonnelID, p.FirstName, p.LastName});
    return o;
}

}  // namespace

bool rightsChangedByUser(const SAMPLESPACE::SAccessRights& edited, const RecordStamp* asRead,
                         const SAMPLESPACE::SAccessRights& loaded)
{
    return !sameRestriction(edited, asRead ? stampRights(*asRead) : loaded);
}

bool rightsChangedByUser(const SLabAccessRights& edited, const RecordStamp* asRead, const SLabAccessRights& loaded)
{
    // Read as the analysis's load reads it: without a rights row, the values
    // it was shown stay at their defaults.
    const bool readInherits = asRead ? asRead->InheritFromSample : loaded.InheritFromSample;
    if (edited.InheritFromSample != readInherits) return true;
    if (edited.InheritFromSample) return false;
    return !sameRestriction(ownRights(edited), asRead ? stampRights(*asRead) : ownRights(loaded));
}

}  // namespace tavo
