#pragma once
// When the main window's project exchange commands are shown and enabled.

#include "app/MainCommands.h"

namespace tavo {

enum class ExchangeCommand {
    ExportMenu,     // the File > Export submenu
    ExportProject,  // To XML File, To FTP, To Email
    ImportMenu,     // the File > Import submenu
    ImportProject,  // Import > Project > From XML file
    ImportLists,    // Import > TAVO List Data > From XML file, From FTP
};

// Export is offered while a project is open, Import while none is (an import
// never runs over the open project). Exporting reads only, so every user may;
// the import writes a project, so guests and unknown levels cannot run it.
// The list import replaces the lookup lists of the installation, so only
// administrators may run it. Nothing is offered while nobody is logged in.
CommandAvailability exchangeCommandAvailability(ExchangeCommand command, const CommandState& state);

}  // namespace tavo
