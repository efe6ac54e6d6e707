/*
 * Each rule returns whether the command is shown and then whether it is enabled: both show only
 * while a project is open, and enabling also tests the access level.
 */
#include "editors/sample/SampleCommandRules.h"

#include "app/AccessLevels.h"

namespace tavo {

CommandAvailability openSampleAvailability(const CommandState& state)
{
    return {state.ProjectOpen, state.ProjectOpen && isValidAccessLevel(state.AccessLevel)};
}

CommandAvailability newSampleAvailability(const CommandState& state)
{
    return {state.ProjectOpen, state.ProjectOpen && mayChangeRecords(state.AccessLevel)};
}

}  // namespace tavo
