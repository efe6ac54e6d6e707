#pragma once
// Who may open a restricted sample, station or task.

#include "data/SampleSpaceCommon.h"

namespace tavo {

// The access rule. An unrestricted record is open to everybody logged in. A
// record restricted to "Personnel" is open only to the people it lists. Any
// other restriction is a level restriction: the record's level ("Administrator"
// 0, "Power User" 1, "Limited User" 2, "Guest User" 3) must be at least the
// user's level; a level text that is none of the four (empty included) leaves
// the record to administrators. Nobody logged in (level or PersonnelID -1)
// opens no restricted record.
bool accessAllowed(const SAMPLESPACE::SAccessRights& rights, int personnelID, int userLevel);

// Why a restriction cannot be stored: a level restriction without one of the
// four level texts, or a personnel restriction that names nobody. Empty when
// the rights can be saved (an unrestricted record always can).
QString accessRightsProblem(const SAMPLESPACE::SAccessRights& rights);

}  // namespace tavo
