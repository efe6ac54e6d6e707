/*
 * Runs the main window's delete-sample and delete-station commands. The constructor gives
 * PickSample and PickStation a default that opens a modal TRecordPickerForm for the matching list
 * kind. It binds each command with deleteRecordAvailability as its enable test. Each Execute
 * method checks that test again, asks for a key, looks the record up and checks access. It then
 * passes deleteSampleRecord or deleteStationRecord a callback that asks yes or no. Only when
 * toldOutcome accepts the result does it run the optional map callback and reload the affected
 * lists.
 */
#include "workspace/forms/RecordCommands.h"

#include "data/AccessRule.h"
#include "data/Project.h"
#include "platform/ui/Prompt.h"
#include "workspace/MainLists.h"
#include "workspace/RecordDeletion.h"
#include "workspace/forms/MainListForm.h"
#include "workspace/forms/MainShell.h"
#include "workspace/forms/RecordPickerForm.h"

namespace tavo {

namespace {

// A record deleted whose point could not leave the map: both are told.
void tellPointKept(const QString& what, const QString& why, const QString& caption)
{
    // An empty reason means there is nothing to report, so no warning appears.
    if (why.isEmpty()) return;
    Prompt::current().message(what + " was deleted. Its point stays on the map until the map layer can be written: " +
                                  why + "\n\nThe map is mended when the project is opened next.",
                              caption, Prompt::Icon::Warning);
}

}  // namespace

RecordCommands::RecordCommands(MainShell& main) : QObject(main.dialogParent()), m_main(main)
{
    // The outer lambda fixes the list kind. Each call of the returned function opens a fresh modal
    // picker and gives the chosen key, or an empty string on Cancel.
    const auto picker = [this](int kind) {
        return [this, kind](const QString& caption) {
            TRecordPickerForm picker(ctx(), kind, caption, m_main.dialogParent());
            return picker.exec() == QDialog::Accepted ? picker.SelectedKey : QString();
        };
    };
    // These are only defaults: assigning another function to either member replaces the picker.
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
    // The availability test is asked again here, so a call made while the command is disabled does
    // nothing.
    if (!project || !deleteRecordAvailability(m_main.CurrentCommandState()).Enabled) return;
    Prompt& prompt = Prompt::current();
    if (project->Samples.GetCount() == 0) {
        prompt.message("There are no samples to delete.", "No Samples");
        return;
    }
    const QString usid = PickSample ? PickSample("Delete Sample") : QString();
    const std::shared_ptr<Sample> sample = usid.isEmpty() ? nullptr : project->Samples.FindSample(usid);
    // No picker, a cancel, and a key that no longer finds a sample all end the command here
    // without a message.
    if (!sample) return;
    // An access refusal also returns here with no message from this method.
    if (!mayOpenSample(*sample, c.PersonnelID, c.AccessLevel)) return;
    const QString number = sample->GetSampleNumber();
    // The stations and tasks that list the sample lose it with it; one the
    // user may not open refuses the delete before the question.
    const auto confirm = [&] {
        // The lambda captures prompt and number by reference, so it is only good while this method
        // runs. The delete call decides whether and when to ask.
        return prompt.yesNo("Delete sample " + number + "? All sample data will be lost.", "Delete Sample");
    };
    // The map and list steps run only when toldOutcome returns true for the delete's result.
    if (!toldOutcome(deleteSampleRecord(c, usid, confirm), "Sample " + number, "Delete Sample")) return;
    // RemoveSampleShape is optional. A non-empty reason from it becomes the warning.
    if (RemoveSampleShape) tellPointKept("Sample " + number, RemoveSampleShape(usid), "Delete Sample");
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
    // As with samples, a station the user may not open ends the command here without a message.
    if (!mayOpenStation(*station, c.PersonnelID, c.AccessLevel)) return;
    const QString name = station->GetData().Name;
    // Its samples are left with no station and the tasks that list it lose
    // it; one the user may not open refuses the delete before the question.
    const auto confirm = [&] {
        return prompt.yesNo("Delete Station " + name + "? All Station data will be lost.", "Delete Station");
    };
    if (!toldOutcome(deleteStationRecord(c, stationID, confirm), "Station " + name, "Delete Station")) return;
    if (RemoveStationShape) tellPointKept("Station " + name, RemoveStationShape(stationID), "Delete Station");
    m_main.listWindow()->ReloadIfShowing(kListStations);
    // The samples list is reloaded too, because the station's samples are left with no station.
    m_main.listWindow()->ReloadIfShowing(kListSamples);
}

}  // namespace tavo
