/*
 * Gives each project command its pair of shown and enabled flags, based on whether a project is
 * open and on the access level, where -1 means nobody is logged in.
 */
#include "workspace/ProjectCommandRules.h"

#include "app/AccessLevels.h"

namespace tavo {

CommandAvailability projectCommandAvailability(ProjectCommand command, const CommandState& s)
{
    const bool loggedIn = s.AccessLevel != -1;
    const bool writes = mayChangeRecords(s.AccessLevel);
    switch (command) {
    case ProjectCommand::OpenProject: return {!s.ProjectOpen, loggedIn && !s.ProjectOpen};
    case ProjectCommand::CloseProject: return {s.ProjectOpen, s.ProjectOpen};
    case ProjectCommand::NewProjectMenu:
    case ProjectCommand::NewProject:
    case ProjectCommand::DeleteProject: return {!s.ProjectOpen, writes && !s.ProjectOpen};
    }
    // A value outside the enum gets neither flag.
    return {false, false};
}

}  // namespace tavo
