#include "workspace/forms/MapCommands.h"

#include "app/forms/MainForm.h"
#include "workspace/ProjectMap.h"
#include "workspace/forms/ProjectMapForm.h"

namespace tavo {

MapCommands::MapCommands(TMainForm& main) : m_main(main)
{
    main.bindCommand("NewStationMapAction", [this] { NewStationMapActionExecute(); }, locateOnMapAvailability);
    main.bindCommand("NewSampleMapAction", [this] { NewSampleMapActionExecute(); }, locateOnMapAvailability);
}

void MapCommands::NewStationMapActionExecute()
{
    if (locateOnMapAvailability(m_main.CurrentCommandState()).Enabled) m_main.ProjectMapForm->TogglePlaceStationMode();
}

void MapCommands::NewSampleMapActionExecute()
{
    if (locateOnMapAvailability(m_main.CurrentCommandState()).Enabled) m_main.ProjectMapForm->TogglePlaceSampleMode();
}

}  // namespace tavo
