#include "editors/station_task/forms/StationCommands.h"

#include "data/AccessRule.h"
#include "data/Project.h"
#include "editors/sample/SampleCommandRules.h"
#include "editors/sample/SampleEditing.h"
#include "editors/station_task/StationEditing.h"
#include "editors/station_task/forms/EditorHandOff.h"
#include "editors/station_task/forms/OpenStationForm.h"
#include "editors/station_task/forms/StationForm.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"
#include "workspace/MainLists.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/MainShell.h"
#include "workspace/forms/ProjectMapForm.h"

#include <QLineEdit>

namespace tavo {

StationCommands::StationCommands(MainShell& main) : QObject(main.dialogParent()), m_main(main)
{
    // A station is created and opened under the same rules as a sample.
    main.bindCommand("NewStationManually", [this] { NewStation(0, 0); }, newSampleAvailability);
    main.bindCommand("NewStatioinMenuAction", [] {}, [](const CommandState& s) {
        return CommandAvailability{s.ProjectOpen, s.ProjectOpen};
    });
    main.bindCommand("OpenStation", [this] { OpenStationExecute(); }, openSampleAvailability);
    if (main.listWindow()) main.listWindow()->OpenStation = [this](const QString& id) { OpenStation(id); };
}

void StationCommands::refreshList()
{
    // The editor may have created, linked or unlinked samples as well.
    if (!m_main.listWindow()) return;
    m_main.listWindow()->ReloadIfShowing(kListStations);
    m_main.listWindow()->ReloadIfShowing(kListSamples);
}

void StationCommands::NewStation(double x, double y)
{
    AppContext& ctx = m_main.Context();
    if (!ctx.ActiveProject) return;
    // Each save in the editor (the station's, a sample's made there) writes
    // its record's point and shows it on the map.
    const auto editor = makeStationEditor(ctx, m_main.dialogParent());
    editor->IsNew = true;
    editor->PointX = x;
    editor->PointY = y;
    editor->NewStationID = newStationID(ctx.PersonnelID, ctx.ActiveProject->GetStationList());
    editor->exec();
    // Samples created in the editor are listed whether or not it was saved.
    refreshList();
    // A map placing mode ends here.
    if (m_main.mapWindow()) m_main.mapWindow()->EndPlacing();
}

void StationCommands::OpenStationExecute()
{
    AppContext& ctx = m_main.Context();
    if (!ctx.ActiveProject) return;
    if (ctx.ActiveProject->GetStationList().GetCount() == 0) {
        Prompt::current().message("There are no Stations to open.", "No Stations");
        return;
    }
    QString stationID;
    {
        TTAVOOpenStationForm picker(ctx, m_main.dialogParent());
        if (picker.exec() != mrOk || !picker.SelectedStation) return;
        stationID = picker.SelectedStation->GetStationID();
    }
    OpenStation(stationID);
}

void StationCommands::OpenStation(const QString& stationID)
{
    AppContext& ctx = m_main.Context();
    if (!ctx.ActiveProject) return;
    // Shared: a reload of the list while the editor is open leaves this one valid.
    const std::shared_ptr<Station> station = ctx.ActiveProject->GetStationList().FindStation(stationID);
    if (!station) {
        Prompt::current().message("Station not found in database.", "Station Not Found");
        return;
    }
    if (!mayOpenStation(*station, ctx.PersonnelID, ctx.AccessLevel)) return;
    const auto editor = makeStationEditor(ctx, m_main.dialogParent());
    // A station open in an editor already is brought to the front.
    if (!editor->Frame.holdRecord(ctx.Editors, RecordKind::Station, stationID)) return;
    editor->IsNew = false;
    editor->CurrentStation = station;
    editor->NewStationID = stationID;
    editor->exec();
    refreshList();
}

}  // namespace tavo
