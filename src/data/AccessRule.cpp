#include "data/AccessRule.h"

#include "app/AccessLevels.h"

namespace tavo {

bool accessAllowed(const SAMPLESPACE::SAccessRights& rights, int personnelID, int userLevel)
{
    if (!rights.Restricted) return true;
    if (personnelID == -1 || !isValidAccessLevel(userLevel)) return false;
    if (rights.RestrictionType == "Personnel") {
        for (const auto& p : rights.Personnel)
            if (p.ID == personnelID) return true;
        return false;
    }
    const int recordLevel = accessLevelFromText(rights.RestrictionLevel).value_or(int(AccessLevel::Administrator));
    return recordLevel >= userLevel;
}

QString accessRightsProblem(const SAMPLESPACE::SAccessRights& rights)
{
    if (!rights.Restricted) return {};
    if (rights.RestrictionType == "Personnel") {
        for (const auto& p : rights.Personnel)
            if (p.ID > 0) return {};
        return "A restriction to personnel must name at least one person.";
    }
    if (!accessLevelFromText(rights.RestrictionLevel))
        return "A restricted record needs one of the access levels Administrator, Power User, Limited User or "
               "Guest User.";
    return {};
}

}  // namespace tavo
