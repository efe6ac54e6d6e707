#pragma once
// When the main window's sample commands are shown and enabled.

#include "app/MainCommands.h"

namespace tavo {

// File > Open > Sample: shown while a project is open, for anybody logged in.
CommandAvailability openSampleAvailability(const CommandState& state);
// File > New > Sample > Locate Manually: shown while a project is open;
// guests, who save nothing, cannot run it.
CommandAvailability newSampleAvailability(const CommandState& state);

}  // namespace tavo
