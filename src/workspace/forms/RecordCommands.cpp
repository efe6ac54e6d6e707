#include "workspace/forms/RecordCommands.h"

#include "data/AccessRule.h"
#include "data/Project.h"
#include "platform/ui/Prompt.h"
#include "workspace/MainLists.h"
#include "workspace/RecordDeletion.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/MainShell.h"
#include "workspace/forms/RecordPickerForm.h"

#include <algorithm>

namespace tavo {

RecordCommands::RecordCommands(MainShell& main) : QObject(main.dialogParent()), m_main(main)
{
    const auto picker = [this](int kind) {
        return [this, kind](const QString& caption) {
            TRecordPickerForm picker(ctx(), kind, caption, m_main.dialogParent());
            return picker.exec() == QDialog::Accepted ? picker.SelectedKey : QString();
        };
    };
    PickSample = picker(kListSamples);
    PickStation = picker(kListStations);
    main.bindCommand("DeleteSampleAction", [this] { DeleteSampleActionExecute(); }, deleteRecordAvailability);
    main.bindCommand("DeleteStationAction", [this] { DeleteStationActionExecute(); }, deleteRecordAvailability);
}

AppContext& RecordCommands::ctx() { return m_main.Context(); }

void RecordCommands::DeleteSampleActionExecute()
{
    AppContext& c = ctx();
    Project* project = c.ProjectOpen ? c.ActiveProject.get() : nullptr;
    if (!project || !deleteRecordAvailability(m_main.CurrentCommandState()).Enabled) return;
    Prompt& prompt = Prompt::current();
    if (project->Samples.GetCount() == 0) {
        prompt.message("There are no samples to delete.", "No Samples");
        return;
    }
    const QString usid = PickSample ? PickSample("Delete Sample") : QString();
    const std::shared_ptr<Sample> sample = usid.isEmpty() ? nullptr : project->Samples.FindSample(usid);
    if (!sample) return;
    if (!mayOpenSample(*sample, c.PersonnelID, c.AccessLevel)) return;
    // The deletion takes the sample off its station's list, which writes that
    // station: it too must be open to the user.
    if (const std::shared_ptr<Station> station = project->Stations.FindStation(sample->GetStationID())) {
        if (!station->LoadDetails()) return;  // told
        const std::vector<QString>& listed = station->GetData().USIDs;
        if (std::find(listed.begin(), listed.end(), usid) != listed.end() &&
            !mayOpenStation(*station, c.PersonnelID, c.AccessLevel))
            return;
    }
    const QString number = sample->GetSampleNumber();
    if (!prompt.yesNo("Delete sample " + number + "? All sample data will be lost.", "Delete Sample")) return;
    if (!deleteSampleRecord(c.ProjectDatabase, project->Samples, project->Stations, project->LabResults, usid)) {
        prompt.message("Sample " + number + " was not deleted; nothing was changed.", "Delete Sample",
                       Prompt::Icon::Error);
        return;
    }
    if (RemoveSampleShape) RemoveSampleShape(usid);
    m_main.listWindow()->ReloadIfShowing(kListSamples);
}

void RecordCommands::DeleteStationActionExecute()
{
    AppContext& c = ctx();
    Project* project = c.ProjectOpen ? c.ActiveProject.get() : nullptr;
    if (!project || !deleteRecordAvailability(m_main.CurrentCommandState()).Enabled) return;
    Prompt& prompt = Prompt::current();
    if (project->Stations.GetCount() == 0) {
        prompt.message("There are no Stations to delete.", "No Stations");
        return;
    }
    const QString stationID = PickStation ? PickStation("Delete Station") : QString();
    const std::shared_ptr<Station> station = stationID.isEmpty() ? nullptr : project->Stations.FindStation(stationID);
    if (!station) return;
    if (!mayOpenStation(*station, c.PersonnelID, c.AccessLevel)) return;
    const QString name = station->GetData().Name;
    if (!prompt.yesNo("Delete Station " + name + "? All Station data will be lost.", "Delete Station")) return;
    if (!deleteStationRecord(project->Stations, stationID)) {
        prompt.message("Station " + name + " was not deleted; nothing was changed.", "Delete Station",
                       Prompt::Icon::Error);
        return;
    }
    if (RemoveStationShape) RemoveStationShape(stationID);
    m_main.listWindow()->ReloadIfShowing(kListStations);
}

}  // namespace tavo
