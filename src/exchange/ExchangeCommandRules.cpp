/*
 * Decides, for each exchange command, whether it is shown and whether it is enabled. A user counts
 * as logged in at any access level of zero or more.
 */
#include "exchange/ExchangeCommandRules.h"

#include "app/AccessLevels.h"

namespace tavo {

CommandAvailability exchangeCommandAvailability(ExchangeCommand command, const CommandState& s)
{
    const bool loggedIn = s.AccessLevel >= 0;
    switch (command) {
    case ExchangeCommand::ExportMenu:
    case ExchangeCommand::ExportProject: return {loggedIn && s.ProjectOpen, loggedIn && s.ProjectOpen};
    case ExchangeCommand::ImportMenu: return {loggedIn && !s.ProjectOpen, loggedIn && !s.ProjectOpen};
    case ExchangeCommand::ImportProject:
        return {loggedIn && !s.ProjectOpen, loggedIn && !s.ProjectOpen && mayChangeRecords(s.AccessLevel)};
    case ExchangeCommand::ImportLists:
        // Here the first value ignores the access level, and the second also requires level 0
        // exactly.
        return {loggedIn && !s.ProjectOpen, loggedIn && !s.ProjectOpen && s.AccessLevel == 0};
    }
    // Reached only for a value outside the enum's named ones, and then nothing is offered.
    return {false, false};
}

}  // namespace tavo
