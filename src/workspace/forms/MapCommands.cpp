/*
 * Registers the two Locate on Map commands. Each one toggles one placing mode of the map window,
 * and both use the shared locateOnMapAvailability rule.
 */
#include "workspace/forms/MapCommands.h"

#include "workspace/ProjectMap.h"
#include "workspace/forms/MainShell.h"
#include "workspace/forms/ProjectMapForm.h"

namespace tavo {

MapCommands::MapCommands(MainShell& main) : m_main(main)
{
    main.bindCommand("NewStationMapAction", [this] { NewStationMapActionExecute(); }, locateOnMapAvailability);
    main.bindCommand("NewSampleMapAction", [this] { NewSampleMapActionExecute(); }, locateOnMapAvailability);
}

void MapCommands::NewStationMapActionExecute()
{
    // The rule is checked again against the current state, so a call made while the command is
    // disabled leaves the map untouched.
    if (locateOnMapAvailability(m_main.CurrentCommandState()).Enabled) m_main.mapWindow()->TogglePlaceStationMode();
}

void MapCommands::NewSampleMapActionExecute()
{
    if (locateOnMapAvailability(m_main.CurrentCommandState()).Enabled) m_main.mapWindow()->TogglePlaceSampleMode();
}

}  // namespace tavo
