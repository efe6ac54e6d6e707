#pragma once
// When the project commands of the main window are shown and enabled.

#include "app/MainCommands.h"

namespace tavo {

enum class ProjectCommand { OpenProject, CloseProject, NewProjectMenu, NewProject, DeleteProject };

// Open, New and Delete are shown while no project is open, Close while one
// is, so only one project is ever open. Nothing runs while nobody is logged
// in; guests (and unknown levels) create and delete nothing. Delete is
// offered to the other levels so that they hear why only an Administrator
// may run it (mayDeleteProjects).
CommandAvailability projectCommandAvailability(ProjectCommand command, const CommandState& state);

}  // namespace tavo
